// The stand-alone host's array: dense column-major storage with the flags and
// sizes that the queries of koHost.h report.

#include <cstring>
#include <new>
#include <vector>

#include "zvneighborhood/koStandaloneHost.h"

// The real and imaginary parts are separate byte buffers of numElements times the element width;
// imaginary stays empty for a real array. isSparse is a flag to report and does not change the
// storage.
struct koArray {
  int elementClass;
  std::vector<std::size_t> dims;
  std::size_t numElements;
  bool isComplex;
  bool isSparse;
  std::vector<unsigned char> real;
  std::vector<unsigned char> imaginary;
};

namespace {

std::size_t elementWidth(int elementClass) {
  switch (elementClass) {
    case ko::LogicalClass:
    case ko::Int8Class:
    case ko::UInt8Class:
      return 1;
    case ko::Int16Class:
    case ko::UInt16Class:
      return 2;
    case ko::SingleClass:
    case ko::Int32Class:
    case ko::UInt32Class:
      return 4;
    // Double and any class not listed take eight bytes, which matches the default of koGetScalar,
    // where the first element is read as a double.
    default:
      return 8;
  }
}

template <class T>
double firstAs(const koArray* array) {
  T value;
  // Copying the bytes avoids reading a T through a pointer into an unsigned char buffer. The
  // buffer must hold at least one element, which koGetScalar ensures by returning early for an
  // empty array.
  std::memcpy(&value, array->real.data(), sizeof value);
  return static_cast<double>(value);
}

// Bytes for count elements of width bytes each; throws when that overflows.
std::size_t storageBytes(std::size_t count, std::size_t width) {
  if (count > static_cast<std::size_t>(-1) / width) throw std::bad_alloc();
  return count * width;
}

}  // namespace

extern "C" {

// Without dimensions the count stays 1, a scalar. The division check skips zero sizes, and a zero
// size makes the count 0 from there on. The new buffers are zero-filled, and the caller ends the
// array's life with koDestroyArray.
koArray* koCreateArray(int elementClass, size_t numDims, const size_t* dims, bool isComplex,
                       bool isSparse) {
  std::size_t count = 1;
  for (std::size_t k = 0; k < numDims; ++k) {
    if (dims[k] != 0 && count > static_cast<std::size_t>(-1) / dims[k]) throw std::bad_alloc();
    count *= dims[k];
  }
  const std::size_t bytes = storageBytes(count, elementWidth(elementClass));
  return new koArray{elementClass,
                     std::vector<std::size_t>(dims, dims + numDims),
                     count,
                     isComplex,
                     isSparse,
                     std::vector<unsigned char>(bytes),
                     std::vector<unsigned char>(isComplex ? bytes : 0)};
}

void koDestroyArray(koArray* array) { delete array; }

void* koGetImaginaryElements(const koArray* array) {
  // The cast lets callers write elements through a const array; koCreateArray makes the object
  // non-const, so such writes are defined.
  return array->isComplex ? const_cast<unsigned char*>(array->imaginary.data()) : nullptr;
}

size_t koGetNumberOfElements(const koArray* array) { return array->numElements; }

double koGetScalar(const koArray* array) {
  if (array->numElements == 0) return 0.0;
  switch (array->elementClass) {
    case ko::LogicalClass:
      // Any nonzero byte counts as true, so a stored 7 reads as 1.0.
      return array->real[0] != 0 ? 1.0 : 0.0;
    case ko::SingleClass:
      return firstAs<float>(array);
    case ko::Int8Class:
      return firstAs<std::int8_t>(array);
    case ko::UInt8Class:
      return firstAs<std::uint8_t>(array);
    case ko::Int16Class:
      return firstAs<std::int16_t>(array);
    case ko::UInt16Class:
      return firstAs<std::uint16_t>(array);
    case ko::Int32Class:
      return firstAs<std::int32_t>(array);
    case ko::UInt32Class:
      return firstAs<std::uint32_t>(array);
    default:
      return firstAs<double>(array);
  }
}

int koGetElementClass(const koArray* array) { return array->elementClass; }

void* koGetRealElements(const koArray* array) {
  return const_cast<unsigned char*>(array->real.data());
}

// Returns the same buffer as koGetRealElements without checking the class; the caller must know
// that the array is logical.
std::uint8_t* koGetLogicals(const koArray* array) {
  return const_cast<unsigned char*>(array->real.data());
}

bool koHasImaginaryPart(const koArray* array) { return array->isComplex; }

bool koIsSparseStorage(const koArray* array) { return array->isSparse; }

size_t koGetDimensionCount(const koArray* array) { return array->dims.size(); }

// Points into the array's own vector, so it is valid no longer than the array; koGetDimensionCount
// gives its length.
const size_t* koGetDimensionSizes(const koArray* array) { return array->dims.data(); }

}  // extern "C"
