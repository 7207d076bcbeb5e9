// The distance transform by brute force: the background pixels on the
// border of the foreground (the only ones that can be nearest) listed once
// in linear order, then every foreground pixel measured against each of
// them from the last: of equal distances the last in linear order wins, as
// in scipy, whose list of them is built backwards. Kept as the reference the separable transforms are checked against,
// and for scipy's distance_transform_bf.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <vector>

#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/engine/Elementwise.h"
#include "src/ops/engine/SlabThreads.h"
#include "src/ops/engine/StopCheck.h"
#include "src/ops/regions/distance/DistanceOutputs.h"
#include "zvneighborhood/ops/DistanceTransforms.h"

namespace zvneighborhood::ops {
namespace {

// Subscripts of pixel after pixel in linear order.
class Subscripts {
 public:
  // Peels off one subscript per dimension, dimension 0 varying fastest: with sizes {4, 3}, pixel 6
  // gives 6 % 4 = 2, then 6 / 4 = 1, so {2, 1}. No size may be 0, as each is a divisor.
  Subscripts(const std::vector<std::size_t>& sizes, std::size_t pixel)
      : sizes_(sizes), at_(sizes.size()) {
    for (std::size_t k = 0; k < sizes.size(); ++k) {
      at_[k] = static_cast<std::int64_t>(pixel % sizes[k]);
      pixel /= sizes[k];
    }
  }
  const std::vector<std::int64_t>& at() const { return at_; }
  // Counts like an odometer: a subscript that reaches its size returns to 0 and carries into the
  // next dimension. Stepping past the last pixel wraps to all zeros.
  void next() {
    for (std::size_t k = 0; k < sizes_.size(); ++k) {
      if (static_cast<std::size_t>(++at_[k]) < sizes_[k]) return;
      at_[k] = 0;
    }
  }
  // Reads one stride per image dimension, so the additional plane stride of a features view is
  // ignored here.
  std::ptrdiff_t offset(const std::vector<std::ptrdiff_t>& strides) const {
    std::ptrdiff_t offset = 0;
    for (std::size_t k = 0; k < at_.size(); ++k) offset += static_cast<std::ptrdiff_t>(at_[k]) * strides[k];
    return offset;
  }

