#ifndef ZVNEIGHBORHOOD_EXPORT_H
#define ZVNEIGHBORHOOD_EXPORT_H

/// \file
/// \ingroup host
/// The export marks of the libraries' binary interface.

#if defined(__GNUC__) || defined(__clang__)
/// \ingroup host
/// Marks what forms the libraries' binary interface; they are built with
/// hidden visibility.
///
/// Consumers see the same declarations, so the macro is the same on both
/// sides of the boundary.
#define ZVNEIGHBORHOOD_EXPORT __attribute__((visibility("default")))
/// \ingroup host
/// Keeps a private member of an exported class out of the binary interface.
///
/// Only members that no inline code in the headers calls may carry it.
#define ZVNEIGHBORHOOD_LOCAL __attribute__((visibility("hidden")))
#else
#define ZVNEIGHBORHOOD_EXPORT
#define ZVNEIGHBORHOOD_LOCAL
#endif

#endif
