// Binary morphology of the operations library over numpy arrays, the GIL
// released while it runs. The structure comes as a mask in numpy's axis
// order with an origin; the output may be of any dtype the views take.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>

#include "Bindings.h"
#include "NumpyImage.h"
#include "SignalPolling.h"
#include "zvneighborhood/ops/BinaryMorphology.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

using Operation = void (*)(const ops::ConstImageView&, const ops::ImageView&,
                           const ops::Footprint&, const ops::BinaryOptions&);

Operation operationNamed(const std::string& name) {
  if (name == "erosion") return &ops::binaryErosion;
  if (name == "dilation") return &ops::binaryDilation;
  if (name == "opening") return &ops::binaryOpening;
  if (name == "closing") return &ops::binaryClosing;
  throw py::value_error("unknown binary morphology operation '" + name + "'");
}

void binaryMorphology(const std::string& operation, const py::array& input, py::array& output,
                      const py::array& structure, const std::vector<std::int64_t>& origin,
                      int iterations, const std::optional<py::array>& mask, bool borderValue,
                      bool bruteForce, unsigned threads) {
  const Operation run = operationNamed(operation);
  const ops::ConstImageView in = constImageView(input);
  const ops::ImageView out = imageView(output);
  const ops::Footprint footprint =
      ops::Footprint::fromMask(constImageView(structure), reversedAxes(origin));
  ops::BinaryOptions options;
  options.iterations = iterations;
  if (mask) options.mask = constImageView(*mask);
  options.borderValue = borderValue;
  options.bruteForce = bruteForce;
  options.threads = threads;
  options.cancellation = pythonSignals();
  py::gil_scoped_release released;
  run(in, out, footprint, options);
}

void binaryFillHoles(const py::array& input, py::array& output, const py::array& structure,
                     const std::vector<std::int64_t>& origin, unsigned threads) {
  const ops::ConstImageView in = constImageView(input);
  const ops::ImageView out = imageView(output);
  const ops::Footprint footprint =
      ops::Footprint::fromMask(constImageView(structure), reversedAxes(origin));
  py::gil_scoped_release released;
  ops::binaryFillHoles(in, out, footprint, threads, pythonSignals());
}

}  // namespace

void registerBinaryMorphology(py::module_& module) {
  module.def("binary_morphology", &binaryMorphology, py::arg("operation"), py::arg("input"),
             py::arg("output"), py::arg("structure"), py::arg("origin"), py::arg("iterations"),
             py::arg("mask"), py::arg("border_value"), py::arg("brute_force"),
             py::arg("threads"), "Writes operation(input), 0 or 1 per pixel, into output.");
  module.def("binary_fill_holes", &binaryFillHoles, py::arg("input"), py::arg("output"),
             py::arg("structure"), py::arg("origin"), py::arg("threads"),
             "Writes input with its holes filled, 0 or 1 per pixel, into output.");
}

}  // namespace zvneighborhood::python
