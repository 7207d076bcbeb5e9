// Rank filters of the operations library over numpy arrays, the GIL released
// while they run, and the rule that picks their rank, which the package
// reads to choose scipy's path before it runs one.

#include <pybind11/numpy.h>

#include <cstdint>

#include "Bindings.h"
#include "NumpyImage.h"
#include "zvneighborhood/ops/RankFilters.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

// The views come from the casters in NumpyImage.h, which hold the arrays until the call returns.
// The input may be a contiguous native copy, but the output has to be the caller's own memory: a
// copy would take the result and be dropped with it.
void rankFilter(const ops::ConstImageView& input, const ops::ImageView& output,
                const ops::Footprint& footprint, std::int64_t rank, ops::BoundaryMode mode,
                double cval, unsigned threads) {
  const ops::FilterOptions options = filterOptions(mode, cval, threads);
  // The release lasts to the end of the function, so nothing after it may touch a Python object.
  // If the filter throws, the guard takes the GIL back before pybind11 translates the exception.
  py::gil_scoped_release released;
  ops::rankFilter(input, output, footprint, rank, options);
}

void medianFilter(const ops::ConstImageView& input, const ops::ImageView& output,
                  const ops::Footprint& footprint, ops::BoundaryMode mode, double cval,
                  unsigned threads) {
  const ops::FilterOptions options = filterOptions(mode, cval, threads);
  py::gil_scoped_release released;
  ops::medianFilter(input, output, footprint, options);
}

// The percentile is handed on as given, without a range check in this function.
void percentileFilter(const ops::ConstImageView& input, const ops::ImageView& output,
                      const ops::Footprint& footprint, double percentile, ops::BoundaryMode mode,
                      double cval, unsigned threads) {
  const ops::FilterOptions options = filterOptions(mode, cval, threads);
  py::gil_scoped_release released;
  ops::percentileFilter(input, output, footprint, percentile, options);
}

}  // namespace

void registerRankFilters(py::module_& module) {
  // An output the caster refuses, for its layout or because it is read-only, ends in pybind11's
  // TypeError before the filter starts.
  module.def("rank_filter", &rankFilter, py::arg("input"), py::arg("output"),
             py::arg("footprint"), py::arg("rank"), py::arg("mode"), py::arg("cval"),
             py::arg("threads"), "Writes the rank-th smallest value into output.");
  module.def("median_filter", &medianFilter, py::arg("input"), py::arg("output"),
             py::arg("footprint"), py::arg("mode"), py::arg("cval"), py::arg("threads"),
             "Writes the median into output.");
  module.def("percentile_filter", &percentileFilter, py::arg("input"), py::arg("output"),
             py::arg("footprint"), py::arg("percentile"), py::arg("mode"), py::arg("cval"),
             py::arg("threads"), "Writes the percentile into output.");
  // The three rank functions are bound directly and run with the GIL held: they take plain numbers
  // and no arrays.
  module.def("median_rank", &ops::medianRank, py::arg("count"),
             "The rank medianFilter keeps among count neighbors.");
  module.def("percentile_rank", &ops::percentileRank, py::arg("percentile"), py::arg("count"),
             "The rank percentileFilter keeps among count neighbors; ValueError outside "
             "[-100, 100].");
  module.def("filter_rank", &ops::filterRank, py::arg("rank"), py::arg("count"),
             "The rank rankFilter keeps among count neighbors; IndexError outside them.");
}

}  // namespace zvneighborhood::python
