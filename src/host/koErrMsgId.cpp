/*
 * Wraps a message identifier in an exception object and hands it to the host's raiser.
 */
#include "zvneighborhood/koHost.h"

template <class Id>
void koErrMsgId(const Id& id) {
  const ko::MsgIdExceptionFor<Id> error(id);
  ko::raiseError(error);
  // The host's raiser returned instead of leaving: throw in its place.
  error.rethrow();
}

// The template body is visible to this source alone, so an identifier type reported elsewhere
// needs an instantiation here to link.
template void koErrMsgId(const images::neighborhood::DimMismatch&);
template void koErrMsgId(const images::neighborhood::unsupportedDataType&);
template void koErrMsgId(const images::neighborhood::domainMustBeRealDoubleArray&);
template void koErrMsgId(const images::neighborhood::domainMustBeNonsparse&);
template void koErrMsgId(const images::neighborhood::invalidScalarDomain&);
template void koErrMsgId(const images::neighborhood::invalidDomain&);
