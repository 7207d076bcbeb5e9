#include "zvneighborhood/LibraryIdentification.h"

// The build passes the project version and a build number; __DATE__ follows
// SOURCE_DATE_EPOCH, so a reproducible build gives a reproducible date.
#ifndef ZVNEIGHBORHOOD_VERSION_TEXT
#error "the build defines ZVNEIGHBORHOOD_VERSION_TEXT"
#endif

extern "C" {
const char* libzvneighborhood_version = ZVNEIGHBORHOOD_VERSION_TEXT;
const char* libzvneighborhood_build_date = __DATE__;
}
