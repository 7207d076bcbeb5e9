// Every operation against the brute-force model on random cases: 1 to 5
// dimensions, sizes 0 to 7, random footprints of even and odd extents with
// every origin, every boundary mode, every element type, strided and
// in-place views, and every thread count giving the same image; and flat
// footprints whose rows along dimension 0 are each one run, as disks and
// balls are, wide enough for the chords' ladders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "GreyOperations.h"
#include "RandomCases.h"
#include "src/ops/engine/ElementDispatch.h"

namespace zvneighborhood::ops {
namespace {

// Pixel values: mostly small, sometimes anywhere in the type's range, so
// that sums and structure values overflow; floating point without NaN.
template <class T>
T randomPixel(Random& random, bool wide) {
  if constexpr (std::is_same_v<T, bool>) {
    return below(random, 2) == 1;
  } else if constexpr (std::is_floating_point_v<T>) {
    // Halves from -100 to 100. The draw becomes an int before 200 is taken off, since the unsigned
    // difference would wrap around.
    const double half = static_cast<double>(static_cast<int>(below(random, 401)) - 200) / 2;
    // The scaled values reach 1e32, still finite in float32.
    return static_cast<T>(wide ? half * 1e30 : half);
  } else if (wide) {
    // Conversion keeps the low bits of the 64-bit draw, so the whole range of an integer type can
    // occur.
    return static_cast<T>(random());
  } else {
    // Gives -20 to 19 for signed types and 0 to 39 for unsigned ones, where subtracting 20 would
    // wrap around.
    return static_cast<T>(below(random, 40)) - static_cast<T>(std::is_signed_v<T> ? 20 : 0);
  }
}

// A view of values in storage of its own: contiguous, or laid out with
// every stride doubled and the top dimension stored backwards (a negative
// stride).
template <class T>
struct StoredImage {
  StoredImage(const std::vector<std::size_t>& sizes_, bool strided_)
      : sizes(sizes_), strided(strided_), storage(ElementTypeOf<T>::value, {capacity(sizes_) * (strided_ ? 2 : 1)}) {
    // Pixels in one slice of the top dimension: 12 for sizes 4, 3, 2. It is 0 if a lower size is
    // 0, but the image then has no pixels and at is not called.
    std::size_t below = 1;
    for (std::size_t k = 0; k + 1 < sizes.size(); ++k) below *= sizes[k];
    pixelsBelowTop = below;
  }
  // Returns at least 1, so that an image with a size of 0 still has an element for its view to
  // point to.
  static std::size_t capacity(const std::vector<std::size_t>& sizes) {
    std::size_t total = 1;
    for (std::size_t size : sizes) total *= size;
    return total == 0 ? 1 : total;
  }
  // The view points into storage, so this object must outlive it. Sizes 4, 3 give strides 1, 4
  // when contiguous; when strided they give 2, -8 with the first pixel at element 16.
  ImageView view() {
    std::vector<std::ptrdiff_t> strides;
    std::ptrdiff_t stride = strided ? 2 : 1;
    for (std::size_t size : sizes) {
      strides.push_back(stride);
      stride *= static_cast<std::ptrdiff_t>(size);
    }
    T* first = storage.data<T>();
    // With a top size of 0, size - 1 would wrap around; with 1 there is nothing to reverse.
    if (strided && sizes.back() > 1) {
      first += (sizes.back() - 1) * static_cast<std::size_t>(strides.back());
      strides.back() = -strides.back();
    }
    return ImageView(first, ElementTypeOf<T>::value, sizes, strides);
  }
  // Finds a pixel by its index in x-fastest order without going through the view, and must agree
  // with view's layout. In a strided 4 by 3 image, pixel 5 is (1, 1): 2 * (1 + (3 - 1 - 1) * 4) =
  // 10, which is also 16 + 2 - 8.
  T& at(std::size_t pixel) {
    if (!strided) return storage.data<T>()[pixel];
    const std::size_t top = pixel / pixelsBelowTop;
    const std::size_t low = pixel % pixelsBelowTop;
    return storage.data<T>()[2 * (low + (sizes.back() - 1 - top) * pixelsBelowTop)];
  }

