#ifndef ZVNEIGHBORHOOD_SRC_OPS_LINEFILTER_H
#define ZVNEIGHBORHOOD_SRC_OPS_LINEFILTER_H

// The line filter framework: a 1-D kernel run along one axis over every line
// of an N-D strided image (the base of the separable filters and of the
// distance transforms, in the manner of scipy.ndimage's line buffers).
//
// For each line along pass.axis the framework
//   - reads the input line (any stride, any element type In) into a per-worker
//     buffer of Buffer elements, extended by pass.before elements before its
//     start and pass.after beyond its end with what the boundary mode gives
//     there (BoundaryMap's CoordinateMap; constant mode writes pass.cval, skip
//     mode pass.skipFill, a value the kernel must ignore);
//   - calls the kernel: kernel(in, out, length), in[-before] to
//     in[length + after - 1] the extended line, out[0] to out[length - 1] the
//     output line the kernel writes, of Line elements (double, or the element
//     type where the kernel works in it);
//   - writes out to the output line, converted to the output's element type
//     as scipy's line buffers convert (convertElement), in place when Line is
//     the output's type and the output line is contiguous.
// Lines are numbered column-major over the other dimensions, so that a
// slab of consecutive lines is a block of the image; runSlabs splits them
// among workers, each with a kernel of its own from makeKernel() and its own
// buffers (the memory: two lines per worker), and the stop is checked before
// each line. An output that is the input itself (same memory, sizes and
// strides) is filtered in place, since each line is read whole before its
// output is written; any other overlap goes through a temporary image.
//
// A kernel that also takes kernel(in, out, length, lines) filters several
// lines at once: up to kInterleavedLines lines adjacent along dimension 0
// (dimension 1 for lines along 0, where the pass asks), interleaved (pixel
// x of line b at in[x * lines + b], extended likewise), so that a strided
// axis is read a row of adjacent pixels at a time, sixteen contiguous
// lines are transposed, and the kernel's loops run across the lines; each
// line's arithmetic is what it is alone. LineCopies.h makes those copies in
// vector registers where the element and buffer types allow.
//
// A separable filter chains passes with runSeparable: the first reads the
// input, each next one the previous one's result, the last writes the
// output; the results in between are held in the intermediate element type
// (scipy's separable filters hold them in the output's type, so that passes
// after the first run in place in the output; a chain that must not round
// in between asks for float64).
//
// A kernel, for example a running maximum of three:
//
//   struct MaxOfThree {
//     void operator()(const double* in, double* out, std::size_t length) const {
//       // Signed subscripts: in[-1] and in[length] exist.
//       for (std::ptrdiff_t x = 0; x < static_cast<std::ptrdiff_t>(length); ++x)
//         out[x] = std::max({in[x - 1], in[x], in[x + 1]});
//     }
//   };
//   LinePass<double, double> pass;
//   pass.before = pass.after = 1;
//   pass.mode = options.mode;
//   pass.cval = options.cval;
//   pass.workPerPixel = 3.0 / 8;  // vector steps per pixel, for the thread count
//   std::vector<LinePass<double, double>> passes;
//   for (std::size_t axis = 0; axis < input.numDims(); ++axis) {
//     pass.axis = axis;
//     passes.push_back(pass);
//   }
//   runSeparable(input, output, passes, output.type(), options,
//                [](std::size_t /*pass number*/) { return MaxOfThree(); });
//
// Arguments are the caller's to check (sizes equal, axis below the rank);
// the framework works for any rank of at least 1 and any sizes, and throws
// std::bad_alloc for a reach beyond memory.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "src/ops/engine/Arguments.h"
#include "src/ops/engine/BoundaryMap.h"
#include "src/ops/engine/CastFromDouble.h"
#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/Elementwise.h"
#include "src/ops/engine/LineCopies.h"
#include "src/ops/engine/OutputOverlap.h"
#include "src/ops/engine/RowBuffer.h"
#include "src/ops/engine/SlabThreads.h"
#include "src/ops/engine/StopCheck.h"
#include "zvneighborhood/ops/BoundaryMode.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

