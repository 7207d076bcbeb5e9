/*
 * Validates the views and footprint given to an operation, and tells whether two views may share
 * memory. The checks throw at the first fault, and their mismatch messages give both conflicting
 * values. overlaps compares address ranges only and reads no pixel.
 */
#include "src/ops/engine/Arguments.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "src/ops/engine/ViewExtent.h"

namespace zvneighborhood::ops {
namespace {

// Sizes 4 and 3 read as "[4, 3]", an empty list as "[]".
std::string sizesText(const std::vector<std::size_t>& sizes) {
  std::string text = "[";
  for (std::size_t k = 0; k < sizes.size(); ++k) text += (k ? ", " : "") + std::to_string(sizes[k]);
  return text + "]";
}

}  // namespace

void checkLocalOperation(const char* operation, const ConstImageView& input,
                         const ConstImageView& output, const Footprint& footprint) {
  const std::string name = operation;
  if (input.numDims() == 0)
    throw std::invalid_argument(name + ": the image needs at least one dimension");
  if (footprint.numDims() != input.numDims())
    throw std::invalid_argument(name + ": the footprint has " +
                                std::to_string(footprint.numDims()) +
                                " dimensions, the image " + std::to_string(input.numDims()));
  if (output.sizes() != input.sizes())
    throw std::invalid_argument(name + ": output sizes " + sizesText(output.sizes()) +
                                " differ from the input's " + sizesText(input.sizes()));
}

void checkSameType(const char* operation, const ConstImageView& input,
                   const ConstImageView& output) {
  if (output.type() != input.type())
    throw std::invalid_argument(std::string(operation) + ": the output holds " +
                                elementTypeName(output.type()) + ", the input " +
                                elementTypeName(input.type()) + "; they must be the same");
}

// Whole spans are compared, so two views that interleave without a common element still count as
// overlapping.
bool overlaps(const ConstImageView& a, const ConstImageView& b) {
  if (a.numPixels() == 0 || b.numPixels() == 0) return false;
  // The address bytes from the view's first element, in wrapping unsigned
  // arithmetic; the spans were checked when the views were made.
  const auto at = [](const ConstImageView& view, std::ptrdiff_t bytes) {
    // A negative offset wraps to the right address: with 64-bit addresses, -8 becomes 2^64 - 8,
    // and adding that steps back 8 bytes.
    return reinterpret_cast<std::uintptr_t>(view.data()) + static_cast<std::uintptr_t>(bytes);
  };
  const ByteSpan aSpan = checkedByteSpan(a.sizes(), a.strides(), elementSize(a.type()));
  const ByteSpan bSpan = checkedByteSpan(b.sizes(), b.strides(), elementSize(b.type()));
  // The ends are exclusive, so views that merely touch, such as bytes 0 to 8 and 8 to 16, do not
  // overlap.
  return at(a, aSpan.low) < at(b, bSpan.end) && at(b, bSpan.low) < at(a, aSpan.end);
}

}  // namespace zvneighborhood::ops
