/*
 * Decides whether a numpy array can serve in place as an image view, and builds the view from the
 * array's pointer, sizes and strides. isImageView holds the test, and layoutOf runs it again
 * before it reverses the axes; since both view builders go through layoutOf, an array that fails
 * the test ends in TypeError. A caller that may read from a copy calls readableArray first and
 * must keep the result alive while the view is in use. The filter options and the module's dtype
 * list and boundary modes are also set up here.
 */
#include "NumpyImage.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string>

#include "Bindings.h"
#include "SignalPolling.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

// ElementType's values run from boolean to float64.
constexpr std::size_t kElementTypes = static_cast<std::size_t>(ops::ElementType::float64) + 1;

// Both fields are needed for a match: int32 and int64 share a kind and differ in size, boolean and
// uint8 share a size and differ in kind.
struct NumpyType {
  char kind;
  py::ssize_t itemSize;
};

// Each element type as numpy's kind and item size, from the type's name
// (numpy's name for it), so that the operations' list is the only one.
const std::array<NumpyType, kElementTypes>& numpyTypes() {
  // Filled on the first call, because py::dtype needs a running interpreter with numpy, which load
  // time does not promise.
  static const std::array<NumpyType, kElementTypes> types = [] {
    std::array<NumpyType, kElementTypes> made{};
    for (std::size_t t = 0; t < kElementTypes; ++t) {
      const py::dtype type(ops::elementTypeName(static_cast<ops::ElementType>(t)));
      made[t] = {type.kind(), type.itemsize()};
    }
    return made;
  }();
  return types;
}

// Byte order is not compared, so a byte-swapped float64 is found here too and isNative has to turn
// it away. The pointer leads into a static array and stays valid; nullptr means no match.
const ops::ElementType* elementTypeOf(const py::dtype& type) {
  static std::array<ops::ElementType, kElementTypes> values = [] {
    std::array<ops::ElementType, kElementTypes> made{};
    for (std::size_t t = 0; t < kElementTypes; ++t) made[t] = static_cast<ops::ElementType>(t);
    return made;
  }();
  const char kind = type.kind();
  const py::ssize_t itemSize = type.itemsize();
  for (std::size_t t = 0; t < kElementTypes; ++t)
    if (numpyTypes()[t].kind == kind && numpyTypes()[t].itemSize == itemSize) return &values[t];
  return nullptr;
}

bool isNative(const py::dtype& type) {
  static const char nativeOrder = [] {
    // The first byte in memory of a 16-bit 1 is 1 on a little-endian machine and 0 on a big-endian
    // one.
    const std::uint16_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1 ? '<' : '>';
  }();
  const char order = type.byteorder();
  return order == '=' || order == '|' || order == nativeOrder;
}

struct Layout {
  ops::ElementType type;
  std::vector<std::size_t> sizes;
  std::vector<std::ptrdiff_t> strides;
};

Layout layoutOf(const py::array& array) {
  const ops::ElementType* type = elementTypeOf(array.dtype());
  // The test makes two later steps valid: reading *type, and dividing the strides by the item size
  // without a remainder.
  if (type == nullptr || !isImageView(array))
    throw py::type_error("no image view of an array of dtype " +
                         py::str(static_cast<py::handle>(array.dtype())).cast<std::string>() +
                         " in this layout");
  const py::ssize_t itemSize = array.itemsize();
  Layout layout{*type, {}, {}};
  // A C-ordered float64 array of shape (2, 3) has byte strides (24, 8) and gives sizes {3, 2} and
  // strides {1, 3}.
  for (py::ssize_t axis = array.ndim(); axis-- > 0;) {
    layout.sizes.push_back(static_cast<std::size_t>(array.shape(axis)));
    layout.strides.push_back(static_cast<std::ptrdiff_t>(array.strides(axis) / itemSize));
  }
  return layout;
}

}  // namespace

bool isImageView(const py::array& array) {
  const py::dtype type = array.dtype();
  const py::ssize_t itemSize = type.itemsize();
  // The element type is tested first because a dtype may have item size 0, by which the alignment
  // test would divide.
  if (elementTypeOf(type) == nullptr || !isNative(type) ||
      reinterpret_cast<std::uintptr_t>(array.data()) % static_cast<std::uintptr_t>(itemSize) != 0)
    return false;
  // A float32 field in 6-byte records has stride 6, and 6 % 4 is 2, so it is refused; a reversed
  // float64 axis with stride -8 passes.
  for (py::ssize_t axis = 0; axis < array.ndim(); ++axis)
    if (array.strides(axis) % itemSize != 0) return false;
  return true;
}

py::array readableArray(const py::array& array) {
  if (isImageView(array)) return array;
  // A copy even of a contiguous array: it may be unaligned.
  return py::module_::import("numpy").attr("array")(
      array, array.dtype().attr("newbyteorder")("="), py::arg("order") = "C");
}

ops::ConstImageView constImageView(const py::array& array) {
  Layout layout = layoutOf(array);
  return ops::ConstImageView(array.data(), layout.type, std::move(layout.sizes),
                             std::move(layout.strides));
}

ops::ImageView imageView(py::array& array) {
  Layout layout = layoutOf(array);
  // mutable_data throws for a read-only array, so no writable view of one comes about.
  return ops::ImageView(array.mutable_data(), layout.type, std::move(layout.sizes),
                        std::move(layout.strides));
}

std::vector<std::int64_t> reversedAxes(const std::vector<std::int64_t>& perAxis) {
  return std::vector<std::int64_t>(perAxis.rbegin(), perAxis.rend());
}

ops::FilterOptions filterOptions(ops::BoundaryMode mode, double cval, unsigned threads) {
  ops::FilterOptions options;
  options.mode = mode;
  options.cval = cval;
  options.threads = threads;
  options.cancellation = pythonSignals();
  return options;
}

void registerImages(py::module_& module) {
  // A dtype's position in the tuple is its ElementType value.
  py::tuple dtypes(kElementTypes);
  for (std::size_t t = 0; t < kElementTypes; ++t)
    dtypes[t] = py::dtype(ops::elementTypeName(static_cast<ops::ElementType>(t)));
  module.attr("IMAGE_DTYPES") = dtypes;
  module.def(
      "is_image_view", [](const py::array& array) { return isImageView(array); },
      py::arg("array"), "Whether the operations read and write array in place.");
  py::enum_<ops::BoundaryMode>(module, "BoundaryMode",
                               "What a neighbor outside the image stands for.")
      .value("skip", ops::BoundaryMode::skip)
      .value("constant", ops::BoundaryMode::constant)
      .value("reflect", ops::BoundaryMode::reflect)
      .value("nearest", ops::BoundaryMode::nearest)
      .value("mirror", ops::BoundaryMode::mirror)
      .value("wrap", ops::BoundaryMode::wrap);
}

}  // namespace zvneighborhood::python
