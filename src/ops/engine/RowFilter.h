#ifndef ZVNEIGHBORHOOD_SRC_OPS_ROWFILTER_H
#define ZVNEIGHBORHOOD_SRC_OPS_ROWFILTER_H

// The row filter framework: what every local filter over a footprint
// shares, so that a filter supplies only its kernel pieces. runRowFilter
// owns the footprint's layout and the boundary maps (RowGeometry), the
// element-type dispatch, the slabs and threads with the filter's cost, one
// RowEngine per worker (mode-mapped source rows, the border / interior
// split), the output rows (written in place when contiguous and of the
// kernel's type, else through one row that is converted, as scipy converts,
// into a strided or other-typed output) and an output that overlaps the
// input (through a temporary image).
//
// A filter is a class template Rows<In, Out> (Out is In unless the
// filter's Setup says kAnyOutputType), one object per worker:
//
//   template <class In, class Out>
//   class MyRows {
//    public:
//     using Work = In;      // what the engine's rows hold: In, or double
//     using RowOut = Out;   // what row() writes (converted into Out after)
//     MyRows(const RowFilterCall& call, const MySetup& setup);
//     // The engine's options: cval in Work, extended rows, their skip fill,
//     // whether rows list each neighbor.
//     RowEngineSettings<Work> engineSettings() const;
//     // Every pixel of one output row: typically the vector kernel over
//     // [rows.interiorBegin, rows.interiorEnd) and, for the pixels
//     // forEachBorderPixel gives, rows.forEachBorderTerm.
//     void row(const NeighborRows<Work>& rows, RowOut* out);
//     // The job's size in 64-byte vector operations, for the thread count.
//     static double vectorSteps(const RowFilterCall& call, const MySetup& setup);
//   };
//   runRowFilter<MyRows>(input, output, footprint, options, setup);
//
// Arguments are the filter's to check before.

#include <cstddef>
#include <type_traits>
#include <vector>

#include "src/ops/engine/Arguments.h"
#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/Elementwise.h"
#include "src/ops/engine/FootprintLayout.h"
#include "src/ops/engine/CastFromDouble.h"
#include "src/ops/engine/RowBuffer.h"
#include "src/ops/engine/RowEngine.h"
#include "src/ops/engine/SlabThreads.h"
#include "src/ops/engine/StopCheck.h"
#include "zvneighborhood/ops/BoundaryMode.h"
#include "zvneighborhood/ops/Footprint.h"
#include "zvneighborhood/ops/ImageView.h"

namespace zvneighborhood::ops {

// One call's tables, shared by its workers.
struct RowFilterCall {
  const ConstImageView& input;
  const ImageView& output;
  const Footprint& footprint;
  const FootprintLayout& layout;
  const RowGeometry& geometry;
  const FilterOptions& options;
};

template <class Work>
struct RowEngineSettings {
  Work cval = Work();
  bool extend = false;
  Work skipFill = Work();
  bool listNeighbors = true;
};

// each(x) for the pixels of the row outside [interiorBegin, interiorEnd).
template <class Work, class Each>
void forEachBorderPixel(const NeighborRows<Work>& rows, std::size_t rowLength, Each&& each) {
  const std::size_t leftEnd = rows.interiorBegin < rowLength ? rows.interiorBegin : rowLength;
  for (std::size_t x = 0; x < leftEnd; ++x) each(x);
  const std::size_t rightBegin = rows.interiorEnd > leftEnd ? rows.interiorEnd : leftEnd;
  for (std::size_t x = rightBegin; x < rowLength; ++x) each(x);
}

namespace row_filter_detail {

template <template <class, class> class Rows, class In, class Out, class Setup>
void runTyped(const RowFilterCall& call, const Setup& setup) {
  using Filter = Rows<In, Out>;
  using Work = typename Filter::Work;
  using RowOut = typename Filter::RowOut;
  const ImageView& output = call.output;
  const std::size_t rowLength = call.geometry.rowLength;
  const std::ptrdiff_t outStride = output.strides()[0];
  const bool inPlace = std::is_same_v<RowOut, Out> && outStride == 1;
  StopCheck stop(call.options.cancellation);
  runSlabs(call.geometry.numRows, call.options.threads, Filter::vectorSteps(call, setup), stop,
           [&](std::size_t first, std::size_t end) {
             Filter filter(call, setup);
             const RowEngineSettings<Work> settings = filter.engineSettings();
             RowEngine<In, Work> engine(call.input, call.layout, call.geometry, settings.cval,
                                        settings.extend, settings.skipFill,
                                        settings.listNeighbors);
             RowBuffer<RowOut> buffer(inPlace ? 0 : rowLength);
             engine.run(first, end, stop,
                        [&](const NeighborRows<Work>& rows, const std::vector<std::size_t>& coords) {
                          std::ptrdiff_t offset = 0;
                          for (std::size_t k = 1; k < coords.size(); ++k)
                            offset += static_cast<std::ptrdiff_t>(coords[k]) * output.strides()[k];
                          Out* const target = static_cast<Out*>(output.data()) + offset;
                          if constexpr (std::is_same_v<RowOut, Out>) {
                            if (inPlace) {
                              filter.row(rows, target);
                              return;
                            }
                          }
                          filter.row(rows, buffer.data());
                          for (std::size_t x = 0; x < rowLength; ++x)
                            target[static_cast<std::ptrdiff_t>(x) * outStride] =
                                convertElement<Out>(buffer[x]);
                        });
           });
}

template <template <class, class> class Rows, class Setup>
void runInto(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
             const FilterOptions& options, const Setup& setup) {
  const FootprintLayout layout(footprint);
  const RowGeometry geometry(input, layout, options.mode);
  const RowFilterCall call{input, output, footprint, layout, geometry, options};
  dispatchElementType(input.type(), [&](auto inTag) {
    using In = decltype(inTag);
    if constexpr (Setup::kAnyOutputType) {
      dispatchElementType(output.type(), [&](auto outTag) {
        runTyped<Rows, In, decltype(outTag)>(call, setup);
      });
    } else {
      runTyped<Rows, In, In>(call, setup);
    }
  });
}

}  // namespace row_filter_detail

// Runs the filter Rows with setup over every output row.
template <template <class, class> class Rows, class Setup>
void runRowFilter(const ConstImageView& input, const ImageView& output, const Footprint& footprint,
                  const FilterOptions& options, const Setup& setup) {
  if (input.numPixels() == 0) return;
  if (!overlaps(input, output)) {
    row_filter_detail::runInto<Rows>(input, output, footprint, options, setup);
    return;
  }
  Image result(output.type(), output.sizes());
  row_filter_detail::runInto<Rows>(input, result.view(), footprint, options, setup);
  copyElements(result.view(), output);
}

}  // namespace zvneighborhood::ops

#endif
