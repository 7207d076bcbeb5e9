// Distance transforms of the operations library over numpy arrays, the GIL
// released while they run. Features come as scipy's (ndim,) + shape int32
// array, whose plane j holds the subscripts along numpy axis j: the view
// reverses the planes too, so that plane k is the views' dimension k.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <optional>
#include <vector>

#include "Bindings.h"
#include "NumpyImage.h"
#include "SignalPolling.h"
#include "zvneighborhood/ops/DistanceTransforms.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

std::optional<ops::ImageView> featuresView(std::optional<py::array>& features) {
  if (!features) return std::nullopt;
  const ops::ImageView planes = imageView(*features);
  std::vector<std::ptrdiff_t> strides = planes.strides();
  const std::ptrdiff_t planeStride = strides.back();
  const auto numPlanes = static_cast<std::ptrdiff_t>(planes.sizes().back());
  strides.back() = -planeStride;
  void* const lastPlane = static_cast<char*>(planes.data()) +
                          (numPlanes - 1) * planeStride * static_cast<std::ptrdiff_t>(features->itemsize());
  return ops::ImageView(numPlanes == 0 ? planes.data() : lastPlane, planes.type(), planes.sizes(),
                        std::move(strides));
}

std::optional<ops::ImageView> optionalView(std::optional<py::array>& array) {
  if (!array) return std::nullopt;
  return imageView(*array);
}

ops::DistanceOptions distanceOptions(unsigned threads) {
  ops::DistanceOptions options;
  options.threads = threads;
  options.cancellation = pythonSignals();
  return options;
}

void euclidean(const py::array& input, const std::vector<double>& sampling,
               std::optional<py::array> distances, std::optional<py::array> features,
               unsigned threads) {
  const ops::ConstImageView in = constImageView(input);
  const std::optional<ops::ImageView> out = optionalView(distances);
  const std::optional<ops::ImageView> nearest = featuresView(features);
  const std::vector<double> spacing(sampling.rbegin(), sampling.rend());
  const ops::DistanceOptions options = distanceOptions(threads);
  py::gil_scoped_release released;
  ops::euclideanDistanceTransform(in, spacing, out ? &*out : nullptr, nearest ? &*nearest : nullptr,
                                  options);
}

void chamfer(const py::array& input, const py::array& metric, std::optional<py::array> distances,
             std::optional<py::array> features) {
  const ops::ConstImageView in = constImageView(input);
  const ops::Footprint neighbors = ops::Footprint::fromMask(constImageView(metric));
  const std::optional<ops::ImageView> out = optionalView(distances);
  const std::optional<ops::ImageView> nearest = featuresView(features);
  const ops::DistanceOptions options = distanceOptions(1);
  py::gil_scoped_release released;
  ops::chamferDistanceTransform(in, neighbors, out ? &*out : nullptr, nearest ? &*nearest : nullptr,
                                options);
}

}  // namespace

void registerDistanceTransforms(py::module_& module) {
  module.def("euclidean_distance_transform", &euclidean, py::arg("input"), py::arg("sampling"),
             py::arg("distances"), py::arg("features"), py::arg("threads"),
             "Writes the Euclidean distances (float64) and / or the features (int32 or int64, "
             "(ndim,) + shape) of input's nonzero pixels to its zero ones.");
  module.def("chamfer_distance_transform", &chamfer, py::arg("input"), py::arg("metric"),
             py::arg("distances"), py::arg("features"),
             "Writes the chamfer distances (int32) and / or the features under metric, a mask "
             "of size 3 along every axis.");
}

}  // namespace zvneighborhood::python
