#ifndef ZVNEIGHBORHOOD_OPS_MEASUREMENTS_H
#define ZVNEIGHBORHOOD_OPS_MEASUREMENTS_H

/// \file
/// \ingroup operations
/// Measurements over the regions of a label image (scipy.ndimage's
/// measurements, scikit-image's regionprops): one pass over the image per
/// family of measures, into accumulators of one entry per region.
///
/// A region is the set of pixels whose label equals one listed value, the
/// pixels whose label is above 0, or every pixel (Regions). Positions are
/// linear indices in the image's column-major order (dimension 0 fastest:
/// for a C-ordered array whose axes the caller has reversed, its raster
/// order), whatever the strides; per-dimension results come dimension 0
/// first.
///
/// threads: 1 works in the calling thread, 0 takes every core. The image is
/// cut into a fixed number of slabs along its top dimension whatever the
/// thread count, each slab measured into its own accumulators and the slabs
/// merged in order, so that float sums do not depend on threads. With more
/// than one thread, up to kMeasureSlabs accumulators are held at once (two
/// with one thread). A pass of counts and boxes alone, which no order
/// changes, takes as many slabs as keep the threads busy and holds one
/// accumulator per thread at a time. cancellation, when it asks for a stop, throws
/// OperationCancelled. Bad arguments throw std::invalid_argument.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zvneighborhood/ops/Cancellation.h"
#include "zvneighborhood/ops/ImageView.h"
#include "zvneighborhood/ops/export.h"

namespace zvneighborhood::ops {

/// \ingroup operations
/// The slabs a measurement is cut into, whatever the thread count.
constexpr std::size_t kMeasureSlabs = 16;

/// \ingroup operations
/// Which pixels form which region.
class ZVNEIGHBORHOOD_OPS_EXPORT Regions {
 public:
  /// Every pixel of an image of these sizes forms region 0.
  static Regions wholeImage(std::vector<std::size_t> sizes);
  /// The pixels whose label is above 0 form region 0.
  static Regions positiveLabels(const ConstImageView& labels);
  /// The pixels whose label equals listed[k] form region k. listed is a
  /// one-dimensional image of the labels' element type, ascending, without
  /// repeats (floating point: no NaN; NaN labels belong to no region).
  static Regions listedLabels(const ConstImageView& labels, const ConstImageView& listed);
  /// The pixels whose label equals k form region k - 1, for k from 1 to the
  /// largest label (integer or bool labels), which measureRegions finds as
  /// it goes: it alone takes these regions, and sizes its accumulators by
  /// the largest label it meets. Labels above limit (below 2^62) or below 0
  /// are not measured; RegionStatistics::labelBeyondLimit then says so.
  static Regions eachLabel(const ConstImageView& labels, std::uint64_t limit);

  /// Which of the four constructors made the regions.
  enum class Kind { wholeImage, positiveLabels, listedLabels, eachLabel };
  /// Which of the four constructors made these regions.
  Kind kind() const { return kind_; }
  /// The image's sizes.
  const std::vector<std::size_t>& sizes() const { return sizes_; }
  /// The labels (meaningless for wholeImage).
  const ConstImageView& labels() const { return labels_; }
  /// The listed labels (meaningless unless listedLabels).
  const ConstImageView& listed() const { return listed_; }
  /// The number of regions (0 for eachLabel, whose count the measurement
  /// finds).
  std::size_t numRegions() const;
  /// The greatest label eachLabel measures (0 for the others).
  std::uint64_t limit() const { return limit_; }

