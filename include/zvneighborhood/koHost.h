#ifndef ZVNEIGHBORHOOD_KOHOST_H
#define ZVNEIGHBORHOOD_KOHOST_H

/// \file
/// \ingroup host
/// What a host provides to the library: its array type, the array queries, two
/// allocator pairs and its error channel.
///
/// The library calls these and defines none of them; whichever host loads the
/// library supplies the definitions (the stand-alone host in
/// koStandaloneHost.h is one such host).

#include <cstddef>
#include <cstdint>
#include <exception>

#include "zvneighborhood/export.h"

/// \addtogroup host
/// @{

/// The host's array. Opaque to the library, always passed as const koArray*,
/// never changed by it.
typedef struct koArray koArray;

extern "C" {

/// Number of elements (the product of the dimension sizes).
ZVNEIGHBORHOOD_EXPORT size_t koGetNumberOfElements(const koArray* array);
/// The first element converted to double; asked only of one-element arrays.
ZVNEIGHBORHOOD_EXPORT double koGetScalar(const koArray* array);
/// The element class identifier, see ko::ElementClass.
ZVNEIGHBORHOOD_EXPORT int koGetElementClass(const koArray* array);
/// The elements in column-major order, each of the class's width; for a
/// complex array the real parts.
ZVNEIGHBORHOOD_EXPORT void* koGetRealElements(const koArray* array);
/// The elements of a logical array, one byte each: 0 is false, anything else
/// true.
ZVNEIGHBORHOOD_EXPORT std::uint8_t* koGetLogicals(const koArray* array);
/// True only for a complex array that holds imaginary data.
ZVNEIGHBORHOOD_EXPORT bool koHasImaginaryPart(const koArray* array);
/// True for an array in sparse storage.
ZVNEIGHBORHOOD_EXPORT bool koIsSparseStorage(const koArray* array);
/// Number of dimensions.
ZVNEIGHBORHOOD_EXPORT size_t koGetDimensionCount(const koArray* array);
/// koGetDimensionCount() sizes, dimension 0 first.
ZVNEIGHBORHOOD_EXPORT const size_t* koGetDimensionSizes(const koArray* array);

/// A block of bytes; never returns null.
///
/// Exhaustion leaves by the host's error path (the stand-alone host throws
/// std::bad_alloc). Requests of 0 bytes are allowed.
ZVNEIGHBORHOOD_EXPORT void* koMalloc(size_t bytes);
/// Releases a block of koMalloc().
ZVNEIGHBORHOOD_EXPORT void koFree(void* block);
/// A block of bytes, or null on failure, which the caller handles.
ZVNEIGHBORHOOD_EXPORT void* koMallocEx(size_t bytes);
/// Releases a block of koMallocEx().
ZVNEIGHBORHOOD_EXPORT void koFreeEx(void* block);

}  // extern "C"

/// The host's names: element classes and the error types.
namespace ko {

/// The host's numbering of element classes, as far as the library reads them.
enum ElementClass : int {
  LogicalClass = 3,
  DoubleClass = 6,
  SingleClass = 7,
  Int8Class = 8,
  UInt8Class = 9,
  Int16Class = 10,
  UInt16Class = 11,
  Int32Class = 12,
  UInt32Class = 13,
};

/// Base of every error the library raises.
///
/// identifier() is the textual identifier, for instance
/// "images:neighborhood:invalidDomain"; what() is the message text.
class ZVNEIGHBORHOOD_EXPORT MsgIdException : public std::exception {
 public:
  /// The textual identifier.
  virtual const char* identifier() const noexcept = 0;
  /// A heap copy, for hosts that carry the error past the raising frame.
  virtual MsgIdException* clone() const = 0;
  /// Throws a copy of this object as its most derived type.
  [[noreturn]] virtual void rethrow() const = 0;
};

/// The exception type of one message identifier class Id.
template <class Id>
class ZVNEIGHBORHOOD_EXPORT MsgIdExceptionFor final : public MsgIdException {
 public:
  /// The error of identifier id.
  explicit MsgIdExceptionFor(const Id& id) : msgId_(id), identifier_(Id::identifier()) {}

  const char* identifier() const noexcept override { return identifier_; }
  /// The message text.
  const char* what() const noexcept override { return Id::message(); }
  /// The identifier object the error was raised with.
  const Id& msgId() const noexcept { return msgId_; }
  MsgIdException* clone() const override { return new MsgIdExceptionFor(*this); }
  [[noreturn]] void rethrow() const override { throw MsgIdExceptionFor(*this); }

 private:
  Id msgId_;
  const char* identifier_;
};

/// The host's error raiser.
///
/// A host may leave from here by a non-local exit; if it returns, koErrMsgId()
/// throws the error as a C++ exception instead.
ZVNEIGHBORHOOD_EXPORT void raiseError(const MsgIdException& error);

}  // namespace ko

/// Declares a message identifier class: built with its default constructor,
/// carrying no values.
///
/// The host's message catalogue defines identifier() and message().
#define KO_DECLARE_MSG_ID(name)                              \
  struct ZVNEIGHBORHOOD_EXPORT name {                        \
    static const char* identifier() noexcept;                \
    static const char* message() noexcept;                   \
  }

namespace images {
/// The message identifiers of the library's errors.
namespace neighborhood {

/// A neighbor whose length is not the neighborhood's dimension count.
KO_DECLARE_MSG_ID(DimMismatch);
/// A domain of an element class the factories do not read.
KO_DECLARE_MSG_ID(unsupportedDataType);
/// A domain given for validation that is not a real double array.
KO_DECLARE_MSG_ID(domainMustBeRealDoubleArray);
/// A domain in sparse storage.
KO_DECLARE_MSG_ID(domainMustBeNonsparse);
/// A one-element domain other than 0, 1, 4, 6, 8, 18 and 26.
KO_DECLARE_MSG_ID(invalidScalarDomain);
/// A domain element other than 0 and 1.
KO_DECLARE_MSG_ID(invalidDomain);

}  // namespace neighborhood
}  // namespace images

/// Raises the error of identifier id through the host's error channel and
/// never returns.
///
/// Instantiated in the library for the six identifiers above.
template <class Id>
[[noreturn]] ZVNEIGHBORHOOD_EXPORT void koErrMsgId(const Id& id);

/// \cond
extern template void koErrMsgId(const images::neighborhood::DimMismatch&);
extern template void koErrMsgId(const images::neighborhood::unsupportedDataType&);
extern template void koErrMsgId(const images::neighborhood::domainMustBeRealDoubleArray&);
extern template void koErrMsgId(const images::neighborhood::domainMustBeNonsparse&);
extern template void koErrMsgId(const images::neighborhood::invalidScalarDomain&);
extern template void koErrMsgId(const images::neighborhood::invalidDomain&);
/// \endcond

/// @}

#endif
