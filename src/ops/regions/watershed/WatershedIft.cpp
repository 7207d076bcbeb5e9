/*
 * Spreads the nonzero labels over the zero pixels along the paths of least cost, the cost of a
 * path being its largest step in value between neighbors. The entry point checks the arguments and
 * picks the pixel type, then the index width is chosen by the image's size. The transform itself
 * keeps the pixels waiting in one list per cost and takes them out from the lowest up, relabelling
 * neighbors in place as cheaper paths turn up.
 */
#include "zvneighborhood/ops/WatershedIft.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/ops/engine/Arguments.h"
#include "src/ops/engine/StopCheck.h"
#include "src/ops/regions/walk/NeighborWalker.h"
#include "src/ops/regions/walk/RegionArguments.h"
#include "src/ops/regions/watershed/CostLevelLists.h"

namespace zvneighborhood::ops {
namespace {

const char* const kOperation = "watershed_ift";

// Above every cost a path can have: a pixel reachable only through the
// largest step of its type still gets a label.
constexpr std::uint32_t kUnreached = std::numeric_limits<std::uint32_t>::max();

// Labels hold the markers on entry and the result on return; a pixel no path reaches keeps 0. For
// values 5, 9, 7 in a row with a marker on the 5, the 9 costs 4, and the 7 also costs 4: its own
// step is 2, but the path already holds a step of 4.
template <class Index, class T>
void forestTransform(const T* image, std::int64_t* labels, const std::vector<std::size_t>& sizes,
                     const std::vector<Neighborhood::Offsets>& offsets, StopCheck& stop) {
  std::size_t total = 1;
  for (std::size_t size : sizes) total *= size;
  // Costs run from 0 to the largest value of T, so uint8 needs 256 levels.
  CostLevelLists<Index> lists(total, std::size_t{std::numeric_limits<T>::max()} + 1);
  std::vector<std::uint32_t> costs(total, kUnreached);
  for (Index p = 0; p < total; ++p) {
    if (labels[p] == 0) continue;
    costs[p] = 0;
    if (labels[p] > 0)
      lists.pushHead(0, p);
    else
      lists.pushTail(0, p);
  }
  NeighborWalker walker(offsets, sizes);
  std::size_t level = 0;
  for (Index p = lists.popLowest(level); p != CostLevelLists<Index>::kNone;
       p = lists.popLowest(level)) {
    stop.checkpoint(walker.numOffsets() + 1);
    const std::int64_t label = labels[p];
    // As int, so that the differences of unsigned pixels below cannot wrap.
    const int value = image[p];
    walker.forEach(p, [&](std::size_t q) {
      const int step = image[q] > value ? image[q] - value : value - image[q];
      const std::uint32_t cost = static_cast<std::uint32_t>(step) > level
                                     ? static_cast<std::uint32_t>(step)
                                     : static_cast<std::uint32_t>(level);
      // Strict, so at equal cost the first label stays. It also keeps finished pixels out of the
      // lists: a new cost is at least level, while a pixel already taken out has a cost no higher
      // than that.
      if (cost >= costs[q]) return;
      // Unlinked under its old cost, so this must come before costs[q] changes; an unreached pixel
      // is in no list yet.
      if (costs[q] != kUnreached) lists.unlink(costs[q], q);
      costs[q] = cost;
      labels[q] = label;
      if (label > 0)
        lists.pushHead(cost, static_cast<Index>(q));
      else
        lists.pushTail(cost, static_cast<Index>(q));
    });
  }
}

// 32-bit pixel indices where they reach (one value kept for the lists' end).
template <class T>
void forestTransformAnySize(const T* image, std::int64_t* labels,
                            const std::vector<std::size_t>& sizes,
                            const std::vector<Neighborhood::Offsets>& offsets, StopCheck& stop) {
  std::size_t total = 1;
  for (std::size_t size : sizes) total *= size;
  // The index must also be able to hold total itself, or the loop over the markers would wrap and
  // never end.
  if (total < std::numeric_limits<std::uint32_t>::max())
    forestTransform<std::uint32_t>(image, labels, sizes, offsets, stop);
  else
    forestTransform<std::size_t>(image, labels, sizes, offsets, stop);
}

}  // namespace

void watershedIft(const ConstImageView& image, const ImageView& labels, const Footprint& footprint,
                  const Cancellation& cancellation) {
  checkRegionImage(kOperation, image, footprint);
  checkRegionCompanion(kOperation, "labels", image, labels, ElementType::int64);
  if (overlaps(labels, image))
    throw std::invalid_argument(std::string(kOperation) + ": the labels overlap the image");
  StopCheck stop(cancellation);
  const std::vector<Neighborhood::Offsets> offsets = nonzeroOffsets(footprint);
  auto* const out = static_cast<std::int64_t*>(labels.data());
  const std::vector<std::size_t>& sizes = image.sizes();
  switch (image.type()) {
    case ElementType::uint8:
      forestTransformAnySize(static_cast<const std::uint8_t*>(image.data()), out, sizes, offsets,
                             stop);
      break;
    case ElementType::uint16:
      forestTransformAnySize(static_cast<const std::uint16_t*>(image.data()), out, sizes, offsets,
                             stop);
      break;
    default:
      throw std::invalid_argument(std::string(kOperation) + ": the image is not uint8 or uint16");
  }
}

}  // namespace zvneighborhood::ops
