#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_MEASURE_REGIONLOOKUP_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_MEASURE_REGIONLOOKUP_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "zvneighborhood/ops/Measurements.h"

namespace zvneighborhood::ops {

// The region of a label: a table indexed by label - least listed label
// where the listed labels are integers that span little more than their
// count, else a binary search of the list; -1 for a label of no region.
// Asked once per run of equal labels, not per pixel. Regions::eachLabel
// (taken only where growing says the caller sizes its accumulators as
// labels come): label - 1, or the limit for a label above it or below 0
// (so that a caller refusing negative labels learns of them in the same
// pass).
enum class Growing { refused, taken };

template <class L>
class RegionLookup {
 public:
  explicit RegionLookup(const Regions& regions, Growing growing = Growing::refused)
      : kind_(regions.kind()), limit_(regions.limit()) {
    if (kind_ == Regions::Kind::eachLabel && growing == Growing::refused)
      throw std::invalid_argument("measurements: regions of each label are taken by measureRegions alone");
    if (kind_ != Regions::Kind::listedLabels) return;
    const ConstImageView& listed = regions.listed();
    const L* data = static_cast<const L*>(listed.data());
    const std::ptrdiff_t stride = listed.numDims() ? listed.strides()[0] : 1;
    listed_.resize(listed.numPixels());
    for (std::size_t k = 0; k < listed_.size(); ++k) listed_[k] = data[static_cast<std::ptrdiff_t>(k) * stride];
    if constexpr (std::is_integral_v<L> && !std::is_same_v<L, bool>) {
      if (listed_.empty()) return;
      const auto span = static_cast<std::uint64_t>(listed_.back()) - static_cast<std::uint64_t>(listed_.front());
      if (span > 4 * static_cast<std::uint64_t>(listed_.size()) + kSmallTable) return;
      least_ = listed_.front();
      table_.assign(static_cast<std::size_t>(span) + 1, -1);
      for (std::size_t k = 0; k < listed_.size(); ++k)
        table_[static_cast<std::size_t>(static_cast<std::uint64_t>(listed_[k]) -
                                        static_cast<std::uint64_t>(least_))] = static_cast<std::int64_t>(k);
    }
  }

  std::int64_t operator()(L label) const {
    switch (kind_) {
      case Regions::Kind::wholeImage: return 0;
      case Regions::Kind::positiveLabels: return label > L(0) ? 0 : -1;
      case Regions::Kind::eachLabel:
        if constexpr (std::is_integral_v<L>) {
          if (label == L(0)) return -1;
          if (!(label > L(0))) return static_cast<std::int64_t>(limit_);
          const auto value = static_cast<std::uint64_t>(label);
          return static_cast<std::int64_t>(value <= limit_ ? value - 1 : limit_);
        }
        return -1;
      case Regions::Kind::listedLabels: break;
    }
    if constexpr (std::is_integral_v<L> && !std::is_same_v<L, bool>) {
      if (!table_.empty()) {
        if (label < least_) return -1;
        const auto at = static_cast<std::uint64_t>(label) - static_cast<std::uint64_t>(least_);
        return at < table_.size() ? table_[static_cast<std::size_t>(at)] : -1;
      }
    }
    const auto found = std::lower_bound(listed_.begin(), listed_.end(), label);
    return found != listed_.end() && *found == label ? found - listed_.begin() : -1;
  }

 private:
  static constexpr std::uint64_t kSmallTable = 1 << 16;
  Regions::Kind kind_;
  std::uint64_t limit_;
  std::vector<L> listed_;
  L least_{};
  std::vector<std::int64_t> table_;
};

}  // namespace zvneighborhood::ops

#endif
