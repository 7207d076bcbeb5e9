// The line filter framework through its first clients, minimumFilter1d and
// maximumFilter1d: random images of 1 to 4 dimensions against a brute-force
// model (every mode, element type, dimension, window, origin and cval,
// strided and backward views, in place, 1 to 4 threads), scipy's own
// values for a cval beyond the type's range, and a separable chain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

#include "RandomCases.h"
#include "src/ops/engine/BoundaryMap.h"
#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/LineFilter.h"
#include "zvneighborhood/ops/LineFilters.h"

namespace zvneighborhood::ops {
namespace {

// Column-major pixels of T, viewed contiguous or with every stride tripled
// and dimension 0 backwards.
template <class T>
struct Pixels {
  // Storage has room for three elements per pixel in either layout, which is what the tripled
  // strides need.
  Pixels(std::vector<std::size_t> sizes_, bool strided_)
      : sizes(std::move(sizes_)), strided(strided_), storage(ElementTypeOf<T>::value, {count() * 3}) {}
  std::size_t count() const {
    std::size_t total = 1;
    for (std::size_t size : sizes) total *= size;
    return total;
  }
  // For sizes {4, 2} the strided layout has strides -3 and 12 and starts at element 9: pixel 0 is
  // element 9, pixel 3 element 0, pixel 4 element 21 and pixel 7 element 12, all within the 24
  // elements of storage.
  ImageView view() {
    if (!strided) return ImageView(storage.data<T>(), ElementTypeOf<T>::value, sizes);
    std::vector<std::ptrdiff_t> strides;
    std::ptrdiff_t stride = 3;
    for (std::size_t size : sizes) {
      strides.push_back(stride);
      stride *= static_cast<std::ptrdiff_t>(size);
    }
    // Turned round only after the loop, so that the strides of the later dimensions stay positive.
    // The base pointer below moves to the far end of the first line to match, which keeps every
    // offset inside storage.
    strides[0] = -strides[0];
    return ImageView(storage.data<T>() + 3 * (sizes[0] - 1), ElementTypeOf<T>::value, sizes, strides);
  }
  // Pixel number p, column-major.
  T& at(std::size_t p) {
    // Peels off one coordinate per dimension and weighs it with the view's own stride, so callers
    // number pixels alike in both layouts. In the strided {4, 2} case pixel 5 is (1, 1): offset -3
    // + 12 = 9 from the base at element 9, so element 18.
    std::ptrdiff_t offset = 0;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
      offset += static_cast<std::ptrdiff_t>(p % sizes[k]) * viewed.strides()[k];
      p /= sizes[k];
    }
    return static_cast<T*>(viewed.data())[offset];
  }

