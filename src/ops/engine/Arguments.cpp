#include "src/ops/engine/Arguments.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zvneighborhood::ops {
namespace {

std::string sizesText(const std::vector<std::size_t>& sizes) {
  std::string text = "[";
  for (std::size_t k = 0; k < sizes.size(); ++k) text += (k ? ", " : "") + std::to_string(sizes[k]);
  return text + "]";
}

// First and one-past-last byte addresses the view spans.
void spanOf(const ConstImageView& view, std::uintptr_t& first, std::uintptr_t& end) {
  const auto size = static_cast<std::ptrdiff_t>(elementSize(view.type()));
  std::ptrdiff_t low = 0;
  std::ptrdiff_t high = 0;
  for (std::size_t k = 0; k < view.numDims(); ++k) {
    const std::ptrdiff_t reach =
        (static_cast<std::ptrdiff_t>(view.sizes()[k]) - 1) * view.strides()[k] * size;
    (reach < 0 ? low : high) += reach;
  }
  const auto base = reinterpret_cast<std::uintptr_t>(view.data());
  first = base + static_cast<std::uintptr_t>(low);
  end = base + static_cast<std::uintptr_t>(high + size);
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

bool overlaps(const ConstImageView& a, const ConstImageView& b) {
  if (a.numPixels() == 0 || b.numPixels() == 0) return false;
  std::uintptr_t aFirst = 0, aEnd = 0, bFirst = 0, bEnd = 0;
  spanOf(a, aFirst, aEnd);
  spanOf(b, bFirst, bEnd);
  return aFirst < bEnd && bFirst < aEnd;
}

}  // namespace zvneighborhood::ops