  std::vector<std::size_t> sizes;
  bool strided;
  Image storage;
  std::size_t pixelsBelowTop = 1;
};

struct CaseShape {
  std::vector<std::size_t> sizes;
  Footprint footprint;
  FilterOptions options;
  GreyOperation operation;
  std::string description;
};

enum class CaseKind { small, longRows, chords };

// Small cases: 1 to 5 dimensions of sizes 0 to 7. Long rows: 1 to 3
// dimensions, dimension 0 of 50 to 299 pixels and footprints up to 9 wide
// along it, so that the vector loops run, their remainders included.
// Chords: 1 to 3 dimensions, footprints 9 to 40 wide along dimension 0 (as
// wide as the image or wider at times), each row one run or empty.
CaseShape randomShape(Random& random, bool nonFlatAllowed, CaseKind kind) {
  const bool longRows = kind == CaseKind::longRows;
  const bool chords = kind == CaseKind::chords;
  const std::size_t rank = 1 + below(random, longRows || chords ? 3 : 5);
  std::vector<std::size_t> sizes;
  std::vector<std::size_t> extents;
  std::vector<std::int64_t> origin;
  std::string text = "sizes";
  for (std::size_t k = 0; k < rank; ++k) {
    if (longRows) {
      sizes.push_back(k == 0 ? 50 + below(random, 250) : 1 + below(random, 5));
      extents.push_back(1 + below(random, k == 0 ? 9 : 3));
    } else if (chords) {
      sizes.push_back(k == 0 ? 1 + below(random, 90) : 1 + below(random, 6));
      extents.push_back(k == 0 ? 9 + below(random, 32) : 1 + below(random, 4));
    } else {
      // Sizes and extents shrink above three dimensions to keep the brute-force model affordable:
      // at most 4 * 4 * 4 = 64 footprint cells up to rank 3, and 2 to the fifth = 32 at rank 5.
      sizes.push_back(below(random, rank <= 3 ? 8 : 5));
      extents.push_back(1 + below(random, rank <= 3 ? 4 : 2));
    }
    const auto extent = static_cast<std::int64_t>(extents.back());
    // Puts the origin anywhere within the extent, counted from its middle: -1 to 1 for extent 3,
    // -2 to 1 for extent 4.
    origin.push_back(static_cast<std::int64_t>(below(random, extents.back())) - extent / 2);
    text += " " + std::to_string(sizes.back());
  }
  std::size_t cells = 1;
  for (std::size_t extent : extents) cells *= extent;
  std::vector<std::uint8_t> mask(cells);
  std::vector<double> values(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    mask[i] = below(random, 3) != 0;
    // Quarters from -150 to 150, so fractions and negative values occur, while each value is exact
    // in a double.
    values[i] = static_cast<double>(static_cast<int>(below(random, 1201)) - 600) / 4;
  }
  // Replaces the random mask drawn above, row by row along dimension 0.
  if (chords) {
    const std::size_t width = extents[0];
    for (std::size_t row = 0; row < cells; row += width) {
      std::fill(mask.begin() + static_cast<std::ptrdiff_t>(row),
                mask.begin() + static_cast<std::ptrdiff_t>(row + width), 0);
      if (below(random, 8) == 0) continue;
      // Two rows in three are nearly full, at most 3 cells short of the width; the rest have any
      // length from 1 up. Widths start at 9, so the subtraction cannot reach 0.
      const std::size_t length = below(random, 3) == 0 ? 1 + below(random, width)
                                                       : width - below(random, 4);
      // Chosen so that the run ends within its row: width 9 and length 7 leave starts 0 to 2.
      const std::size_t start = row + below(random, width - length + 1);
      std::fill(mask.begin() + static_cast<std::ptrdiff_t>(start),
                mask.begin() + static_cast<std::ptrdiff_t>(start + length), 1);
    }
  }
  // Makes sure that the mask has at least one cell set, even if all the draws above left it empty.
  mask[below(random, cells)] = 1;
  const ConstImageView maskView(mask.data(), extents);
  const bool withValues = nonFlatAllowed && !chords && below(random, 2) == 0;
  // Chords draw from the first seven operations, the other kinds from all nine.
  const GreyOperation operation = static_cast<GreyOperation>(below(random, chords ? 7 : 9));
  // A weighted sum takes the values alone and ignores the mask; the other operations use the mask,
  // with or without values.
  Footprint footprint =
      isWeightedSum(operation)
          ? Footprint::fromWeights(ConstImageView(values.data(), extents), origin)
          : withValues ? Footprint::fromMaskAndValues(maskView, ConstImageView(values.data(), extents), origin)
                       : Footprint::fromMask(maskView, origin);
  FilterOptions options;
  options.mode = kModes[below(random, 6)];
  // Includes constants that some pixel types cannot hold: -1 for unsigned types, 300.5 for 8 bits
  // and integers, 1e10 for 32-bit integers.
  const double cvals[] = {0.0, 3.0, -1.0, 300.5, 1e10};
  options.cval = cvals[below(random, 5)];
  text += std::string(", ") + kGreyOperationNames[static_cast<int>(operation)] + ", mode " +
          std::to_string(static_cast<int>(options.mode)) + ", cval " + std::to_string(options.cval) +
          ", neighbors " + std::to_string(footprint.numNeighbors()) +
          (footprint.hasValues() ? " with values" : " flat");
  return CaseShape{sizes, footprint, options, operation, text};
}

template <class In, class Out>
void checkCase(Random& random, const CaseShape& c) {
  const bool wide = below(random, 4) == 0;
  StoredImage<In> input(c.sizes, below(random, 3) == 0);
  std::vector<In> pixels;
  // The plain vector feeds the model and the strided or contiguous image feeds the operation, so a
  // layout error cannot affect both sides alike.
  for (std::size_t p = 0; p < (input.view().numPixels()); ++p) {
    pixels.push_back(randomPixel<In>(random, wide));
    input.at(p) = pixels.back();
  }
  std::vector<Out> expected;
  // The grey model has one pixel type, so this call must not be compiled for differing types;
  // checkRandomCases skips such pairs for these operations.
  if constexpr (std::is_same_v<In, Out>) {
    if (!isWeightedSum(c.operation)) expected = greyModel(pixels, c.sizes, c.footprint, c.operation, c.options);
  }
  if (isWeightedSum(c.operation))
    expected = model::weightedSum<In, Out>(pixels, c.sizes, c.footprint,
                                           c.operation == GreyOperation::convolve, c.options.mode,
                                           c.options.cval);
  const bool inPlace = std::is_same_v<In, Out> && below(random, 4) == 0;
  // The expected image is computed once, outside the loop, so all thread counts are held to the
  // same pixels.
  for (unsigned threads : {1u, 2u, 3u, 0u}) {
    FilterOptions options = c.options;
    options.threads = threads;
    // The layout is drawn anew for each thread count, so input and output often differ in their
    // strides.
    StoredImage<Out> output(c.sizes, below(random, 3) == 0);
    if constexpr (std::is_same_v<In, Out>) {
      if (inPlace) {
        // A fresh copy for each thread count, because the run overwrites its input.
        StoredImage<In> copy(c.sizes, input.strided);
        for (std::size_t p = 0; p < pixels.size(); ++p) copy.at(p) = pixels[p];
        runGreyOperation(c.operation, copy.view(), copy.view(), c.footprint, options);
        for (std::size_t p = 0; p < pixels.size(); ++p)
          ASSERT_EQ(copy.at(p), expected[p]) << c.description << ", in place, pixel " << p;
        continue;
      }
    }
    runGreyOperation(c.operation, input.view(), output.view(), c.footprint, options);
    for (std::size_t p = 0; p < expected.size(); ++p)
      ASSERT_EQ(output.at(p), expected[p])
          << c.description << ", threads " << threads << ", pixel " << p;
  }
}

// Cases and pixels come from one generator, so a seed repeats the whole sequence. Adding, removing
// or reordering a draw changes all the cases after it.
void checkRandomCases(std::uint64_t seed, int rounds, CaseKind kind) {
  Random random(seed);
  for (int round = 0; round < rounds; ++round) {
    const ElementType type = kTypes[below(random, 11)];
    CaseShape c = randomShape(random, type != ElementType::boolean, kind);
    // The gradient is not run on boolean images; erosion takes its place and keeps the footprint
    // already drawn.
    if (type == ElementType::boolean && c.operation == GreyOperation::gradient)
      c.operation = GreyOperation::erosion;
    // Weighted sums may write any numeric type whatever the input's; index 0, boolean, is left
    // out. The other operations keep the input's type.
    const ElementType outType = isWeightedSum(c.operation)
                                    ? kTypes[1 + below(random, 10)]
                                    : type;
    c.description += std::string(", ") + elementTypeName(type) + " to " + elementTypeName(outType);
    dispatchElementType(type, [&](auto inTag) {
      using In = decltype(inTag);
      dispatchElementType(outType, [&](auto outTag) {
        using Out = decltype(outTag);
        // A check at run time: checkCase is still compiled for all pairs of types, hence the if
        // constexpr branches inside it.
        if (!isWeightedSum(c.operation) && !std::is_same_v<In, Out>) return;
        checkCase<In, Out>(random, c);
      });
    });
    // A failed ASSERT leaves checkCase alone, not this loop. Stopping here keeps the first failing
    // case from being buried under later ones.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(RandomDifferential, EveryOperationMatchesTheModelForEveryTypeModeAndThreadCount) {
  checkRandomCases(20261224, 1500, CaseKind::small);
}

TEST(RandomDifferential, LongRowsRunTheVectorLoopsToTheSameImages) {
  checkRandomCases(1224, 150, CaseKind::longRows);
}

TEST(RandomDifferential, ChordFootprintsGiveTheModelsExtremes) {
  checkRandomCases(1826, 200, CaseKind::chords);
}

}  // namespace
}  // namespace zvneighborhood::ops
