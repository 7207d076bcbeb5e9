#ifndef ZVNEIGHBORHOOD_SRC_OPS_LABELLING_SLABFOREST_H
#define ZVNEIGHBORHOOD_SRC_OPS_LABELLING_SLABFOREST_H

#include <algorithm>
#include <cstddef>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace zvneighborhood::ops {

// The forest of a labelling's slabs joined where they lie: each slab keeps
// its entries in its own array, so that none is moved into one forest
// before its faces are joined. An entry numbered x overall (its slab's base
// plus its number in the slab) holds a parent in its own slab as the
// parent's number in the slab, and a parent in an earlier slab, which only
// the joins across faces make, as the parent's overall number tagged by the
// top bit. The joins run on several threads at once, by uniteConcurrently's
// rules (RunForest.h): every entry read and written atomically, roots linked
// by compare and swap below smaller roots, so that a tree's root is its
// smallest number whatever the threads' order.
class SlabForest {
 public:
  struct Part {
    std::size_t base = 0;            // overall number of its first entry
    std::size_t* parent = nullptr;   // its entries
  };
  static constexpr std::size_t kOverall = std::size_t(1)
                                          << (std::numeric_limits<std::size_t>::digits - 1);

  // parts in the order of their bases.
  explicit SlabForest(std::vector<Part> parts) : parts_(std::move(parts)) {
    bases_.reserve(parts_.size());
    for (const Part& part : parts_) bases_.push_back(part.base);
  }

  // The root of entry x of part s (halving its path), and the root's part.
  std::pair<std::size_t, std::size_t> findRoot(std::size_t x, std::size_t s) const {
    for (;;) {
      const Part& part = parts_[s];
      std::size_t* const slot = &part.parent[x - part.base];
      const std::size_t value = __atomic_load_n(slot, __ATOMIC_RELAXED);
      if (value == x - part.base) return {x, s};
      const std::size_t p = overall(value, part);
      const std::size_t ps = (value & kOverall) != 0 ? partOf(p) : s;
      const Part& parentPart = parts_[ps];
      const std::size_t parentValue =
          __atomic_load_n(&parentPart.parent[p - parentPart.base], __ATOMIC_RELAXED);
      if (parentValue == p - parentPart.base) return {p, ps};
      const std::size_t grandparent = overall(parentValue, parentPart);
      // grandparent < p < x: in x's part exactly when not below its base.
      __atomic_store_n(slot, grandparent >= part.base ? grandparent - part.base : grandparent | kOverall,
                       __ATOMIC_RELAXED);
      x = grandparent;
      s = (parentValue & kOverall) != 0 ? partOf(grandparent) : ps;
    }
  }

  // Joins the trees of entry a of part sa and entry b of part sb.
  void unite(std::size_t a, std::size_t sa, std::size_t b, std::size_t sb) const {
    for (;;) {
      std::tie(a, sa) = findRoot(a, sa);
      std::tie(b, sb) = findRoot(b, sb);
      if (a == b) return;
      if (a < b) {
        std::swap(a, b);
        std::swap(sa, sb);
      }
      const Part& part = parts_[sa];
      std::size_t expected = a - part.base;
      const std::size_t link = b >= part.base ? b - part.base : b | kOverall;
      if (__atomic_compare_exchange_n(&part.parent[a - part.base], &expected, link, false,
                                      __ATOMIC_RELAXED, __ATOMIC_RELAXED))
        return;
    }
  }

  // The overall number of the parent that value (an entry of part) holds.
  static std::size_t overall(std::size_t value, const Part& part) {
    return (value & kOverall) != 0 ? value & ~kOverall : part.base + value;
  }

  // The part holding entry x.
  std::size_t partOf(std::size_t x) const {
    return static_cast<std::size_t>(std::upper_bound(bases_.begin(), bases_.end(), x) -
                                    bases_.begin()) - 1;
  }

 private:
  std::vector<Part> parts_;
  std::vector<std::size_t> bases_;
};

}  // namespace zvneighborhood::ops

#endif
