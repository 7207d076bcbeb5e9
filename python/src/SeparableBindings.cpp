// Filters along lines of the operations library over numpy arrays, the GIL
// released while they run: chains of one-axis correlations and box means
// (SeparableFilters.h) and the one-axis minimum and maximum (LineFilters.h).
// Axes are numpy's, already normalized by the package; a pass is a tuple.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "Bindings.h"
#include "NumpyImage.h"
#include "zvneighborhood/ops/LineFilters.h"
#include "zvneighborhood/ops/SeparableFilters.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

// numpy's axis as the views' dimension: the axes are reversed.
std::size_t dimensionOf(const ops::ConstImageView& input, std::size_t axis) {
  // In a 3-D image axis 2 is dimension 0 and axis 0 is dimension 2. The arithmetic is unsigned, so
  // axis must be below numDims; a larger one would wrap round to a huge dimension.
  return input.numDims() - 1 - axis;
}

using WeightsPass = std::tuple<std::size_t, std::vector<double>, std::int64_t, ops::BoundaryMode>;
using BoxPass = std::tuple<std::size_t, std::size_t, std::int64_t, ops::BoundaryMode>;

// Keeps the passes in the order given and changes just the axis number. An origin belongs to a
// single axis, so it is not reversed.
void correlateSeparable(const ops::ConstImageView& input, const ops::ImageView& output,
                        const std::vector<WeightsPass>& passes, double cval, unsigned threads) {
  std::vector<ops::LineWeights> linePasses;
  for (const auto& [axis, weights, origin, mode] : passes)
    linePasses.push_back(ops::LineWeights{dimensionOf(input, axis), weights,
                                          static_cast<std::ptrdiff_t>(origin), mode});
  // The boundary mode travels with the pass, so one call can mix modes; reflect merely fills the
  // argument filterOptions asks for. cval is shared by all passes.
  const ops::FilterOptions options = filterOptions(ops::BoundaryMode::reflect, cval, threads);
  py::gil_scoped_release released;
  ops::correlateSeparable(input, output, linePasses, options);
}

// Works as correlateSeparable does, with a box length in place of weights. On a 2-D image the pass
// (1, 3, 0, mode) becomes LineBox{0, 3, 0, mode}.
void uniformFilter(const ops::ConstImageView& input, const ops::ImageView& output,
                   const std::vector<BoxPass>& passes, double cval, unsigned threads) {
  std::vector<ops::LineBox> linePasses;
  for (const auto& [axis, size, origin, mode] : passes)
    linePasses.push_back(
        ops::LineBox{dimensionOf(input, axis), size, static_cast<std::ptrdiff_t>(origin), mode});
  const ops::FilterOptions options = filterOptions(ops::BoundaryMode::reflect, cval, threads);
  py::gil_scoped_release released;
  ops::uniformFilter(input, output, linePasses, options);
}

using Extreme1d = void (*)(const ops::ConstImageView&, const ops::ImageView&, std::size_t,
                           std::size_t, std::ptrdiff_t, const ops::FilterOptions&);

// The library function is a template argument, so the minimum and the maximum each get a plain
// function that module.def can bind. Both must have exactly the signature of Extreme1d.
template <Extreme1d extreme>
void extreme1d(const ops::ConstImageView& input, const ops::ImageView& output, std::size_t size,
               std::size_t axis, std::int64_t origin, ops::BoundaryMode mode, double cval,
               unsigned threads) {
  const ops::FilterOptions options = filterOptions(mode, cval, threads);
  py::gil_scoped_release released;
  // dimensionOf reads the view and no Python object, so it may run with the GIL released. size and
  // dimension have the same type, so the compiler would not notice if they were swapped.
  extreme(input, output, size, dimensionOf(input, axis), static_cast<std::ptrdiff_t>(origin),
          options);
}

}  // namespace

// The passes arrive as Python sequences and are converted to C++ tuples before the call. Their
// modes convert because registerImages registers BoundaryMode, which has to happen before the
// first call.
void registerSeparableFilters(py::module_& module) {
  module.def("correlate_separable", &correlateSeparable, py::arg("input"), py::arg("output"),
             py::arg("passes"), py::arg("cval"), py::arg("threads"),
             "Writes the chain of correlations along axes, passes of (axis, weights, origin, "
             "mode), into output.");
  module.def("uniform_filter", &uniformFilter, py::arg("input"), py::arg("output"),
             py::arg("passes"), py::arg("cval"), py::arg("threads"),
             "Writes the chain of box means along axes, passes of (axis, size, origin, mode), "
             "into output.");
  module.def("minimum_filter1d", &extreme1d<&ops::minimumFilter1d>, py::arg("input"),
             py::arg("output"), py::arg("size"), py::arg("axis"), py::arg("origin"),
             py::arg("mode"), py::arg("cval"), py::arg("threads"),
             "Writes the minimum along axis into output (of the input's dtype).");
  module.def("maximum_filter1d", &extreme1d<&ops::maximumFilter1d>, py::arg("input"),
             py::arg("output"), py::arg("size"), py::arg("axis"), py::arg("origin"),
             py::arg("mode"), py::arg("cval"), py::arg("threads"),
             "Writes the maximum along axis into output (of the input's dtype).");
}

}  // namespace zvneighborhood::python