// One pass of a line kernel along one axis.
template <class Buffer, class Line>
struct LinePass {
  std::size_t axis = 0;
  std::size_t before = 0;  // how far the kernel reads before a pixel
  std::size_t after = 0;   // and after it
  BoundaryMode mode = BoundaryMode::reflect;
  Buffer cval = Buffer();      // beyond the ends in constant mode
  Buffer skipFill = Buffer();  // beyond the ends in skip mode
  // The kernel's 64-byte vector operations per pixel: runSlabs' job size.
  double workPerPixel = 1.0;
  // Lines along dimension 0 too go interleaved to a kernel that takes
  // several (for one whose line is a serial chain; a contiguous line is
  // otherwise filtered alone, read and written in place).
  bool interleaveContiguous = false;
};

// Line k of the lines along axis: the subscripts of its first pixel over
// the other dimensions, walked in column-major order.
class LineWalk {
 public:
  LineWalk(const std::vector<std::size_t>& sizes, std::size_t axis, std::size_t firstLine)
      : sizes_(sizes), axis_(axis), coords_(sizes.size(), 0) {
    for (std::size_t k = 0; k < sizes.size(); ++k) {
      if (k == axis) continue;
      coords_[k] = firstLine % sizes[k];
      firstLine /= sizes[k];
    }
  }
  // The line's first pixel in a view with these strides.
  std::ptrdiff_t offset(const std::vector<std::ptrdiff_t>& strides) const {
    std::ptrdiff_t at = 0;
    for (std::size_t k = 0; k < coords_.size(); ++k)
      at += static_cast<std::ptrdiff_t>(coords_[k]) * strides[k];
    return at;
  }
  void next() {
    for (std::size_t k = 0; k < sizes_.size(); ++k) {
      if (k == axis_) continue;
      if (++coords_[k] < sizes_[k]) return;
      coords_[k] = 0;
    }
  }

 private:
  const std::vector<std::size_t>& sizes_;
  std::size_t axis_;
  std::vector<std::size_t> coords_;
};

// The most lines an interleaving kernel gets at once: a 64-byte row of
// float32 pixels.
inline constexpr std::size_t kInterleavedLines = 16;

