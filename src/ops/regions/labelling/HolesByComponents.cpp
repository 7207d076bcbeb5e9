#include "src/ops/regions/labelling/HolesByComponents.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/StopCheck.h"
#include "src/ops/regions/labelling/RowRuns.h"
#include "src/ops/regions/labelling/RunLabeller.h"
#include "src/ops/regions/labelling/RunNeighborhood.h"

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

// Whether some offset leads out of the image from a pixel at x along
// dimension k; an offset is chosen per dimension, so the pixels that reach
// out form a shell along the faces.
bool inShell(const Reach& reach, const std::vector<std::size_t>& sizes, std::size_t k,
             std::size_t x) {
  return x < reach.below[k] || x + reach.above[k] >= sizes[k];
}

// One labelling of the false pixels, by runs: the components that hold a
// run in the shell reach out; then the runs themselves are painted, so
// that no label image is written and read again.
template <class Position>
void fillFromRuns(const ConstImageView& truth, const ImageView& output, const Footprint& footprint,
                  unsigned threads, const Cancellation& cancellation) {
  const std::vector<std::size_t>& sizes = truth.sizes();
  const RunNeighborhood neighborhood("binaryFillHoles", footprint, sizes);
  // The components of the false pixels: the true ones are the background.
  const Background<bool> background(1.0);
  StopCheck stop(cancellation);
  RunLabeller<bool, true, Position> labeller(truth, neighborhood, background, threads, stop);
  const std::size_t numComponents = labeller.label();
  const Reach reach = reachOf(footprint, sizes.size());
  // Marked from several threads at once; read once they have ended.
  const std::unique_ptr<std::atomic<bool>[]> reachesOut(new std::atomic<bool>[numComponents + 1]());
  labeller.forEachRunNearRowEnds(
      reach.below[0], reach.above[0],
      [&](const std::vector<std::size_t>& coords) {
        for (std::size_t k = 1; k < sizes.size(); ++k)
          if (inShell(reach, sizes, k, coords[k])) return true;
        return false;
      },
      [&reachesOut](std::size_t label) {
        reachesOut[label].store(true, std::memory_order_relaxed);
      });
  dispatchElementType(output.type(), [&](auto tag) {
    using T = decltype(tag);
    labeller.template paint<T>(output, T(1), [&reachesOut](std::size_t label) {
      return static_cast<T>(!reachesOut[label].load(std::memory_order_relaxed));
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
  // Runs keep their ends in 32 bits where the rows allow.
  if (truth.sizes()[0] <= std::numeric_limits<std::uint32_t>::max())
    fillFromRuns<std::uint32_t>(truth, output, footprint, threads, cancellation);
  else
    fillFromRuns<std::size_t>(truth, output, footprint, threads, cancellation);
}

}  // namespace zvneighborhood::ops
