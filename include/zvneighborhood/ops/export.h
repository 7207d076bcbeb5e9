#ifndef ZVNEIGHBORHOOD_OPS_EXPORT_H
#define ZVNEIGHBORHOOD_OPS_EXPORT_H

// The operations library is built with hidden visibility; this macro marks
// its binary interface, the same on both sides of the boundary.
#if defined(__GNUC__) || defined(__clang__)
#define ZVNEIGHBORHOOD_OPS_EXPORT __attribute__((visibility("default")))
#else
#define ZVNEIGHBORHOOD_OPS_EXPORT
#endif

#endif
