/*
 * Grayscale reconstruction of a seed image under a mask, by dilation or by erosion. The overload
 * with an output view checks the arguments and picks the element type and direction. It then
 * confirms that no seed value already lies past its mask value and lays the seed out in a
 * contiguous work buffer, which is the output itself when that has no gaps. HybridReconstruction
 * rewrites this buffer in place, and a strided output is filled from it at the end. The overload
 * returning an Image allocates the result and goes through the same path.
 */
#include "zvneighborhood/ops/Reconstruction.h"

#include <stdexcept>
#include <string>

#include "src/ops/engine/Arguments.h"
#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/RowBuffer.h"
#include "src/ops/regions/reconstruction/HybridReconstruction.h"
#include "src/ops/regions/walk/RegionArguments.h"

namespace zvneighborhood::ops {
namespace {

const char* const kOperation = "reconstruction";

// Compares only start and strides, so sizes and element types have to be checked separately.
bool sameView(const ConstImageView& a, const ConstImageView& b) {
  return a.data() == b.data() && a.strides() == b.strides();
}

// visit(pixel, elementOffset) for every pixel of view in linear order.
template <class Visit>
void forEachElement(const ConstImageView& view, Visit&& visit) {
  const std::size_t total = view.numPixels();
  if (total == 0) return;
  const std::size_t numDims = view.numDims();
  const std::size_t rowLength = view.sizes()[0];
  const std::ptrdiff_t stride0 = view.strides()[0];
  std::vector<std::size_t> coords(numDims, 0);
  std::ptrdiff_t rowOffset = 0;
  for (std::size_t pixel = 0; pixel < total; pixel += rowLength) {
    for (std::size_t x = 0; x < rowLength; ++x)
      visit(pixel + x, rowOffset + static_cast<std::ptrdiff_t>(x) * stride0);
    // Steps to the next row like an odometer, keeping the offset current. With sizes 3 x 2 x 2 and
    // strides 1, 4, 10 the rows start at 0, 4, 10, 14: after the second, dimension 1 reaches 2,
    // its 8 is taken back and dimension 2 adds 10.
    for (std::size_t k = 1; k < numDims; ++k) {
      rowOffset += view.strides()[k];
      if (++coords[k] < view.sizes()[k]) break;
      rowOffset -= static_cast<std::ptrdiff_t>(coords[k]) * view.strides()[k];
      coords[k] = 0;
    }
  }
}

// Equal values pass: for dilation a seed of 5 under a mask of 5 is accepted, a seed of 6 throws.
template <class T, bool dilation>
void checkSeedWithinMask(const ConstImageView& seed, const ConstImageView& mask) {
  const T* const seedData = static_cast<const T*>(seed.data());
  const T* const maskData = static_cast<const T*>(mask.data());
  bool beyond = false;
  if (isContiguous(seed) && isContiguous(mask)) {
    const std::size_t total = seed.numPixels();
    for (std::size_t p = 0; p < total; ++p)
      beyond |= SpreadOrder<T, dilation>::beyond(seedData[p], maskData[p]);
  } else {
    // The two views may have different strides, so the mask's offsets are first listed by linear
    // pixel index and then looked up while the seed is walked.
    std::vector<std::ptrdiff_t> maskOffsets;
    forEachElement(mask, [&](std::size_t, std::ptrdiff_t offset) { maskOffsets.push_back(offset); });
    forEachElement(seed, [&](std::size_t p, std::ptrdiff_t offset) {
      beyond |= SpreadOrder<T, dilation>::beyond(seedData[offset], maskData[maskOffsets[p]]);
    });
  }
  if (!beyond) return;
  throw std::invalid_argument(
      dilation ? "Intensity of seed image must be less than that of the mask image for "
                 "reconstruction by dilation."
               : "Intensity of seed image must be greater than that of the mask image for "
                 "reconstruction by erosion.");
}

template <class T, bool dilation>
void reconstruct(const ConstImageView& seed, const ConstImageView& mask, const ImageView& output,
                 const Footprint& footprint, const Cancellation& cancellation) {
  // Runs before the first write, so a rejected seed leaves the output untouched.
  checkSeedWithinMask<T, dilation>(seed, mask);
  const std::size_t total = seed.numPixels();
  // The algorithm wants contiguous images: strided ones are copied.
  RowBuffer<T> maskCopy;
  const T* maskData = static_cast<const T*>(mask.data());
  if (!isContiguous(mask)) {
    maskCopy = RowBuffer<T>(total);
    forEachElement(mask, [&](std::size_t p, std::ptrdiff_t offset) { maskCopy[p] = maskData[offset]; });
    maskData = maskCopy.data();
  }
  const bool outputContiguous = isContiguous(output);
  RowBuffer<T> workCopy(outputContiguous ? 0 : total);
  T* const outputData = static_cast<T*>(output.data());
  T* const work = outputContiguous ? outputData : workCopy.data();
  // The copy is skipped only when a contiguous output is the seed itself, since work then already
  // holds the seed values. A strided output needs it even in place, because work is then a
  // separate buffer.
  if (!sameView(seed, output) || !outputContiguous) {
    const T* const seedData = static_cast<const T*>(seed.data());
    forEachElement(seed, [&](std::size_t p, std::ptrdiff_t offset) { work[p] = seedData[offset]; });
  }
  StopCheck stop(cancellation);
  HybridReconstruction<T, dilation>(work, maskData, seed.sizes(), footprint, stop).run();
  if (!outputContiguous)
    forEachElement(output, [&](std::size_t p, std::ptrdiff_t offset) { outputData[offset] = work[p]; });
}

}  // namespace

void reconstruction(const ConstImageView& seed, const ConstImageView& mask,
                    const ImageView& output, const Footprint& footprint,
                    ReconstructionMethod method, const Cancellation& cancellation) {
  checkLocalOperation(kOperation, seed, output, footprint);
  if (mask.sizes() != seed.sizes())
    throw std::invalid_argument(std::string(kOperation) +
                                ": the mask's sizes differ from the seed's");
  checkSameType(kOperation, seed, mask);
  checkSameType(kOperation, seed, output);
  // The mask bounds values throughout the run, so writing results over it would change the bounds.
  if (overlaps(output, mask))
    throw std::invalid_argument(std::string(kOperation) + ": the output overlaps the mask");
  // With a partial overlap, copying the seed into the output could overwrite seed elements not yet
  // read. An identical view is the in-place case.
  if (overlaps(output, seed) && !sameView(output, seed))
    throw std::invalid_argument(std::string(kOperation) +
                                ": the output overlaps the seed without being the seed");
  // Comes after the checks, so bad arguments throw for empty images too.
  if (seed.numPixels() == 0) return;
  dispatchElementType(seed.type(), [&](auto element) {
    using T = decltype(element);
    // Any method other than dilation runs as erosion.
    if (method == ReconstructionMethod::dilation)
      reconstruct<T, true>(seed, mask, output, footprint, cancellation);
    else
      reconstruct<T, false>(seed, mask, output, footprint, cancellation);
  });
}

Image reconstruction(const ConstImageView& seed, const ConstImageView& mask,
                     const Footprint& footprint, ReconstructionMethod method,
                     const Cancellation& cancellation) {
  Image result(seed.type(), seed.sizes());
  reconstruction(seed, mask, result.view(), footprint, method, cancellation);
  return result;
}

}  // namespace zvneighborhood::ops
