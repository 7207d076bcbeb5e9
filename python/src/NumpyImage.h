#ifndef ZVNEIGHBORHOOD_PYTHON_NUMPYIMAGE_H
#define ZVNEIGHBORHOOD_PYTHON_NUMPYIMAGE_H

// numpy arrays as the operations' image views, in place: axes reversed, so
// that numpy's last axis is the views' dimension 0, with numpy's strides
// counted in elements. The package hands over aligned arrays of native byte
// order whose strides are whole elements; anything else is refused here.

#include <pybind11/numpy.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zvneighborhood/ops/BoundaryMode.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::python {

ops::ConstImageView constImageView(const pybind11::array& array);
ops::ImageView imageView(pybind11::array& array);

// A per-axis list in numpy's order (an origin), reversed into the views' order.
std::vector<std::int64_t> reversedAxes(const std::vector<std::int64_t>& perAxis);

// mode is one of scipy.ndimage's names, the grid- aliases included; the
// options poll Python's signals (SignalPolling.h).
ops::FilterOptions filterOptions(const std::string& mode, double cval, unsigned threads);

}  // namespace zvneighborhood::python

#endif
