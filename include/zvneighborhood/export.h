#ifndef ZVNEIGHBORHOOD_EXPORT_H
#define ZVNEIGHBORHOOD_EXPORT_H

/// \file
/// \ingroup host
/// The export mark of the libraries' binary interface.

/// \ingroup host
/// Marks what forms the libraries' binary interface; they are built with
/// hidden visibility.
///
/// Consumers see the same declarations, so the macro is the same on both
/// sides of the boundary.
#if defined(__GNUC__) || defined(__clang__)
#define ZVNEIGHBORHOOD_EXPORT __attribute__((visibility("default")))
#else
#define ZVNEIGHBORHOOD_EXPORT
#endif

#endif
