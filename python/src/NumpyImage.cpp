#include "NumpyImage.h"

#include <cstddef>

#include "SignalPolling.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

ops::ElementType elementTypeOf(const py::dtype& type) {
  const char kind = type.kind();
  const py::ssize_t size = type.itemsize();
  if (kind == 'b' && size == 1) return ops::ElementType::boolean;
  if (kind == 'f' && size == 4) return ops::ElementType::float32;
  if (kind == 'f' && size == 8) return ops::ElementType::float64;
  if (kind == 'i' || kind == 'u') {
    const bool isSigned = kind == 'i';
    switch (size) {
      case 1:
        return isSigned ? ops::ElementType::int8 : ops::ElementType::uint8;
      case 2:
        return isSigned ? ops::ElementType::int16 : ops::ElementType::uint16;
      case 4:
        return isSigned ? ops::ElementType::int32 : ops::ElementType::uint32;
      case 8:
        return isSigned ? ops::ElementType::int64 : ops::ElementType::uint64;
      default:
        break;
    }
  }
  throw py::type_error("no image type for dtype " + py::str(static_cast<py::handle>(type)).cast<std::string>());
}

struct Layout {
  ops::ElementType type;
  std::vector<std::size_t> sizes;
  std::vector<std::ptrdiff_t> strides;
};

Layout layoutOf(const py::array& array) {
  const py::ssize_t itemSize = array.itemsize();
  if (!array.dtype().attr("isnative").cast<bool>() ||
      reinterpret_cast<std::uintptr_t>(array.data()) % static_cast<std::uintptr_t>(itemSize) != 0)
    throw py::value_error("image arrays must be aligned and of native byte order");
  Layout layout{elementTypeOf(array.dtype()), {}, {}};
  for (py::ssize_t axis = array.ndim(); axis-- > 0;) {
    if (array.strides(axis) % itemSize != 0)
      throw py::value_error("image strides must be whole elements");
    layout.sizes.push_back(static_cast<std::size_t>(array.shape(axis)));
    layout.strides.push_back(static_cast<std::ptrdiff_t>(array.strides(axis) / itemSize));
  }
  return layout;
}

}  // namespace

ops::ConstImageView constImageView(const py::array& array) {
  Layout layout = layoutOf(array);
  return ops::ConstImageView(array.data(), layout.type, std::move(layout.sizes),
                             std::move(layout.strides));
}

ops::ImageView imageView(py::array& array) {
  Layout layout = layoutOf(array);
  return ops::ImageView(array.mutable_data(), layout.type, std::move(layout.sizes),
                        std::move(layout.strides));
}

std::vector<std::int64_t> reversedAxes(const std::vector<std::int64_t>& perAxis) {
  return std::vector<std::int64_t>(perAxis.rbegin(), perAxis.rend());
}

ops::FilterOptions filterOptions(const std::string& mode, double cval, unsigned threads) {
  ops::FilterOptions options;
  if (mode == "reflect" || mode == "grid-mirror")
    options.mode = ops::BoundaryMode::reflect;
  else if (mode == "constant" || mode == "grid-constant")
    options.mode = ops::BoundaryMode::constant;
  else if (mode == "nearest")
    options.mode = ops::BoundaryMode::nearest;
  else if (mode == "mirror")
    options.mode = ops::BoundaryMode::mirror;
  else if (mode == "wrap" || mode == "grid-wrap")
    options.mode = ops::BoundaryMode::wrap;
  else
    throw py::value_error("unknown boundary mode '" + mode + "'");
  options.cval = cval;
  options.threads = threads;
  options.cancellation = pythonSignals();
  return options;
}

}  // namespace zvneighborhood::python
