// The array queries of koHost.h over numpy arrays.

#include "HostArray.h"

#include <cstdint>
#include <cstring>

namespace py = pybind11;

namespace zvneighborhood::python {
namespace {

// Chooses the class by dtype kind and then by item size. What has no class here, such as float16
// (kind f, 2 bytes) or strings, gives UnknownClass instead of an error.
int elementClassOf(const py::dtype& type) {
  const char kind = type.kind();
  const py::ssize_t size = type.itemsize();
  switch (kind) {
    case 'b':
      return ko::LogicalClass;
    case 'f':
    case 'c': {
      // A complex item is two floats of equal size, so complex64 has 8 / 2 = 4 bytes per part and
      // counts as single.
      const py::ssize_t partSize = kind == 'c' ? size / 2 : size;
      if (partSize == 8) return ko::DoubleClass;
      if (partSize == 4) return ko::SingleClass;
      return UnknownClass;
    }
    case 'i':
      if (size == 1) return ko::Int8Class;
      if (size == 2) return ko::Int16Class;
      if (size == 4) return ko::Int32Class;
      if (size == 8) return Int64Class;
      return UnknownClass;
    case 'u':
      if (size == 1) return ko::UInt8Class;
      if (size == 2) return ko::UInt16Class;
      if (size == 4) return ko::UInt32Class;
      if (size == 8) return UInt64Class;
      return UnknownClass;
    default:
      return UnknownClass;
  }
}

}  // namespace

// The first element, of type T, as a double.
template <class T>
double firstAs(const koArray* array) {
  // Copying the bytes makes no assumption about the alignment of the data. The caller must have
  // made sure that there is a first element.
  T value;
  std::memcpy(&value, array->data, sizeof value);
  return static_cast<double>(value);
}

// Brings any value numpy can convert into one form: real, in native byte order and contiguous. It
// calls into Python throughout, so the GIL must be held.
koArray hostArray(const py::handle& value, bool sparse) {
  const py::module_ numpy = py::module_::import("numpy");
  py::array array = numpy.attr("asarray")(value);
  // Noted before the next step drops the imaginary part, after which the dtype no longer tells.
  const bool complex = array.dtype().kind() == 'c';
  // The real part is a view that skips over the imaginary numbers; ascontiguousarray packs it
  // below.
  if (complex) array = array.attr("real");
  if (!array.dtype().attr("isnative").cast<bool>())
    array = array.attr("astype")(array.dtype().attr("newbyteorder")("="));
  // Copies only when the layout requires it, so the result may still share memory with the
  // caller's array.
  array = numpy.attr("ascontiguousarray")(array);

  // The array is stored beside its data pointer to keep that memory alive. The element count
  // starts at 1 as the seed of the product below.
  koArray host{array, array.data(), elementClassOf(array.dtype()), {}, 1, complex, sparse};
  // Walks from the last axis to the first: shape (2, 3, 4) gives dims {4, 3, 2} and 24 elements.
  // Row-major data read with reversed sizes is column-major, so nothing is transposed. An axis of
  // length 0 makes the count 0.
  for (py::ssize_t axis = array.ndim(); axis-- > 0;) {
    host.dims.push_back(static_cast<std::size_t>(array.shape(axis)));
    host.numElements *= host.dims.back();
  }
  if (host.dims.empty()) host.dims = {1, 1};
  return host;
}

}  // namespace zvneighborhood::python

using zvneighborhood::python::Int64Class;
using zvneighborhood::python::UInt64Class;
using zvneighborhood::python::firstAs;

extern "C" {

size_t koGetNumberOfElements(const koArray* array) { return array->numElements; }

double koGetScalar(const koArray* array) {
  // An empty array has no first element to read.
  if (array->numElements == 0) return 0.0;
  switch (array->elementClass) {
    case ko::LogicalClass:
      return *static_cast<const std::uint8_t*>(array->data) != 0 ? 1.0 : 0.0;
    case ko::DoubleClass:
      return firstAs<double>(array);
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
    // A double holds integers exactly only up to 2^53, so larger 64-bit values may be rounded:
    // 2^53 + 1 becomes 2^53.
    case Int64Class:
      return firstAs<std::int64_t>(array);
    case UInt64Class:
      return firstAs<std::uint64_t>(array);
    default:
      return 0.0;
  }
}

int koGetElementClass(const koArray* array) { return array->elementClass; }

// The cast removes const only to fit the signature. The memory can be that of the caller's numpy
// array, so a write through this pointer could change it.
void* koGetRealElements(const koArray* array) { return const_cast<void*>(array->data); }

std::uint8_t* koGetLogicals(const koArray* array) {
  return static_cast<std::uint8_t*>(const_cast<void*>(array->data));
}

// Reports what the value was before hostArray took its real part; the stored data has no imaginary
// numbers.
bool koHasImaginaryPart(const koArray* array) { return array->imaginary; }

bool koIsSparseStorage(const koArray* array) { return array->sparse; }

size_t koGetDimensionCount(const koArray* array) { return array->dims.size(); }

// Points into the array's own dims, as many entries as koGetDimensionCount tells, and is valid
// only while the array lives.
const size_t* koGetDimensionSizes(const koArray* array) { return array->dims.data(); }

}  // extern "C"
