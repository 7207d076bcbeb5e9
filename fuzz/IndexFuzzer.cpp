// Index arithmetic against its definitions: linear indices and subscripts
// round-trip in column-major order, a neighbor's linear offset lands on the
// neighbor, and the relative index has the sign of the highest-numbered
// nonzero offset, which tells on which side of the centre the neighbor lies in
// linear order; the neighbor selection splits a neighborhood by that side.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "FuzzInput.h"
#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/NeighborhoodUtilityMethods.h"

namespace {

using Utility = NeighborhoodUtilityMethods;
constexpr std::size_t kMaxDims = 8;
constexpr std::size_t kMaxNeighbors = 6;

// Small, medium and extreme offsets alike.
std::int64_t anyOffset(FuzzInput& in) {
  switch (in.below(4)) {
    case 0:
      return static_cast<std::int64_t>(in.below(7)) - 3;
    case 1:
      return in.integer<std::int8_t>();
    case 2:
      return in.integer<std::int16_t>();
    default:
      return in.integer<std::int64_t>();
  }
}

std::size_t anySize(FuzzInput& in) {
  switch (in.below(3)) {
    case 0:
      return 1 + in.below(8);
    case 1:
      return 1 + std::size_t{in.integer<std::uint16_t>()};
    default:
      return 1 + std::size_t{in.integer<std::uint32_t>()};
  }
}

int signOf(std::int64_t value) { return value > 0 ? 1 : (value < 0 ? -1 : 0); }

// Where the neighbor lies in column-major order: column-major order compares
// subscripts from the highest dimension down.
int sideOfCentre(const std::int64_t* offsets, std::size_t numDims) {
  for (std::size_t k = numDims; k-- > 0;) {
    if (offsets[k] != 0) return signOf(offsets[k]);
  }
  return 0;
}

std::uint64_t magnitude(std::int64_t value) {
  return value < 0 ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// Whether (2m + 1)^numDims stays below 2^63, m the largest magnitude: the
// range in which the relative index is exact.
bool relativeIndexIsExact(const std::int64_t* offsets, std::size_t numDims) {
  std::uint64_t m = 0;
  for (std::size_t k = 0; k < numDims; ++k)
    m = magnitude(offsets[k]) > m ? magnitude(offsets[k]) : m;
  if (m >= (std::uint64_t{1} << 61)) return false;
  const std::uint64_t base = 2 * m + 1;
  std::uint64_t power = 1;
  for (std::size_t k = 0; k < numDims; ++k) {
    if (__builtin_mul_overflow(power, base, &power)) return false;
  }
  return power < (std::uint64_t{1} << 63);
}

void checkRelativeIndex(const std::int64_t* offsets, std::size_t numDims) {
  bool allZero = true;
  bool negatable = true;
  std::int64_t negated[kMaxDims];
  for (std::size_t k = 0; k < numDims; ++k) {
    allZero = allZero && offsets[k] == 0;
    negatable = negatable && offsets[k] != std::numeric_limits<std::int64_t>::min();
    negated[k] = negatable ? -offsets[k] : 0;
  }
  std::int64_t copy[kMaxDims];
  for (std::size_t k = 0; k < numDims; ++k) copy[k] = offsets[k];
  FUZZ_CHECK(Utility::is_neighborhood_center(copy, numDims) == allZero);

  const std::int64_t relative = Utility::sub_to_relative_ind(offsets, numDims);
  if (!relativeIndexIsExact(offsets, numDims)) return;
  FUZZ_CHECK(signOf(relative) == sideOfCentre(offsets, numDims));
  FUZZ_CHECK((relative == 0) == allZero);
  if (negatable) FUZZ_CHECK(Utility::sub_to_relative_ind(negated, numDims) == -relative);
}

struct Image {
  std::size_t numDims;
  std::size_t sizes[kMaxDims];
  std::size_t strides[kMaxDims];
  std::size_t numPixels;
};

void checkIndexToSubscripts(const Image& image, std::size_t index) {
  const std::size_t numDims = image.numDims;
  std::size_t subscripts[kMaxDims + 1];
  std::int64_t signedSubscripts[kMaxDims + 1];
  subscripts[numDims] = 7;
  signedSubscripts[numDims] = 7;
  Utility::ind_to_sub(index, numDims, image.strides, subscripts);
  Utility::ind_to_sub(index, numDims, image.strides, signedSubscripts);
  FUZZ_CHECK(subscripts[numDims] == 7 && signedSubscripts[numDims] == 7);
  for (std::size_t k = 0; k < numDims; ++k) {
    // Below the top dimension a subscript wraps at its size; the top one
    // keeps whatever lies beyond the element count.
    const std::size_t expected =
        k + 1 < numDims ? (index / image.strides[k]) % image.sizes[k] : index / image.strides[k];
    FUZZ_CHECK(subscripts[k] == expected);
    FUZZ_CHECK(static_cast<std::size_t>(signedSubscripts[k]) == expected);
  }
  if (numDims > 0) FUZZ_CHECK(Utility::sub_to_ind(subscripts, image.strides, numDims) == index);
}

// A pixel and an offset to a neighbor, which may or may not lie inside.
void checkNeighborOffset(const Image& image, FuzzInput& in) {
  const std::size_t numDims = image.numDims;
  std::size_t pixel[kMaxDims];
  std::int64_t offsets[kMaxDims];
  std::size_t neighbor[kMaxDims];
  bool inside = true;
  for (std::size_t k = 0; k < numDims; ++k) {
    pixel[k] = in.integer<std::uint32_t>() % image.sizes[k];
    offsets[k] = in.below(2) == 0 ? static_cast<std::int64_t>(in.below(7)) - 3 : anyOffset(in);
    const std::uint64_t sum = pixel[k] + static_cast<std::uint64_t>(offsets[k]);
    inside = inside && (offsets[k] >= 0 ? sum >= pixel[k] : sum < pixel[k]) && sum < image.sizes[k];
    neighbor[k] = sum;
  }
  checkRelativeIndex(offsets, numDims);

  const std::size_t pixelIndex = Utility::sub_to_ind(pixel, image.strides, numDims);
  std::size_t back[kMaxDims];
  Utility::ind_to_sub(pixelIndex, numDims, image.strides, back);
  for (std::size_t k = 0; k < numDims; ++k) FUZZ_CHECK(back[k] == pixel[k]);

  if (!inside) return;
  const std::int64_t linear = Utility::sub_to_ind_signed(offsets, image.strides, numDims);
  const std::size_t neighborIndex = Utility::sub_to_ind(neighbor, image.strides, numDims);
  FUZZ_CHECK(pixelIndex + static_cast<std::size_t>(linear) == neighborIndex);
  const int order = neighborIndex > pixelIndex ? 1 : (neighborIndex < pixelIndex ? -1 : 0);
  // A signed 64-bit offset holds every distance only in images of at most
  // 2^63 pixels.
  if (image.numPixels <= (std::size_t{1} << 63)) FUZZ_CHECK(signOf(linear) == order);
  FUZZ_CHECK(sideOfCentre(offsets, numDims) == order);
  if (relativeIndexIsExact(offsets, numDims)) {
    FUZZ_CHECK(signOf(Utility::sub_to_relative_ind(offsets, numDims)) == order);
  }
}

void checkSelection(std::size_t numDims, FuzzInput& in) {
  Neighborhood nhood(numDims);
  std::vector<std::size_t> leading, trailing, origin;
  const std::size_t count = in.below(kMaxNeighbors + 1);
  for (std::size_t p = 0; p < count; ++p) {
    Neighborhood::Offsets neighbor(numDims);
    for (std::int64_t& offset : neighbor) offset = in.below(2) == 0 ? 0 : anyOffset(in);
    const int side = sideOfCentre(neighbor.data(), numDims);
    (side > 0 ? leading : side < 0 ? trailing : origin).push_back(p);
    nhood.addNeighbor(neighbor);
  }
  FUZZ_CHECK(nhood.findLeadingNeighbors() == leading);
  FUZZ_CHECK(nhood.findTrailingNeighbors() == trailing);
  FUZZ_CHECK(nhood.findNeighborAtOrigin() == origin);
  nhood.removeLeadingNeighbors();
  nhood.removeTrailingNeighbors();
  FUZZ_CHECK(nhood.getNumNeighbors() == origin.size());
  FUZZ_CHECK(nhood.getNumDims() == numDims);
  nhood.removeNeighborAtOrigin();
  FUZZ_CHECK(nhood.getNumNeighbors() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  Image image;
  image.numDims = in.below(kMaxDims + 1);
  std::size_t total = 1;
  bool countable = true;
  for (std::size_t k = 0; k < image.numDims; ++k) {
    image.sizes[k] = anySize(in);
    image.strides[k] = total;
    countable = countable && !__builtin_mul_overflow(total, image.sizes[k], &total);
  }

  std::int64_t offsets[kMaxDims];
  for (std::size_t k = 0; k < image.numDims; ++k) offsets[k] = anyOffset(in);
  checkRelativeIndex(offsets, image.numDims);
  checkSelection(image.numDims, in);
  // Strides are exact, and so nonzero, only while the element count fits.
  image.numPixels = total;
  if (countable) {
    checkIndexToSubscripts(image, in.integer<std::size_t>());
    checkIndexToSubscripts(image, in.integer<std::uint32_t>() % total);
    checkNeighborOffset(image, in);
  }
  return 0;
}
