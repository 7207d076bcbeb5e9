// One pass of the separable chamfer transform along one dimension, for
// callers holding the image in pieces whole along it: each line on its own.
// The axis metric's distances are the min-plus sum of the per-dimension
// ones (a forward and a backward sweep, d = min(d, neighbor + 1)); the
// cube's the min-max: g(x) = min over y of max(|x - y|, f(y)), the lower
// envelope of flat-bottomed cones taken by Meijster's scan, its
// separations those of the maximum metric.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/LineFilter.h"
#include "src/ops/engine/RowBuffer.h"
#include "src/ops/engine/SlabThreads.h"
#include "src/ops/engine/StopCheck.h"
#include "src/ops/regions/distance/DistanceOutputs.h"
#include "src/ops/regions/distance/SeparableChamfer.h"
#include "zvneighborhood/ops/DistanceTransforms.h"

namespace zvneighborhood::ops {
namespace {

// Above every distance of a line, so that a sum with it stays far.
constexpr std::int64_t kFar = std::numeric_limits<std::int32_t>::max();

// The axis metric along one line.
void sweep(std::int64_t* g, std::size_t length) {
  for (std::size_t x = 1; x < length; ++x) g[x] = std::min(g[x], g[x - 1] + 1);
  for (std::size_t x = length - 1; x-- > 0;) g[x] = std::min(g[x], g[x + 1] + 1);
}

// The cube along one line, into out: site[] and start[] hold the envelope's
// cones and where each begins to be the lowest.
void envelope(const std::int64_t* g, std::int64_t* out, std::int64_t* site, std::int64_t* start,
              std::size_t length) {
  const auto m = static_cast<std::int64_t>(length);
  const auto cone = [g](std::int64_t x, std::int64_t i) { return std::max(x > i ? x - i : i - x, g[i]); };
  // The last x at which cone i (i < u) is no higher than cone u.
  const auto separation = [g](std::int64_t i, std::int64_t u) {
    const std::int64_t middle = (i + u) / 2;
    return g[i] <= g[u] ? std::max(i + g[u], middle) : std::min(u - g[i], middle);
  };
  std::int64_t q = 0;
  site[0] = 0;
  start[0] = 0;
  for (std::int64_t u = 1; u < m; ++u) {
    while (q >= 0 && cone(start[q], site[q]) > cone(start[q], u)) --q;
    if (q < 0) {
      q = 0;
      site[0] = u;
      continue;
    }
    const std::int64_t w = 1 + separation(site[q], u);
    if (w < m) {
      ++q;
      site[q] = u;
      start[q] = w;
    }
  }
  for (std::int64_t u = m - 1; u >= 0; --u) {
    out[u] = cone(u, site[q]);
    if (u == start[q]) --q;
  }
}

}  // namespace

void chamferDistancePass(const ConstImageView* input, std::size_t dimension, const Footprint& metric,
                         const ImageView& distances, const DistanceOptions& options) {
  const char* const name = "chamferDistancePass";
  if (input != nullptr) {
    distance::checkOutputs(name, *input, &distances, ElementType::int32, nullptr);
  } else if (distances.type() != ElementType::int32 || distances.numDims() == 0) {
    throw std::invalid_argument("chamferDistancePass: the distances are int32 of one dimension or more");
  }
  if (dimension >= distances.numDims()) throw std::invalid_argument("chamferDistancePass: no such dimension");
  if (metric.numDims() != distances.numDims())
    throw std::invalid_argument("chamferDistancePass: the metric's rank is not the image's");
  const distance::SeparableMetric kind = distance::separableMetricOf(metric);
  if (kind == distance::SeparableMetric::none)
    throw std::invalid_argument("chamferDistancePass: the metric is neither the axis metric nor the cube");
  if (distances.numPixels() == 0) return;
  const std::vector<std::size_t>& sizes = distances.sizes();
  const std::size_t length = sizes[dimension];
  const std::size_t numLines = distances.numPixels() / length;
  const std::ptrdiff_t stride = distances.strides()[dimension];
  StopCheck stop(options.cancellation);
  runSlabs(numLines, options.threads, static_cast<double>(distances.numPixels()), stop,
           [&](std::size_t firstLine, std::size_t endLine) {
             RowBuffer<std::int64_t> g(length);
             RowBuffer<std::int64_t> out(kind == distance::SeparableMetric::cube ? length : 0);
             RowBuffer<std::int64_t> site(out.size());
             RowBuffer<std::int64_t> start(out.size());
             const bool ownerThread = stop.inOwnerThread();
             LineWalk walk(sizes, dimension, firstLine);
             for (std::size_t n = firstLine; n < endLine; ++n, walk.next()) {
               stop.checkpoint(ownerThread, 4 * length);
               std::int32_t* const line = static_cast<std::int32_t*>(distances.data()) + walk.offset(distances.strides());
               if (input != nullptr) {
                 dispatchElementType(input->type(), [&](auto tag) {
                   using T = decltype(tag);
                   const T* const pixels = static_cast<const T*>(input->data()) + walk.offset(input->strides());
                   const std::ptrdiff_t step = input->strides()[dimension];
                   for (std::size_t x = 0; x < length; ++x)
                     g[x] = pixels[static_cast<std::ptrdiff_t>(x) * step] == T(0) ? 0 : kFar;
                 });
               } else {
                 for (std::size_t x = 0; x < length; ++x) {
                   const std::int32_t d = line[static_cast<std::ptrdiff_t>(x) * stride];
                   g[x] = d < 0 ? kFar : d;
                 }
               }
               const std::int64_t* result = g.data();
               if (kind == distance::SeparableMetric::axis) {
                 sweep(g.data(), length);
               } else {
                 envelope(g.data(), out.data(), site.data(), start.data(), length);
                 result = out.data();
               }
               for (std::size_t x = 0; x < length; ++x)
                 line[static_cast<std::ptrdiff_t>(x) * stride] =
                     result[x] >= kFar ? -1 : static_cast<std::int32_t>(result[x]);
             }
           });
}

}  // namespace zvneighborhood::ops
