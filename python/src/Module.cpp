// The compiled module zvneighborhood._core: the host of the core library over
// numpy arrays, and the binding of the operations library. Argument handling
// and compatibility rules live in the pure Python package around it.

#include "Bindings.h"
#include "SignalPolling.h"
#include "zvneighborhood/LibraryIdentification.h"

PYBIND11_MODULE(_core, module) {
  module.doc() = "zvneighborhood's compiled part: the core's host and the operations' binding.";
  module.attr("library_version") = libzvneighborhood_version;
  module.attr("library_build_date") = libzvneighborhood_build_date;
  using namespace zvneighborhood::python;
  registerHostErrors(module);
  registerSignalPolling(module);
  registerHostAllocators(module);
  registerImages(module);
  registerFootprint(module);
  registerNeighborhood(module);
  registerTraversal(module);
  registerMorphology(module);
  registerCorrelation(module);
  registerLabelling(module);
  registerBinaryMorphology(module);
  registerReconstruction(module);
  registerRankFilters(module);
  registerRegionGrowing(module);
  registerMeasurements(module);
  registerDistanceTransforms(module);
  registerSeparableFilters(module);
  registerHistograms(module);
  registerPeaks(module);
}
