/*
 * Runs a sliding minimum or maximum of a given window size along one dimension of an image, the
 * output having the input's sizes and element type. The public overloads all end in one function
 * that checks the arguments and then turns the runtime element type and extreme into template
 * arguments. The typed step after it fills a LinePass with the window's reach, the boundary values
 * and a cost estimate, and hands runLinePass a factory of line kernels built on RunningExtreme.
 * That step relies on the checks made before it. In constant mode, a cval that T cannot hold and
 * that beats every pixel is written over the border pixels after the kernel has run.
 */
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/LineFilter.h"
#include "src/ops/local/RowKernels.h"
#include "src/ops/local/RunningExtreme.h"
#include "zvneighborhood/ops/LineFilters.h"

namespace zvneighborhood::ops {
namespace {

// Where cval stands against T's values: in range (it then competes
// converted, which gives the same winner, the conversion being monotone
// there), or below or above all of them.
enum class CvalPlace { inRange, below, above };

// Decides by comparisons in double, before any conversion to T. For uint8, 300 is above, -1 is
// below and 254.5 is in range; for bool the ends are 0 and 1.
template <class T>
CvalPlace placeOf(double cval) {
  if constexpr (std::is_floating_point_v<T>) {
    // No cval is out of range for a floating type, so cvalWins stays false for it and cval
    // competes only as a converted value.
    return CvalPlace::inRange;
  } else {
    using Limits = std::numeric_limits<std::conditional_t<std::is_same_v<T, bool>, std::uint8_t, T>>;
    const double low = 0.0 + static_cast<double>(std::is_same_v<T, bool> ? 0 : Limits::lowest());
    const double high = std::is_same_v<T, bool> ? 1.0 : static_cast<double>(Limits::max());
    if (cval < low) return CvalPlace::below;
    // 64-bit maxima round up to a power of two in double: cval equal to it
    // lies above them.
    if (cval > high || (sizeof(T) == 8 && cval == high)) return CvalPlace::above;
    // NaN fails all the comparisons and lands here too, so filter1d has to reject it first where
    // constant mode meets an integer image.
    return CvalPlace::inRange;
  }
}

template <class T, bool kMaximum>
void extremeAlong(const ConstImageView& input, const ImageView& output, std::size_t size,
                  std::size_t dimension, std::ptrdiff_t origin, const FilterOptions& options) {
  LinePass<T, T> pass;
  pass.axis = dimension;
  // The window of pixel x spans x - before to x + after. Size 5 with origin 1 gives before 3 and
  // after 1; size 4 with origin 0 gives 2 and 1. filter1d's bounds on origin keep before within 0
  // to size - 1, without which these unsigned values would wrap.
  pass.before = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(size / 2) + origin);
  pass.after = size - 1 - pass.before;
  pass.mode = options.mode;
  pass.skipFill = kMaximum ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max();
  if constexpr (std::is_floating_point_v<T>) {
    // The finite ends would beat a pixel of infinity: a maximum over pixels that are all minus
    // infinity would come out as lowest().
    pass.skipFill = kMaximum ? -std::numeric_limits<T>::infinity()
                             : std::numeric_limits<T>::infinity();
  }
  // A cval beyond the range competes as the range's end: where it loses,
  // that end never wins alone (the window holds an image pixel); where it
  // wins, the pixels whose window reaches past the border take it.
  const CvalPlace place = placeOf<T>(options.cval);
  // With uint8 and cval 300, a maximum sets this and a minimum does not: there the 255 that stands
  // in for cval can at best tie with a pixel.
  const bool cvalWins = options.mode == BoundaryMode::constant &&
                        place == (kMaximum ? CvalPlace::above : CvalPlace::below);
  if (place == CvalPlace::inRange)
    pass.cval = convertElement<T>(options.cval);
  else
    pass.cval = place == CvalPlace::below ? std::numeric_limits<T>::lowest()
                                          : std::numeric_limits<T>::max();
  const T winner = convertElement<T>(options.cval);
  const std::size_t length = input.sizes()[dimension];
  const std::size_t before = pass.before;
  const std::size_t after = pass.after;
  // The estimate grows with the window up to kDirectWindow and is flat beyond it, as the running
  // passes cost about the same per pixel for any size: a window of 3 within that limit counts 3/8,
  // one past it 6/8.
  pass.workPerPixel =
      static_cast<double>(size <= RunningExtreme<T, kMaximum>::kDirectWindow ? size : 6) / 8;
  // Van Herk's passes are serial chains along a line: sixteen contiguous
  // lines go side by side too, transposed.
  pass.interleaveContiguous = size > RunningExtreme<T, kMaximum>::kDirectWindow;
  // Each call of the outer lambda builds a kernel with a RunningExtreme of its own. The kernel
  // takes one line, or several interleaved ones with pixel x of line b at x * lines + b.
  runLinePass(input, output, pass, options, [&] {
    return [kernel = RunningExtreme<T, kMaximum>(size, before, length), cvalWins, winner, before,
            after](const T* in, T* out, std::size_t n, std::size_t lines = 1) mutable {
      kernel(in, out, n, lines);
      if (!cvalWins) return;
      // Exactly the first before pixels have a window that starts ahead of the line. With n 10,
      // before 2 and after 1, this loop and the next overwrite pixels 0, 1 and 9.
      for (std::size_t x = 0; x < n && x < before; ++x)
        for (std::size_t b = 0; b < lines; ++b) out[x * lines + b] = winner;
      // The test keeps n - after from wrapping when the line is no longer than the reach; every
      // pixel is then overwritten.
      for (std::size_t x = n > after ? n - after : 0; x < n; ++x)
        for (std::size_t b = 0; b < lines; ++b) out[x * lines + b] = winner;
    };
  });
}

void filter1d(const char* operation, Extreme extreme, const ConstImageView& input,
              const ImageView& output, std::size_t size, std::size_t dimension,
              std::ptrdiff_t origin, const FilterOptions& options) {
  const std::string name = operation;
  if (input.numDims() == 0)
    throw std::invalid_argument(name + ": the image needs at least one dimension");
  if (dimension >= input.numDims())
    throw std::invalid_argument(name + ": dimension " + std::to_string(dimension) +
                                " of an image of " + std::to_string(input.numDims()));
  if (output.sizes() != input.sizes())
    throw std::invalid_argument(name + ": the output's sizes differ from the input's");
  if (output.type() != input.type())
    throw std::invalid_argument(name + ": the output's element type differs from the input's");
  // Has to precede the origin check, where size - 1 would wrap for 0.
  if (size == 0) throw std::invalid_argument(name + ": the window size is 0");
  // A window past the address space cannot be held (scipy: MemoryError).
  if (size > static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()))
    throw std::bad_alloc();
  // For size 4, half is 2 and origin may run from -2 to 1, which puts the pixel anywhere from the
  // first to the last place of its window.
  const auto half = static_cast<std::ptrdiff_t>(size / 2);
  if (origin < -half || origin > static_cast<std::ptrdiff_t>(size - 1) - half)
    throw std::invalid_argument(name + ": origin " + std::to_string(origin) +
                                " puts the pixel outside its window of " + std::to_string(size));
  const bool floating =
      input.type() == ElementType::float32 || input.type() == ElementType::float64;
  if (options.mode == BoundaryMode::constant && std::isnan(options.cval) && !floating)
    throw std::invalid_argument(name + ": a NaN cval with an integer image");
  // Only the tag's type matters, its value is not read.
  dispatchElementType(input.type(), [&](auto tag) {
    using T = decltype(tag);
    if (extreme == Extreme::maximum)
      extremeAlong<T, true>(input, output, size, dimension, origin, options);
    else
      extremeAlong<T, false>(input, output, size, dimension, origin, options);
  });
}

