#ifndef ZVNEIGHBORHOOD_PYTHON_NUMPYIMAGE_H
#define ZVNEIGHBORHOOD_PYTHON_NUMPYIMAGE_H

// numpy arrays as the operations' image views, in place: axes reversed, so
// that numpy's last axis is the views' dimension 0, with numpy's strides
// counted in elements. Bindings take ops::ConstImageView and ops::ImageView
// arguments straight from numpy arrays through the type casters below.
//
// This is the one place that decides which arrays the views take: the
// element types of ops::ElementType (exported as _core.IMAGE_DTYPES), in
// native byte order, aligned, with strides of whole elements. A read-only
// argument of another layout is copied into that form; a writable one is
// refused with TypeError (the package asks is_image_view first).

#include <pybind11/numpy.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "zvneighborhood/ops/BoundaryMode.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::python {

// Whether array is a view in place of one of the operations' element types.
bool isImageView(const pybind11::array& array);
// array itself when isImageView accepts it, else a C-ordered, aligned copy
// in native byte order.
pybind11::array readableArray(const pybind11::array& array);

// The view of array, which isImageView accepts.
ops::ConstImageView constImageView(const pybind11::array& array);
ops::ImageView imageView(pybind11::array& array);

// A per-axis list in numpy's order (an origin), reversed into the views' order.
std::vector<std::int64_t> reversedAxes(const std::vector<std::int64_t>& perAxis);

// The options of a local filter, polling Python's signals (SignalPolling.h).
ops::FilterOptions filterOptions(ops::BoundaryMode mode, double cval, unsigned threads);

}  // namespace zvneighborhood::python

namespace pybind11::detail {

// Holds the array (or the copy) a view points into for as long as the call.
template <class View, bool writable>
struct ImageViewCaster {
  static constexpr auto name = const_name("numpy.ndarray");
  template <class>
  using cast_op_type = const View&;
  operator const View&() const { return *view; }

  bool load(handle source, bool) {
    if (!isinstance<array>(source)) return false;
    held = reinterpret_borrow<array>(source);
    if constexpr (writable) {
      if (!zvneighborhood::python::isImageView(held) || !held.writeable()) return false;
      view = zvneighborhood::python::imageView(held);
    } else {
      held = zvneighborhood::python::readableArray(held);
      view = zvneighborhood::python::constImageView(held);
    }
    return true;
  }

 private:
  array held;
  std::optional<View> view;
};

template <>
struct type_caster<zvneighborhood::ops::ConstImageView>
    : ImageViewCaster<zvneighborhood::ops::ConstImageView, false> {};

template <>
struct type_caster<zvneighborhood::ops::ImageView>
    : ImageViewCaster<zvneighborhood::ops::ImageView, true> {};

}  // namespace pybind11::detail

#endif
