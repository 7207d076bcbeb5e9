// Morphological reconstruction of the operations library over numpy arrays,
// the GIL released while it runs. The footprint comes as a mask in numpy's
// axis order with an origin.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <string>

#include "Bindings.h"
#include "NumpyImage.h"
#include "SignalPolling.h"
#include "zvneighborhood/ops/Reconstruction.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

ops::ReconstructionMethod methodNamed(const std::string& name) {
  if (name == "dilation") return ops::ReconstructionMethod::dilation;
  if (name == "erosion") return ops::ReconstructionMethod::erosion;
  throw py::value_error("unknown reconstruction method '" + name + "'");
}

void reconstruction(const py::array& seed, const py::array& mask, py::array& output,
                    const py::array& footprint, const std::vector<std::int64_t>& origin,
                    const std::string& method) {
  const ops::ReconstructionMethod chosen = methodNamed(method);
  const ops::ConstImageView seedView = constImageView(seed);
  const ops::ConstImageView maskView = constImageView(mask);
  const ops::ImageView out = imageView(output);
  const ops::Footprint neighbors =
      ops::Footprint::fromMask(constImageView(footprint), reversedAxes(origin));
  py::gil_scoped_release released;
  ops::reconstruction(seedView, maskView, out, neighbors, chosen, pythonSignals());
}

}  // namespace

void registerReconstruction(py::module_& module) {
  module.def("reconstruction", &reconstruction, py::arg("seed"), py::arg("mask"),
             py::arg("output"), py::arg("footprint"), py::arg("origin"), py::arg("method"),
             "Writes the reconstruction of seed under mask into output, all of one dtype.");
}

}  // namespace zvneighborhood::python
