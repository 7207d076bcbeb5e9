// The peak candidates of peak_local_max over numpy arrays (C-ordered, as the
// Python layer passes them), the GIL released while they run. Offsets and
// border widths come in numpy's axis order and are reversed here.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "Bindings.h"
#include "NumpyImage.h"
#include "SignalPolling.h"
#include "zvneighborhood/ops/PeakCandidates.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

// Flattens the offset table into one list, n numbers to a neighbour with the neighbours in row
// order, and reverses the axes within a row. The rank n comes from borderWidths, so the caller has
// to give one width per image axis. A table without rows is accepted and leaves the list empty.
ops::PeakWindow peakWindow(const py::array_t<std::int64_t, py::array::c_style>& offsets,
                           const std::vector<std::size_t>& borderWidths, double floor,
                           bool aboveFloorOnly, unsigned threads) {
  const std::size_t n = borderWidths.size();
  // ndim is tested before shape(1) is read, since a 1-D array has no such axis.
  if (offsets.ndim() != 2 || static_cast<std::size_t>(offsets.shape(1)) != n)
    throw py::value_error("offsets must be a (neighbours, ndim) array");
  ops::PeakWindow window;
  const auto rows = offsets.unchecked<2>();
  // With n = 3 the row (1, 0, -1) is appended as -1, 0, 1: k = 0 reads column 2 and k = 2 reads
  // column 0.
  for (py::ssize_t j = 0; j < rows.shape(0); ++j)
    for (std::size_t k = 0; k < n; ++k)
      window.offsets.push_back(rows(j, static_cast<py::ssize_t>(n - 1 - k)));
  window.borderWidths.assign(borderWidths.rbegin(), borderWidths.rend());
  window.floor = floor;
  window.aboveFloorOnly = aboveFloorOnly;
  window.threads = threads;
  return window;
}

// The numbers need no conversion between axis orders, because reversing the axes keeps the flat
// index: pixel (1, 2) of shape (2, 3) is 1 * 3 + 2 = 5 either way. Allocating the array needs the
// GIL, so callers leave their released scope first.
py::array_t<std::int64_t> asIndices(const std::vector<std::size_t>& found) {
  py::array_t<std::int64_t> indices(static_cast<py::ssize_t>(found.size()));
  std::copy(found.begin(), found.end(), indices.mutable_data());
  return indices;
}

py::array_t<std::int64_t> peakCandidates(
    const py::array& image, const py::array& maximum,
    const py::array_t<std::int64_t, py::array::c_style>& offsets,
    const std::vector<std::size_t>& borderWidths, double floor, bool aboveFloorOnly,
    unsigned threads) {
  // Everything that reads Python objects or may raise a Python error comes before the GIL is
  // released.
  const ops::PeakWindow window = peakWindow(offsets, borderWidths, floor, aboveFloorOnly, threads);
  // image and maximum are plain py::array arguments, so no copy is made for them as the casters of
  // NumpyImage.h would do: an array that is not an image view raises TypeError here.
  const ops::ConstImageView source = constImageView(image);
  const ops::ConstImageView maxima = constImageView(maximum);
  std::vector<std::size_t> found;
  {
    // The braces end the release before asIndices creates its array. While it lasts, the poll from
    // pythonSignals takes the GIL for itself.
    py::gil_scoped_release released;
    found = ops::peakCandidates(source, maxima, window, pythonSignals());
  }
  return asIndices(found);
}

// floor_rule(lowest, highest), given the C-order indices of a pixel of the
// image's lowest value and of one of its highest, returns the floor and
// whether it is strict: the threshold's rule stays the Python layer's.
py::object boxPeakCandidates(const py::array& image, const std::vector<std::size_t>& boxShape,
                             const std::vector<std::size_t>& borderWidths,
                             const py::function& floorRule, unsigned threads) {
  // An array of shape (0, ndim) passes peakWindow's check and gives a window without offsets, as
  // the box is described by boxSizes instead. The floor 0.0 and the false are starting values; the
  // rule below supplies the real ones.
  const ops::PeakWindow window =
      peakWindow(py::array_t<std::int64_t, py::array::c_style>(std::vector<py::ssize_t>{
                     0, static_cast<py::ssize_t>(borderWidths.size())}),
                 borderWidths, 0.0, false, threads);
  const ops::ConstImageView source = constImageView(image);
  const std::vector<std::size_t> boxSizes(boxShape.rbegin(), boxShape.rend());
  // Runs inside the operation, where the GIL is released, so it has to take it before it calls
  // floorRule or reads the result. The floor goes into the window passed to it, since the one
  // above is const.
  const auto rule = [&](std::size_t lowest, std::size_t highest, ops::PeakWindow& into) {
    py::gil_scoped_acquire acquired;
    // The Python rule must return a pair of a number and a bool, such as (0.5, True); a result of
    // another form makes the cast throw.
    const auto floor = floorRule(lowest, highest).cast<std::pair<double, bool>>();
    into.floor = floor.first;
    into.aboveFloorOnly = floor.second;
  };
  std::optional<std::vector<std::size_t>> found;
  {
    py::gil_scoped_release released;
    found = ops::boxPeakCandidates(source, boxSizes, window, pythonSignals(), rule);
  }
  // None and an empty array are different answers: None means the operation gave no result, an
  // empty array that it found no candidates.
  if (!found) return py::none();
  return asIndices(*found);
}

py::tuple labelPeakCandidates(
    const py::array& image, const py::array& labels,
    const py::array_t<std::int64_t, py::array::c_style>& offsets,
    const std::vector<std::size_t>& borderWidths, bool everyPixel, double floor,
    bool aboveFloorOnly, unsigned threads) {
  ops::PeakWindow window = peakWindow(offsets, borderWidths, floor, aboveFloorOnly, threads);
  // peakWindow has no parameter for this field, so it is set afterwards, before the window is
  // handed over.
  window.everyPixel = everyPixel;
  const ops::ConstImageView source = constImageView(image);
  const ops::ConstImageView labelView = constImageView(labels);
  ops::LabelPeakCandidates found;
  {
    py::gil_scoped_release released;
    found = ops::labelPeakCandidates(source, labelView, window, pythonSignals());
  }
  // Built after the GIL is back, since both the index array and the tuple are Python objects.
  return py::make_tuple(asIndices(found.pixels), found.labelled);
}

}  // namespace

void registerPeaks(py::module_& module) {
  // Shapes and widths are converted to lists of std::size_t by pybind11/stl.h, so a negative width
  // raises TypeError before the function runs.
  module.def("peak_candidates", &peakCandidates, py::arg("image"), py::arg("maximum"),
             py::arg("offsets"), py::arg("border_widths"), py::arg("floor"),
             py::arg("above_floor_only"), py::arg("threads"),
             "C-order indices of the pixels equal to maximum inside the borders, none below "
             "floor.");
  module.def("box_peak_candidates", &boxPeakCandidates, py::arg("image"), py::arg("box_shape"),
             py::arg("border_widths"), py::arg("floor_rule"), py::arg("threads"),
             "peak_candidates' indices for the box window of box_shape, without its maximum "
             "filter, the floor from floor_rule(lowest, highest); None where the image holds "
             "NaN or may be flat.");
  module.def("label_peak_candidates", &labelPeakCandidates, py::arg("image"), py::arg("labels"),
             py::arg("offsets"), py::arg("border_widths"), py::arg("every_pixel"),
             py::arg("floor"), py::arg("above_floor_only"), py::arg("threads"),
             "C-order indices of the pixels equal to their window's maximum within their "
             "label, and whether any pixel inside the borders is labelled.");
}

}  // namespace zvneighborhood::python
