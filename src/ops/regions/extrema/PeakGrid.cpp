/*
 * Validates an image and its peak window, then prepares the geometry the searches need: clipped
 * offsets sorted by distance, their linear steps, and the window's reach along each dimension. The
 * constructor fixes all of this, and placeRow and leadsInside only read it. collect runs a search
 * over slabs of rows and joins the slabs' results in row order, whichever finishes first.
 */
#include "src/ops/regions/extrema/PeakGrid.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include "src/ops/engine/SlabThreads.h"
#include "src/ops/regions/walk/RegionArguments.h"

namespace zvneighborhood::ops {

PeakGrid::PeakGrid(const char* operation, const ConstImageView& image, const char* what,
                   const ConstImageView& companion, const ElementType* companionType,
                   const PeakWindow& window)
    : PeakGrid(operation, image, window) {
  checkRegionCompanion(operation, what, image, companion,
                       companionType ? *companionType : image.type());
}

PeakGrid::PeakGrid(const char* operation, const ConstImageView& image, const PeakWindow& window)
    : sizes_(image.sizes()), borders_(window.borderWidths), threads_(window.threads) {
  const std::string name(operation);
  // Must precede the modulo by n and the uses of sizes_[0] below, neither of which is valid
  // without dimensions.
  if (image.numDims() == 0) throw std::invalid_argument(name + ": the image has no dimensions");
  if (!isContiguous(image))
    throw std::invalid_argument(name + ": the image must be contiguous and column-major");
  const std::size_t n = numDims();
  if (borders_.size() != n)
    throw std::invalid_argument(name + ": one border width per dimension is needed");
  if (window.offsets.size() % n != 0)
    throw std::invalid_argument(name + ": the window needs offsets of numDims each");
  offsets_ = window.offsets;
  // Starting at 0 keeps the pixel itself within the reach: offsets of +2 and +3 alone give lowest
  // 0 and highest 3.
  lowest_.assign(n, 0);
  highest_.assign(n, 0);
  // Column-major steps: sizes 5, 4, 3 give strides 1, 5, 20, so offset (-1, 1, 0) becomes the
  // linear step 4.
  std::vector<std::ptrdiff_t> strides(n, 1);
  for (std::size_t d = 1; d < n; ++d)
    strides[d] = strides[d - 1] * static_cast<std::ptrdiff_t>(sizes_[d - 1]);
  for (std::size_t k = 0; k < offsets_.size() / n; ++k) {
    std::ptrdiff_t delta = 0;
    for (std::size_t d = 0; d < n; ++d) {
      // An offset past the image leads outside from every pixel, as one
      // just past it does.
      const auto size = static_cast<std::int64_t>(sizes_[d]);
      std::int64_t& o = offsets_[k * n + d];
      o = std::clamp(o, -size, size);
      lowest_[d] = std::min(lowest_[d], o);
      highest_[d] = std::max(highest_[d], o);
      delta += static_cast<std::ptrdiff_t>(o) * strides[d];
    }
    deltas_.push_back(delta);
  }
  // Nearest first, and of equally near ones those in the nearest memory
  // first: a search for a higher neighbour reads other planes last.
  std::vector<std::size_t> order(deltas_.size());
  std::vector<std::int64_t> distance(deltas_.size(), 0);
  for (std::size_t k = 0; k < order.size(); ++k) {
    order[k] = k;
    for (std::size_t d = 0; d < n; ++d) distance[k] += offset(k, d) * offset(k, d);
  }
  // Distances are squared and taken from the clipped offsets. With rows of 5 pixels, (1, 0) and
  // (0, 1) are equally near, and step 1 goes before step 5. Steps of equal size, such as -1 and
  // +1, keep the window's order because the sort is stable.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (distance[a] != distance[b]) return distance[a] < distance[b];
    return std::abs(deltas_[a]) < std::abs(deltas_[b]);
  });
  // Offsets and steps are permuted together, since offset(k, d) and delta(k) must describe the
  // same neighbour.
  std::vector<std::int64_t> sortedOffsets;
  std::vector<std::ptrdiff_t> sortedDeltas;
  for (std::size_t k : order) {
    sortedOffsets.insert(sortedOffsets.end(), offsets_.begin() + static_cast<std::ptrdiff_t>(k * n),
                         offsets_.begin() + static_cast<std::ptrdiff_t>((k + 1) * n));
    sortedDeltas.push_back(deltas_[k]);
  }
  offsets_ = std::move(sortedOffsets);
  deltas_ = std::move(sortedDeltas);
  numRows_ = image.numPixels() / std::max<std::size_t>(sizes_[0], 1);
  if (sizes_[0] == 0) numRows_ = 0;
}

bool PeakGrid::placeRow(std::size_t row, std::int64_t* coordinates, bool& safe) const {
  bool inside = true;
  safe = true;
  coordinates[0] = 0;
  for (std::size_t d = 1; d < numDims(); ++d) {
    const auto size = static_cast<std::int64_t>(sizes_[d]);
    // Peels the coordinates off the row number, fastest dimension first: with sizes 5, 4, 3, row 7
    // gives 7 % 4 = 3 and then 7 / 4 = 1, hence (0, 3, 1). Dimension 0 is left to the caller,
    // through firstInside and firstSafe.
    const auto c = static_cast<std::int64_t>(row % sizes_[d]);
    row /= sizes_[d];
    coordinates[d] = c;
    const auto border = static_cast<std::int64_t>(borders_[d]);
    inside = inside && c >= border && c < size - border;
    // Tests the window's extreme reach instead of each offset. For size 10, border 1 and offsets
    // from -1 to 1, coordinates 2 to 7 are safe.
    safe = safe && c + lowest_[d] >= interiorBegin(d) && c + highest_[d] < interiorEnd(d);
  }
  return inside;
}

bool PeakGrid::leadsInside(std::size_t k, const std::int64_t* coordinates, std::int64_t x) const {
  const std::int64_t* o = &offsets_[k * numDims()];
  // Dimension 0 is taken from x, not from coordinates[0], so one placeRow call serves a whole row.
  if (x + o[0] < interiorBegin(0) || x + o[0] >= interiorEnd(0)) return false;
  for (std::size_t d = 1; d < numDims(); ++d) {
    const std::int64_t c = coordinates[d] + o[d];
    if (c < interiorBegin(d) || c >= interiorEnd(d)) return false;
  }
  return true;
}

std::vector<std::size_t> PeakGrid::collect(
    std::size_t numUnits, double steps, StopCheck& stop,
    const std::function<void(std::size_t, std::size_t, std::vector<std::size_t>&)>& work) const {
  std::mutex guard;
  std::map<std::size_t, std::vector<std::size_t>> bySlab;
  runSlabs(numUnits, threads_, steps, stop, [&](std::size_t firstRow, std::size_t endRow) {
    // Each slab fills a private list and takes the lock only to hand it over. The first row is the
    // key, so slabs must start at different rows.
    std::vector<std::size_t> found;
    work(firstRow, endRow, found);
    const std::lock_guard<std::mutex> lock(guard);
    bySlab[firstRow] = std::move(found);
  });
  std::vector<std::size_t> all;
  for (auto& [first, found] : bySlab) all.insert(all.end(), found.begin(), found.end());
  return all;
}

}  // namespace zvneighborhood::ops
