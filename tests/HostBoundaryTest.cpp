/*
 * Checks the host API in its standalone form: the koCreateArray family, the koMalloc allocators
 * and the error channel. Arrays are created, read back through the accessors and released through
 * ArrayPtr. The allocator test arms failures through the koStandalone switches and compares live
 * block counts taken before and after. The error tests raise identifiers and check both the text
 * they carry and the exception type that arrives.
 */
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "ErrorExpectations.h"
#include "zvneighborhood/koStandaloneHost.h"

namespace {

namespace nb = images::neighborhood;

// Lets unique_ptr release arrays through the API that created them, so an array is also destroyed
// when a failed ASSERT leaves the test early.
struct ArrayDeleter {
  void operator()(koArray* array) const { koDestroyArray(array); }
};
using ArrayPtr = std::unique_ptr<koArray, ArrayDeleter>;

TEST(StandaloneHost, ArraysAreZeroFilledWithTheClassWidth) {
  // Each row pairs an element class with the bytes one element must take. The ids -5 and 99 are
  // expected to be accepted as well and to get 8 bytes per element.
  const struct {
    int elementClass;
    std::size_t width;
  } cases[] = {{3, 1}, {8, 1}, {9, 1}, {10, 2}, {11, 2}, {7, 4}, {12, 4},
               {13, 4}, {6, 8}, {1, 8}, {4, 8}, {-5, 8}, {99, 8}};
  const std::size_t dims[] = {2, 3, 4};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elementClass);
    // The complex flag is set so that the real and the imaginary part can both be checked, and 2 *
    // 3 * 4 gives the 24 elements expected below.
    ArrayPtr array(koCreateArray(c.elementClass, 3, dims, true, false));
    EXPECT_EQ(koGetElementClass(array.get()), c.elementClass);
    EXPECT_EQ(koGetNumberOfElements(array.get()), 24u);
    ASSERT_EQ(koGetDimensionCount(array.get()), 3u);
    EXPECT_EQ(koGetDimensionSizes(array.get())[2], 4u);
    // The comparison spans all elements at the expected width, for example 24 * 4 = 96 bytes for
    // class 12, in each part.
    const std::string zeros(24 * c.width, '\0');
    EXPECT_EQ(std::memcmp(koGetRealElements(array.get()), zeros.data(), zeros.size()), 0);
    EXPECT_EQ(std::memcmp(koGetImaginaryElements(array.get()), zeros.data(), zeros.size()), 0);
  }
}

TEST(StandaloneHost, FlagsAndScalars) {
  const std::size_t one[] = {1, 1};
  ArrayPtr real(koCreateArray(ko::Int16Class, 2, one, false, true));
  EXPECT_FALSE(koHasImaginaryPart(real.get()));
  EXPECT_TRUE(koIsSparseStorage(real.get()));
  EXPECT_EQ(koGetImaginaryElements(real.get()), nullptr);
  // The value is stored at the width of the class, and -300 needs more than one byte and a sign,
  // so reading at a wrong width or as unsigned would show.
  static_cast<std::int16_t*>(koGetRealElements(real.get()))[0] = -300;
  EXPECT_EQ(koGetScalar(real.get()), -300.0);

  ArrayPtr logical(koCreateArray(ko::LogicalClass, 2, one, false, false));
  // A logical element must come back as exactly 1.0, not as the 7 that was assigned.
  koGetLogicals(logical.get())[0] = 7;
  EXPECT_EQ(koGetScalar(logical.get()), 1.0);

  ArrayPtr complex(koCreateArray(ko::DoubleClass, 2, one, true, false));
  EXPECT_TRUE(koHasImaginaryPart(complex.get()));
  static_cast<double*>(koGetRealElements(complex.get()))[0] = 2.5;
  EXPECT_EQ(koGetScalar(complex.get()), 2.5);
}

TEST(StandaloneHost, UncountableArraysAreRefused) {
  // The element count itself overflows here: 2^40 * 2^40 is 2^80, which wraps to 0 in 64 bits and
  // would pass for an empty array.
  const std::size_t huge[] = {std::size_t(1) << 40, std::size_t(1) << 40};
  EXPECT_THROW(koCreateArray(ko::DoubleClass, 2, huge, false, false), std::bad_alloc);
  // Here the count fits but the bytes do not: 2^62 elements of 8 bytes make 2^65, which also wraps
  // to 0.
  const std::size_t wide[] = {std::size_t(1) << 62};
  EXPECT_THROW(koCreateArray(ko::DoubleClass, 1, wide, false, false), std::bad_alloc);
}

