// Connected-component labelling of the operations library over numpy arrays,
// the GIL released while it runs, and the pairs of labels that touch across
// the face between two blocks, for the chunked labelling.

#include <pybind11/numpy.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Bindings.h"
#include "NumpyImage.h"
#include "SignalPolling.h"
#include "zvneighborhood/ops/Labelling.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

// pybind11 has built the views and the footprint from the Python arguments before the body starts,
// so nothing in it needs the interpreter. The count comes back as a plain integer and turns into a
// Python int only after the lock is held again.
std::size_t labelComponents(const ops::ConstImageView& input, const ops::ImageView& labels,
                            const ops::Footprint& connectivity, unsigned threads) {
  // Lasts until the return, so pythonSignals() is also called without the GIL.
  py::gil_scoped_release released;
  return ops::labelComponents(input, labels, connectivity, threads, pythonSignals());
}

// Differs from labelComponents in its extra background value, which travels as a double whatever
// the dtype of input.
std::size_t labelRegions(const ops::ConstImageView& input, const ops::ImageView& labels,
                         const ops::Footprint& connectivity, double background,
                         unsigned threads) {
  py::gil_scoped_release released;
  return ops::labelRegions(input, labels, connectivity, background, threads, pythonSignals());
}

// The pairs as an n x 2 int64 array.
py::array_t<std::int64_t> pairArray(const std::vector<std::pair<std::int64_t, std::int64_t>>& pairs) {
  // The shape is given even when there are no pairs, so an empty result is still 0 x 2 and its
  // columns can be indexed. The elements start out unset; the loop fills both columns of each row.
  py::array_t<std::int64_t> table({pairs.size(), std::size_t{2}});
  // Checks the number of dimensions once and then indexes without bounds checks, so the loop must
  // stay within pairs.size() rows.
  auto rows = table.mutable_unchecked<2>();
  for (std::size_t p = 0; p < pairs.size(); ++p) {
    rows(p, 0) = pairs[p].first;
    rows(p, 1) = pairs[p].second;
  }
  return table;
}

// axis counts in numpy's order, the views' dimensions the other way round.
py::array_t<std::int64_t> equivalencesAcrossFace(const ops::ConstImageView& lower,
                                                 const ops::ConstImageView& upper,
                                                 std::size_t axis,
                                                 const ops::Footprint& connectivity) {
  // Declared outside the block so the pairs outlive it: pairArray allocates a numpy array and has
  // to run with the GIL held again.
  std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
  {
    py::gil_scoped_release released;
    // Turns the numpy axis into the view's dimension: for three dimensions, axis 0 becomes 2 and
    // axis 2 becomes 0. The subtraction is unsigned, so axis must be below numDims().
    pairs = ops::labelEquivalencesAcrossFace(lower, upper, lower.numDims() - 1 - axis,
                                             connectivity);
  }
  return pairArray(pairs);
}

}  // namespace

void registerLabelling(py::module_& module) {
  module.def("label_components", &labelComponents, py::arg("input"), py::arg("labels"),
             py::arg("connectivity"), py::arg("threads"),
             "Labels the nonzero components of input into labels; returns their count.");
  module.def("label_regions", &labelRegions, py::arg("input"), py::arg("labels"),
             py::arg("connectivity"), py::arg("background"), py::arg("threads"),
             "Labels the connected regions of equal value other than background; returns "
             "their count.");
  module.def("label_equivalences_across_face", &equivalencesAcrossFace, py::arg("lower"),
             py::arg("upper"), py::arg("axis"), py::arg("connectivity"),
             "The sorted distinct pairs (lower label, upper label), both nonzero, that the "
             "connectivity joins across the face between two blocks adjacent along axis, "
             "as an n x 2 int64 array.");
}

}  // namespace zvneighborhood::python
