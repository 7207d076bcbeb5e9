// The labels that touch across the face between two labelled blocks: what
// joins the labellings of the chunks of an image labelled chunk by chunk.
// Not a per-pixel path of its own: it reads the pixels within the
// footprint's reach of one face.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "src/ops/engine/CheckedArithmetic.h"
#include "src/ops/engine/ElementDispatch.h"
#include "src/ops/regions/labelling/RowRuns.h"
#include "src/ops/regions/labelling/RunNeighborhood.h"
#include "zvneighborhood/ops/Labelling.h"

namespace zvneighborhood::ops {
namespace {

// Both public overloads report errors under this one name, since they share every check below.
const char* const kOperation = "labelEquivalencesAcrossFace";

// Element at subscripts; long double holds every value of every element
// type exactly, so that values compare as in the element type.
long double elementAt(const ConstImageView& view, const std::vector<std::int64_t>& subscripts) {
  // The index is a count of elements, not bytes: it is applied to a pointer of the element type
  // that the dispatch finds.
  std::ptrdiff_t index = 0;
  for (std::size_t k = 0; k < subscripts.size(); ++k)
    index += static_cast<std::ptrdiff_t>(subscripts[k]) * view.strides()[k];
  return dispatchElementType(view.type(), [&](auto element) {
    using T = decltype(element);
    return static_cast<long double>(static_cast<const T*>(view.data())[index]);
  });
}

// Throws std::invalid_argument unless the blocks can share a face. The order matters: the ranks
// are compared before the loop indexes both size vectors by the same k, and dimension is bounded
// before it is used as an index further on.
void checkBlocks(const ConstImageView& lower, const ConstImageView& upper, std::size_t dimension,
                 const Footprint& connectivity) {
  const std::size_t numDims = lower.numDims();
  if (numDims == 0 || upper.numDims() != numDims)
    throw std::invalid_argument(std::string(kOperation) +
                                ": the blocks need one rank of at least one dimension");
  if (connectivity.numDims() != numDims)
    throw std::invalid_argument(std::string(kOperation) + ": the footprint has " +
                                std::to_string(connectivity.numDims()) + " dimensions, the blocks " +
                                std::to_string(numDims));
  if (dimension >= numDims)
    throw std::invalid_argument(std::string(kOperation) + ": no dimension " +
                                std::to_string(dimension) + " in blocks of rank " +
                                std::to_string(numDims));
  // Only the extent along the face's dimension may differ, so a shorter chunk at the image's end
  // still joins its neighbour.
  for (std::size_t k = 0; k < numDims; ++k)
    if (k != dimension && lower.sizes()[k] != upper.sizes()[k])
      throw std::invalid_argument(std::string(kOperation) + ": the blocks differ in size along dimension " +
                                  std::to_string(k) + ", which is not the face's");
  // The scan looks from the upper block into the lower one only. Symmetry makes that enough: an
  // offset leading the other way has its opposite in the footprint, which finds the same pair from
  // the upper side.
  checkSymmetric(kOperation, connectivity);
}

// Visits the layers of the upper block near the face, follows each offset that crosses it, and
// records the two labels found. The value pointers are given both or neither, and null means that
// labels alone decide.
std::vector<std::pair<std::int64_t, std::int64_t>> equivalences(
    const ConstImageView& lowerLabels, const ConstImageView& upperLabels,
    const ConstImageView* lowerValues, const ConstImageView* upperValues, std::size_t dimension,
    const Footprint& connectivity) {
  checkBlocks(lowerLabels, upperLabels, dimension, connectivity);
  for (ElementType type : {lowerLabels.type(), upperLabels.type()})
    if (type == ElementType::boolean || type == ElementType::float32 ||
        type == ElementType::float64)
      throw std::invalid_argument(std::string(kOperation) + ": labels must be of an integer type, not " +
                                  elementTypeName(type));
  // Testing lowerValues alone suffices, as the callers pass both pointers or neither.
  if (lowerValues != nullptr &&
      (lowerValues->sizes() != lowerLabels.sizes() || upperValues->sizes() != upperLabels.sizes()))
    throw std::invalid_argument(std::string(kOperation) +
                                ": the values must have the sizes of their blocks' labels");
  const std::size_t numDims = lowerLabels.numDims();
  const auto lowerSize = static_cast<std::int64_t>(lowerLabels.sizes()[dimension]);
  std::int64_t reach = 0;
  // The farthest step towards the lower block limits the layers worth visiting. With a reach of 1
  // along dimension 1, an upper block of 100 x 50 shrinks to a region of 100 x 1. With a reach of
  // 0 the region is empty and the result has no pairs.
  for (const Neighborhood::Offsets& offset : connectivity.offsets())
    reach = std::max(reach, -offset[dimension]);
  std::vector<std::size_t> region = upperLabels.sizes();
  region[dimension] = static_cast<std::size_t>(
      std::min<std::int64_t>(reach, static_cast<std::int64_t>(region[dimension])));

  // The offsets that can lead from the region into the lower block; the
  // sums below stay far from overflow with these alone.
  std::vector<Neighborhood::Offsets> crossing;
  for (const Neighborhood::Offsets& d : connectivity.offsets()) {
    // Necessary but not sufficient: for a lower size of 3 and a region of 2, a step of -5 passes,
    // yet from p = 1 it lands at 1 - 5 + 3 = -1. The test per pixel below rejects it.
    bool lands = d[dimension] < 0 &&
                 magnitude(d[dimension]) <= lowerLabels.sizes()[dimension] + region[dimension];
    for (std::size_t k = 0; k < numDims; ++k)
      lands = lands && (k == dimension || magnitude(d[k]) < region[k]);
    if (lands) crossing.push_back(d);
  }

  std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
  std::size_t total = 1;
  for (std::size_t size : region) total *= size;
  // p counts through the region with dimension 0 fastest; q is scratch space, rewritten for each
  // offset.
  std::vector<std::int64_t> p(numDims, 0);
  std::vector<std::int64_t> q(numDims, 0);
  for (std::size_t done = 0; done < total; ++done) {
    const auto upperLabel = static_cast<std::int64_t>(elementAt(upperLabels, p));
    if (upperLabel != 0) {
      // Offsets d with p + d in the lower block: the coordinate along the
      // face's dimension falls below 0, to lowerSize + p + d there.
      for (const Neighborhood::Offsets& d : crossing) {
        bool inside = true;
        for (std::size_t k = 0; k < numDims && inside; ++k) {
          q[k] = p[k] + d[k];
          if (k == dimension) {
            // The test uses the coordinate relative to the upper block, and the shift then turns
            // it into a subscript of the lower one. With lowerSize 5, p = 0 and d = -1 give q =
            // -1, which is inside and becomes 4, the lower block's last layer.
            inside = q[k] < 0 && q[k] + lowerSize >= 0;
            q[k] += lowerSize;
          } else {
            // Away from the face's dimension region holds the full size, which checkBlocks has
            // found equal in both blocks, so one bound serves for either.
            inside = q[k] >= 0 && q[k] < static_cast<std::int64_t>(region[k]);
          }
        }
        if (!inside) continue;
        const auto lowerLabel = static_cast<std::int64_t>(elementAt(lowerLabels, q));
        if (lowerLabel == 0) continue;
        // With values given, two nonzero labels that touch are paired only if their pixels' values
        // agree too.
        if (lowerValues != nullptr &&
            !sameValue(elementAt(*lowerValues, q), elementAt(*upperValues, p)))
          continue;
        pairs.emplace_back(lowerLabel, upperLabel);
      }
    }
    // Carries to the next dimension when one is exhausted. After the last pixel p wraps to all
    // zeros, so it is the count in done that ends the scan.
    for (std::size_t k = 0; k < numDims; ++k) {
      if (++p[k] < static_cast<std::int64_t>(region[k])) break;
      p[k] = 0;
    }
  }
  // The same two labels usually meet at many pixels. std::unique drops adjacent repeats only,
  // hence the sort, which also leaves the pairs ordered by lower label and then by upper.
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return pairs;
}

}  // namespace

// Joins labels wherever nonzero ones touch, whatever values the pixels had.
std::vector<std::pair<std::int64_t, std::int64_t>> labelEquivalencesAcrossFace(
    const ConstImageView& lowerLabels, const ConstImageView& upperLabels, std::size_t dimension,
    const Footprint& connectivity) {
  return equivalences(lowerLabels, upperLabels, nullptr, nullptr, dimension, connectivity);
}

std::vector<std::pair<std::int64_t, std::int64_t>> labelEquivalencesAcrossFace(
    const ConstImageView& lowerLabels, const ConstImageView& upperLabels,
    const ConstImageView& lowerValues, const ConstImageView& upperValues, std::size_t dimension,
    const Footprint& connectivity) {
  return equivalences(lowerLabels, upperLabels, &lowerValues, &upperValues, dimension,
                      connectivity);
}

}  // namespace zvneighborhood::ops
