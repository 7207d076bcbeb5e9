// Grey morphology of the operations library over numpy arrays, the GIL
// released while it runs: one function per operation of Morphology.h, each
// writing into an output of the input's dtype and shape.

#include <pybind11/numpy.h>

#include "Bindings.h"
#include "NumpyImage.h"
#include "zvneighborhood/ops/Morphology.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

using Operation = void (*)(const ops::ConstImageView&, const ops::ImageView&,
                           const ops::Footprint&, const ops::FilterOptions&);

// The operation is a template argument, so each one yields a plain function of its own that
// pybind11 can bind, with no lookup at run time. The result goes into the caller's output and
// nothing is returned.
template <Operation operation>
void run(const ops::ConstImageView& input, const ops::ImageView& output,
         const ops::Footprint& footprint, ops::BoundaryMode mode, double cval, unsigned threads) {
  // Packed before the GIL is released, so only the library call itself runs without it.
  const ops::FilterOptions options = filterOptions(mode, cval, threads);
  py::gil_scoped_release released;
  operation(input, output, footprint, options);
}

// Keeps the keywords the same for all operations; changing one here changes it for each function
// registered below.
template <Operation operation>
void define(py::module_& module, const char* name, const char* doc) {
  module.def(name, &run<operation>, py::arg("input"), py::arg("output"), py::arg("footprint"),
             py::arg("mode"), py::arg("cval"), py::arg("threads"), doc);
}

}  // namespace

// An operation must match the Operation signature exactly to be accepted as a template argument.
// Adding one takes a single line here, and the string is its name in Python.
void registerMorphology(py::module_& module) {
  define<&ops::greyErosion>(module, "grey_erosion", "Writes the grey erosion into output.");
  define<&ops::greyDilation>(module, "grey_dilation", "Writes the grey dilation into output.");
  define<&ops::greyOpening>(module, "grey_opening", "Writes the grey opening into output.");
  define<&ops::greyClosing>(module, "grey_closing", "Writes the grey closing into output.");
  define<&ops::whiteTopHat>(module, "white_tophat", "Writes the white top-hat into output.");
  define<&ops::blackTopHat>(module, "black_tophat", "Writes the black top-hat into output.");
  define<&ops::morphologicalGradient>(module, "morphological_gradient",
                                      "Writes the morphological gradient into output.");
}

}  // namespace zvneighborhood::python
