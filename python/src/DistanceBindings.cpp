// Distance transforms of the operations library over numpy arrays, the GIL
// released while they run. Features come as scipy's (ndim,) + shape int32
// array, whose plane j holds the subscripts along numpy axis j: the view
// reverses the planes too, so that plane k is the views' dimension k.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "Bindings.h"
#include "NumpyImage.h"
#include "SignalPolling.h"
#include "zvneighborhood/ops/DistanceTransforms.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

// The output an argument names (None for none).
std::optional<ops::ImageView> outputOf(const py::object& array) {
  // Reads and casts a Python object, so it must run while the GIL is held; the callers below do so
  // before they release it. Anything but None must convert to a view, otherwise the cast throws.
  if (array.is_none()) return std::nullopt;
  return py::cast<ops::ImageView>(array);
}

// Turns the order of the planes round without moving data. For a (3, a, b, c) array, numpy plane 2
// holds subscripts along numpy axis 2, which is the views' dimension 0, so it has to become plane
// 0 of the view.
std::optional<ops::ImageView> featuresOf(const py::object& array) {
  std::optional<ops::ImageView> planes = outputOf(array);
  // With no planes there is no last plane to start from: lastPlane would be -1 and the pointer
  // would fall before the data.
  if (!planes || planes->sizes().back() == 0) return planes;
  std::vector<std::ptrdiff_t> strides = planes->strides();
  const std::ptrdiff_t planeStride = strides.back();
  const auto lastPlane = static_cast<std::ptrdiff_t>(planes->sizes().back()) - 1;
  // Stepping backwards from the last plane reaches the planes in reverse; the strides within a
  // plane stay as they are.
  strides.back() = -planeStride;
  // Strides count elements, hence the factor of the element size for a byte offset. With 3 int32
  // planes 20 elements apart, the start moves by 2 * 20 * 4 = 160 bytes, and two steps of -20
  // elements lead back to the original address.
  void* const first = static_cast<char*>(planes->data()) +
                      lastPlane * planeStride * static_cast<std::ptrdiff_t>(elementSize(planes->type()));
  // The sizes are unchanged and the memory is the array's own, so what the library writes lands
  // directly in the numpy array.
  return ops::ImageView(first, planes->type(), planes->sizes(), std::move(strides));
}

// Shared by all the transforms here, so that each of them gets the same cancellation through
// Python's signals.
ops::DistanceOptions distanceOptions(unsigned threads) {
  ops::DistanceOptions options;
  options.threads = threads;
  options.cancellation = pythonSignals();
  return options;
}

// Either output may be None, which reaches the library as a null pointer. The Python objects are
// turned into views first, because no Python object may be touched once the GIL is released.
void euclidean(const ops::ConstImageView& input, const std::vector<double>& sampling,
               const py::object& distances, const py::object& features, unsigned threads) {
  const std::optional<ops::ImageView> out = outputOf(distances);
  const std::optional<ops::ImageView> nearest = featuresOf(features);
  // Sampling comes in numpy's axis order and the views' dimensions run the other way: (2.0, 1.0,
  // 0.5) becomes (0.5, 1.0, 2.0).
  const std::vector<double> spacing(sampling.rbegin(), sampling.rend());
  const ops::DistanceOptions options = distanceOptions(threads);
  py::gil_scoped_release released;
  // The pointers refer to the values inside the local optionals, which outlive the call.
  ops::euclideanDistanceTransform(input, spacing, out ? &*out : nullptr,
                                  nearest ? &*nearest : nullptr, options);
}

// axis is numpy's: the views' dimension ndim - 1 - axis.
void euclideanPass(const py::object& input, std::size_t axis, double spacing,
                   const ops::ImageView& squares, const py::object& features, bool roots,
                   unsigned threads) {
  // None leaves this empty and passes a null pointer below, which marks a later pass that works
  // from what squares already holds.
  const std::optional<ops::ConstImageView> pixels =
      input.is_none() ? std::nullopt : std::optional<ops::ConstImageView>(py::cast<ops::ConstImageView>(input));
  const std::optional<ops::ImageView> nearest = featuresOf(features);
  const ops::DistanceOptions options = distanceOptions(threads);
  // The axis is clamped before the subtraction, since these are unsigned numbers and a larger axis
  // would wrap round. With 3 dimensions, axis 0 gives 2 and axis 2 gives 0; axis 7 counts as 2 and
  // gives 0 as well.
  const std::size_t dimension = squares.numDims() - 1 - std::min(axis, squares.numDims() - 1);
  py::gil_scoped_release released;
  ops::euclideanDistancePass(pixels ? &*pixels : nullptr, dimension, spacing, squares,
                             nearest ? &*nearest : nullptr, roots, options);
}

