// Weighted sums of the operations library over numpy arrays, the GIL released
// while they run. The weights come as a float64 array in numpy's axis order.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <string>

#include "Bindings.h"
#include "NumpyImage.h"
#include "zvneighborhood/ops/Correlation.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

void weightedSum(const py::array& input, py::array& output, const py::array& weights,
                 const std::vector<std::int64_t>& origin, const std::string& mode, double cval,
                 unsigned threads, bool convolution) {
  const ops::ConstImageView in = constImageView(input);
  const ops::ImageView out = imageView(output);
  const ops::Footprint footprint =
      ops::Footprint::fromWeights(constImageView(weights), reversedAxes(origin));
  const ops::FilterOptions options = filterOptions(mode, cval, threads);
  py::gil_scoped_release released;
  if (convolution)
    ops::convolve(in, out, footprint, options);
  else
    ops::correlate(in, out, footprint, options);
}

}  // namespace

void registerCorrelation(py::module_& module) {
  module.def("weighted_sum", &weightedSum, py::arg("input"), py::arg("output"),
             py::arg("weights"), py::arg("origin"), py::arg("mode"), py::arg("cval"),
             py::arg("threads"), py::arg("convolution"),
             "Writes correlate(input) or convolve(input) into output.");
}

}  // namespace zvneighborhood::python
