/*
 * Compares an output with its reference, first byte for byte and, only when that fails, pixel by
 * pixel for the largest relative difference.
 */
#include "OutputCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zvbench {

OutputCheck checkOutput(const std::vector<float>& output, const std::vector<float>& reference) {
  if (output.size() != reference.size())
    return {false, std::numeric_limits<double>::infinity()};
  const bool identical =
      std::memcmp(output.data(), reference.data(), output.size() * sizeof(float)) == 0;
  double largest = 0.0;
  for (std::size_t i = 0; i < output.size() && !identical; ++i) {
    const double difference = std::fabs(double{output[i]} - double{reference[i]});
    // The floor keeps a zero reference from dividing by zero: 0.5 against 0 gives 5e29.
    const double scale = std::max(std::fabs(double{reference[i]}), 1e-30);
    // A NaN marks a pixel the row never wrote.
    largest = std::isnan(difference) ? std::numeric_limits<double>::infinity()
                                     : std::max(largest, difference / scale);
  }
  return {identical, largest};
}

}  // namespace zvbench
