#ifndef ZVNEIGHBORHOOD_PYTHON_BINDINGS_H
#define ZVNEIGHBORHOOD_PYTHON_BINDINGS_H

// The parts of the module _core, each registering its functions: one
// register function per binding file, one line for it in Module.cpp.
//
// The contract with the package: a binding takes ops::ConstImageView and
// ops::ImageView arguments straight from numpy arrays (the casters of
// NumpyImage.h), footprints as _core.Footprint objects, modes and methods
// as the library's enums, and runs one operation of the library with the
// GIL released. It checks nothing the package or the library checks: the
// package owns the peers' argument rules, errors and messages; the library
// its own preconditions (std::invalid_argument reaches Python as ValueError).

#include <pybind11/pybind11.h>

namespace zvneighborhood::python {

void registerHostErrors(pybind11::module_& module);
void registerHostAllocators(pybind11::module_& module);
void registerImages(pybind11::module_& module);
void registerFootprint(pybind11::module_& module);
void registerNeighborhood(pybind11::module_& module);
void registerTraversal(pybind11::module_& module);
void registerMorphology(pybind11::module_& module);
void registerCorrelation(pybind11::module_& module);
void registerLabelling(pybind11::module_& module);
void registerBinaryMorphology(pybind11::module_& module);
void registerReconstruction(pybind11::module_& module);
void registerRankFilters(pybind11::module_& module);
void registerRegionGrowing(pybind11::module_& module);
void registerMeasurements(pybind11::module_& module);
void registerDistanceTransforms(pybind11::module_& module);
void registerSeparableFilters(pybind11::module_& module);
void registerHistograms(pybind11::module_& module);
void registerPeaks(pybind11::module_& module);

}  // namespace zvneighborhood::python

#endif