Image newImageLike(const ConstImageView& input) { return Image(input.type(), input.sizes()); }

}  // namespace

void minimumFilter1d(const ConstImageView& input, const ImageView& output, std::size_t size,
                     std::size_t dimension, std::ptrdiff_t origin, const FilterOptions& options) {
  filter1d("minimumFilter1d", Extreme::minimum, input, output, size, dimension, origin, options);
}

Image minimumFilter1d(const ConstImageView& input, std::size_t size, std::size_t dimension,
                      std::ptrdiff_t origin, const FilterOptions& options) {
  // Made with the input's type and sizes, so the output checks in filter1d hold for it.
  Image result = newImageLike(input);
  minimumFilter1d(input, result.view(), size, dimension, origin, options);
  return result;
}

void maximumFilter1d(const ConstImageView& input, const ImageView& output, std::size_t size,
                     std::size_t dimension, std::ptrdiff_t origin, const FilterOptions& options) {
  filter1d("maximumFilter1d", Extreme::maximum, input, output, size, dimension, origin, options);
}

Image maximumFilter1d(const ConstImageView& input, std::size_t size, std::size_t dimension,
                      std::ptrdiff_t origin, const FilterOptions& options) {
  Image result = newImageLike(input);
  maximumFilter1d(input, result.view(), size, dimension, origin, options);
  return result;
}

}  // namespace zvneighborhood::ops
