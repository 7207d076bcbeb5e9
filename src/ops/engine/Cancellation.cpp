/*
 * Gives the exception for a cancelled operation its fixed message.
 */
#include "zvneighborhood/ops/Cancellation.h"

namespace zvneighborhood::ops {

OperationCancelled::OperationCancelled() : std::runtime_error("the operation was cancelled") {}

}  // namespace zvneighborhood::ops
