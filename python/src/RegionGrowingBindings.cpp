// The region-growing operations (watershed, regional extrema, flood fill)
// over numpy arrays, the GIL released while they run. Footprints come as
// offset lists (one row per neighbour, numpy's axis order) in the order the
// operation visits them, which the Python layer has fixed.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "Bindings.h"
#include "NumpyImage.h"
#include "SignalPolling.h"
#include "zvneighborhood/ops/Extrema.h"
#include "zvneighborhood/ops/PeakSpacing.h"
#include "zvneighborhood/ops/Watershed.h"
#include "zvneighborhood/ops/WatershedIft.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

// Adds the neighbours in row order, which must be kept because it is the order in which the
// operation visits them. numDims comes from the image, so a table made for another rank raises
// ValueError instead of being read past its columns.
ops::Footprint footprintOfOffsets(const py::array_t<std::int64_t, py::array::c_style>& offsets,
                                  std::size_t numDims) {
  if (offsets.ndim() != 2 || static_cast<std::size_t>(offsets.shape(1)) != numDims)
    throw py::value_error("offsets must be a (neighbours, ndim) array");
  Neighborhood neighbors(numDims);
  const auto rows = offsets.unchecked<2>();
  for (py::ssize_t j = 0; j < rows.shape(0); ++j) {
    // In two dimensions the row (1, 0), one step along numpy's first axis, becomes the offset {0,
    // 1}.
    Neighborhood::Offsets offset(numDims);
    for (std::size_t k = 0; k < numDims; ++k)
      offset[k] = rows(j, static_cast<py::ssize_t>(numDims - 1 - k));
    neighbors.addNeighbor(offset);
  }
  return ops::Footprint(neighbors);
}

// labels is both input and output: it holds the markers on entry and the result afterwards. It
// therefore has to be a writable image view, and imageView raises for one that is not.
void watershed(const py::array& image, py::array& labels,
               const py::array_t<std::int64_t, py::array::c_style>& offsets,
               const std::optional<py::array>& mask, double compactness, bool watershedLine,
               bool rasterTies, unsigned threads) {
  const ops::ConstImageView source = constImageView(image);
  const ops::ImageView labelView = imageView(labels);
  ops::WatershedOptions options;
  // With None for the mask, options.mask keeps its default. Otherwise the view points into the
  // argument's array, which stays alive for the call.
  if (mask) options.mask = constImageView(*mask);
  options.compactness = compactness;
  options.watershedLine = watershedLine;
  // Chooses the order among equal markers, which the operation offers in two forms; the package
  // picks one through raster_ties.
  options.markerTies = rasterTies ? ops::MarkerTies::raster : ops::MarkerTies::peerHeap;
  options.threads = threads;
  // Built while the GIL is held, because it reads a numpy array and may raise ValueError.
  const ops::Footprint footprint = footprintOfOffsets(offsets, source.numDims());
  py::gil_scoped_release released;
  ops::watershed(source, labelView, footprint, options, pythonSignals());
}

void watershedIft(const py::array& image, py::array& labels,
                  const py::array_t<std::int64_t, py::array::c_style>& offsets) {
  const ops::ConstImageView source = constImageView(image);
  const ops::ImageView labelView = imageView(labels);
  // The rank is taken from the image's view, so the offsets need as many columns as the image has
  // axes.
  const ops::Footprint footprint = footprintOfOffsets(offsets, source.numDims());
  py::gil_scoped_release released;
  ops::watershedIft(source, labelView, footprint, pythonSignals());
}

void regionalExtrema(const py::array& image, py::array& flags,
                     const py::array_t<std::int64_t, py::array::c_style>& offsets, bool maxima,
                     bool allowBorders) {
  const ops::ConstImageView source = constImageView(image);
  const ops::ImageView flagView = imageView(flags);
  const ops::Footprint footprint = footprintOfOffsets(offsets, source.numDims());
  py::gil_scoped_release released;
  // The two flags become enum values here, so that they cannot be swapped unnoticed in the library
  // call.
  ops::regionalExtrema(source, flagView, footprint,
                       maxima ? ops::ExtremumKind::maxima : ops::ExtremumKind::minima,
                       allowBorders ? ops::ImageEdge::allowed : ops::ImageEdge::excluded,
                       pythonSignals());
}

