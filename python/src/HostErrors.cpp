// The host's message catalogue and error raiser. The raiser throws a C++
// exception of this module's own, which leaves the core through its frames and
// reaches Python as the zvneighborhood.NeighborhoodError subclass of its
// identifier (zvneighborhood._errors keeps the classes).

#include <exception>
#include <string>
#include <utility>

#include "Bindings.h"
#include "zvneighborhood/koHost.h"

#define KO_DEFINE_MSG_ID(name, text)                                                     \
  const char* images::neighborhood::name::identifier() noexcept {                        \
    return "images:neighborhood:" #name;                                                 \
  }                                                                                      \
  const char* images::neighborhood::name::message() noexcept { return text; }

KO_DEFINE_MSG_ID(DimMismatch,
                 "A neighbor's number of offsets differs from the neighborhood's number of "
                 "dimensions.")
KO_DEFINE_MSG_ID(unsupportedDataType,
                 "The neighborhood array's dtype is not supported; use bool, float64, float32, "
                 "int8, uint8, int16, uint16, int32 or uint32.")
KO_DEFINE_MSG_ID(domainMustBeRealDoubleArray,
                 "The neighborhood domain must be a real float64 array.")
KO_DEFINE_MSG_ID(domainMustBeNonsparse,
                 "The neighborhood domain must be a dense array, not sparse storage.")
KO_DEFINE_MSG_ID(invalidScalarDomain,
                 "A scalar neighborhood domain must be 0, 1, 4, 6, 8, 18 or 26.")
KO_DEFINE_MSG_ID(invalidDomain, "The neighborhood domain must contain only zeros and ones.")

namespace zvneighborhood::python {
namespace {

// What the raiser throws: plain strings, so that nothing refers back into the
// raising frames once they are gone.
class RaisedError : public std::exception {
 public:
  RaisedError(std::string identifier, std::string message)
      : identifier_(std::move(identifier)), message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& identifier() const { return identifier_; }

 private:
  std::string identifier_;
  std::string message_;
};

}  // namespace

void registerHostErrors(pybind11::module_&) {
  pybind11::register_exception_translator([](std::exception_ptr raised) {
    try {
      if (raised) std::rethrow_exception(raised);
    } catch (const RaisedError& error) {
      const pybind11::object instance = pybind11::module_::import("zvneighborhood._errors")
                                            .attr("error_for")(error.identifier(), error.what());
      PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(instance.ptr())), instance.ptr());
    }
  });
}

}  // namespace zvneighborhood::python

void ko::raiseError(const MsgIdException& error) {
  throw zvneighborhood::python::RaisedError(error.identifier(), error.what());
}
