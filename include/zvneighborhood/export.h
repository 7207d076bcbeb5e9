#ifndef ZVNEIGHBORHOOD_EXPORT_H
#define ZVNEIGHBORHOOD_EXPORT_H

// The libraries are built with hidden visibility; this macro marks what forms
// their binary interface. Consumers see the same declarations, so the macro is
// the same on both sides of the boundary.
// ZVNEIGHBORHOOD_LOCAL keeps a private member of an exported class out of
// the interface; only members that no inline code in the headers calls may
// carry it.
#if defined(__GNUC__) || defined(__clang__)
#define ZVNEIGHBORHOOD_EXPORT __attribute__((visibility("default")))
#define ZVNEIGHBORHOOD_LOCAL __attribute__((visibility("hidden")))
#else
#define ZVNEIGHBORHOOD_EXPORT
#define ZVNEIGHBORHOOD_LOCAL
#endif

#endif
