#include <cstdint>
#include <utility>

#include "src/construction/ConnectivityNeighborhoods.h"
#include "src/construction/ScratchBlock.h"
#include "zvneighborhood/Neighborhood.h"
#include "zvneighborhood/NeighborhoodUtilityMethods.h"

namespace {

using zvneighborhood::detail::ScratchBlock;

// The centre subscript that centerMode picks in a dimension of size d.
std::int64_t centreSubscript(int centerMode, std::size_t d) {
  // An empty dimension has no element to offset, and d - 1 would wrap.
  if (d == 0) return 0;
  switch (centerMode) {
    case CENTER_MIDDLE_ROUND_UP:
      return static_cast<std::int64_t>(d / 2);
    case CENTER_MIDDLE_ROUND_DOWN:
      return static_cast<std::int64_t>((d - 1) / 2);
    case CENTER_LAST:
      return static_cast<std::int64_t>(d - 1);
    default:
      return 0;
  }
}

// One neighbor per element that is nonzero (for floating point: compares
// unequal to 0, so NaN counts and -0.0 does not), in storage order, offset
// from the centre that centerMode picks in each dimension.
template <class T>
Neighborhood createNeighborhoodFromDomainData(const T* data, const koArray* domain,
                                              int centerMode) {
  const std::size_t numDims = koGetDimensionCount(domain);
  Neighborhood result(numDims);
  const std::size_t numElements = koGetNumberOfElements(domain);
  const std::size_t* sizes = koGetDimensionSizes(domain);

  ScratchBlock<std::size_t> strides(numDims);
  ScratchBlock<std::int64_t> centre(numDims);
  std::size_t stride = 1;
  for (std::size_t k = 0; k < numDims; ++k) {
    strides[k] = stride;
    stride *= sizes[k];
    centre[k] = centreSubscript(centerMode, sizes[k]);
  }
  for (std::size_t i = 0; i < numElements; ++i) {
    if (data[i] == 0) continue;
    Neighborhood::Offsets neighbor(numDims);
    NeighborhoodUtilityMethods::ind_to_sub(i, numDims, strides.data(), neighbor.data());
    for (std::size_t k = 0; k < numDims; ++k) neighbor[k] -= centre[k];
    result.addNeighbor(std::move(neighbor));
  }
  return result;
}

template <class T>
Neighborhood fromRealElements(const koArray* domain, int centerMode) {
  return createNeighborhoodFromDomainData(static_cast<const T*>(koGetRealElements(domain)),
                                          domain, centerMode);
}

// Sparse storage does not hold one value per element, so reading it as dense
// data would read the wrong memory.
void requireDenseStorage(const koArray* domain) {
  if (koIsSparseStorage(domain)) koErrMsgId(images::neighborhood::domainMustBeNonsparse());
}

// Truncates toward zero; NaN and values whose truncation lies outside the
// int32 range give INT32_MIN. The range test comes first because converting
// such a double is undefined.
std::int32_t truncateToInt32(double value) {
  constexpr double kBelowMin = -2147483649.0;
  constexpr double kAboveMax = 2147483648.0;
  if (value > kBelowMin && value < kAboveMax) return static_cast<std::int32_t>(value);
  return INT32_MIN;
}

}  // namespace

Neighborhood Neighborhood::createNeighborhoodFromDomainArray(const koArray* domain,
                                                             int centerMode) {
  requireDenseStorage(domain);
  switch (koGetElementClass(domain)) {
    case ko::LogicalClass:
      return createNeighborhoodFromDomainData(koGetLogicals(domain), domain, centerMode);
    case ko::DoubleClass:
      return fromRealElements<double>(domain, centerMode);
    case ko::SingleClass:
      return fromRealElements<float>(domain, centerMode);
    case ko::Int8Class:
      return fromRealElements<std::int8_t>(domain, centerMode);
    case ko::UInt8Class:
      return fromRealElements<std::uint8_t>(domain, centerMode);
    case ko::Int16Class:
      return fromRealElements<std::int16_t>(domain, centerMode);
    case ko::UInt16Class:
      return fromRealElements<std::uint16_t>(domain, centerMode);
    case ko::Int32Class:
      return fromRealElements<std::int32_t>(domain, centerMode);
    case ko::UInt32Class:
      return fromRealElements<std::uint32_t>(domain, centerMode);
    default:
      koErrMsgId(images::neighborhood::unsupportedDataType());
  }
}

Neighborhood Neighborhood::createNeighborhoodFromDomainArrayOrScalar(const koArray* domain,
                                                                     int centerMode) {
  requireDenseStorage(domain);
  if (koGetNumberOfElements(domain) == 1) {
    const std::int32_t connectivity = truncateToInt32(koGetScalar(domain));
    if (connectivity != 0 && connectivity != 1) {
      return zvneighborhood::detail::createNeighborhoodFromConnectivity(connectivity);
    }
  }
  return createNeighborhoodFromDomainArray(domain, centerMode);
}
