/*
 * Builds the shared row list on first call, so static registrations in other files can append to
 * it in whatever order they run.
 */
#include "RowRegistry.h"

namespace zvbench {

std::vector<Row>& registeredRows() {
  static std::vector<Row> rows;
  return rows;
}

}  // namespace zvbench
