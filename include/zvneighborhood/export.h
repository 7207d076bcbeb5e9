#ifndef ZVNEIGHBORHOOD_EXPORT_H
#define ZVNEIGHBORHOOD_EXPORT_H

// The libraries are built with hidden visibility; this macro marks what forms
// their binary interface. Consumers see the same declarations, so the macro is
// the same on both sides of the boundary.
#if defined(__GNUC__) || defined(__clang__)
#define ZVNEIGHBORHOOD_EXPORT __attribute__((visibility("default")))
#else
#define ZVNEIGHBORHOOD_EXPORT
#endif

#endif
