#ifndef ZVNEIGHBORHOOD_FUZZ_FUZZINPUT_H
#define ZVNEIGHBORHOOD_FUZZ_FUZZINPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The fuzzer's bytes, read front to back as small integers. Past the end
// every read gives 0, so that any input decodes to some case.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}

  std::uint8_t byte() {
    if (left_ == 0) return 0;
    --left_;
    return *data_++;
  }

  // A value of T from the next sizeof(T) bytes, little-endian.
  template <class T>
  T integer() {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) bits |= std::uint64_t{byte()} << (8 * i);
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  // A value in [0, bound); bound is at most 256.
  unsigned below(unsigned bound) { return byte() % bound; }

  // The bytes not read yet.
  const std::uint8_t* rest() const { return data_; }
  std::size_t restSize() const { return left_; }

 private:
  const std::uint8_t* data_;
  std::size_t left_;
};

// A property that every input must keep; a violation stops the fuzzer with
// the failed condition, and libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

#endif