 private:
  // Held by reference, so the sizes must outlive this object.
  const std::vector<std::size_t>& sizes_;
  std::vector<std::int64_t> at_;
};

// The foreground as a contiguous mask (1 where the input is not 0).
std::vector<std::uint8_t> foregroundOf(const ConstImageView& input) {
  Image mask(ElementType::uint8, input.sizes());
  const ImageView maskView = mask.view();
  dispatchElementType(input.type(), [&](auto tag) {
    using T = decltype(tag);
    // The visitor takes two inputs, so the image is passed twice and the second value ignored. A
    // NaN differs from 0 and so counts as foreground.
    forEachElementOf<T, T, std::uint8_t>(input, input, maskView, [](const T& v, const T&, std::uint8_t& m) {
      m = v == T(0) ? 0 : 1;
    });
  });
  const std::uint8_t* const data = mask.data<std::uint8_t>();
  return std::vector<std::uint8_t>(data, data + input.numPixels());
}

// The subscripts, pixel after pixel, of the background pixels with a
// foreground pixel among their in-bounds neighbors.
std::vector<std::int64_t> borderOf(const std::vector<std::uint8_t>& foreground,
                                   const std::vector<std::size_t>& sizes) {
  const std::size_t numDims = sizes.size();
  std::vector<std::ptrdiff_t> stride(numDims, 1);
  for (std::size_t k = 1; k < numDims; ++k) stride[k] = stride[k - 1] * static_cast<std::ptrdiff_t>(sizes[k - 1]);
  // 3 to the power numDims: each dimension steps by -1, 0 or 1, diagonals included. The centre is
  // among them but never matches, being background itself.
  std::size_t numNeighbors = 1;
  for (std::size_t k = 0; k < numDims; ++k) numNeighbors *= 3;
  std::vector<std::int64_t> border;
  Subscripts pixel(sizes, 0);
  for (std::size_t p = 0; p < foreground.size(); ++p, pixel.next()) {
    if (foreground[p] != 0) continue;
    bool touches = false;
    for (std::size_t n = 0; n < numNeighbors && !touches; ++n) {
      std::ptrdiff_t at = static_cast<std::ptrdiff_t>(p);
      bool inside = true;
      std::size_t rest = n;
      for (std::size_t k = 0; k < numDims && inside; ++k, rest /= 3) {
        // The base-3 digits of n are the steps: in two dimensions n = 5 has digits 2 and 1, which
        // is +1 along dimension 0 and 0 along dimension 1.
        const std::int64_t step = static_cast<std::int64_t>(rest % 3) - 1;
        const std::int64_t to = pixel.at()[k] + step;
        inside = to >= 0 && to < static_cast<std::int64_t>(sizes[k]);
        at += step * stride[k];
      }
      // inside is tested first because at may point outside the image, or into another row, once a
      // step has left the bounds.
      touches = inside && foreground[static_cast<std::size_t>(at)] != 0;
    }
    // Each border pixel adds numDims consecutive entries, and the scan keeps them in linear order,
    // which the tie rule in measure relies on.
    if (touches) border.insert(border.end(), pixel.at().begin(), pixel.at().end());
  }
  return border;
}

// The distance of two pixels under each metric.
struct Euclidean {
  using Distance = double;
  static constexpr double kNone = std::numeric_limits<double>::infinity();
  const std::vector<double>& spacing;
  double operator()(const std::int64_t* a, const std::int64_t* b, std::size_t numDims) const {
    double sum = 0;
    // Floating-point sums depend on their order, so summing from the last dimension down fixes the
    // last bits, and with them which of two nearly equal candidates wins.
    for (std::size_t k = numDims; k-- > 0;) {
      const double d = static_cast<double>(a[k] - b[k]) * spacing[k];
      sum += d * d;
    }
    return sum;
  }
  // Candidates are compared by their squared sums, which order the same way as the roots, so the
  // root is taken once per pixel, for the winner.
  static double finish(double sum) { return std::sqrt(sum); }
};

struct Taxicab {
  using Distance = std::uint32_t;
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t operator()(const std::int64_t* a, const std::int64_t* b, std::size_t numDims) const {
    std::int64_t sum = 0;
    for (std::size_t k = 0; k < numDims; ++k) sum += std::llabs(a[k] - b[k]);
    // Fits because bruteForceDistanceTransform rejects images whose sizes add up to the uint32
    // maximum or more; for the same reason no real distance equals kNone.
    return static_cast<std::uint32_t>(sum);
  }
  static std::uint32_t finish(std::uint32_t d) { return d; }
};

struct Chessboard {
  using Distance = std::uint32_t;
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t operator()(const std::int64_t* a, const std::int64_t* b, std::size_t numDims) const {
    std::int64_t most = 0;
    for (std::size_t k = 0; k < numDims; ++k) most = std::max<std::int64_t>(most, std::llabs(a[k] - b[k]));
    return static_cast<std::uint32_t>(most);
  }
  static std::uint32_t finish(std::uint32_t d) { return d; }
};

// Prepares the mask and the border list once, then lets the slabs read both while each walks its
// own rows with its own Subscripts. Distance must match the element type of distances, and Feature
// that of features, since the data pointers are cast unchecked here.
template <class Metric, class Feature>
void measure(const ConstImageView& input, const Metric& metric, const ImageView* distances,
             const ImageView* features, const DistanceOptions& options) {
  using Distance = typename Metric::Distance;
  const std::vector<std::size_t>& sizes = input.sizes();
  const std::size_t numDims = sizes.size();
  const std::vector<std::uint8_t> foreground = foregroundOf(input);
  const std::vector<std::int64_t> border = borderOf(foreground, sizes);
  const std::size_t numBorder = border.size() / numDims;
  const std::size_t rowLength = sizes[0];
  StopCheck stop(options.cancellation);
  // The product is formed in double, where pixels times border pixels cannot wrap around as it
  // could in size_t.
  runSlabs(input.numPixels() / rowLength, options.threads,
           static_cast<double>(foreground.size()) * static_cast<double>(numBorder + 1), stop,
           [&](std::size_t firstRow, std::size_t endRow) {
             const bool ownerThread = stop.inOwnerThread();
             Subscripts pixel(sizes, firstRow * rowLength);
             for (std::size_t p = firstRow * rowLength; p < endRow * rowLength; ++p, pixel.next()) {
               const std::int64_t* const here = pixel.at().data();
               // A background pixel keeps these values: it is its own nearest, at distance 0.
               const std::int64_t* nearest = here;
               Distance best = 0;
               if (foreground[p] != 0) {
                 stop.checkpoint(ownerThread, numBorder + 1);
                 nearest = nullptr;
                 best = Metric::kNone;
                 // Going backwards with a strict comparison keeps the later of two equals: in a
                 // row of five with background at 0 and 4, pixel 2 meets 4 first, and 0, equally
                 // far, does not replace it.
                 for (std::size_t b = numBorder; b-- > 0;) {
                   const std::int64_t* const there = border.data() + b * numDims;
                   const Distance d = metric(here, there, numDims);
                   // The first candidate is taken whatever its distance, so a Euclidean sum that
                   // overflowed to infinity, equal to kNone, still yields a feature.
                   if (nearest == nullptr || d < best) {
                     best = d;
                     nearest = there;
                   }
                 }
               }
               // Without any background the border is empty and nearest stays null: distances then
               // get kNone and features -1.
               if (distances != nullptr)
                 static_cast<Distance*>(distances->data())[pixel.offset(distances->strides())] =
                     nearest == nullptr ? Metric::kNone : Metric::finish(best);
               if (features == nullptr) continue;
               Feature* const subscripts = static_cast<Feature*>(features->data()) + pixel.offset(features->strides());
               // features has one dimension more than the image, and its last stride leads from
               // one subscript's plane to the next.
               const std::ptrdiff_t plane = features->strides()[numDims];
               for (std::size_t k = 0; k < numDims; ++k)
                 subscripts[static_cast<std::ptrdiff_t>(k) * plane] =
                     nearest == nullptr ? Feature(-1) : static_cast<Feature>(nearest[k]);
             }
           });
}

template <class Metric>
void measureInto(const ConstImageView& input, const Metric& metric, const ImageView* distances,
                 const ImageView* features, const DistanceOptions& options) {
  // A null features also ends up in the int32 branch, where measure writes no subscripts.
  if (features != nullptr && features->type() == ElementType::int64)
    measure<Metric, std::int64_t>(input, metric, distances, features, options);
  else
    measure<Metric, std::int32_t>(input, metric, distances, features, options);
}

}  // namespace

// The checks come before the return for empty images, so bad arguments throw even when there is
// nothing to compute.
void bruteForceDistanceTransform(const ConstImageView& input, DistanceMetric metric,
                                 const std::vector<double>& sampling, const ImageView* distances,
                                 const ImageView* features, const DistanceOptions& options) {
  const char* const name = "bruteForceDistanceTransform";
  const bool euclidean = metric == DistanceMetric::euclidean;
  distance::checkOutputs(name, input, distances, euclidean ? ElementType::float64 : ElementType::uint32,
                         features);
  const std::size_t numDims = input.numDims();
  distance::checkUnitSampling(name, sampling, numDims);
  // The sum of the sizes exceeds the largest taxicab distance, the sum of each size less 1: a 5 x
  // 4 image has reach 9 and at most 4 + 3 = 7. Chessboard distances are never larger than taxicab
  // ones, so one bound serves both.
  std::size_t reach = 0;
  for (const std::size_t size : input.sizes()) reach += size;
  if (!euclidean && reach >= std::numeric_limits<std::uint32_t>::max())
    throw std::invalid_argument("bruteForceDistanceTransform: the distances would overflow uint32");
  // Must precede measure, which divides by the length of dimension 0.
  if (input.numPixels() == 0) return;
  // Euclidean keeps only a reference to this vector, which therefore has to live until measureInto
  // returns.
  const std::vector<double> spacing = sampling.empty() ? std::vector<double>(numDims, 1.0) : sampling;
  if (euclidean)
    measureInto(input, Euclidean{spacing}, distances, features, options);
  else if (metric == DistanceMetric::taxicab)
    measureInto(input, Taxicab{}, distances, features, options);
  else
    measureInto(input, Chessboard{}, distances, features, options);
}

}  // namespace zvneighborhood::ops