TEST(StandaloneHost, AllocatorsCountBlocksAndFailOnRequest) {
  // Counts are compared with this starting value, so blocks that are already live do not disturb
  // the test.
  const std::size_t before = koStandaloneLiveBlocks();
  // A request for 0 bytes must still yield a block that is not null, is counted and has to be
  // freed.
  void* a = koMalloc(0);
  void* b = koMallocEx(16);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(koStandaloneLiveBlocks(), before + 2);
  koFree(a);
  koFreeEx(b);
  // Freeing null must leave the count alone; otherwise the comparison on the next line would be
  // off by one.
  koFreeEx(nullptr);
  EXPECT_EQ(koStandaloneLiveBlocks(), before);

  // One more koMallocEx succeeds, then each further one returns null until the switch is reset.
  // The setting outlives a failure, hence the two null checks and the reset to -1.
  koStandaloneFailMallocExAfter(1);
  void* granted = koMallocEx(8);
  EXPECT_NE(granted, nullptr);
  EXPECT_EQ(koMallocEx(8), nullptr);
  EXPECT_EQ(koMallocEx(8), nullptr);
  koStandaloneFailMallocExAfter(-1);
  koFreeEx(granted);

  // koMalloc reports failure by throwing where koMallocEx returns null. The final count shows that
  // refused requests were not counted as live blocks.
  koStandaloneFailMallocAfter(0);
  EXPECT_THROW(koMalloc(8), std::bad_alloc);
  koStandaloneFailMallocAfter(-1);
  EXPECT_EQ(koStandaloneLiveBlocks(), before);
}

TEST(ErrorChannel, RaiseThrowsTheIdentifiersOwnType) {
  EXPECT_RAISES(koErrMsgId(nb::invalidDomain()), nb::invalidDomain);
  // Without this flag the test would pass silently if koErrMsgId returned instead of throwing.
  bool caught = false;
  try {
    koErrMsgId(nb::domainMustBeNonsparse());
  } catch (const std::exception& error) {
    caught = true;
    // Casting to a reference throws std::bad_cast when the exception is of another type, which
    // fails the test instead of yielding a null pointer.
    const auto& msgIdError = dynamic_cast<const ko::MsgIdException&>(error);
    EXPECT_STREQ(msgIdError.identifier(), "images:neighborhood:domainMustBeNonsparse");
    EXPECT_NE(std::string(error.what()).find("sparse"), std::string::npos);
  }
  EXPECT_TRUE(caught);
}

TEST(ErrorChannel, EveryIdentifierHasItsOwnTextAndMessage) {
  const char* identifiers[] = {nb::DimMismatch::identifier(),
                               nb::unsupportedDataType::identifier(),
                               nb::domainMustBeRealDoubleArray::identifier(),
                               nb::domainMustBeNonsparse::identifier(),
                               nb::invalidScalarDomain::identifier(),
                               nb::invalidDomain::identifier()};
  // Entry i must name the same identifier as entry i above, and the loop bound of 6 must follow
  // both arrays when one is added.
  const char* names[] = {"DimMismatch",           "unsupportedDataType",
                         "domainMustBeRealDoubleArray", "domainMustBeNonsparse",
                         "invalidScalarDomain",   "invalidDomain"};
  for (int i = 0; i < 6; ++i) {
    const std::string id = identifiers[i];
    const std::string suffix = std::string(":") + names[i];
    // Compares the tail of the identifier, colon included, so a longer name that merely ends in
    // the same letters does not match.
    EXPECT_EQ(id.substr(id.size() - suffix.size()), suffix);
  }
  EXPECT_STRNE(nb::invalidDomain::message(), nb::invalidScalarDomain::message());
}

TEST(ErrorChannel, ExceptionsCopyThemselves) {
  const ko::MsgIdExceptionFor<nb::invalidScalarDomain> original{nb::invalidScalarDomain()};
  // The caller owns what clone returns, so it goes straight into a unique_ptr.
  std::unique_ptr<ko::MsgIdException> heapCopy(original.clone());
  EXPECT_STREQ(heapCopy->identifier(), original.identifier());
  // Rethrowing through the base pointer must throw the full derived type; a copy sliced to
  // ko::MsgIdException would not be caught as this one.
  EXPECT_THROW(heapCopy->rethrow(), ko::MsgIdExceptionFor<nb::invalidScalarDomain>);
}

}  // namespace
