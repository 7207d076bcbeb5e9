#ifndef ZVNEIGHBORHOOD_PYTHON_HOSTARRAY_H
#define ZVNEIGHBORHOOD_PYTHON_HOSTARRAY_H

// The host array of this host: a numpy array seen with its axes reversed, so
// that a C-ordered array is the column-major array of the core with the same
// flat indices.

#include <pybind11/numpy.h>

#include <cstddef>
#include <vector>

#include "zvneighborhood/koHost.h"

struct koArray {
  // C-contiguous, native byte order; keeps the elements alive.
  pybind11::array elements;
  const void* data;
  int elementClass;
  // numpy's shape reversed; a 0-d value counts as 1 x 1.
  std::vector<std::size_t> dims;
  std::size_t numElements;
  bool imaginary;
  bool sparse;
};

namespace zvneighborhood::python {

// Element classes of this host beyond those the core reads.
enum HostOnlyClass : int { UnknownClass = 0, Int64Class = 14, UInt64Class = 15 };

// The host array of value (anything numpy.asarray takes). A C-contiguous,
// native, real array is read in place; any other is copied into that form
// first (a complex one keeps its real parts). sparse marks a value that came
// from sparse storage. Needs the GIL; the result may be read without it.
koArray hostArray(const pybind11::handle& value, bool sparse);

}  // namespace zvneighborhood::python

#endif
