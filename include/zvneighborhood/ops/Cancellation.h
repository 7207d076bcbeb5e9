#ifndef ZVNEIGHBORHOOD_OPS_CANCELLATION_H
#define ZVNEIGHBORHOOD_OPS_CANCELLATION_H

/// \file
/// \ingroup operations
/// Stopping a long operation from outside it.

#include <stdexcept>

#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// \ingroup operations
/// A way to stop a long operation from outside it. The operation calls
/// poll(context) from the thread that called the operation (never from its
/// workers): between rows, once per some 16384 pixels (or neighbor reads),
/// and every few milliseconds while it waits for its workers, so that poll
/// may call into a host that only that thread may enter; poll keeps its own
/// time if it is dear to call. When poll returns true the
/// operation stops its workers at their next rows, frees what it took and
/// throws OperationCancelled. A caller's output image then holds any
/// mixture of written and unwritten pixels. Without poll (the default) an
/// operation never stops.
struct Cancellation {
  bool (*poll)(void* context) = nullptr;  ///< Asks for a stop when it returns true.
  void* context = nullptr;                ///< What poll is given.
};

/// \ingroup operations
/// What an operation throws when its Cancellation's poll asked it to stop.
class ZVNEIGHBORHOOD_OPS_EXPORT OperationCancelled : public std::runtime_error {
 public:
  /// An exception whose what() says the operation was cancelled.
  OperationCancelled();
};

}  // namespace zvneighborhood::ops

#endif
