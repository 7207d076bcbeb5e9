#ifndef ZVNEIGHBORHOOD_KOSTANDALONEHOST_H
#define ZVNEIGHBORHOOD_KOSTANDALONEHOST_H

/// \file
/// \ingroup host
/// The stand-alone host: defines every function of koHost.h over an array type
/// of its own, so that the library runs without the numerical environment.
///
/// These extras create arrays and let tests inject allocation failures.
/// Its counters are atomic; arrays and the library's objects are used by one
/// thread at a time.

#include "zvneighborhood/koHost.h"

extern "C" {

/// \ingroup host
/// A new array of the given element class and dimension sizes (dims is
/// copied), elements zero-filled in column-major order.
///
/// The elements are writable through koGetRealElements(),
/// koGetImaginaryElements() and koGetLogicals(). Any class id is accepted;
/// element width is 1 byte for 3, 8 and 9, 2 for 10 and 11, 4 for 7, 12 and
/// 13, and 8 for 6 and every other id. A sparse array keeps dense storage and
/// only reports itself as sparse. Throws std::bad_alloc when the elements
/// cannot be counted or held.
ZVNEIGHBORHOOD_EXPORT koArray* koCreateArray(int elementClass, size_t numDims, const size_t* dims,
                                             bool isComplex, bool isSparse);
/// \ingroup host
/// The imaginary parts of a complex array; null when the array is not complex.
ZVNEIGHBORHOOD_EXPORT void* koGetImaginaryElements(const koArray* array);
/// \ingroup host
/// Releases an array made by koCreateArray().
ZVNEIGHBORHOOD_EXPORT void koDestroyArray(koArray* array);

/// \ingroup host
/// The next n koMallocEx() calls succeed and every later one returns null;
/// -1 (the default) never fails.
ZVNEIGHBORHOOD_EXPORT void koStandaloneFailMallocExAfter(long n);
/// \ingroup host
/// The next n koMalloc() calls succeed and every later one throws
/// std::bad_alloc; -1 (the default) never fails.
ZVNEIGHBORHOOD_EXPORT void koStandaloneFailMallocAfter(long n);
/// \ingroup host
/// Blocks taken from koMalloc() and koMallocEx() and not yet released.
ZVNEIGHBORHOOD_EXPORT size_t koStandaloneLiveBlocks(void);

}  // extern "C"

#endif
