// Measurements over labels of the operations library over numpy arrays, the
// GIL released while they run. Regions come as (shape, labels or None,
// listed labels or None): no labels make the whole image one region, labels
// without a list make the positive labels one. Per-dimension results come
// as (regions, dimensions) arrays in the views' order (numpy's last axis
// first); positions are C-order linear indices.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "Bindings.h"
#include "NumpyImage.h"
#include "SignalPolling.h"
#include "zvneighborhood/ops/FeatureLabels.h"
#include "zvneighborhood/ops/Measurements.h"
#include "zvneighborhood/ops/WindowConfigurations.h"

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

using OptionalArray = std::optional<py::array>;

// shape matters only without labels, and listed only with them. The shape arrives in numpy's order
// and is reversed for the library, so (4, 5, 6) becomes {6, 5, 4}. Called with the GIL held, since
// it reads Python arrays.
ops::Regions regionsOf(const std::vector<std::size_t>& shape, const OptionalArray& labels,
                       const OptionalArray& listed) {
  if (!labels) return ops::Regions::wholeImage(std::vector<std::size_t>(shape.rbegin(), shape.rend()));
  if (!listed) return ops::Regions::positiveLabels(constImageView(*labels));
  return ops::Regions::listedLabels(constImageView(*labels), constImageView(*listed));
}

// Copies the values into a new numpy array, so the vector may die afterwards. With columns 0 the
// result is flat; otherwise the values are read as consecutive rows, so 6 values with 3 columns
// make a 2 x 3 array. The size must be a multiple of columns, as the division drops a remainder.
template <class T>
py::array_t<T> toArray(const std::vector<T>& values, std::size_t columns = 0) {
  if (columns == 0) return py::array_t<T>(static_cast<py::ssize_t>(values.size()), values.data());
  return py::array_t<T>({static_cast<py::ssize_t>(values.size() / columns), static_cast<py::ssize_t>(columns)},
                        values.data());
}

// Takes the flags in the order in which both measuring bindings pass them; as all are bool, a
// swapped pair would compile unnoticed.
ops::RegionMeasures measuresOf(bool sums, bool extremes, bool boxes, bool subscriptSums,
                               bool weightedSubscriptSums) {
  ops::RegionMeasures measures;
  measures.sums = sums;
  measures.extremes = extremes;
  measures.boxes = boxes;
  measures.subscriptSums = subscriptSums;
  measures.weightedSubscriptSums = weightedSubscriptSums;
  return measures;
}

// Only the families asked for become keys, so a caller must not look up one it left out; counts is
// present in every result. Creates Python objects and therefore needs the GIL.
py::dict statisticsDict(const ops::RegionStatistics& statistics, const ops::RegionMeasures& measures) {
  const std::size_t dims = statistics.numDims;
  py::dict result;
  result["counts"] = toArray(statistics.counts);
  if (measures.sums) {
    result["sums"] = toArray(statistics.sums);
    // Added only when the library filled it, so its absence tells the caller that there are no
    // such sums for these values.
    if (!statistics.wrappedSums.empty()) result["wrapped_sums"] = toArray(statistics.wrappedSums);
  }
  if (measures.extremes) {
    result["min_positions"] = toArray(statistics.minPositions);
    result["max_positions"] = toArray(statistics.maxPositions);
  }
  if (measures.boxes) {
    // Boxes and subscript sums hold one entry per dimension for each region, hence the dims
    // columns: two regions of a 3-D image give a 2 x 3 array.
    result["box_starts"] = toArray(statistics.boxStarts, dims);
    result["box_ends"] = toArray(statistics.boxEnds, dims);
  }
  if (measures.subscriptSums) result["subscript_sums"] = toArray(statistics.subscriptSums, dims);
  if (measures.weightedSubscriptSums)
    result["weighted_subscript_sums"] = toArray(statistics.weightedSubscriptSums, dims);
  return result;
}

