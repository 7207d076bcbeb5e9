// Weighted sums of the operations library over numpy arrays, the GIL released
// while they run. The weights are a Footprint built with Footprint.weights.

#include <pybind11/numpy.h>

#include "Bindings.h"
#include "NumpyImage.h"
#include "zvneighborhood/ops/Correlation.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

using WeightedSum = void (*)(const ops::ConstImageView&, const ops::ImageView&,
                             const ops::Footprint&, const ops::FilterOptions&);

template <WeightedSum sum>
void run(const ops::ConstImageView& input, const ops::ImageView& output,
         const ops::Footprint& weights, ops::BoundaryMode mode, double cval, unsigned threads) {
  const ops::FilterOptions options = filterOptions(mode, cval, threads);
  py::gil_scoped_release released;
  sum(input, output, weights, options);
}

}  // namespace

void registerCorrelation(py::module_& module) {
  module.def("correlate", &run<&ops::correlate>, py::arg("input"), py::arg("output"),
             py::arg("weights"), py::arg("mode"), py::arg("cval"), py::arg("threads"),
             "Writes the correlation with the weights into output.");
  module.def("convolve", &run<&ops::convolve>, py::arg("input"), py::arg("output"),
             py::arg("weights"), py::arg("mode"), py::arg("cval"), py::arg("threads"),
             "Writes the convolution with the weights into output.");
}

}  // namespace zvneighborhood::python
