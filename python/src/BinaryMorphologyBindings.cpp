// Binary morphology of the operations library over numpy arrays, the GIL
// released while it runs: one function per operation of BinaryMorphology.h.
// The output may be of any dtype the views take.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <optional>

#include "Bindings.h"
#include "NumpyImage.h"
#include "SignalPolling.h"
#include "zvneighborhood/ops/BinaryMorphology.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

using Operation = void (*)(const ops::ConstImageView&, const ops::ImageView&,
                           const ops::Footprint&, const ops::BinaryOptions&);

// The operation is a template argument, so each instantiation is a plain function with its own
// address, which define can hand to pybind11 without a closure.
template <Operation operation>
void run(const ops::ConstImageView& input, const ops::ImageView& output,
         const ops::Footprint& structure, int iterations, const std::optional<py::array>& mask,
         bool borderValue, bool bruteForce, unsigned threads) {
  ops::BinaryOptions options;
  options.iterations = iterations;
  // Held here: a copy of an array the views cannot read lives as long as the call.
  const py::array readableMask = mask ? readableArray(*mask) : py::array();
  // The view borrows the memory of readableMask. Without a mask, options.mask stays empty and the
  // empty array is never viewed.
  if (mask) options.mask = constImageView(readableMask);
  options.borderValue = borderValue;
  options.bruteForce = bruteForce;
  options.threads = threads;
  options.cancellation = pythonSignals();
  // Declared last so that it is destroyed first: the GIL is held again before readableMask drops
  // its reference to a Python object, also when the operation throws.
  py::gil_scoped_release released;
  operation(input, output, structure, options);
}

// No argument has a default, so Python must pass all eight; None for mask arrives as an empty
// optional.
template <Operation operation>
void define(py::module_& module, const char* name, const char* doc) {
  module.def(name, &run<operation>, py::arg("input"), py::arg("output"), py::arg("structure"),
             py::arg("iterations"), py::arg("mask"), py::arg("border_value"),
             py::arg("brute_force"), py::arg("threads"), doc);
}

// Takes no iterations, mask or border value, so it does not fit the Operation signature and is
// bound by itself rather than through define.
void binaryFillHoles(const ops::ConstImageView& input, const ops::ImageView& output,
                     const ops::Footprint& structure, unsigned threads) {
  py::gil_scoped_release released;
  ops::binaryFillHoles(input, output, structure, threads, pythonSignals());
}

}  // namespace

void registerBinaryMorphology(py::module_& module) {
  // These four share one signature, and so one set of Python argument names.
  define<&ops::binaryErosion>(module, "binary_erosion",
                              "Writes the binary erosion, 0 or 1 per pixel, into output.");
  define<&ops::binaryDilation>(module, "binary_dilation",
                               "Writes the binary dilation, 0 or 1 per pixel, into output.");
  define<&ops::binaryOpening>(module, "binary_opening",
                              "Writes the binary opening, 0 or 1 per pixel, into output.");
  define<&ops::binaryClosing>(module, "binary_closing",
                              "Writes the binary closing, 0 or 1 per pixel, into output.");
  module.def("binary_fill_holes", &binaryFillHoles, py::arg("input"), py::arg("output"),
             py::arg("structure"), py::arg("threads"),
             "Writes input with its holes filled, 0 or 1 per pixel, into output.");
}

}  // namespace zvneighborhood::python
