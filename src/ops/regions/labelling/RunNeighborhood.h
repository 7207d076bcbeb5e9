#ifndef ZVNEIGHBORHOOD_SRC_OPS_LABELLING_RUNNEIGHBORHOOD_H
#define ZVNEIGHBORHOOD_SRC_OPS_LABELLING_RUNNEIGHBORHOOD_H

// A symmetric neighborhood as labelling by runs uses it. Images are taken
// as rows along dimension 0; a run is a stretch of pixels of one row that is
// connected by itself. Two runs join when some offset of the footprint
// leads from a pixel of one to a pixel of the other, so for each source row
// only the rows the footprint reaches before it matter (the trailing half;
// the leading half is its mirror image), each with the dimension-0 offsets
// that lead there, merged into intervals.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zvneighborhood/ops/Footprint.h"

namespace zvneighborhood::ops {

// Dimension-0 offsets first to last, all of them valid.
struct OffsetInterval {
  std::int64_t first;
  std::int64_t last;
};

struct TrailingRow {
  std::vector<std::int64_t> rowOffsets;  // dimensions 1 and up
  std::int64_t rowDelta;                 // in rows, column-major over dimensions 1 and up
  std::vector<OffsetInterval> intervals;
};

// Whether the negation of every offset is an offset too.
bool isSymmetric(std::vector<Neighborhood::Offsets> offsets);

// Throws std::invalid_argument, naming operation, unless the footprint's
// offsets are symmetric.
void checkSymmetric(const char* operation, const Footprint& footprint);

struct RunNeighborhood {
  // checkSymmetric first.
  RunNeighborhood(const char* operation, const Footprint& footprint,
                  const std::vector<std::size_t>& sizes);

  // Whether consecutive pixels of a row are neighbors (offset 1 along
  // dimension 0 alone): then a run is a maximal stretch, else one pixel.
  bool runsAreConnected;
  // The rows the footprint reaches before a source row, in any order; the
  // source row itself (rowDelta 0, negative offsets) is among them when
  // its offsets say more than "the previous pixel" of a connected run.
  std::vector<TrailingRow> rows;
  // The most rows any trailing row lies back.
  std::size_t maxRowsBack;
};

}  // namespace zvneighborhood::ops

#endif
