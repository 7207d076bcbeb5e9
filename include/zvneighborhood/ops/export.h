#ifndef ZVNEIGHBORHOOD_OPS_EXPORT_H
#define ZVNEIGHBORHOOD_OPS_EXPORT_H

/// \file
/// \ingroup operations
/// The export mark of the operations library's binary interface.

#if defined(__GNUC__) || defined(__clang__)
/// \ingroup operations
/// Marks what forms the operations library's binary interface; it is built
/// with hidden visibility, and consumers see the same declarations.
#define ZVNEIGHBORHOOD_OPS_EXPORT __attribute__((visibility("default")))
#else
#define ZVNEIGHBORHOOD_OPS_EXPORT
#endif

#endif