namespace line_filter_detail {

// Whether output is input itself, element for element.
inline bool sameElements(const ConstImageView& input, const ConstImageView& output) {
  return input.data() == output.data() && elementSize(input.type()) == elementSize(output.type()) &&
         input.sizes() == output.sizes() && input.strides() == output.strides();
}

// What a pass's workers share: the lines' length and count, the mode's
// map beyond their ends, their strides in the input and the output.
template <class Buffer>
struct LineGeometry {
  template <class Line>
  LineGeometry(const ConstImageView& input, const ImageView& output,
               const LinePass<Buffer, Line>& pass)
      : length(input.sizes()[pass.axis]),
        numLines(input.numPixels() / length),
        map(pass.mode, length, pass.before, pass.after),
        outside(pass.mode == BoundaryMode::constant ? pass.cval : pass.skipFill),
        inStride(input.strides()[pass.axis]),
        outStride(output.strides()[pass.axis]) {}
  std::size_t length;
  std::size_t numLines;
  CoordinateMap map;
  Buffer outside;
  std::ptrdiff_t inStride;
  std::ptrdiff_t outStride;
};

// Lines from the image (pixel x of line b at source[x * inStride + b *
// inAcross]) into an interleaved buffer, step of them.
template <class In, class Buffer>
void readInterleaved(const In* source, std::ptrdiff_t inStride, std::ptrdiff_t inAcross,
                     std::ptrdiff_t end, std::ptrdiff_t step, Buffer* line) {
  constexpr auto kLines = static_cast<std::ptrdiff_t>(kInterleavedLines);
  const auto length = static_cast<std::size_t>(end);
  if constexpr (kCopiesInVectors<In, Buffer>) {
    if (step == kLines && inStride == 1) return interleaveLines(source, inAcross, length, line);
    if (step == kLines && inAcross == 1) return interleaveRows(source, inStride, length, line);
  }
  for (std::ptrdiff_t x = 0; x < end; ++x)
    for (std::ptrdiff_t b = 0; b < step; ++b)
      line[x * step + b] = static_cast<Buffer>(source[x * inStride + b * inAcross]);
}

// The way back, converted as scipy's line buffers convert.
template <class Out, class Line>
void writeInterleaved(const Line* result, std::ptrdiff_t end, std::ptrdiff_t step, Out* target,
                      std::ptrdiff_t outStride, std::ptrdiff_t outAcross) {
  constexpr auto kLines = static_cast<std::ptrdiff_t>(kInterleavedLines);
  const auto length = static_cast<std::size_t>(end);
  if constexpr (kCopiesInVectors<Out, Line>) {
    if (step == kLines && outStride == 1)
      return deinterleaveLines(result, length, target, outAcross);
    if (step == kLines && outAcross == 1)
      return deinterleaveRows(result, length, target, outStride);
  }
  for (std::ptrdiff_t x = 0; x < end; ++x)
    for (std::ptrdiff_t b = 0; b < step; ++b)
      target[x * outStride + b * outAcross] = convertElement<Out>(result[x * step + b]);
}

// One line from the image into a buffer, and the way back.
template <class In, class Buffer>
void readLine(const In* source, std::ptrdiff_t inStride, std::ptrdiff_t end, Buffer* line) {
  if constexpr (std::is_same_v<In, float> && std::is_same_v<Buffer, double>) {
    if (inStride == 1) return widenLine(source, static_cast<std::size_t>(end), line);
  }
  if (inStride == 1)  // a copy the compiler turns into memmove or vector loads
    std::copy(source, source + end, line);
  else
    for (std::ptrdiff_t x = 0; x < end; ++x) line[x] = static_cast<Buffer>(source[x * inStride]);
}

template <class Out, class Line>
void writeLine(const Line* result, std::ptrdiff_t end, Out* target, std::ptrdiff_t outStride) {
  if constexpr (std::is_same_v<Out, float> && std::is_same_v<Line, double>) {
    if (outStride == 1) return narrowLine(result, static_cast<std::size_t>(end), target);
  }
  for (std::ptrdiff_t x = 0; x < end; ++x) target[x * outStride] = convertElement<Out>(result[x]);
}

// Every line along pass.axis, kInterleavedLines adjacent ones at a time.
template <class In, class Out, class Buffer, class Line, class MakeKernel>
void runInterleaved(const ConstImageView& input, const ImageView& output,
                    const LinePass<Buffer, Line>& pass, const FilterOptions& options,
                    MakeKernel& makeKernel) {
  const std::vector<std::size_t>& sizes = input.sizes();
  const LineGeometry<Buffer> geometry(input, output, pass);
  const std::size_t length = geometry.length;
  const CoordinateMap& map = geometry.map;
  const Buffer outside = geometry.outside;
  const std::ptrdiff_t inStride = geometry.inStride;
  const std::ptrdiff_t outStride = geometry.outStride;
  // The lines' neighbours: along dimension 0, or 1 for lines along 0.
  const std::size_t acrossDimension = pass.axis == 0 ? 1 : 0;
  const std::size_t acrossSize = sizes[acrossDimension];
  const std::ptrdiff_t inAcross = input.strides()[acrossDimension];
  const std::ptrdiff_t outAcross = output.strides()[acrossDimension];
  const auto before = static_cast<std::ptrdiff_t>(pass.before);
  const auto end = static_cast<std::ptrdiff_t>(length);
  const auto extendedEnd = end + static_cast<std::ptrdiff_t>(pass.after);
  StopCheck stop(options.cancellation);
  const double vectorSteps = static_cast<double>(input.numPixels()) * pass.workPerPixel;
  const std::size_t numLines = geometry.numLines;
  runSlabs(numLines, options.threads, vectorSteps, stop, [&](std::size_t first, std::size_t last) {
    auto kernel = makeKernel();
    RowBuffer<Buffer> extended((pass.before + length + pass.after) * kInterleavedLines);
    RowBuffer<Line> result(length * kInterleavedLines);
    const bool ownerThread = stop.inOwnerThread();
    LineWalk walk(sizes, pass.axis, first);
    for (std::size_t n = first; n < last;) {
      std::size_t lines = acrossSize - n % acrossSize;
      if (lines > kInterleavedLines) lines = kInterleavedLines;
      if (lines > last - n) lines = last - n;
      const auto step = static_cast<std::ptrdiff_t>(lines);
      stop.checkpoint(ownerThread, length * lines);
      Buffer* const line = extended.data() + pass.before * lines;
      const In* const source = static_cast<const In*>(input.data()) + walk.offset(input.strides());
      readInterleaved(source, inStride, inAcross, end, step, line);
      auto extend = [&](std::ptrdiff_t x) {
        for (std::ptrdiff_t b = 0; b < step; ++b)
          line[x * step + b] = map[x] >= 0 ? line[map[x] * step + b] : outside;
      };
      for (std::ptrdiff_t x = -before; x < 0; ++x) extend(x);
      for (std::ptrdiff_t x = end; x < extendedEnd; ++x) extend(x);
      kernel(static_cast<const Buffer*>(line), result.data(), length, lines);
      Out* const target = static_cast<Out*>(output.data()) + walk.offset(output.strides());
      writeInterleaved(result.data(), end, step, target, outStride, outAcross);
      n += lines;
      for (std::size_t b = 0; b < lines; ++b) walk.next();
    }
  });
}

template <class In, class Out, class Buffer, class Line, class MakeKernel>
void runTyped(const ConstImageView& input, const ImageView& output,
              const LinePass<Buffer, Line>& pass, const FilterOptions& options,
              MakeKernel& makeKernel) {
  using Kernel = decltype(makeKernel());
  if constexpr (std::is_invocable_v<Kernel&, const Buffer*, Line*, std::size_t, std::size_t>) {
    if (input.numDims() > 1 && input.sizes()[pass.axis == 0 ? 1 : 0] > 1 &&
        (pass.axis != 0 || pass.interleaveContiguous)) {
      runInterleaved<In, Out>(input, output, pass, options, makeKernel);
      return;
    }
  }
  const std::vector<std::size_t>& sizes = input.sizes();
  const LineGeometry<Buffer> geometry(input, output, pass);
  const std::size_t length = geometry.length;
  const CoordinateMap& map = geometry.map;
  const Buffer outside = geometry.outside;
  const std::ptrdiff_t inStride = geometry.inStride;
  const std::ptrdiff_t outStride = geometry.outStride;
  const bool writeInPlace = std::is_same_v<Line, Out> && outStride == 1;
  const auto before = static_cast<std::ptrdiff_t>(pass.before);
  const auto end = static_cast<std::ptrdiff_t>(length);
  StopCheck stop(options.cancellation);
  const double vectorSteps = static_cast<double>(input.numPixels()) * pass.workPerPixel;
  const std::size_t numLines = geometry.numLines;
  runSlabs(numLines, options.threads, vectorSteps, stop, [&](std::size_t first, std::size_t last) {
    auto kernel = makeKernel();
    RowBuffer<Buffer> extended(pass.before + length + pass.after);
    RowBuffer<Line> result(writeInPlace ? 0 : length);
    Buffer* const line = extended.data() + pass.before;
    const bool ownerThread = stop.inOwnerThread();
    LineWalk walk(sizes, pass.axis, first);
    for (std::size_t n = first; n < last; ++n, walk.next()) {
      stop.checkpoint(ownerThread, length);
      const In* const source = static_cast<const In*>(input.data()) + walk.offset(input.strides());
      readLine(source, inStride, end, line);
      for (std::ptrdiff_t x = -before; x < 0; ++x) line[x] = map[x] >= 0 ? line[map[x]] : outside;
      for (std::ptrdiff_t x = end; x < end + static_cast<std::ptrdiff_t>(pass.after); ++x)
        line[x] = map[x] >= 0 ? line[map[x]] : outside;
      Out* const target = static_cast<Out*>(output.data()) + walk.offset(output.strides());
      if constexpr (std::is_same_v<Line, Out>) {
        if (writeInPlace) {
          kernel(static_cast<const Buffer*>(line), target, length);
          continue;
        }
      }
      kernel(static_cast<const Buffer*>(line), result.data(), length);
      writeLine(result.data(), end, target, outStride);
    }
  });
}

// visit(T()) for the element type T of the image a kernel's Buffer or Line
// type Wanted meets: any type for floating point (converted), else Wanted's
// own only, so that a kernel in an element type is instantiated once.
template <class Wanted, class Visit>
void dispatchLineType(ElementType type, Visit&& visit) {
  if constexpr (std::is_floating_point_v<Wanted>) {
    dispatchElementType(type, visit);
  } else {
    if (type != ElementTypeOf<Wanted>::value)
      throw std::logic_error("runLinePass: the image's element type is not the kernel's");
    visit(Wanted());
  }
}

}  // namespace line_filter_detail

