#include "zvneighborhood/ops/PeakSpacing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace zvneighborhood::ops {
namespace {

// numpy's sum of n doubles (n >= 1) as its add.reduce takes it: the first
// element, plus the pairwise sum of the others.
double pairwiseSum(const double* terms, std::size_t n) {
  if (n < 8) {
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += terms[i];
    return sum;
  }
  if (n <= 128) {
    double r[8];
    for (std::size_t j = 0; j < 8; ++j) r[j] = terms[j];
    std::size_t i = 8;
    for (; i + 8 <= n; i += 8)
      for (std::size_t j = 0; j < 8; ++j) r[j] += terms[i + j];
    double sum = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
    for (; i < n; ++i) sum += terms[i];
    return sum;
  }
  std::size_t half = n / 2;
  half -= half % 8;
  return pairwiseSum(terms, half) + pairwiseSum(terms + half, n - half);
}

double reducedSum(const double* terms, std::size_t n) {
  return n == 1 ? terms[0] : terms[0] + pairwiseSum(terms + 1, n - 1);
}

// |d|^p as numpy's power takes it, with its exact shortcuts for p = 1, 2.
double powered(double difference, double pNorm) {
  if (pNorm == 1.0) return difference;
  if (pNorm == 2.0) return difference * difference;
  return std::pow(difference, pNorm);
}

class Distance {
 public:
  Distance(std::size_t numDims, double pNorm) : terms_(numDims), pNorm_(pNorm) {}

  double operator()(const std::int64_t* a, const std::int64_t* b) {
    const std::size_t n = terms_.size();
    if (std::isinf(pNorm_)) {
      double most = 0.0;
      for (std::size_t i = 0; i < n; ++i) most = std::max(most, absoluteDifference(a[i], b[i]));
      return most;
    }
    for (std::size_t i = 0; i < n; ++i) terms_[i] = powered(absoluteDifference(a[i], b[i]), pNorm_);
    return std::pow(reducedSum(terms_.data(), n), 1.0 / pNorm_);
  }

 private:
  static double absoluteDifference(std::int64_t a, std::int64_t b) {
    // The difference as int64 arithmetic wraps it, as numpy's does.
    const auto difference = static_cast<std::int64_t>(static_cast<std::uint64_t>(a) -
                                                      static_cast<std::uint64_t>(b));
    return std::fabs(static_cast<double>(difference));
  }

  std::vector<double> terms_;
  double pNorm_;
};

// A cell's key: its coordinates mixed into 64 bits. Two cells may share a
// key; that only adds points to test by distance.
std::uint64_t cellKey(const std::int64_t* cell, std::size_t numDims) {
  std::uint64_t key = 0x9e3779b97f4a7c15ULL;
  for (std::size_t i = 0; i < numDims; ++i) {
    key ^= static_cast<std::uint64_t>(cell[i]) + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2);
    key *= 0xff51afd7ed558ccdULL;
  }
  return key;
}

}  // namespace

std::vector<std::size_t> thinPeaks(const std::int64_t* coordinates, std::size_t count,
                                   std::size_t numDims, double spacing, double pNorm,
                                   std::size_t maxOut) {
  if (!(pNorm > 0.0)) throw std::invalid_argument("thinPeaks: the p-norm must be positive");
  if (std::isnan(spacing)) throw std::invalid_argument("thinPeaks: the spacing is NaN");
  std::vector<std::size_t> kept;
  if (count == 0 || maxOut == 0) return kept;
  if (spacing <= 1.0 || numDims == 0) {
    for (std::size_t row = 0; row < count && kept.size() < maxOut; ++row) kept.push_back(row);
    return kept;
  }
  // Points closer than the spacing lie in the same or adjacent cells along
  // every axis (for any p > 0, each coordinate's difference is at most the
  // distance).
  std::size_t numAround = 1;
  for (std::size_t i = 0; i < numDims; ++i) {
    if (numAround > std::numeric_limits<std::size_t>::max() / 3)
      throw std::invalid_argument("thinPeaks: too many dimensions");
    numAround *= 3;
  }
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> keptByCell;
  std::vector<std::int64_t> cell(numDims), around(numDims);
  Distance distance(numDims, pNorm);
  for (std::size_t row = 0; row < count; ++row) {
    const std::int64_t* point = coordinates + row * numDims;
    for (std::size_t i = 0; i < numDims; ++i)
      cell[i] = static_cast<std::int64_t>(std::floor(static_cast<double>(point[i]) / spacing));
    bool near = false;
    for (std::size_t step = 0; step < numAround && !near; ++step) {
      std::size_t rest = step;
      for (std::size_t i = 0; i < numDims; ++i, rest /= 3)
        around[i] = cell[i] + static_cast<std::int64_t>(rest % 3) - 1;
      const auto found = keptByCell.find(cellKey(around.data(), numDims));
      if (found == keptByCell.end()) continue;
      for (std::size_t other : found->second)
        if (distance(point, coordinates + other * numDims) < spacing) {
          near = true;
          break;
        }
    }
    if (near) continue;
    kept.push_back(row);
    keptByCell[cellKey(cell.data(), numDims)].push_back(row);
    if (kept.size() >= maxOut) break;
  }
  return kept;
}

}  // namespace zvneighborhood::ops