void flood(const py::array& image, py::array& flags,
           const py::array_t<std::int64_t, py::array::c_style>& offsets, std::size_t seed,
           const py::array& bounds) {
  const ops::ConstImageView source = constImageView(image);
  const ops::ImageView flagView = imageView(flags);
  // The dtypes are compared as objects, by identity, so the caller should create bounds with
  // image.dtype itself.
  if (bounds.ndim() != 1 || bounds.shape(0) != 2 || !bounds.dtype().is(image.dtype()))
    throw py::value_error("bounds must be two elements of the image's dtype");
  const ops::Footprint footprint = footprintOfOffsets(offsets, source.numDims());
  // The limits go to the library as pointers to elements of the image's dtype. Passing them as
  // double would round int64 limits beyond 2^53. high lies one item after low, 8 bytes for int64.
  const char* const low = static_cast<const char*>(bounds.data());
  const char* const high = low + bounds.itemsize();
  py::gil_scoped_release released;
  ops::floodRegion(source, flagView, footprint, seed, low, high, pythonSignals());
}

// forcecast and c_style have pybind11 convert other dtypes and layouts into a contiguous int64
// array first, so data() can be read as count rows of numDims numbers. The axes are not reversed
// here, unlike in the offset tables.
py::array_t<std::intptr_t> thinPeaks(
    const py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>& coordinates,
    double spacing, double pNorm, std::optional<std::size_t> maxOut) {
  if (coordinates.ndim() != 2) throw py::value_error("coordinates must be a 2-D array");
  const auto count = static_cast<std::size_t>(coordinates.shape(0));
  const auto numDims = static_cast<std::size_t>(coordinates.shape(1));
  std::vector<std::size_t> kept;
  {
    py::gil_scoped_release released;
    kept = ops::thinPeaks(coordinates.data(), count, numDims, spacing, pNorm,
                          maxOut.value_or(count));
  }
  // Created after the GIL is back. std::intptr_t matches numpy's index type, so the result can
  // index the rows of coordinates directly.
  py::array_t<std::intptr_t> rows(static_cast<py::ssize_t>(kept.size()));
  std::copy(kept.begin(), kept.end(), rows.mutable_data());
  return rows;
}

}  // namespace

// The dtypes named in the docstrings are the caller's duty: the functions above check that an
// array is an image view, not which element type it has.
void registerRegionGrowing(py::module_& module) {
  module.def("watershed", &watershed, py::arg("image"), py::arg("labels"), py::arg("offsets"),
             py::arg("mask"), py::arg("compactness"), py::arg("watershed_line"),
             py::arg("raster_ties"), py::arg("threads"),
             "Floods image from the markers in labels (int32), writing the labels there.");
  module.def("watershed_ift", &watershedIft, py::arg("image"), py::arg("labels"),
             py::arg("offsets"),
             "Labels image (uint8 or uint16) from the markers in labels (int64) by least "
             "largest step, writing the labels there.");
  module.def("regional_extrema", &regionalExtrema, py::arg("image"), py::arg("flags"),
             py::arg("offsets"), py::arg("maxima"), py::arg("allow_borders"),
             "Writes 1 into flags (uint8) at the regional maxima or minima of image.");
  module.def("flood", &flood, py::arg("image"), py::arg("flags"), py::arg("offsets"),
             py::arg("seed"), py::arg("bounds"),
             "Writes 1 into flags (uint8) where the seed's flood within bounds reaches.");
  module.def("thin_peaks", &thinPeaks, py::arg("coordinates"), py::arg("spacing"),
             py::arg("p_norm"), py::arg("max_out"),
             "The rows of coordinates (peaks in priority order) kept at least spacing apart.");
}

}  // namespace zvneighborhood::python
