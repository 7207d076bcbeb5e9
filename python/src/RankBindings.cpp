// Rank filters of the operations library over numpy arrays, the GIL released
// while they run. The package resolves the median and the percentile to a
// rank and gives the footprint as a mask in numpy's axis order.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <string>

#include "Bindings.h"
#include "NumpyImage.h"
#include "zvneighborhood/ops/RankFilters.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

void rankFilter(const py::array& input, py::array& output, const py::array& mask,
                std::int64_t rank, const std::vector<std::int64_t>& origin,
                const std::string& mode, double cval, unsigned threads) {
  const ops::ConstImageView in = constImageView(input);
  const ops::ImageView out = imageView(output);
  const ops::Footprint footprint =
      ops::Footprint::fromMask(constImageView(mask), reversedAxes(origin));
  const ops::FilterOptions options = filterOptions(mode, cval, threads);
  py::gil_scoped_release released;
  ops::rankFilter(in, out, footprint, rank, options);
}

}  // namespace

void registerRankFilters(py::module_& module) {
  module.def("rank_filter", &rankFilter, py::arg("input"), py::arg("output"), py::arg("mask"),
             py::arg("rank"), py::arg("origin"), py::arg("mode"), py::arg("cval"),
             py::arg("threads"),
             "Writes the rank-th smallest value over the mask into output, both of one dtype "
             "and shape.");
}

}  // namespace zvneighborhood::python
