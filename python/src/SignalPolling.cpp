#include "SignalPolling.h"

#include <chrono>
#include <exception>

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

// Short against a person's patience, long against the cost of taking the
// GIL (a few microseconds).
constexpr std::chrono::milliseconds kSignalPollInterval{10};

bool pollSignals(void*) {
  thread_local std::chrono::steady_clock::time_point nextPoll;
  const auto now = std::chrono::steady_clock::now();
  if (now < nextPoll) return false;
  nextPoll = now + kSignalPollInterval;
  const py::gil_scoped_acquire held;
  // On failure the handler's exception stays set for the caller to get.
  return PyErr_CheckSignals() != 0;
}

}  // namespace

ops::Cancellation pythonSignals() { return ops::Cancellation{&pollSignals, nullptr}; }

void registerSignalPolling(py::module_&) {
  py::register_exception_translator([](std::exception_ptr raised) {
    try {
      if (raised) std::rethrow_exception(raised);
    } catch (const ops::OperationCancelled&) {
      if (!PyErr_Occurred()) PyErr_SetNone(PyExc_KeyboardInterrupt);
    }
  });
}

}  // namespace zvneighborhood::python
