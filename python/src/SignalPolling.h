#ifndef ZVNEIGHBORHOOD_PYTHON_SIGNALPOLLING_H
#define ZVNEIGHBORHOOD_PYTHON_SIGNALPOLLING_H

// Ctrl-C during an operation: the operations poll Python's signal handlers
// through this Cancellation, and a handler's exception (KeyboardInterrupt
// for SIGINT) ends the operation and reaches the caller.

#include <pybind11/pybind11.h>

#include "zvneighborhood/ops/Cancellation.h"

namespace zvneighborhood::python {

// For the options of every operation the module runs with the GIL released.
// Its poll takes the GIL and runs the handlers of the signals that have
// arrived (Python runs them in the main thread only) at most once per
// 10 ms; a handler that raises stops the operation.
ops::Cancellation pythonSignals();

// Turns ops::OperationCancelled back into the exception the handler raised.
void registerSignalPolling(pybind11::module_& module);

}  // namespace zvneighborhood::python

#endif
