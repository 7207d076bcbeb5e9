#include "src/ops/regions/distance/SlowAxisSweep.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/LineFilter.h"
#include "src/ops/engine/RowBuffer.h"
#include "src/ops/engine/SlabThreads.h"
#include "src/ops/engine/StopCheck.h"
#include "src/ops/regions/distance/DistanceRowKernels.h"

namespace zvneighborhood::ops::distance {
namespace {

// A unit of work is a strip of up to this many bytes of squares, whole
// lines along the axis by a run of columns along dimension 0: the backward
// sweep then finds the forward sweep's rows in cache.
constexpr std::size_t kStripBytes = std::size_t(1) << 18;
constexpr std::size_t kFewestColumns = 64;

// The step count a row starts from: 0 on background, else none yet.
constexpr double kStart[2] = {0.0, std::numeric_limits<double>::infinity()};

// out[x] = 0 where in[x * stride] is background, else behind[x] + 1 (or
// infinity on the first row, behind null); without branches, since
// background and objects alternate unforeseeably.
template <class In>
void markRow(const In* in, std::ptrdiff_t stride, const double* behind, double* out, std::size_t n) {
  if constexpr (std::is_integral_v<In> && sizeof(In) == 1) {
    // A byte is nonzero where its element is.
    if (stride == 1) {
      markBackground(reinterpret_cast<const std::uint8_t*>(in), behind, out, n);
      return;
    }
  }
  const auto start = [&](std::size_t x) {
    return kStart[in[static_cast<std::ptrdiff_t>(x) * stride] != In(0)];
  };
  if (behind == nullptr) {
    for (std::size_t x = 0; x < n; ++x) out[x] = start(x);
  } else {
    for (std::size_t x = 0; x < n; ++x) out[x] = std::min(behind[x] + 1.0, start(x));
  }
}

// Each strip crosses every row of the image, so workers starting together
// would all wait on the same fresh pages of the squares (numpy's large
// arrays come as 2 MiB pages, which the kernel zeroes at their first
// write). A write to each 4 KiB of the rows first, a slab of rows per
// worker, spreads the zeroing over the workers; the sweeps then overwrite
// every pixel.
constexpr std::size_t kPageDoubles = 4096 / sizeof(double);

void touchPages(const ImageView& squares, const DistanceOptions& options, StopCheck& stop) {
  const std::size_t width = squares.sizes()[0];
  const std::size_t numRows = squares.numPixels() / width;
  runSlabs(numRows, options.threads, static_cast<double>(squares.numPixels()), stop,
           [&](std::size_t firstRow, std::size_t endRow) {
             LineWalk row(squares.sizes(), 0, firstRow);
             for (std::size_t r = firstRow; r < endRow; ++r, row.next()) {
               double* const out = static_cast<double*>(squares.data()) + row.offset(squares.strides());
               for (std::size_t x = 0; x < width; x += kPageDoubles) out[x] = 0;
             }
           });
}

}  // namespace

bool canSweepAlongSlowAxis(const ImageView& squares, std::size_t axis) {
  // Step counts below 2^26 square exactly in double.
  return axis > 0 && squares.strides()[0] == 1 && squares.sizes()[axis] < (std::size_t(1) << 26);
}

void sweepAlongSlowAxis(const ConstImageView& input, std::size_t axis, double spacing,
                        const ImageView& squares, const DistanceOptions& options) {
  const std::size_t width = input.sizes()[0];
  const std::size_t length = input.sizes()[axis];
  const std::size_t columns = std::min(width, std::max(kFewestColumns, kStripBytes / sizeof(double) / length));
  const std::size_t stripsPerRow = (width + columns - 1) / columns;
  // The rows of one slice across the axis, walked as lines along dimension
  // 0 of the sizes with the axis folded away.
  std::vector<std::size_t> rowSizes = input.sizes();
  rowSizes[axis] = 1;
  const std::size_t numRows = input.numPixels() / (width * length);
  const std::ptrdiff_t inStep = input.strides()[axis];
  const std::ptrdiff_t inStride = input.strides()[0];
  const std::ptrdiff_t outStep = squares.strides()[axis];
  StopCheck stop(options.cancellation);
  if (resolveThreadCount(options.threads) > 1) touchPages(squares, options, stop);
  dispatchElementType(input.type(), [&](auto tag) {
    using In = decltype(tag);
    runSlabs(numRows * stripsPerRow, options.threads, static_cast<double>(input.numPixels()) / 2, stop,
             [&](std::size_t firstStrip, std::size_t endStrip) {
               RowBuffer<double> next(columns);
               const bool ownerThread = stop.inOwnerThread();
               for (std::size_t strip = firstStrip; strip < endStrip; ++strip) {
                 const std::size_t from = strip % stripsPerRow * columns;
                 const std::size_t n = std::min(columns, width - from);
                 stop.checkpoint(ownerThread, 2 * n * length);
                 const LineWalk row(rowSizes, 0, strip / stripsPerRow);
                 const In* const in = static_cast<const In*>(input.data()) + row.offset(input.strides()) +
                                      static_cast<std::ptrdiff_t>(from) * inStride;
                 double* const out = static_cast<double*>(squares.data()) + row.offset(squares.strides()) +
                                     static_cast<std::ptrdiff_t>(from);
                 markRow(in, inStride, nullptr, out, n);
                 for (std::size_t i = 1; i < length; ++i)
                   markRow(in + static_cast<std::ptrdiff_t>(i) * inStep, inStride,
                           out + static_cast<std::ptrdiff_t>(i - 1) * outStep,
                           out + static_cast<std::ptrdiff_t>(i) * outStep, n);
                 std::fill(next.data(), next.data() + n, std::numeric_limits<double>::infinity());
                 for (std::size_t i = length; i-- > 0;)
                   takeNearerOfNext(out + static_cast<std::ptrdiff_t>(i) * outStep, next.data(), n, spacing);
               }
             });
  });
}

}  // namespace zvneighborhood::ops::distance
