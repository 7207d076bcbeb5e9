// Whole-image histograms of the operations library over numpy arrays, the
// GIL released while they count.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Bindings.h"
#include "NumpyImage.h"
#include "SignalPolling.h"
#include "zvneighborhood/ops/ImageHistogram.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

// Given no base object, the array constructor copies the counts, so the vector may be destroyed
// afterwards. It creates a Python object and therefore needs the GIL.
py::array_t<std::int64_t> toArray(const std::vector<std::int64_t>& counts) {
  return py::array_t<std::int64_t>(static_cast<py::ssize_t>(counts.size()), counts.data());
}

py::array_t<std::int64_t> integerHistogram(const py::array& image, std::int64_t lowest, std::size_t numBins,
                                           unsigned threads) {
  const ops::ConstImageView view = constImageView(image);
  // Declared outside the block so that the counts outlive it.
  std::vector<std::int64_t> counts;
  {
    // The inner block ends the release before toArray runs, which needs the GIL again. The view
    // stays valid meanwhile because the caller's reference keeps image alive.
    py::gil_scoped_release released;
    counts = ops::integerHistogram(view, lowest, numBins, threads, pythonSignals());
  }
  return toArray(counts);
}

// edges arrives as a vector copied from the Python sequence, so it can be read without the GIL.
py::array_t<std::int64_t> uniformHistogram(const py::array& image, const std::vector<double>& edges,
                                           double scale, bool single, unsigned threads) {
  const ops::ConstImageView view = constImageView(image);
  std::vector<std::int64_t> counts;
  {
    py::gil_scoped_release released;
    // The flag only selects the precision of the binning; the counts are 64-bit integers either
    // way.
    counts = ops::uniformHistogram(view, edges, scale,
                                   single ? ops::BinPrecision::float32 : ops::BinPrecision::float64, threads,
                                   pythonSignals());
  }
  return toArray(counts);
}

py::array imageExtremes(const py::array& image, unsigned threads) {
  const ops::ConstImageView view = constImageView(image);
  // Two elements of the image's own dtype, so the extremes come back without conversion. The
  // constructor does not fill them; the library's call does.
  py::array extremes(image.dtype(), std::vector<py::ssize_t>{2});
  // The view writes into the memory of extremes, which must therefore stay alive and in place
  // until the call is over.
  const ops::ImageView out = imageView(extremes);
  {
    py::gil_scoped_release released;
    ops::imageExtremes(view, out, threads, pythonSignals());
  }
  return extremes;
}

}  // namespace

void registerHistograms(py::module_& module) {
  module.def("integer_histogram", &integerHistogram, py::arg("image"), py::arg("lowest"), py::arg("bins"),
             py::arg("threads"), "The count of each integer value from lowest on.");
  module.def("uniform_histogram", &uniformHistogram, py::arg("image"), py::arg("edges"), py::arg("scale"),
             py::arg("single"), py::arg("threads"),
             "numpy.histogram's counts over equal bins, in single or double precision.");
  module.def("image_extremes", &imageExtremes, py::arg("image"), py::arg("threads"),
             "The least and greatest value of a non-empty image (NaN both where it holds a NaN).");
}

}  // namespace zvneighborhood::python