  // The order of these members matters, as they are initialised in the order declared: storage
  // needs sizes for its count, and viewed calls view(), which reads the other three. Keep viewed
  // last.
  std::vector<std::size_t> sizes;
  bool strided;
  Image storage;
  ImageView viewed = view();
};

// Small whole numbers, -10 to 10 for signed and floating types and 0 to 20 for unsigned ones. Ties
// within a window are therefore common, and every value is exact in the double the model computes
// with.
template <class T>
T randomPixel(Random& random) {
  // Casting 0 to 20 to bool would give true nearly every time, so a bool pixel is drawn as an even
  // choice.
  if constexpr (std::is_same_v<T, bool>) {
    return below(random, 2) == 1;
  } else {
    const auto v = static_cast<int>(below(random, 21)) - (std::is_signed_v<T> ? 10 : 0);
    return static_cast<T>(v);
  }
}

// scipy's definition, term by term in double: the window's pixels through
// the mode, cval as a double, the winner converted as a C cast.
template <class T>
std::vector<T> model(Pixels<T>& input, std::size_t size, std::size_t dimension,
                     std::ptrdiff_t origin, bool maximum, const FilterOptions& options) {
  const std::vector<std::size_t>& sizes = input.sizes;
  // Distance in pixel numbers between neighbours along the filtered dimension: the product of the
  // sizes before it, so 1 for dimension 0.
  std::size_t step = 1;
  for (std::size_t k = 0; k < dimension; ++k) step *= sizes[k];
  const auto length = static_cast<std::ptrdiff_t>(sizes[dimension]);
  // The window starts size / 2 before the pixel, and a positive origin moves it further towards
  // the start of the line. Size 3 with origin 0 covers -1 to 1; size 4 covers 0 to 3 with origin
  // -2 and -3 to 0 with origin 1.
  const std::ptrdiff_t first = -static_cast<std::ptrdiff_t>(size / 2) - origin;
  std::vector<T> result(input.count());
  for (std::size_t p = 0; p < input.count(); ++p) {
    // With sizes {4, 3} and dimension 1, step is 4: pixel 9 has coordinate 9 / 4 % 3 = 2 and its
    // line starts at pixel 1.
    const auto at = static_cast<std::ptrdiff_t>(p / step % sizes[dimension]);
    const std::size_t lineStart = p - static_cast<std::size_t>(at) * step;
    bool any = false;
    double best = 0;
    for (std::ptrdiff_t j = at + first; j < at + first + static_cast<std::ptrdiff_t>(size); ++j) {
      const std::ptrdiff_t source = mapCoordinate(options.mode, j, length);
      // A negative source means no pixel stands there. In skip mode the term is dropped; otherwise
      // cval takes its place. The origins drawn below always keep the pixel itself in its window,
      // so best is set at least once.
      if (source < 0 && options.mode == BoundaryMode::skip) continue;
      const double value =
          source < 0 ? options.cval
                     : static_cast<double>(input.at(lineStart + static_cast<std::size_t>(source) * step));
      if (!any || (maximum ? value > best : value < best)) best = value;
      any = true;
    }
    result[p] = convertElement<T>(best);
  }
  return result;
}

template <class T>
void checkRandomCases(Random& random) {
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<std::size_t> sizes(1 + below(random, 4));
    // Lines of up to seven pixels meet windows of up to 20, so a window may run past both ends of
    // its line and the mode may have to fold a coordinate more than once.
    for (std::size_t& size : sizes) size = 1 + below(random, sizes.size() == 1 ? 40 : 7);
    const std::size_t dimension = below(random, sizes.size());
    const std::size_t size = 1 + below(random, below(random, 4) == 0 ? 20 : 6);
    // Covers the whole allowed range, -(size / 2) to size - 1 - size / 2: for size 4 that is -2 to
    // 1, for size 3 it is -1 to 1.
    const std::ptrdiff_t origin =
        static_cast<std::ptrdiff_t>(below(random, size)) - static_cast<std::ptrdiff_t>(size / 2);
    FilterOptions options;
    options.mode = kModes[below(random, 6)];
    // Besides ordinary values there are fractions that integer types cannot hold, 300 and -300,
    // which no eight-bit type holds, and 1e20 and -1e20, beyond even the 64-bit integers.
    const double cvals[] = {0.0, 3.5, -2.5, 300.0, -300.0, 1e20, -1e20};
    options.cval = cvals[below(random, 7)];
    options.threads = static_cast<unsigned>(1 + below(random, 4));
    const bool maximum = below(random, 2) == 1;
    Pixels<T> input(sizes, below(random, 2) == 1);
    for (std::size_t p = 0; p < input.count(); ++p) input.at(p) = randomPixel<T>(random);
    // The model must read the input before the filter runs, since an in-place run overwrites it.
    const std::vector<T> expected = model(input, size, dimension, origin, maximum, options);
    const bool inPlace = below(random, 3) == 0;
    Pixels<T> separate(sizes, below(random, 2) == 1);
    Pixels<T>& output = inPlace ? input : separate;
    if (maximum)
      maximumFilter1d(input.view(), output.view(), size, dimension, origin, options);
    else
      minimumFilter1d(input.view(), output.view(), size, dimension, origin, options);
    for (std::size_t p = 0; p < input.count(); ++p)
      ASSERT_EQ(output.at(p), expected[p])
          << "pixel " << p << " of " << sizes.size() << "-d, dimension " << dimension << ", size "
          << size << ", origin " << origin << ", mode " << static_cast<int>(options.mode)
          << ", cval " << options.cval << (maximum ? ", maximum" : ", minimum")
          << (inPlace ? ", in place" : "");
  }
}

