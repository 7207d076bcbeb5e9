// Labels mapped through a table in one pass, run by run of equal labels:
// removing small objects writes each label or 0 with no copy of the labels
// before it.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/SlabThreads.h"
#include "src/ops/regions/measure/RegionRows.h"
#include "zvneighborhood/ops/Measurements.h"

namespace zvneighborhood::ops {
namespace {

// Replaces each label by the table entry it indexes. mapLabels checks the types, copies the table
// into a vector that the slabs share for reading, and has walkRows pair each row of labels with
// its row of the output. mapRow then looks up a run of equal labels once and writes the entry over
// the whole run.
template <class L, class T>
void mapRow(const RegionRow<L, T>& row, std::size_t length, const std::vector<T>& table) {
  // walkRows was given output.data() as the values, so the memory behind this const pointer is the
  // output's own.
  T* target = const_cast<T*>(row.values);
  std::size_t begin = 0;
  while (begin < length) {
    const L label = row.labels[static_cast<std::ptrdiff_t>(begin) * row.labelStride];
    const std::size_t end = runEnd(row.labels, row.labelStride, begin, length, label);
    // As unsigned, a negative label is past the table too.
    const auto entry = static_cast<std::uint64_t>(label);
    // A table of 4 entries takes labels 0 to 3, and 0 is looked up like any other. Runs written
    // before the throw stay in the output.
    if (entry >= table.size())
      throw std::out_of_range("mapLabels: label " + std::to_string(+label) + " outside a table of " +
                              std::to_string(table.size()));
    writeRun(target, row.valueStride, begin, end, table[static_cast<std::size_t>(entry)]);
    begin = end;
  }
}

}  // namespace

void mapLabels(const ConstImageView& labels, const ConstImageView& table, const ImageView& output,
               unsigned threads, const Cancellation& cancellation) {
  if (labels.type() == ElementType::float32 || labels.type() == ElementType::float64)
    throw std::invalid_argument("mapLabels: the labels must be of an integer or bool type");
  if (table.numDims() != 1)
    throw std::invalid_argument("mapLabels: the table must be one-dimensional");
  if (table.type() != output.type())
    throw std::invalid_argument(std::string("mapLabels: a table of type ") + elementTypeName(table.type()) +
                                " for an output of type " + elementTypeName(output.type()));
  // Serves the geometry only: mapRow does not ask for a region, so labels that are not positive
  // are looked up too.
  const Regions regions = Regions::positiveLabels(labels);
  const RegionGeometry geometry(regions, &static_cast<const ConstImageView&>(output));
  StopCheck stop(cancellation);
  dispatchElementType(labels.type(), [&](auto labelElement) {
    using L = decltype(labelElement);
    // Float labels were refused above, but the dispatch compiles this body for every element type.
    if constexpr (std::is_integral_v<L>) {
      dispatchElementType(output.type(), [&](auto valueElement) {
        using T = decltype(valueElement);
        // Laid out without the table's stride, and filled before any output is written.
        std::vector<T> entries(table.numPixels());
        const T* data = static_cast<const T*>(table.data());
        for (std::size_t k = 0; k < entries.size(); ++k)
          entries[k] = data[static_cast<std::ptrdiff_t>(k) * table.strides()[0]];
        runSlabs(geometry.numRows, threads, static_cast<double>(geometry.numRows * geometry.rowLength), stop,
                 [&](std::size_t firstRow, std::size_t endRow) {
          walkRows<L, T>(geometry, labels.data(), output.data(), firstRow, endRow, stop,
                         [&](const RegionRow<L, T>& row) { mapRow(row, geometry.rowLength, entries); });
          // Follows the slab's last writeRun, in the same callback and so on the same thread.
          flushRunFills();
        });
      });
    }
  });
}

}  // namespace zvneighborhood::ops
