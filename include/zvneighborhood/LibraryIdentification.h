#ifndef ZVNEIGHBORHOOD_LIBRARYIDENTIFICATION_H
#define ZVNEIGHBORHOOD_LIBRARYIDENTIFICATION_H

#include "zvneighborhood/export.h"

/// \file
/// \ingroup host
/// Which build of the library is loaded. Also resolvable by name with dlsym.

extern "C" {
/// \ingroup host
/// "major.minor.update.build", for instance "1.0.0.0".
ZVNEIGHBORHOOD_EXPORT extern const char* libzvneighborhood_version;
/// \ingroup host
/// The compiler's date form, "Mmm dd yyyy", the day padded with a space.
ZVNEIGHBORHOOD_EXPORT extern const char* libzvneighborhood_build_date;
}

#endif