// Runs pass over every line of input into output (equal sizes); a
// floating-point Buffer reads any element type, another only its own, and a
// floating-point Line writes any, another only its own. makeKernel() makes
// one kernel per worker.
template <class Buffer, class Line, class MakeKernel>
void runLinePass(const ConstImageView& input, const ImageView& output,
                 const LinePass<Buffer, Line>& pass, const FilterOptions& options,
                 MakeKernel&& makeKernel) {
  if (input.numPixels() == 0) return;
  // An extended line whose tables (8 bytes an element) would pass the
  // address space cannot be held: the request fails as one past memory does.
  const std::size_t most = std::numeric_limits<std::size_t>::max() / 32;
  if (pass.before > most || pass.after > most ||
      input.sizes()[pass.axis] > 2 * most - pass.before - pass.after)
    throw std::bad_alloc();
  if (overlaps(input, output) && !line_filter_detail::sameElements(input, output)) {
    Image result(output.type(), output.sizes());
    runLinePass(input, result.view(), pass, options, makeKernel);
    copyElements(result.view(), output);
    return;
  }
  line_filter_detail::dispatchLineType<Buffer>(input.type(), [&](auto inTag) {
    line_filter_detail::dispatchLineType<Line>(output.type(), [&](auto outTag) {
      line_filter_detail::runTyped<decltype(inTag), decltype(outTag)>(input, output, pass, options,
                                                                      makeKernel);
    });
  });
}

