#ifndef ZVNEIGHBORHOOD_FUZZ_OPERATIONCASE_H
#define ZVNEIGHBORHOOD_FUZZ_OPERATIONCASE_H

// What every fuzzer of the operations library decodes the same way: image
// sizes (ranks 0 to 4, sizes from 0), footprints with origins valid or not,
// element types, pixel values, boundary modes, thread counts, and images in
// storage of their own laid out contiguously, with doubled strides or with
// the top dimension stored backwards.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "FuzzInput.h"
#include "ops/BruteForceModel.h"
#include "src/ops/engine/ElementDispatch.h"
#include "zvneighborhood/ops/BoundaryMode.h"
#include "zvneighborhood/ops/Footprint.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops::fuzzing {

inline ElementType anyElementType(FuzzInput& in) {
  return static_cast<ElementType>(in.below(static_cast<unsigned>(ElementType::float64) + 1));
}

// Calls visit(first, second) with a value of each of two element types, for
// the cases that read one type and write another.
template <class Visit>
void dispatchElementTypes(ElementType first, ElementType second, Visit&& visit) {
  dispatchElementType(first, [&](auto one) {
    dispatchElementType(second, [&](auto other) { visit(one, other); });
  });
}

inline unsigned anyThreadCount(FuzzInput& in) {
  constexpr unsigned kThreadCounts[] = {1, 2, 3, 0};
  return kThreadCounts[in.below(4)];
}

inline BoundaryMode anyMode(FuzzInput& in) {
  return static_cast<BoundaryMode>(in.below(static_cast<unsigned>(BoundaryMode::wrap) + 1));
}

// Mostly values every type holds, sometimes ones it does not.
inline double anyCval(FuzzInput& in) {
  constexpr double kSpecial[] = {-1.0, 300.5, 1e10, -0.5, 70000.0, -3e9};
  const unsigned choice = in.below(8);
  if (choice < 6) return static_cast<double>(in.integer<std::int8_t>()) / 2;
  return kSpecial[in.below(6)];
}

inline std::size_t numPixelsOf(const std::vector<std::size_t>& sizes) {
  std::size_t total = 1;
  for (std::size_t size : sizes) total *= size;
  return total;
}

// Rank 0 now and then (which every operation refuses), else 1 to 4; sizes
// from 0, smaller in four dimensions so that models stay quick. Now and
// then a long dimension 0 in one or two dimensions, for whole vectors.
inline std::vector<std::size_t> anySizes(FuzzInput& in) {
  const unsigned choice = in.below(32);
  const std::size_t rank = choice == 0 ? 0 : 1 + choice % 4;
  std::vector<std::size_t> sizes;
  for (std::size_t k = 0; k < rank; ++k) sizes.push_back(in.below(rank < 4 ? 8 : 5));
  if (rank != 0 && rank <= 2 && in.below(8) == 0) sizes[0] = 16 + in.below(185);
  return sizes;
}

// Runs operation, which must throw Exception.
template <class Exception, class Operation>
void expectThrows(Operation&& operation) {
  bool thrown = false;
  try {
    operation();
  } catch (const Exception&) {
    thrown = true;
  }
  FUZZ_CHECK(thrown);
}

enum class FootprintValues { none, structure, weights };

// A few offsets in any order, repeats included, some reaching far beyond
// small images, with nonzero values when asked.
inline Footprint scatteredFootprint(FuzzInput& in, std::size_t rank, FootprintValues kind) {
  Neighborhood neighborhood(rank);
  std::vector<double> values;
  const unsigned count = in.below(7);
  for (unsigned n = 0; n < count; ++n) {
    Neighborhood::Offsets offset(rank);
    for (std::int64_t& coordinate : offset)
      coordinate =
          in.below(4) == 0 ? in.integer<std::int8_t>() : static_cast<std::int64_t>(in.below(7)) - 3;
    neighborhood.addNeighbor(offset);
    values.push_back(static_cast<double>(in.integer<std::int8_t>() | 1) / 4);
  }
  if (kind == FootprintValues::none) return Footprint(neighborhood);
  return Footprint(neighborhood, values);
}

