#ifndef ZVNEIGHBORHOOD_LIBRARYIDENTIFICATION_H
#define ZVNEIGHBORHOOD_LIBRARYIDENTIFICATION_H

#include "zvneighborhood/export.h"

// Which build of the library is loaded. Also resolvable by name with dlsym.
extern "C" {
// "major.minor.update.build", for instance "1.0.0.0".
ZVNEIGHBORHOOD_EXPORT extern const char* libzvneighborhood_version;
// The compiler's date form, "Mmm dd yyyy", the day padded with a space.
ZVNEIGHBORHOOD_EXPORT extern const char* libzvneighborhood_build_date;
}

#endif