// The common path of both measuring bindings: view the values, measure without the GIL, then build
// the dict with it. The two callers differ only in how they make the regions.
py::dict measureOver(const ops::Regions& regions, const OptionalArray& values, const ops::RegionMeasures& measures,
                     unsigned threads) {
  // Held in an optional because the library takes a pointer that is null when there are no values.
  // It must outlive the measuring call, which reads through that pointer.
  std::optional<ops::ConstImageView> valueView;
  if (values) valueView = constImageView(*values);
  ops::RegionStatistics statistics;
  {
    // The block ends before statisticsDict, which creates Python objects and needs the lock back.
    py::gil_scoped_release released;
    statistics = ops::measureRegions(regions, valueView ? &*valueView : nullptr, measures, threads,
                                     pythonSignals());
  }
  py::dict result = statisticsDict(statistics, measures);
  // The key exists only for regions made by eachLabel, the one kind here that is given a limit.
  if (regions.kind() == ops::Regions::Kind::eachLabel) result["beyond_limit"] = statistics.labelBeyondLimit;
  return result;
}

// With neither labels nor listed this measures the whole image of the given shape as one region.
py::dict measureRegions(const std::vector<std::size_t>& shape, const OptionalArray& labels,
                        const OptionalArray& listed, const OptionalArray& values, bool sums,
                        bool extremes, bool boxes, bool subscriptSums, bool weightedSubscriptSums,
                        unsigned threads) {
  return measureOver(regionsOf(shape, labels, listed), values,
                     measuresOf(sums, extremes, boxes, subscriptSums, weightedSubscriptSums), threads);
}

// No shape is needed, since labels is required here and brings its own. The caller gives a limit
// instead of a list, and beyond_limit in the result reports whether it was passed.
py::dict measureEachLabel(const py::array& labels, const OptionalArray& values, bool sums, bool extremes,
                          bool boxes, bool subscriptSums, bool weightedSubscriptSums, std::uint64_t limit,
                          unsigned threads) {
  return measureOver(ops::Regions::eachLabel(constImageView(labels), limit), values,
                     measuresOf(sums, extremes, boxes, subscriptSums, weightedSubscriptSums), threads);
}

// Python's cyclic garbage collector held back while alive (from Python 3.10,
// which can say whether it was running).
class CollectionsHeldBack {
 public:
  // PyGC_Disable returns 1 if the collector was running and 0 if not; keeping that answer lets the
  // destructor restore the earlier state.
  CollectionsHeldBack() {
#if PY_VERSION_HEX >= 0x030A0000
    collecting_ = PyGC_Disable();
#endif
  }
  // Runs on an exception too, so a failure while the list is being built does not leave the
  // collector off. A collector that was already off stays off. Needs the GIL, like the
  // constructor.
  ~CollectionsHeldBack() {
#if PY_VERSION_HEX >= 0x030A0000
    if (collecting_) PyGC_Enable();
#endif
  }
  // A copy would carry the same saved state and switch the collector back on while the other
  // object still counts on it being off.
  CollectionsHeldBack(const CollectionsHeldBack&) = delete;
  CollectionsHeldBack& operator=(const CollectionsHeldBack&) = delete;

 private:
  // Stays 0 before Python 3.10, where neither call is compiled in.
  int collecting_ = 0;
};

