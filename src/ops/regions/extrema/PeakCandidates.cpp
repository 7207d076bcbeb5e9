/*
 * Collects the linear indices of pixels that equal their companion maximum, lie outside every
 * border and pass the window's admits. PeakGrid checks the arguments and hands out slabs of rows;
 * each slab compares its rows and fills its own list, which the grid joins in ascending order. The
 * slabs share one flag, flat, which empties the result when the two images agree everywhere.
 */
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
        const T* const line = pixels + row * length;
        const T* const lineMaxima = maxima + row * length;
        // Counted first, without a branch per pixel: most rows hold no
        // candidate.
        std::size_t equal = 0;
        for (std::size_t x = 0; x < length; ++x) equal += line[x] == lineMaxima[x];
        // Must come before the skip below, so that pixels on the borders count towards flatness
        // too. A NaN equals nothing and makes its row differ.
        differs = differs || equal != length;
        if (!inside || equal == 0) continue;
        for (std::size_t x = grid.firstInside(); x < grid.endInside(); ++x)
          if (line[x] == lineMaxima[x] && window.admits(static_cast<double>(line[x])))
            out.push_back(row * length + x);
      }
      if (differs) flat.store(false, std::memory_order_relaxed);
    });
  });
  // With the images equal at every pixel nothing stands out, so even admitted pixels are dropped.
  if (flat.load()) found.clear();
  return found;
}

}  // namespace zvneighborhood::ops