TEST(LineExtremeFilters, MatchTheModelOnRandomCases) {
  // One generator with a fixed seed runs through all the types in turn, so the cases are the same
  // on every run. Adding a type or a draw changes the cases that come after it.
  Random random(17);
  for (ElementType type : kTypes)
    dispatchElementType(type, [&](auto tag) { checkRandomCases<decltype(tag)>(random); });
}

// Values scipy 1.10 gives: cval compared as a double, the winner cast.
TEST(LineExtremeFilters, CvalBeyondTheTypeAsScipyHasIt) {
  struct Case {
    bool maximum;
    std::vector<std::uint8_t> input;
    double cval;
    std::vector<std::uint8_t> expected;
  };
  // In a window of three only the end pixels see cval. Under the maximum 300 beats 0 and is cast
  // to 300 - 256 = 44; under the minimum -1 becomes 255 and 2.7 becomes 2. In the last case -1
  // loses to 5, so it never shows.
  for (const Case& c : {Case{true, {0, 0, 0}, 300.0, {44, 0, 44}},
                        Case{false, {5, 5, 5, 5}, -1.0, {255, 5, 5, 255}},
                        Case{false, {5, 5, 5, 5}, 2.7, {2, 5, 5, 2}},
                        Case{true, {5, 5, 5, 5}, -1.0, {5, 5, 5, 5}}}) {
    FilterOptions options;
    options.mode = BoundaryMode::constant;
    options.cval = c.cval;
    const ConstImageView input(c.input.data(), {c.input.size()});
    const Image result = c.maximum ? maximumFilter1d(input, 3, 0, 0, options)
                                   : minimumFilter1d(input, 3, 0, 0, options);
    EXPECT_EQ(std::vector<std::uint8_t>(result.data<std::uint8_t>(),
                                        result.data<std::uint8_t>() + c.input.size()),
              c.expected)
        << "cval " << c.cval;
  }
  // A bool image takes cval as a byte: 0.5 is false.
  const bool flags[] = {false, false, false};
  FilterOptions options;
  options.mode = BoundaryMode::constant;
  options.cval = 0.5;
  const Image flagged = maximumFilter1d(ConstImageView(flags, {3}), 3, 0, 0, options);
  EXPECT_FALSE(flagged.data<bool>()[0]);
}

// scipy rounds 64-bit integers through double; these stay exact.
TEST(LineExtremeFilters, SixtyFourBitIntegersExact) {
  // 2^60 + 1 needs 61 bits and a double holds 53, so a trip through double would give 2^60 and
  // fail the comparison.
  const std::int64_t values[] = {(std::int64_t{1} << 60) + 1, 3, 5};
  const Image result = maximumFilter1d(ConstImageView(values, {3}), 2, 0);
  EXPECT_EQ(result.data<std::int64_t>()[0], (std::int64_t{1} << 60) + 1);
  EXPECT_EQ(result.data<std::int64_t>()[1], (std::int64_t{1} << 60) + 1);
}