// Takes no sampling: the footprint passed as metric carries the step lengths. Both outputs are
// optional, as in euclidean.
void chamfer(const ops::ConstImageView& input, const ops::Footprint& metric,
             const py::object& distances, const py::object& features) {
  const std::optional<ops::ImageView> out = outputOf(distances);
  const std::optional<ops::ImageView> nearest = featuresOf(features);
  // This binding has no threads argument, so the thread count is fixed at 1.
  const ops::DistanceOptions options = distanceOptions(1);
  py::gil_scoped_release released;
  ops::chamferDistanceTransform(input, metric, out ? &*out : nullptr,
                                nearest ? &*nearest : nullptr, options);
}

// axis is numpy's, as in euclideanPass.
void chamferPass(const py::object& input, std::size_t axis, const ops::Footprint& metric,
                 const ops::ImageView& distances, unsigned threads) {
  // As in euclideanPass, None means that the pass starts from the distances already held.
  const std::optional<ops::ConstImageView> pixels =
      input.is_none() ? std::nullopt : std::optional<ops::ConstImageView>(py::cast<ops::ConstImageView>(input));
  const ops::DistanceOptions options = distanceOptions(threads);
  // The same clamp and reversal as in euclideanPass, here against the dimensions of distances,
  // because input may be None.
  const std::size_t dimension = distances.numDims() - 1 - std::min(axis, distances.numDims() - 1);
  py::gil_scoped_release released;
  ops::chamferDistancePass(pixels ? &*pixels : nullptr, dimension, metric, distances, options);
}

// Follows the same steps as euclidean, with the metric chosen by the caller; the element type that
// distances needs depends on that metric.
void bruteForce(const ops::ConstImageView& input, ops::DistanceMetric metric,
                const std::vector<double>& sampling, const py::object& distances,
                const py::object& features, unsigned threads) {
  const std::optional<ops::ImageView> out = outputOf(distances);
  const std::optional<ops::ImageView> nearest = featuresOf(features);
  // Reversed into the views' order, as in euclidean.
  const std::vector<double> spacing(sampling.rbegin(), sampling.rend());
  const ops::DistanceOptions options = distanceOptions(threads);
  py::gil_scoped_release released;
  ops::bruteForceDistanceTransform(input, metric, spacing, out ? &*out : nullptr,
                                   nearest ? &*nearest : nullptr, options);
}

}  // namespace

void registerDistanceTransforms(py::module_& module) {
  module.def("euclidean_distance_transform", &euclidean, py::arg("input"), py::arg("sampling"),
             py::arg("distances"), py::arg("features"), py::arg("threads"),
             "Writes the Euclidean distances (float64) and / or the features (int32 or int64, "
             "(ndim,) + shape) of input's nonzero pixels to its zero ones.");
  // input and features are taken as plain Python objects so that None gets through; squares must
  // always be an array, as it is both the working state and the result.
  module.def("euclidean_distance_pass", &euclideanPass, py::arg("input"), py::arg("axis"),
             py::arg("spacing"), py::arg("squares"), py::arg("features"), py::arg("roots"),
             py::arg("threads"),
             "One pass of the Euclidean transform along numpy axis: from input's pixels "
             "(first pass) or over the squared distances squares holds (input None); with "
             "roots their square roots; features (None or (ndim,) + shape) the nearest "
             "background pixel's indices along the axes done.");
  module.def("chamfer_distance_transform", &chamfer, py::arg("input"), py::arg("metric"),
             py::arg("distances"), py::arg("features"),
             "Writes the chamfer distances (int32) and / or the features under metric, a "
             "footprint of reach 1.");
  module.def("chamfer_distance_pass", &chamferPass, py::arg("input"), py::arg("axis"),
             py::arg("metric"), py::arg("distances"), py::arg("threads"),
             "One pass of the chamfer transform along numpy axis under the axis metric or the "
             "cube: from input's pixels (first pass) or over the distances held (input None).");
  // Registered before the function that takes it, so that pybind11 can write the enum's Python
  // name into that function's signature.
  py::enum_<ops::DistanceMetric>(module, "DistanceMetric")
      .value("euclidean", ops::DistanceMetric::euclidean)
      .value("taxicab", ops::DistanceMetric::taxicab)
      .value("chessboard", ops::DistanceMetric::chessboard);
  module.def("brute_force_distance_transform", &bruteForce, py::arg("input"), py::arg("metric"),
             py::arg("sampling"), py::arg("distances"), py::arg("features"), py::arg("threads"),
             "Writes the distances (float64 for euclidean, else uint32) and / or the features "
             "of input's nonzero pixels to its nearest zero ones, measured against every one.");
}

}  // namespace zvneighborhood::python
