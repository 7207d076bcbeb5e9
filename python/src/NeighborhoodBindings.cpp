// The core's neighborhoods in numpy's axis order: offsets reversed, so that
// offset k of a row is along numpy axis k. Editing operations return a new
// neighborhood and leave their own alone.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstdint>

#include "Bindings.h"
#include "HostArray.h"
#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/NeighborhoodUtilityMethods.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

// Builds a new array on each access, so writing to it does not change the neighborhood. An empty
// neighborhood gives 0 rows but keeps its numDims columns.
py::array_t<std::int64_t> offsetsOf(const Neighborhood& nhood) {
  const std::vector<Neighborhood::Offsets> neighbors = nhood.getNeighbors();
  const std::size_t numDims = nhood.getNumDims();
  py::array_t<std::int64_t> offsets({neighbors.size(), numDims});
  // Skips bounds checks, so both loops must follow the shape above. In three dimensions column 0
  // takes component 2 and column 2 takes component 0.
  auto rows = offsets.mutable_unchecked<2>();
  for (std::size_t j = 0; j < neighbors.size(); ++j)
    for (std::size_t k = 0; k < numDims; ++k)
      rows(j, k) = neighbors[j][numDims - 1 - k];
  return offsets;
}

// Turns an in-place member function into one that returns a changed copy, which keeps
// neighborhoods immutable for Python.
template <void (Neighborhood::*edit)()>
Neighborhood edited(const Neighborhood& nhood) {
  Neighborhood copy = nhood;
  (copy.*edit)();
  return copy;
}

// The origin is neither before nor after itself, so it is dropped explicitly rather than left to
// the first removal.
Neighborhood leadingOnly(const Neighborhood& nhood) {
  Neighborhood copy = nhood;
  copy.removeTrailingNeighbors();
  copy.removeNeighborAtOrigin();
  return copy;
}

// The mirror of leadingOnly, again without the origin.
Neighborhood trailingOnly(const Neighborhood& nhood) {
  Neighborhood copy = nhood;
  copy.removeLeadingNeighbors();
  copy.removeNeighborAtOrigin();
  return copy;
}

}  // namespace

void registerNeighborhood(py::module_& module) {
  py::class_<Neighborhood>(module, "Neighborhood",
                           "The core's neighborhood; zvneighborhood.Neighborhood wraps it.")
      .def_static("full_connectivity", &Neighborhood::defaultConnectivityNeighborhood,
                  py::arg("ndim"), "All 3**ndim offsets of components -1, 0 and 1.")
      .def_static(
          "from_domain",
          [](const py::handle& domain, int centerMode, bool sparse) {
            // host owns the reference that keeps its data pointer valid, so it must live until the
            // core has returned. The GIL stays held, as hostArray requires.
            const koArray host = hostArray(domain, sparse);
            return Neighborhood::createNeighborhoodFromDomainArray(&host, centerMode);
          },
          py::arg("domain"), py::arg("center_mode"), py::arg("sparse") = false)
      .def_static(
          "from_domain_or_scalar",
          [](const py::handle& domain, int centerMode, bool sparse) {
            // Same path as from_domain, except that the core's entry point also accepts a scalar
            // in place of a domain array.
            const koArray host = hostArray(domain, sparse);
            return Neighborhood::createNeighborhoodFromDomainArrayOrScalar(&host, centerMode);
          },
          py::arg("domain"), py::arg("center_mode"), py::arg("sparse") = false)
      .def_property_readonly("offsets", &offsetsOf)
      .def_property_readonly("ndim", &Neighborhood::getNumDims)
      .def("__len__", &Neighborhood::getNumNeighbors)
      .def("leading", &leadingOnly)
      .def("trailing", &trailingOnly)
      .def("without_origin", &edited<&Neighborhood::removeNeighborAtOrigin>)
      .def("reflect", &edited<&Neighborhood::reflect>);

  // Returns None for a domain that passes; a rejected one can show itself only as an exception,
  // because nothing is handed back.
  module.def(
      "check_domain",
      [](const py::handle& domain, bool sparse) {
        const koArray host = hostArray(domain, sparse);
        NeighborhoodUtilityMethods::checkDomain(&host);
      },
      py::arg("domain"), py::arg("sparse") = false);
}

}  // namespace zvneighborhood::python