// Each region's box (starts and ends, dimension 0 first) as a tuple of
// slices in numpy's axis order, None where its count is 0.
py::list boxSlices(const py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>& starts,
                   const py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>& ends,
                   const py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>& counts,
                   std::size_t numDims) {
  // counts sets the number of regions; starts and ends are measured against it.
  const auto numRegions = static_cast<std::size_t>(counts.size());
  // The loop below reads through raw pointers without bounds checks, so the sizes are settled
  // here. Only total sizes are compared, not shapes: for 2 regions in 3 dimensions both arrays
  // need 6 elements, flat or as 2 x 3. pybind11 turns the exception into a ValueError.
  if (static_cast<std::size_t>(starts.size()) != numRegions * numDims ||
      static_cast<std::size_t>(ends.size()) != numRegions * numDims)
    throw std::invalid_argument("box_slices: a start and an end per region and dimension");
  // The c_style flag makes the arrays contiguous in C order, which is what allows flat indexing by
  // region and dimension.
  const std::int64_t *start = starts.data(), *end = ends.data(), *count = counts.data();
  // Tuples of slices of ints hold no cycles: the collections their
  // allocations would set off (half the time of thousands of boxes) are held
  // back until the list is built.
  const CollectionsHeldBack heldBack;
  // Created at full length with empty slots, so each one must be set before the list reaches
  // Python; both branches of the loop do so.
  py::list boxes(numRegions);
  for (std::size_t r = 0; r < numRegions; ++r) {
    // The box values of an empty region are not looked at, so they may hold anything.
    if (!count[r]) {
      boxes[r] = py::none();
      continue;
    }
    py::tuple box(numDims);
    for (std::size_t d = 0; d < numDims; ++d) {
      // Reverses the dimensions within one region's row. With 3 dimensions, region 1 owns elements
      // 3 to 5; its numpy axis 0 reads element 5 and its axis 2 reads element 3.
      const std::size_t at = r * numDims + (numDims - 1 - d);
      // The end goes in unchanged as the slice's stop, which Python excludes: start 2 and end 5
      // select 2, 3 and 4.
      box[d] = py::slice(py::int_(start[at]), py::int_(end[at]), py::none());
    }
    boxes[r] = std::move(box);
  }
  return boxes;
}

// Follows the pattern of the functions below: regions and views are made from Python arrays under
// the GIL, the result is filled without it, and the numpy copy is made once it is back.
py::array_t<double> centredSquareSums(const std::vector<std::size_t>& shape, const OptionalArray& labels,
                                      const OptionalArray& listed, const py::array& values,
                                      const std::vector<double>& centres, unsigned threads) {
  // The labels and listed arrays are parameters of this call, so they stay referenced while the
  // library reads them without the GIL.
  const ops::Regions regions = regionsOf(shape, labels, listed);
  const ops::ConstImageView view = constImageView(values);
  std::vector<double> sums;
  {
    py::gil_scoped_release released;
    sums = ops::centredSquareSums(regions, view, centres, threads, pythonSignals());
  }
  return toArray(sums);
}

// Needs no pixel values, only where the regions lie. The moments come back as one flat array, so
// the caller has to shape them by region and order.
py::array_t<double> regionMoments(const std::vector<std::size_t>& shape, const OptionalArray& labels,
                                  const OptionalArray& listed, const std::vector<double>& origins,
                                  unsigned order, unsigned threads) {
  const ops::Regions regions = regionsOf(shape, labels, listed);
  std::vector<double> moments;
  {
    py::gil_scoped_release released;
    moments = ops::regionMoments(regions, origins, order, threads, pythonSignals());
  }
  return toArray(moments);
}

// Returns two flat arrays of their own lengths rather than one list per region, which avoids a
// Python object for each region.
py::tuple groupPixels(const std::vector<std::size_t>& shape, const OptionalArray& labels,
                      const OptionalArray& listed) {
  const ops::Regions regions = regionsOf(shape, labels, listed);
  ops::PixelGroups groups;
  {
    py::gil_scoped_release released;
    groups = ops::groupPixels(regions, pythonSignals());
  }
  return py::make_tuple(toArray(groups.offsets), toArray(groups.positions));
}

// Takes no threads argument, unlike its neighbours, but still hands over pythonSignals().
py::array_t<double> regionMedians(const std::vector<std::size_t>& shape, const OptionalArray& labels,
                                  const OptionalArray& listed, const py::array& values) {
  const ops::Regions regions = regionsOf(shape, labels, listed);
  const ops::ConstImageView view = constImageView(values);
  std::vector<double> medians;
  {
    py::gil_scoped_release released;
    medians = ops::regionMedians(regions, view, pythonSignals());
  }
  return toArray(medians);
}

