#include "src/ops/regions/labelling/HolesByComponents.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/SlabThreads.h"
#include "src/ops/engine/StopCheck.h"
#include "src/ops/regions/labelling/RowGrid.h"
#include "src/ops/regions/labelling/RunNeighborhood.h"
#include "zvneighborhood/ops/Labelling.h"

namespace zvneighborhood::ops {
namespace {

// Per dimension, how far the footprint reaches below and above a pixel.
struct Reach {
  std::vector<std::size_t> below;
  std::vector<std::size_t> above;
};

Reach reachOf(const Footprint& footprint, std::size_t numDims) {
  Reach reach{std::vector<std::size_t>(numDims, 0), std::vector<std::size_t>(numDims, 0)};
  for (const Neighborhood::Offsets& offset : footprint.offsets())
    for (std::size_t k = 0; k < numDims; ++k) {
      if (offset[k] < 0) reach.below[k] = std::max(reach.below[k], static_cast<std::size_t>(-offset[k]));
      if (offset[k] > 0) reach.above[k] = std::max(reach.above[k], static_cast<std::size_t>(offset[k]));
    }
  return reach;
}

// The labels of the components that reach the outside: some offset leads
// out of the image from pixel x exactly when, along some dimension k,
// x[k] < below[k] or x[k] >= size[k] - above[k] (an offset is chosen per
// dimension), so these pixels form a shell along the faces.
template <class Label>
std::vector<unsigned char> componentsReachingOut(const Label* labels,
                                                 const std::vector<std::size_t>& sizes,
                                                 const Reach& reach, std::size_t numComponents) {
  std::vector<unsigned char> out(numComponents + 1, 0);
  auto inShell = [&](std::size_t k, std::size_t x) {
    return x < reach.below[k] || x + reach.above[k] >= sizes[k];
  };
  const RowGrid grid(sizes);
  const std::size_t rowLength = grid.rowLength();
  std::vector<std::size_t> coords;
  grid.locate(0, coords);
  for (std::size_t row = 0; row < grid.numRows(); ++row) {
    bool wholeRow = false;
    for (std::size_t k = 1; k < sizes.size() && !wholeRow; ++k) wholeRow = inShell(k, coords[k]);
    const Label* const pixels = labels + row * rowLength;
    for (std::size_t x = 0; x < rowLength; ++x) {
      if (!wholeRow && !inShell(0, x)) {
        // Straight to the shell's part at the row's end.
        x = rowLength - std::min(rowLength, reach.above[0]) - 1;
        if (x + 1 < reach.below[0]) x = reach.below[0] - 1;
        continue;
      }
      out[static_cast<std::size_t>(pixels[x])] = 1;
    }
    grid.advance(coords);
  }
  out[0] = 0;  // the true pixels
  return out;
}

template <class Label>
void fillWithLabels(ElementType labelType, const ConstImageView& truth, const ImageView& output,
                    const Footprint& footprint, unsigned threads,
                    const Cancellation& cancellation) {
  const std::vector<std::size_t>& sizes = truth.sizes();
  // Left unfilled: the labelling's workers write every label, each touching
  // its own pages first, where an Image would be cleared by this thread.
  const std::unique_ptr<Label[]> labelStorage(new Label[truth.numPixels()]);
  const Label* const labels = labelStorage.get();
  // The components of the false pixels: the true ones are the background.
  const std::size_t numComponents = labelRegions(
      truth, ImageView(labelStorage.get(), labelType, sizes), footprint, 1.0, threads, cancellation);
  const std::vector<unsigned char> reachesOut =
      componentsReachingOut(labels, sizes, reachOf(footprint, sizes.size()), numComponents);
  const RowGrid grid(sizes);
  const std::size_t rowLength = grid.rowLength();
  StopCheck stop(cancellation);
  dispatchElementType(output.type(), [&](auto tag) {
    using T = decltype(tag);
    runSlabs(grid.numRows(), threads, static_cast<double>(truth.numPixels()) / 16, stop,
             [&](std::size_t first, std::size_t end) {
               // Copies, as the row engines keep: the caller's tables would
               // share cache lines with what the calling thread writes.
               const RowGrid slabGrid = grid;
               const std::vector<std::ptrdiff_t> strides = output.strides();
               const bool ownerThread = stop.inOwnerThread();
               std::vector<std::size_t> coords;
               slabGrid.locate(first, coords);
               const std::ptrdiff_t step = strides[0];
               for (std::size_t row = first; row < end; ++row) {
                 stop.checkpoint(ownerThread, rowLength);
                 T* const target =
                     static_cast<T*>(output.data()) + RowGrid::rowOffset(coords, strides);
                 const Label* const source = labels + row * rowLength;
                 for (std::size_t x = 0; x < rowLength; ++x)
                   target[static_cast<std::ptrdiff_t>(x) * step] =
                       static_cast<T>(reachesOut[static_cast<std::size_t>(source[x])] == 0);
                 slabGrid.advance(coords);
               }
             });
  });
}

}  // namespace

bool holesFillByComponents(const Footprint& footprint) {
  const std::vector<Neighborhood::Offsets>& offsets = footprint.offsets();
  const bool centre = std::any_of(offsets.begin(), offsets.end(), [](const Neighborhood::Offsets& o) {
    return std::all_of(o.begin(), o.end(), [](std::int64_t c) { return c == 0; });
  });
  return centre && isSymmetric(offsets);
}

void fillHolesByComponents(const ConstImageView& truth, const ImageView& output,
                           const Footprint& footprint, unsigned threads,
                           const Cancellation& cancellation) {
  // Labels never outnumber the pixels.
  if (truth.numPixels() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    fillWithLabels<std::int32_t>(ElementType::int32, truth, output, footprint, threads, cancellation);
  else
    fillWithLabels<std::int64_t>(ElementType::int64, truth, output, footprint, threads, cancellation);
}

}  // namespace zvneighborhood::ops
