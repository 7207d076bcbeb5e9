// Image traversal in numpy terms: the flat indices of a C-ordered array of
// shape s are the core's linear indices over the sizes s reversed.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "Bindings.h"
#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/NeighborhoodProcessor.h"
#include "zvneighborhood/NeighborhoodWalker.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

// The core's sizes of a numpy shape, which must have the neighborhood's rank.
std::vector<std::size_t> coreSizes(const Neighborhood& nhood, const std::vector<std::int64_t>& shape) {
  // The walkers receive the sizes as a pointer and a count, so the rank is compared here, where a
  // mismatch can still be reported as ValueError.
  if (shape.size() != nhood.getNumDims())
    throw py::value_error("shape has " + std::to_string(shape.size()) +
                          " dimensions and the neighborhood " +
                          std::to_string(nhood.getNumDims()));
  std::vector<std::size_t> sizes;
  // The shape (2, 3, 4) becomes {4, 3, 2}.
  for (auto axis = shape.rbegin(); axis != shape.rend(); ++axis) {
    if (*axis < 0) throw py::value_error("shape must not hold negative sizes");
    sizes.push_back(static_cast<std::size_t>(*axis));
  }
  return sizes;
}

// A size of 0 gives 0, on which the callers skip the traversal; an empty list gives 1.
std::size_t pixelCount(const std::vector<std::size_t>& sizes) {
  std::size_t count = 1;
  for (std::size_t size : sizes) count *= size;
  return count;
}

// Returns one row per pixel in C order and one column per neighbor: the neighbor's flat index, or
// -1 where it lies outside. For shape (3) and the offsets -1 and +1 the rows are (-1, 1), (0, 2)
// and (1, -1).
py::array_t<std::int64_t> neighborTable(const Neighborhood& nhood,
                                        const std::vector<std::int64_t>& shape) {
  const std::vector<std::size_t> sizes = coreSizes(nhood, shape);
  const std::size_t pixels = pixelCount(sizes);
  const std::size_t numNeighbors = nhood.getNumNeighbors();
  py::array_t<std::int64_t> table({pixels, numNeighbors});
  // The array and its pointer are obtained while the GIL is held; the loop below then writes
  // through the raw pointer alone.
  std::int64_t* const rows = table.mutable_data();
  {
    py::gil_scoped_release released;
    // The walker reports just the neighbors inside the image, so the others must have their -1
    // beforehand.
    std::fill(rows, rows + pixels * numNeighbors, -1);
    if (pixels != 0) {
      NeighborhoodWalker walker(nhood, sizes.data(), sizes.size());
      walker.initForwardPixelScan();
      std::size_t index = 0;
      std::size_t number = 0;
      for (std::size_t p = 0; p < pixels; ++p) {
        std::int64_t* const row = rows + p * numNeighbors;
        while (walker.getNextInboundsNeighbor(&index, &number))
          row[number] = static_cast<std::int64_t>(index);
        // One step per row keeps the walker's pixel equal to p.
        walker.incrementLocation();
      }
    }
  }
  return table;
}

using Run = std::tuple<std::size_t, std::size_t, py::array_t<std::int64_t>>;

std::vector<Run> runsOf(const Neighborhood& nhood, const std::vector<std::int64_t>& shape) {
  const std::vector<std::size_t> sizes = coreSizes(nhood, shape);
  std::vector<std::size_t> firsts;
  std::vector<std::size_t> lengths;
  std::vector<std::vector<std::int64_t>> offsets;
  if (pixelCount(sizes) != 0) {
    // The callback fills C++ vectors without touching Python, so the GIL can stay released; the
    // numpy arrays are made after this scope.
    py::gil_scoped_release released;
    LinearTraversalNeighborhoodProcessor processor(nhood, sizes.data(), sizes.size());
    processor.forEachRun([&](std::size_t first, std::size_t length, const std::int64_t* runOffsets,
                             std::size_t count) {
      firsts.push_back(first);
      lengths.push_back(length);
      // Copied, so that the result does not depend on runOffsets after the callback returns.
      offsets.emplace_back(runOffsets, runOffsets + count);
    });
  }
  std::vector<Run> runs;
  // The arrays are made without a base object, so numpy copies the offsets and they outlive the
  // local vectors.
  for (std::size_t r = 0; r < firsts.size(); ++r)
    runs.emplace_back(firsts[r], lengths[r], py::array_t<std::int64_t>(offsets[r].size(), offsets[r].data()));
  return runs;
}

}  // namespace

void registerTraversal(py::module_& module) {
  module.def("neighbor_table", &neighborTable, py::arg("neighborhood"), py::arg("shape"));
  module.def("runs", &runsOf, py::arg("neighborhood"), py::arg("shape"));
}

}  // namespace zvneighborhood::python
