// Connected-component labelling of the operations library over numpy arrays,
// the GIL released while it runs. The connectivity comes as a bool mask in
// numpy's axis order, centred on its middle element.

#include <pybind11/numpy.h>

#include <cstddef>

#include "Bindings.h"
#include "NumpyImage.h"
#include "SignalPolling.h"
#include "zvneighborhood/ops/Labelling.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

std::size_t labelComponents(const py::array& input, py::array& labels,
                            const py::array& connectivity, unsigned threads) {
  const ops::ConstImageView in = constImageView(input);
  const ops::ImageView out = imageView(labels);
  const ops::Footprint footprint = ops::Footprint::fromMask(constImageView(connectivity));
  py::gil_scoped_release released;
  return ops::labelComponents(in, out, footprint, threads, pythonSignals());
}

std::size_t labelRegions(const py::array& input, py::array& labels, const py::array& connectivity,
                         double background, unsigned threads) {
  const ops::ConstImageView in = constImageView(input);
  const ops::ImageView out = imageView(labels);
  const ops::Footprint footprint = ops::Footprint::fromMask(constImageView(connectivity));
  py::gil_scoped_release released;
  return ops::labelRegions(in, out, footprint, background, threads, pythonSignals());
}

}  // namespace

void registerLabelling(py::module_& module) {
  module.def("label_components", &labelComponents, py::arg("input"), py::arg("labels"),
             py::arg("connectivity"), py::arg("threads"),
             "Labels the nonzero components of input into labels; returns their count.");
  module.def("label_regions", &labelRegions, py::arg("input"), py::arg("labels"),
             py::arg("connectivity"), py::arg("background"), py::arg("threads"),
             "Labels the connected regions of equal value other than background; returns "
             "their count.");
}

}  // namespace zvneighborhood::python
