#include <atomic>
#include <vector>

#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/regions/extrema/PeakGrid.h"
#include "zvneighborhood/ops/PeakCandidates.h"

namespace zvneighborhood::ops {

std::vector<std::size_t> peakCandidates(const ConstImageView& image, const ConstImageView& maximum,
                                        const PeakWindow& window,
                                        const Cancellation& cancellation) {
  const PeakGrid grid("peakCandidates", image, "maximum", maximum, nullptr, window);
  StopCheck stop(cancellation);
  std::atomic<bool> flat{true};
  std::vector<std::size_t> found;
  dispatchElementType(image.type(), [&](auto element) {
    using T = decltype(element);
    const T* const pixels = static_cast<const T*>(image.data());
    const T* const maxima = static_cast<const T*>(maximum.data());
    const std::size_t length = grid.rowLength();
    found = grid.collect(stop, 1.0, [&](std::size_t firstRow, std::size_t endRow,
                                        std::vector<std::size_t>& out) {
      const bool owner = stop.inOwnerThread();
      std::vector<std::int64_t> coordinates(grid.numDims());
      bool differs = false;
      for (std::size_t row = firstRow; row < endRow; ++row) {
        stop.checkpoint(owner, length);
        bool safe = false;
        const bool inside = grid.placeRow(row, coordinates.data(), safe);
        const std::size_t start = row * length;
        for (std::size_t x = 0; x < length; ++x) {
          const bool equal = pixels[start + x] == maxima[start + x];
          differs = differs || !equal;
          if (equal && inside && x >= grid.firstInside() && x < grid.endInside())
            out.push_back(start + x);
        }
      }
      if (differs) flat.store(false, std::memory_order_relaxed);
    });
  });
  if (flat.load()) found.clear();
  return found;
}

}  // namespace zvneighborhood::ops
