// The stand-alone host's message catalogue and error raiser. The raiser
// returns, so koErrMsgId throws the error as a C++ exception.

#include "zvneighborhood/koHost.h"

// Defines both static texts of one message class, which must already be declared in
// images::neighborhood. The #name operator builds the identifier from the class name, so
// DimMismatch yields images:neighborhood:DimMismatch, and renaming the class changes the
// identifier callers see. Both functions return string literals, which outlive any exception that
// carries them.
#define KO_DEFINE_MSG_ID(name, text)                                                     \
  const char* images::neighborhood::name::identifier() noexcept {                        \
    return "images:neighborhood:" #name;                                                 \
  }                                                                                      \
  const char* images::neighborhood::name::message() noexcept { return text; }

// The adjacent literals join into one string and form a single macro argument. Commas are harmless
// inside the quotes, but one between the pieces would start a third argument.
KO_DEFINE_MSG_ID(DimMismatch,
                 "A neighbor's number of offsets differs from the neighborhood's number of "
                 "dimensions; every neighbor must have one offset per dimension.")
KO_DEFINE_MSG_ID(unsupportedDataType,
                 "The neighborhood domain's data type is not supported; use a logical, double, "
                 "single, int8, uint8, int16, uint16, int32 or uint32 array.")
KO_DEFINE_MSG_ID(domainMustBeRealDoubleArray,
                 "The neighborhood domain must be a real double array; a value of another "
                 "class, or a complex value, is not accepted.")
KO_DEFINE_MSG_ID(domainMustBeNonsparse,
                 "The neighborhood domain must be a full array; sparse storage is not accepted.")
KO_DEFINE_MSG_ID(invalidScalarDomain,
                 "A scalar neighborhood must be 0, 1, 4, 6, 8, 18 or 26 (a connectivity of 4 or "
                 "8 in two dimensions, 6, 18 or 26 in three).")
KO_DEFINE_MSG_ID(invalidDomain,
                 "The neighborhood domain must contain only zeros and ones.")

void ko::raiseError(const MsgIdException&) {}
