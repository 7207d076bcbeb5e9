// The operations' footprints, built once in numpy's axis order and handed to
// any number of calls: the package keeps those it makes from a size or a
// connectivity.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <vector>

#include "Bindings.h"
#include "NumpyImage.h"
#include "zvneighborhood/ops/Footprint.h"

namespace py = pybind11;

namespace zvneighborhood::python {

// The factories return footprints by value, and pybind11 moves each into a Python object that owns
// it. Unlike the operations, they run with the GIL held.
void registerFootprint(py::module_& module) {
  py::class_<ops::Footprint>(module, "Footprint",
                             "The neighbors (and values) a local operation visits.")
      .def(py::init([](const ops::ConstImageView& mask, const std::vector<std::int64_t>& origin) {
             // The view of mask already has its dimensions in reverse of numpy's, so origin must
             // be reversed to match: (1, 0) becomes (0, 1). Without this the shift would apply to
             // the wrong axis.
             return ops::Footprint::fromMask(mask, reversedAxes(origin));
           }),
           py::arg("mask"), py::arg("origin"),
           "The true elements of mask, centred at shape // 2 + origin.")
      .def_static(
          "with_values",
          [](const ops::ConstImageView& mask, const ops::ConstImageView& values,
             const std::vector<std::int64_t>& origin) {
            // mask and values go through the same caster and so agree in axis order; only origin
            // is left to reverse.
            return ops::Footprint::fromMaskAndValues(mask, values, reversedAxes(origin));
          },
          py::arg("mask"), py::arg("values"), py::arg("origin"),
          "As Footprint(mask, origin), each neighbor with its float64 value.")
      .def_static(
          "weights",
          [](const ops::ConstImageView& weights, const std::vector<std::int64_t>& origin) {
            // The weights' view is reversed by its caster, the origin here.
            return ops::Footprint::fromWeights(weights, reversedAxes(origin));
          },
          py::arg("weights"), py::arg("origin"),
          "The float64 weights of a weighted sum, those of magnitude past epsilon.")
      .def("__len__", &ops::Footprint::numNeighbors);
}

}  // namespace zvneighborhood::python
