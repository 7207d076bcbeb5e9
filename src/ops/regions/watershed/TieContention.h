#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WATERSHED_TIECONTENTION_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WATERSHED_TIECONTENTION_H

// Which ties between markers of one value can change a label, found after
// a flooding that took them in some order (no watershed line, no
// compactness: pixels labelled as they go in).
//
// Markers of one value leave one after the other, each followed by the
// flood of its own pixels below that value. Take two of them next to each
// other in that order, m1 of label A and m2 of label B, and swap them. What
// m1's turn puts in gets the ages of one unbroken range, m2's the next
// range; every other item comes after both or before both. At each value u
// the items of the two ranges leave as two runs back to back (A's, then
// B's, each with the flood below u it sets off), and what the runs put in
// forms two such ranges again. Swapped, each pair of runs leaves B's first.
// Nothing else moves, and every pixel keeps its label and the pixel that
// labelled it, unless some B run would take first a pixel its twin A run
// labelled: a pixel z labelled by an A run, next to a pixel p of the B run.
// Same labels (A = B) never change anything.
//
// What a flood can see of twin runs without knowing the order that pairs
// them: a run's pixels are those taken out at its value u (u is then the
// water, the highest value taken so far) and those below the water that
// they label and take out at once. So each pixel carries a hash of the
// waters of the runs along the chain of pixels that labelled it from its
// marker (one more each time a pixel leaves at the water), twin runs carry
// the same, and where a pixel taken out meets a pixel labelled otherwise by
// a chain of the same hash, the flood notes the two labels and the water.
// Neither the chains nor the waters depend on the order of the markers of
// one value, as long as no swap changes a label: so the markers of a value
// can be taken in any order, with the same labels, unless two of them with
// different labels were noted together at a water at or above their value.
// Any order is reached by swaps of neighbours. A hash collision only notes
// too much.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zvneighborhood::ops {

// The markers' values and labels, grouped by value: the groups whose
// markers carry more than one label are the ties that may matter.
class TieGroups {
 public:
  struct Marker {
    std::size_t rank;
    std::int32_t label;
  };

  explicit TieGroups(std::vector<Marker> markers) : markers_(std::move(markers)) {
    std::sort(markers_.begin(), markers_.end(), [](const Marker& a, const Marker& b) {
      return a.rank != b.rank ? a.rank < b.rank : a.label < b.label;
    });
    for (std::size_t begin = 0; begin < markers_.size();) {
      std::size_t end = begin + 1;
      while (end < markers_.size() && markers_[end].rank == markers_[begin].rank) ++end;
      if (markers_[end - 1].label != markers_[begin].label) mixed_.push_back({begin, end});
      begin = end;
    }
  }

  struct Range {
    std::size_t begin;
    std::size_t end;
  };
  // The groups of two labels or more, by rank.
  const std::vector<Range>& mixed() const { return mixed_; }
  std::size_t rankOf(const Range& group) const { return markers_[group.begin].rank; }
  const Marker& marker(std::size_t i) const { return markers_[i]; }

 private:
  std::vector<Marker> markers_;
  std::vector<Range> mixed_;
};

class TieContention {
 public:
  // chains: one per pixel, shared by the floods of parts that never meet.
  explicit TieContention(std::vector<std::uint16_t>& chains) : chains_(&chains) {}

  // For a flood from scratch: nothing noted, the water at rank.
  void reset(std::size_t rank) {
    met_.clear();
    water_ = rank;
  }
  // For the flood of another part: the water back at the lowest.
  void lowerWater() { water_ = 0; }
  // What another flood (of other parts) noted.
  void absorb(const TieContention& other) {
    for (const auto& [key, water] : other.met_) met_[key] = std::max(met_[key], water);
  }

  // A marker: the start of its chain.
  static void mark(std::vector<std::uint16_t>& chains, std::size_t marker) {
    chains[marker] = kStart;
  }
  // The chain that labelled p (to carry in the queue beside p).
  std::uint16_t chainOf(std::size_t p) const { return (*chains_)[p]; }

  // A pixel taken out at rank, labelled by chain.
  void take(std::uint16_t chain, std::size_t rank) {
    water_ = std::max(water_, rank);
    current_ = rank == water_ ? extended(chain, water_) : chain;
  }
  // The chain of the pixel taken out last.
  std::uint16_t current() const { return current_; }

  // Pixel q labelled by the pixel taken out last.
  void labelled(std::size_t q) { (*chains_)[q] = current_; }

  // The pixel taken out last, of label, meets q, labelled other.
  void meets(std::size_t q, std::int32_t other, std::int32_t label) {
    if (other == label || (*chains_)[q] != current_) return;
    std::size_t& water = met_[pairKey(other, label)];
    water = std::max(water, water_ + 1);  // + 1: 0 is "never met"
  }

  // The ranks of groups at or above `from` whose ties may change a label.
  std::vector<std::size_t> matter(const TieGroups& groups, std::size_t from) const {
    // For each label, the mixed groups it is in (from `from` up).
    std::unordered_map<std::int32_t, std::vector<std::size_t>> groupsOf;
    for (const TieGroups::Range& group : groups.mixed()) {
      if (groups.rankOf(group) < from) continue;
      for (std::size_t i = group.begin; i < group.end; ++i) {
        std::vector<std::size_t>& of = groupsOf[groups.marker(i).label];
        if (of.empty() || of.back() != groups.rankOf(group)) of.push_back(groups.rankOf(group));
      }
    }
    std::vector<std::size_t> ranks;
    std::vector<std::size_t> both;
    for (const auto& [key, water] : met_) {
      const auto a = groupsOf.find(static_cast<std::int32_t>(key >> 32));
      const auto b = groupsOf.find(static_cast<std::int32_t>(key & 0xFFFFFFFFu));
      if (a == groupsOf.end() || b == groupsOf.end()) continue;
      both.clear();
      std::set_intersection(a->second.begin(), a->second.end(), b->second.begin(),
                            b->second.end(), std::back_inserter(both));
      for (std::size_t rank : both)
        if (rank < water) ranks.push_back(rank);
    }
    std::sort(ranks.begin(), ranks.end());
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    return ranks;
  }

 private:
  static constexpr std::uint16_t kStart = 0x3C6E;

  // A chain's hash and one more run at water.
  static std::uint16_t extended(std::uint16_t chain, std::size_t water) {
    std::uint32_t hash = (chain + 1u) * 0x9E3779B1u ^ static_cast<std::uint32_t>(water * 0x85EBCA77u);
    hash ^= hash >> 15;
    hash *= 0x2C1B3C6Du;
    hash ^= hash >> 16;
    return static_cast<std::uint16_t>(hash);
  }

  static std::uint64_t pairKey(std::int32_t a, std::int32_t b) {
    if (b < a) std::swap(a, b);
    return (std::uint64_t{static_cast<std::uint32_t>(a)} << 32) | static_cast<std::uint32_t>(b);
  }

  // Per pixel, the hash of the chain that labelled it (16 bits: a collision
  // in 65536 notes too much, for half the memory traffic of 32).
  std::vector<std::uint16_t>* chains_;
  std::unordered_map<std::uint64_t, std::size_t> met_;
  std::uint16_t current_ = 0;
  std::size_t water_ = 0;
};

}  // namespace zvneighborhood::ops

#endif
