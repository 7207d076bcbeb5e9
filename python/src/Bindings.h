#ifndef ZVNEIGHBORHOOD_PYTHON_BINDINGS_H
#define ZVNEIGHBORHOOD_PYTHON_BINDINGS_H

// The parts of the module _core, each registering its functions.

#include <pybind11/pybind11.h>

namespace zvneighborhood::python {

void registerHostErrors(pybind11::module_& module);
void registerHostAllocators(pybind11::module_& module);
void registerNeighborhood(pybind11::module_& module);
void registerTraversal(pybind11::module_& module);
void registerMorphology(pybind11::module_& module);
void registerCorrelation(pybind11::module_& module);
void registerLabelling(pybind11::module_& module);
void registerBinaryMorphology(pybind11::module_& module);
void registerReconstruction(pybind11::module_& module);
void registerRankFilters(pybind11::module_& module);
void registerDistanceTransforms(pybind11::module_& module);

}  // namespace zvneighborhood::python

#endif
