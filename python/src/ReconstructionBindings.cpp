// Morphological reconstruction of the operations library over numpy arrays,
// the GIL released while it runs.

#include <pybind11/numpy.h>

#include "Bindings.h"
#include "NumpyImage.h"
#include "SignalPolling.h"
#include "zvneighborhood/ops/Reconstruction.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

// seed and mask may be copies made by their casters, while output is written in place. The
// operation takes no FilterOptions, so the signal poll is passed as an argument of its own.
void reconstruction(const ops::ConstImageView& seed, const ops::ConstImageView& mask,
                    const ops::ImageView& output, const ops::Footprint& footprint,
                    ops::ReconstructionMethod method) {
  py::gil_scoped_release released;
  ops::reconstruction(seed, mask, output, footprint, method, pythonSignals());
}

}  // namespace

void registerReconstruction(py::module_& module) {
  // Registered before the function, so that the signature pybind11 writes into the docstring names
  // the Python enum and not the C++ type.
  py::enum_<ops::ReconstructionMethod>(module, "ReconstructionMethod",
                                       "Which way a reconstruction spreads the seed.")
      .value("dilation", ops::ReconstructionMethod::dilation)
      .value("erosion", ops::ReconstructionMethod::erosion);
  module.def("reconstruction", &reconstruction, py::arg("seed"), py::arg("mask"),
             py::arg("output"), py::arg("footprint"), py::arg("method"),
             "Writes the reconstruction of seed under mask into output, all of one dtype.");
}

}  // namespace zvneighborhood::python
