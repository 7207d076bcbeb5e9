/*
 * Describes which pixels form which region, and lays an image out as rows for the measuring
 * passes. The static makers check their arguments and share one constructor; a kind without labels
 * or without a list holds an empty placeholder image there. RegionGeometry then derives strides
 * and row counts from the result.
 */
#include <stdexcept>
#include <string>
#include <utility>

#include "src/ops/regions/measure/RegionRows.h"
#include "zvneighborhood/ops/Measurements.h"

namespace zvneighborhood::ops {
namespace {

// Built at the first call and shared from then on; it has no pixels and null data.
const ConstImageView& noImage() {
  static const ConstImageView none(nullptr, ElementType::boolean, std::vector<std::size_t>{0});
  return none;
}

}  // namespace

Regions::Regions(Kind kind, const ConstImageView& labels, const ConstImageView& listed)
    : kind_(kind), sizes_(labels.sizes()), labels_(labels), listed_(listed) {}

Regions Regions::wholeImage(std::vector<std::size_t> sizes) {
  // The constructor takes the placeholder's sizes, so the real ones replace them here.
  Regions regions(Kind::wholeImage, noImage(), noImage());
  regions.sizes_ = std::move(sizes);
  return regions;
}

Regions Regions::positiveLabels(const ConstImageView& labels) {
  return Regions(Kind::positiveLabels, labels, noImage());
}

Regions Regions::listedLabels(const ConstImageView& labels, const ConstImageView& listed) {
  if (listed.numDims() != 1)
    throw std::invalid_argument("Regions::listedLabels: the listed labels must be one-dimensional");
  if (listed.type() != labels.type())
    throw std::invalid_argument(std::string("Regions::listedLabels: listed labels of type ") +
                                elementTypeName(listed.type()) + " for labels of type " +
                                elementTypeName(labels.type()));
  return Regions(Kind::listedLabels, labels, listed);
}

Regions Regions::eachLabel(const ConstImageView& labels, std::uint64_t limit) {
  if (labels.type() == ElementType::float32 || labels.type() == ElementType::float64)
    throw std::invalid_argument("Regions::eachLabel: the labels must be of an integer or bool type");
  // Keeps every region up to the limit, and the count one above it, within std::int64_t.
  if (limit >= (std::uint64_t{1} << 62)) throw std::invalid_argument("Regions::eachLabel: the limit is below 2^62");
  Regions regions(Kind::eachLabel, labels, noImage());
  regions.limit_ = limit;
  return regions;
}

// The count known before a pixel is read: one per listed entry, repeated ones included, and 0 for
// eachLabel, whose passes grow.
std::size_t Regions::numRegions() const {
  switch (kind_) {
    case Kind::listedLabels: return listed_.numPixels();
    case Kind::eachLabel: return 0;
    case Kind::wholeImage:
    case Kind::positiveLabels: break;
  }
  return 1;
}

RegionGeometry::RegionGeometry(const Regions& regions, const ConstImageView* values)
    : sizes(regions.sizes()) {
  if (sizes.empty()) throw std::invalid_argument("measurements: the image must have a dimension at least");
  if (values && values->sizes() != sizes)
    throw std::invalid_argument("measurements: the values and the labels differ in size");
  // Zero strides keep walkRows' offsets at 0 for an image that is not read, with an entry for
  // every dimension.
  const std::vector<std::ptrdiff_t> unread(sizes.size(), 0);
  labelStrides = regions.kind() == Regions::Kind::wholeImage ? unread : regions.labels().strides();
  valueStrides = values ? values->strides() : unread;
  rowLength = sizes[0];
  // Sizes 5, 4, 3 give 12 rows of 5 pixels; a one-dimensional image is one row.
  numRows = 1;
  for (std::size_t d = 1; d < sizes.size(); ++d) numRows *= sizes[d];
  // Rows without pixels are not walked; a 0 in an upper dimension already makes the product 0.
  if (rowLength == 0) numRows = 0;
}

}  // namespace zvneighborhood::ops
