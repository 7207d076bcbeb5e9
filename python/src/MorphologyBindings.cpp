// Grey morphology of the operations library over numpy arrays, the GIL
// released while it runs. The package gives the footprint in numpy's axis
// order: a mask, optional structure values of the mask's shape, an origin.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>

#include "Bindings.h"
#include "NumpyImage.h"
#include "zvneighborhood/ops/Morphology.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

using Operation = void (*)(const ops::ConstImageView&, const ops::ImageView&,
                           const ops::Footprint&, const ops::FilterOptions&);

Operation operationNamed(const std::string& name) {
  if (name == "erosion") return &ops::greyErosion;
  if (name == "dilation") return &ops::greyDilation;
  if (name == "opening") return &ops::greyOpening;
  if (name == "closing") return &ops::greyClosing;
  throw py::value_error("unknown morphology operation '" + name + "'");
}

void morphology(const std::string& operation, const py::array& input, py::array& output,
                const py::array& mask, const std::optional<py::array>& values,
                const std::vector<std::int64_t>& origin, const std::string& mode, double cval,
                unsigned threads) {
  const Operation run = operationNamed(operation);
  const ops::ConstImageView in = constImageView(input);
  const ops::ImageView out = imageView(output);
  const std::vector<std::int64_t> coreOrigin = reversedAxes(origin);
  const ops::Footprint footprint =
      values ? ops::Footprint::fromMaskAndValues(constImageView(mask), constImageView(*values),
                                                 coreOrigin)
             : ops::Footprint::fromMask(constImageView(mask), coreOrigin);
  const ops::FilterOptions options = filterOptions(mode, cval, threads);
  py::gil_scoped_release released;
  run(in, out, footprint, options);
}

}  // namespace

void registerMorphology(py::module_& module) {
  module.def("morphology", &morphology, py::arg("operation"), py::arg("input"),
             py::arg("output"), py::arg("mask"), py::arg("values"), py::arg("origin"),
             py::arg("mode"), py::arg("cval"), py::arg("threads"),
             "Writes operation(input) into output, both of one dtype and shape.");
}

}  // namespace zvneighborhood::python
