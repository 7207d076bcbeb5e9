/*
 * Checks an array that describes a neighborhood, first its class and storage, then its values, and
 * reports the first violation through koErrMsgId. A single element may also name a connectivity;
 * larger arrays must hold just 0 and 1.
 */
#include "zvneighborhood/NeighborhoodUtilityMethods.h"

namespace {

// The one-element values a user may pass: 0 and 1 as one-element domains,
// and the connectivities.
constexpr double kAllowedScalars[] = {0, 1, 4, 6, 8, 18, 26};

bool isAllowedScalar(double value) {
  for (double allowed : kAllowedScalars) {
    if (value == allowed) return true;
  }
  return false;
}

}  // namespace

void NeighborhoodUtilityMethods::checkDomain(const koArray* domain) {
  using namespace images::neighborhood;
  const std::size_t numElements = koGetNumberOfElements(domain);
  if (koGetElementClass(domain) != ko::DoubleClass) koErrMsgId(domainMustBeRealDoubleArray());
  if (koHasImaginaryPart(domain)) koErrMsgId(domainMustBeRealDoubleArray());
  if (koIsSparseStorage(domain)) koErrMsgId(domainMustBeNonsparse());
  if (numElements == 1) {
    if (!isAllowedScalar(koGetScalar(domain))) koErrMsgId(invalidScalarDomain());
    return;
  }
  // The cast relies on the class check above. An empty array skips the loop and passes.
  const double* elements = static_cast<const double*>(koGetRealElements(domain));
  for (std::size_t i = 0; i < numElements; ++i) {
    // NaN equals neither value, so the negated test rejects it; -0.0 passes.
    if (!(elements[i] == 0.0 || elements[i] == 1.0)) koErrMsgId(invalidDomain());
  }
}