// A footprint, usually of the image's rank: mostly from a mask of extents
// 1 to 4 (1 to 2 in four dimensions, up to 9 along dimension 0 in one or
// two) with an origin drawn now and then beyond the mask or of the wrong
// length, sometimes scattered offsets. std::nullopt when the origin is
// bad, once the footprint's construction has been seen to refuse it.
inline std::optional<Footprint> anyFootprint(FuzzInput& in, std::size_t imageRank,
                                             FootprintValues kind) {
  std::size_t rank = imageRank == 0 ? 1 : imageRank;
  if (in.below(32) == 0) rank = rank == 1 ? 2 : rank - 1 + 2 * in.below(2);
  if (in.below(8) == 0) return scatteredFootprint(in, rank, kind);
  std::vector<std::size_t> extents;
  std::vector<std::int64_t> origin;
  bool validOrigin = true;
  const unsigned originChoice = in.below(32);
  for (std::size_t k = 0; k < rank; ++k) {
    extents.push_back(1 + in.below(rank <= 2 && k == 0 ? 9 : rank < 4 ? 4 : 2));
    const auto extent = static_cast<std::int64_t>(extents.back());
    const std::int64_t offset = originChoice == 0
                                    ? in.integer<std::int8_t>() % 8
                                    : static_cast<std::int64_t>(in.below(4)) % extent - extent / 2;
    origin.push_back(offset);
    const std::int64_t centre = extent / 2 + offset;
    validOrigin = validOrigin && centre >= 0 && centre < extent;
  }
  if (originChoice == 1) {
    origin.push_back(0);
    validOrigin = false;
  }
  const std::size_t cells = numPixelsOf(extents);
  Image mask(ElementType::uint8, extents);
  Image values(ElementType::float64, extents);
  const unsigned density = in.below(4);
  for (std::size_t i = 0; i < cells; ++i) {
    mask.data<std::uint8_t>()[i] = in.below(4) >= density ? 1 : 0;
    values.data<double>()[i] = static_cast<double>(in.integer<std::int8_t>()) / 4;
  }
  const auto build = [&] {
    switch (kind) {
      case FootprintValues::none:
        return Footprint::fromMask(mask.view(), origin);
      case FootprintValues::structure:
        return Footprint::fromMaskAndValues(mask.view(), values.view(), origin);
      case FootprintValues::weights:
        break;
    }
    return Footprint::fromWeights(values.view(), origin);
  };
  if (validOrigin) return build();
  expectThrows<std::invalid_argument>(build);
  return std::nullopt;
}

// Pixel values: mostly small, sometimes anywhere in the type's range;
// floating point NaN only when asked.
template <class T>
T anyPixel(FuzzInput& in, bool wide, bool withNaN) {
  if constexpr (std::is_same_v<T, bool>) {
    return in.byte() % 2 == 1;
  } else if constexpr (std::is_floating_point_v<T>) {
    const std::uint8_t choice = in.byte();
    if (withNaN && choice % 16 == 0) return std::numeric_limits<T>::quiet_NaN();
    const double half = static_cast<double>(in.integer<std::int8_t>()) / 2;
    return static_cast<T>(wide && choice % 4 == 1 ? half * 1e30 : half);
  } else {
    if (wide) return in.integer<T>();
    const int small = in.below(40);
    return static_cast<T>(std::is_signed_v<T> ? small - 20 : small);
  }
}

// An image in storage of its own, its pixels reached by column-major index.
template <class T>
class StoredImage {
 public:
  StoredImage(const std::vector<std::size_t>& sizes, unsigned layout)
      : sizes_(sizes),
        step_(layout % 2 == 1 ? 2 : 1),
        backwards_(layout / 2 % 2 == 1 && !sizes.empty()),
        storage_(ElementTypeOf<T>::value, {numPixelsOf(sizes) * step_ + 1}) {}

  ImageView view() {
    std::vector<std::ptrdiff_t> strides;
    auto stride = static_cast<std::ptrdiff_t>(step_);
    for (std::size_t size : sizes_) {
      strides.push_back(stride);
      stride *= static_cast<std::ptrdiff_t>(size);
    }
    T* first = storage_.data<T>();
    if (backwards_ && numPixelsOf(sizes_) > 0) {
      first += static_cast<std::ptrdiff_t>(sizes_.back() - 1) * strides.back();
      strides.back() = -strides.back();
    }
    return ImageView(first, ElementTypeOf<T>::value, sizes_, strides);
  }

  T& at(std::size_t pixel) {
    std::size_t position = pixel;
    if (backwards_) {
      const std::size_t inner = numPixelsOf(sizes_) / sizes_.back();
      position = pixel % inner + (sizes_.back() - 1 - pixel / inner) * inner;
    }
    return storage_.data<T>()[position * step_];
  }

  void fill(const std::vector<T>& pixels) {
    for (std::size_t p = 0; p < pixels.size(); ++p) at(p) = pixels[p];
  }

  bool holds(const std::vector<T>& pixels) {
    for (std::size_t p = 0; p < pixels.size(); ++p)
      if (!model::sameValue(at(p), pixels[p])) return false;
    return true;
  }

 private:
  std::vector<std::size_t> sizes_;
  std::size_t step_;
  bool backwards_;
  Image storage_;
};

template <class T>
std::vector<T> anyPixels(FuzzInput& in, std::size_t count, bool wide, bool withNaN) {
  std::vector<T> pixels;
  for (std::size_t p = 0; p < count; ++p) pixels.push_back(anyPixel<T>(in, wide, withNaN));
  return pixels;
}

template <class Operation>
void expectRefused(Operation&& operation) {
  expectThrows<std::invalid_argument>(operation);
}

// After an operation: the image it wrote (output, or the input when in
// place) holds expected, and an input it only read still holds its pixels.
template <class In, class Out>
void expectWritten(StoredImage<In>& input, const std::vector<In>& pixels, StoredImage<Out>& output,
                   const std::vector<Out>& expected, bool inPlace) {
  if constexpr (std::is_same_v<In, Out>) {
    if (inPlace) {
      FUZZ_CHECK(input.holds(expected));
      return;
    }
  }
  FUZZ_CHECK(output.holds(expected));
  FUZZ_CHECK(input.holds(pixels));
}

}  // namespace zvneighborhood::ops::fuzzing

#endif