// edges has one entry more than there are bins, and the same edges serve all regions.
py::array_t<std::int64_t> regionHistograms(const std::vector<std::size_t>& shape, const OptionalArray& labels,
                                           const OptionalArray& listed, const py::array& values,
                                           const std::vector<double>& edges, unsigned threads) {
  const ops::Regions regions = regionsOf(shape, labels, listed);
  const ops::ConstImageView view = constImageView(values);
  std::vector<std::int64_t> counts;
  {
    py::gil_scoped_release released;
    counts = ops::regionHistograms(regions, view, edges, threads, pythonSignals());
  }
  // One row per region and one column per bin: 5 edges give 4 columns. At least two edges are
  // needed for that shape, because a column count of 0 makes toArray return a flat array.
  return toArray(counts, edges.size() - 1);
}

// The result keeps the dtype of image, so the values are moved as raw bytes and no code per
// element type is needed.
py::array distinctValues(const py::array& image) {
  const ops::ConstImageView view = constImageView(image);
  // An optional lets the image be constructed inside the block without the GIL and still be read
  // after it.
  std::optional<ops::Image> distinct;
  {
    py::gil_scoped_release released;
    distinct.emplace(ops::distinctValues(view, pythonSignals()));
  }
  // The distinct values form a single run, so the first size is their number.
  const auto count = static_cast<py::ssize_t>(distinct->sizes()[0]);
  py::array result(image.dtype(), std::vector<py::ssize_t>{count});
  // Copies bytes, not elements: 3 values of int32 are 12 bytes. This relies on distinct holding
  // elements of the same size as those of image. With no values the copy is skipped.
  if (count) std::memcpy(result.mutable_data(), distinct->data<std::uint8_t>(),
                         static_cast<std::size_t>(count * image.itemsize()));
  return result;
}

// The counts are indexed by window code, so the array's position is the code itself.
py::array_t<std::int64_t> windowConfigurations(const py::array& image, unsigned threads) {
  const ops::ConstImageView view = constImageView(image);
  std::vector<std::int64_t> counts;
  {
    py::gil_scoped_release released;
    counts = ops::windowConfigurations(view, threads, pythonSignals());
  }
  return toArray(counts);
}

// Writes in place and returns nothing. All four views are made before the GIL is released, since
// making them inspects Python arrays.
void labelsAtFeatures(const py::array& labels, const py::array& features, const py::array& distances,
                      double maxDistance, py::array& output, unsigned threads) {
  const ops::ConstImageView labelView = constImageView(labels), featureView = constImageView(features),
                            distanceView = constImageView(distances);
  const ops::ImageView target = imageView(output);
  // Declared last, so it is destroyed first and the GIL is back before the views go out of scope.
  py::gil_scoped_release released;
  ops::labelsAtFeatures(labelView, featureView, distanceView, maxDistance, target, threads, pythonSignals());
}

// Here values holds one entry per region rather than one per pixel, so it is viewed as an array in
// its own right, apart from the image's shape.
void paintRegions(const std::vector<std::size_t>& shape, const OptionalArray& labels, const OptionalArray& listed,
                  const py::array& values, py::array& output, unsigned threads) {
  const ops::Regions regions = regionsOf(shape, labels, listed);
  const ops::ConstImageView painted = constImageView(values);
  const ops::ImageView target = imageView(output);
  py::gil_scoped_release released;
  ops::paintRegions(regions, painted, target, threads, pythonSignals());
}

// Goes straight from label to table entry without building regions, so table is indexed by the
// label itself, 0 included.
void mapLabels(const py::array& labels, const py::array& table, py::array& output, unsigned threads) {
  const ops::ConstImageView labelView = constImageView(labels), entries = constImageView(table);
  const ops::ImageView target = imageView(output);
  py::gil_scoped_release released;
  ops::mapLabels(labelView, entries, target, threads, pythonSignals());
}

}  // namespace