 private:
  Regions(Kind kind, const ConstImageView& labels, const ConstImageView& listed);
  Kind kind_;
  std::uint64_t limit_ = 0;
  std::vector<std::size_t> sizes_;
  ConstImageView labels_;
  ConstImageView listed_;
};

/// \ingroup operations
/// The families of measures a pass computes (counts always).
struct RegionMeasures {
  bool sums = false;                   ///< Sums of the values.
  bool extremes = false;               ///< Positions of the least and greatest values.
  bool boxes = false;                  ///< Bounding boxes.
  bool subscriptSums = false;          ///< Sums of the subscripts (centroids).
  bool weightedSubscriptSums = false;  ///< Sums of value times subscript (centres of mass).
};

/// \ingroup operations
/// Per-region results of measureRegions; entries of a family not asked for
/// are empty. Per-dimension entries lie at [region * numDims + dimension].
struct RegionStatistics {
  std::size_t numRegions = 0;               ///< The regions measured.
  std::size_t numDims = 0;                  ///< The image's dimensions.
  std::vector<std::int64_t> counts;         ///< Pixels per region.
  std::vector<double> sums;                 ///< Values summed in double.
  /// Integer values summed modulo 2^64 (empty for floating-point values).
  std::vector<std::uint64_t> wrappedSums;
  /// The first position of the least value (floating point: NaN above every
  /// number, as sorting has it); -1 in an empty region.
  std::vector<std::int64_t> minPositions;
  /// The first position of the greatest value; -1 in an empty region.
  std::vector<std::int64_t> maxPositions;
  /// Per dimension, the least subscript (0 in an empty region).
  std::vector<std::int64_t> boxStarts;
  /// Per dimension, one past the greatest subscript (0 in an empty region).
  std::vector<std::int64_t> boxEnds;
  std::vector<double> subscriptSums;          ///< Per dimension.
  std::vector<double> weightedSubscriptSums;  ///< Per dimension.
  /// Regions::eachLabel: a label above the limit or below 0 was met and not
  /// measured.
  bool labelBeyondLimit = false;
};

/// \ingroup operations
/// One pass over values (any element type, the regions' sizes) measuring
/// the families asked for. values may be null when only counts, boxes and
/// subscript sums are asked for.
ZVNEIGHBORHOOD_OPS_EXPORT RegionStatistics measureRegions(const Regions& regions,
                                                          const ConstImageView* values,
                                                          const RegionMeasures& measures,
                                                          unsigned threads = 1,
                                                          const Cancellation& cancellation = {});

/// \ingroup operations
/// Per region, the sum of (value - centres[region])^2 (the second pass of a
/// variance).
ZVNEIGHBORHOOD_OPS_EXPORT std::vector<double> centredSquareSums(
    const Regions& regions, const ConstImageView& values, const std::vector<double>& centres,
    unsigned threads = 1, const Cancellation& cancellation = {});

/// \ingroup operations
/// Per region, the moments of its pixels about origins[region * numDims +
/// dimension]: the sums over the region of the product over dimensions of
/// (subscript - origin)^p, for every p from 0 to order in each dimension,
/// at [region * (order + 1)^numDims + p0 + (order + 1) * p1 + ...].
ZVNEIGHBORHOOD_OPS_EXPORT std::vector<double> regionMoments(
    const Regions& regions, const std::vector<double>& origins, unsigned order,
    unsigned threads = 1, const Cancellation& cancellation = {});

/// \ingroup operations
/// The pixels of each region: positions[offsets[k]] to positions[offsets[k +
/// 1] - 1] are region k's positions, ascending.
struct PixelGroups {
  std::vector<std::int64_t> offsets;    ///< numRegions + 1 entries.
  std::vector<std::int64_t> positions;  ///< The grouped positions.
};
/// \ingroup operations
/// The positions of each region's pixels, grouped by region in one pass.
ZVNEIGHBORHOOD_OPS_EXPORT PixelGroups groupPixels(const Regions& regions,
                                                  const Cancellation& cancellation = {});

/// \ingroup operations
/// Per region, the median of its values in double (the mean of the two
/// middle ones for an even count; NaN above every number); NaN for an empty
/// region.
ZVNEIGHBORHOOD_OPS_EXPORT std::vector<double> regionMedians(const Regions& regions,
                                                            const ConstImageView& values,
                                                            const Cancellation& cancellation = {});

/// \ingroup operations
/// Per region, how many of its values fall into each bin between
/// consecutive edges (ascending, at least 2), as numpy.histogram counts them:
/// bins are closed below and open above but for the last, closed; values
/// outside the edges or NaN are not counted. Counts at [region * numBins + bin].
ZVNEIGHBORHOOD_OPS_EXPORT std::vector<std::int64_t> regionHistograms(
    const Regions& regions, const ConstImageView& values, const std::vector<double>& edges,
    unsigned threads = 1, const Cancellation& cancellation = {});

/// \ingroup operations
/// The distinct values of an image (an integer type), ascending, as a new
/// one-dimensional image of its type.
ZVNEIGHBORHOOD_OPS_EXPORT Image distinctValues(const ConstImageView& image,
                                               const Cancellation& cancellation = {});

/// \ingroup operations
/// Writes table[label] over every pixel of output (the labels' sizes), label
/// the pixel's in labels (an integer or bool type): table is a
/// one-dimensional image of output's element type with an entry for every
/// label from 0 up; a label outside it throws std::out_of_range, output
/// then partly written. output may be the labels themselves (each run of
/// equal labels is read before it is written).
ZVNEIGHBORHOOD_OPS_EXPORT void mapLabels(const ConstImageView& labels, const ConstImageView& table,
                                         const ImageView& output, unsigned threads = 1,
                                         const Cancellation& cancellation = {});

/// \ingroup operations
/// Writes values[k] (a one-dimensional image of output's element type, one
/// element per region) over every pixel of region k in output, which has
/// the regions' sizes; other pixels keep theirs. output may be the labels
/// themselves (each run of equal labels is read before it is written).
ZVNEIGHBORHOOD_OPS_EXPORT void paintRegions(const Regions& regions, const ConstImageView& values,
                                            const ImageView& output, unsigned threads = 1,
                                            const Cancellation& cancellation = {});

}  // namespace zvneighborhood::ops

#endif
