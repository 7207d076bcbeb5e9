// Per-region values written back over the regions' pixels: removing small
// objects, clearing borders, relabelling.

#include <stdexcept>
#include <string>
#include <vector>

#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/SlabThreads.h"
#include "src/ops/regions/measure/RegionRows.h"
#include "zvneighborhood/ops/Measurements.h"

namespace zvneighborhood::ops {

// Writes the r-th value over every pixel of region r. After the checks, the types of the labels
// and of the output are dispatched, and slabs of rows are walked with the output standing in as
// the rows' values. forEachRun turns runs of labels into region numbers through the lookup, and
// only the runs it reports are written, so other pixels keep what the output held.
void paintRegions(const Regions& regions, const ConstImageView& values, const ImageView& output,
                  unsigned threads, const Cancellation& cancellation) {
  if (values.numDims() != 1 || values.numPixels() != regions.numRegions())
    throw std::invalid_argument("paintRegions: one value per region is needed");
  if (values.type() != output.type())
    throw std::invalid_argument(std::string("paintRegions: values of type ") + elementTypeName(values.type()) +
                                " for an output of type " + elementTypeName(output.type()));
  const RegionGeometry geometry(regions, &static_cast<const ConstImageView&>(output));
  StopCheck stop(cancellation);
  const ElementType labelType =
      regions.kind() == Regions::Kind::wholeImage ? ElementType::boolean : regions.labels().type();
  dispatchElementType(labelType, [&](auto labelElement) {
    using L = decltype(labelElement);
    dispatchElementType(output.type(), [&](auto valueElement) {
      using T = decltype(valueElement);
      // Built once and only read by the slabs. For regions of each label its constructor throws,
      // before any pixel is written.
      const RegionLookup<L> lookup(regions);
      const T* painted = static_cast<const T*>(values.data());
      const std::ptrdiff_t paintedStride = values.strides()[0];
      runSlabs(geometry.numRows, threads, static_cast<double>(geometry.numRows * geometry.rowLength), stop,
               [&](std::size_t firstRow, std::size_t endRow) {
        walkRows<L, T>(geometry, regions.labels().data(), output.data(), firstRow, endRow, stop,
                       [&](const RegionRow<L, T>& row) {
          T* target = const_cast<T*>(row.values);
          forEachRun(row, geometry.rowLength, regions.kind(), lookup,
                     [&](std::int64_t region, std::size_t begin, std::size_t end) {
            // The region number counts elements, not memory steps: with a stride of 2, region 3
            // reads painted[6].
            writeRun(target, row.valueStride, begin, end, painted[region * paintedStride]);
          });
        });
        flushRunFills();
      });
    });
  });
}

}  // namespace zvneighborhood::ops