// The py::arg names are the keywords Python callers use and must stand in the order of the C++
// parameters. none(true) marks the arguments that may be None, which reaches the functions as an
// empty optional.
void registerMeasurements(py::module_& module) {
  module.def("measure_regions", &measureRegions, py::arg("shape"), py::arg("labels").none(true),
             py::arg("listed").none(true), py::arg("values").none(true), py::arg("sums"),
             py::arg("extremes"), py::arg("boxes"), py::arg("subscript_sums"),
             py::arg("weighted_subscript_sums"), py::arg("threads"),
             "Counts and the families asked for, per region, as a dict of arrays.");
  // labels has no none(true), in contrast to measure_regions, because the regions come from it
  // alone.
  module.def("measure_each_label", &measureEachLabel, py::arg("labels"), py::arg("values").none(true),
             py::arg("sums"), py::arg("extremes"), py::arg("boxes"), py::arg("subscript_sums"),
             py::arg("weighted_subscript_sums"), py::arg("limit"), py::arg("threads"),
             "measure_regions over region k - 1 of each label k from 1 to the largest (at most limit; "
             "'beyond_limit' says whether a greater one was met).");
  module.def("box_slices", &boxSlices, py::arg("starts"), py::arg("ends"), py::arg("counts"), py::arg("ndim"),
             "Each box (dimension 0 first) as a tuple of slices in numpy's order, None where empty.");
  module.def("centred_square_sums", &centredSquareSums, py::arg("shape"), py::arg("labels").none(true),
             py::arg("listed").none(true), py::arg("values"), py::arg("centres"), py::arg("threads"),
             "Per region, the sum of (value - centre)**2.");
  module.def("region_moments", &regionMoments, py::arg("shape"), py::arg("labels").none(true),
             py::arg("listed").none(true), py::arg("origins"), py::arg("order"), py::arg("threads"),
             "Per region, the moments about the origins, numpy's last axis' power fastest.");
  module.def("group_pixels", &groupPixels, py::arg("shape"), py::arg("labels").none(true),
             py::arg("listed").none(true), "(offsets, positions) of the pixels grouped by region.");
  module.def("region_medians", &regionMedians, py::arg("shape"), py::arg("labels").none(true),
             py::arg("listed").none(true), py::arg("values"), "Per region, the median in double.");
  module.def("region_histograms", &regionHistograms, py::arg("shape"), py::arg("labels").none(true),
             py::arg("listed").none(true), py::arg("values"), py::arg("edges"), py::arg("threads"),
             "Per region, the counts of values between consecutive edges.");
  module.def("paint_regions", &paintRegions, py::arg("shape"), py::arg("labels").none(true),
             py::arg("listed").none(true), py::arg("values"), py::arg("output"), py::arg("threads"),
             "Writes values[k] over the pixels of region k in output.");
  module.def("map_labels", &mapLabels, py::arg("labels"), py::arg("table"), py::arg("output"), py::arg("threads"),
             "Writes table[label] over each pixel of output (IndexError for a label outside the table).");
  module.def("window_configurations", &windowConfigurations, py::arg("image"), py::arg("threads"),
             "The count of each code of set pixels among the 2 x 2 (x 2) windows of the zero-padded image, "
             "bit k for the window's k-th pixel in C order.");
  module.def("labels_at_features", &labelsAtFeatures, py::arg("labels"), py::arg("features"),
             py::arg("distances"), py::arg("max_distance"), py::arg("output"), py::arg("threads"),
             "Writes into output each pixel's feature's label where its distance is at most max_distance, "
             "else 0; features (views' order) as (dimension k's subscripts, numpy's last axis first, ...).");
  module.def("distinct_values", &distinctValues, py::arg("image"),
             "The distinct values of an integer image, ascending.");
}

}  // namespace zvneighborhood::python