TEST(LineExtremeFilters, RefusesBadArguments) {
  const std::uint8_t values[6] = {};
  const ConstImageView input(values, {3, 2});
  FilterOptions nanCval;
  nanCval.mode = BoundaryMode::constant;
  nanCval.cval = std::nan("");
  // In order: an empty window, a dimension the 3 x 2 image lacks, an origin of 2 where size 3
  // allows -1 to 1, an origin of -3 where size 4 allows -2 to 1, and a cval that is not a number
  // and so cannot be ordered.
  EXPECT_THROW(minimumFilter1d(input, 0, 0), std::invalid_argument);
  EXPECT_THROW(minimumFilter1d(input, 3, 2), std::invalid_argument);
  EXPECT_THROW(minimumFilter1d(input, 3, 0, 2), std::invalid_argument);
  EXPECT_THROW(minimumFilter1d(input, 4, 0, -3), std::invalid_argument);
  EXPECT_THROW(maximumFilter1d(input, 3, 0, 0, nanCval), std::invalid_argument);
  // Windows past memory: refused as exhausted memory, nothing written out
  // of bounds.
  for (std::size_t huge : {std::size_t{1} << 62, (std::size_t{1} << 60) + 5, ~std::size_t{0},
                           ~std::size_t{0} / 2 + 1})
    EXPECT_THROW(maximumFilter1d(input, huge, 1), std::bad_alloc) << huge;
  // The outermost origins still allowed for size 4: the window then begins or ends at the pixel
  // itself.
  EXPECT_NO_THROW(maximumFilter1d(input, 4, 0, -2));
  EXPECT_NO_THROW(maximumFilter1d(input, 4, 0, 1));
}

// A separable sum of three along each dimension, its passes held in double
// or in the output's type, against the sum over the 3 x 3 box; an output
// that overlaps the input without being it goes through a temporary.
struct SumOfThree {
  // Reads one element before the line and one after it, so whoever calls it must supply both. The
  // passes below ask for that with before = after = 1.
  void operator()(const double* in, double* out, std::size_t length) const {
    // Signed subscripts: in[-1] lies before the line's start.
    const auto end = static_cast<std::ptrdiff_t>(length);
    for (std::ptrdiff_t x = 0; x < end; ++x) out[x] = (in[x - 1] + in[x]) + in[x + 1];
  }
};

TEST(SeparableLineFilter, ChainsPassesThroughTheIntermediateType) {
  const std::size_t width = 5, height = 4;
  // One element more than the image has, so that the last run can write its output one element
  // further on in the same memory.
  std::vector<std::int16_t> storage(width * height + 1);
  // Values of 0 to 10 keep the sum of nine at 90 or less. It fits int16, so the int16 intermediate
  // loses nothing and both types must give the same sums.
  for (std::size_t p = 0; p < width * height; ++p) storage[p] = static_cast<std::int16_t>(p * 7 % 11);
  const std::vector<std::int16_t> original(storage.begin(), storage.end() - 1);
  std::vector<LinePass<double, double>> passes(2);
  for (std::size_t axis = 0; axis < 2; ++axis) {
    passes[axis].axis = axis;
    passes[axis].before = passes[axis].after = 1;
    passes[axis].mode = BoundaryMode::nearest;
  }
  // The box sum can serve as the reference for two chained line sums because nearest maps each
  // coordinate independently of the other.
  std::vector<double> expected(width * height);
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x)
      for (std::ptrdiff_t dy = -1; dy <= 1; ++dy)
        for (std::ptrdiff_t dx = -1; dx <= 1; ++dx)
          expected[y * width + x] += original[static_cast<std::size_t>(
              mapCoordinate(BoundaryMode::nearest, static_cast<std::ptrdiff_t>(y) + dy, height) *
                  static_cast<std::ptrdiff_t>(width) +
              mapCoordinate(BoundaryMode::nearest, static_cast<std::ptrdiff_t>(x) + dx, width))];
  const ConstImageView input(storage.data(), {width, height});
  for (ElementType between : {ElementType::float64, ElementType::int16}) {
    std::vector<double> sums(width * height);
    runSeparable(input, ImageView(sums.data(), {width, height}), passes, between, FilterOptions{},
                 [](std::size_t) { return SumOfThree(); });
    EXPECT_EQ(sums, expected);
  }
  // In the input's own memory, one element on.
  runSeparable(input, ImageView(storage.data() + 1, {width, height}), passes, ElementType::int16,
               FilterOptions{}, [](std::size_t) { return SumOfThree(); });
  // Output pixel p is the memory of input pixel p + 1. Written directly, it would destroy a value
  // that the next pixel still has to read.
  for (std::size_t p = 0; p < width * height; ++p)
    EXPECT_EQ(storage[p + 1], static_cast<std::int16_t>(expected[p])) << p;
}

}  // namespace
}  // namespace zvneighborhood::ops