// Runs passes in turn (at least one), from input to output, the results in
// between in intermediateType; makeKernel(p) makes pass p's kernels.
template <class Buffer, class Line, class MakeKernel>
void runSeparable(const ConstImageView& input, const ImageView& output,
                  const std::vector<LinePass<Buffer, Line>>& passes, ElementType intermediateType,
                  const FilterOptions& options, MakeKernel&& makeKernel) {
  if (passes.empty()) throw std::logic_error("runSeparable: no pass");
  if (input.numPixels() == 0) return;
  auto kernelsOf = [&](std::size_t p) { return [&makeKernel, p] { return makeKernel(p); }; };
  if (passes.size() == 1) {
    runLinePass(input, output, passes[0], options, kernelsOf(0));
    return;
  }
  if (intermediateType == output.type()) {
    // Each pass after the first runs in place in the output.
    runLinePass(input, output, passes[0], options, kernelsOf(0));
    for (std::size_t p = 1; p < passes.size(); ++p)
      runLinePass(output, output, passes[p], options, kernelsOf(p));
    return;
  }
  Image between(intermediateType, input.sizes());
  runLinePass(input, between.view(), passes[0], options, kernelsOf(0));
  for (std::size_t p = 1; p + 1 < passes.size(); ++p)
    runLinePass(between.view(), between.view(), passes[p], options, kernelsOf(p));
  runLinePass(between.view(), output, passes.back(), options, kernelsOf(passes.size() - 1));
}

}  // namespace zvneighborhood::ops

#endif
