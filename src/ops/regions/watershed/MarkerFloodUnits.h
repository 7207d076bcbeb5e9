#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WATERSHED_MARKERFLOODUNITS_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_WATERSHED_MARKERFLOODUNITS_H

// A flooding on many threads with the labels of one: the parts of the
// image that no flood crosses, flooded apart.
//
// A flood moves only from a pixel taken out to its unlabelled neighbours in
// the mask, so the components of the unlabelled pixels in the mask (under
// the footprint and its mirror image: the units) never meet: a pixel of one
// reads and writes only its own unit and the markers, whose labels never
// change. A marker touching several units puts pixels into each; taken out
// once per unit, each time putting in only that unit's, it adds to each
// unit what it would have. Within a unit the queue's order between its own
// pixels is what it was in the one queue: the ages of its pixels keep their
// order, whatever the other units put in between. With the watershed line a
// marker reads its neighbours' labels and clears its own mask, so it binds
// the units it touches: the units are then the mask's components.
//
// What no unit can see is the binary heap's order between markers of one
// value, which depends on every item in the heap. So the flood first runs in
// one heap until the last marker whose ties can change a label in its unit
// (MarkerFlood::markTies's rule, per unit; with compactness any two of one
// value) has been taken out, then hands each unit what it holds of the heap.
// NaN orders nothing: an image with NaN floods in one queue.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <tuple>
#include <type_traits>
#include <vector>

#include "src/ops/engine/SlabThreads.h"
#include "src/ops/regions/watershed/MarkerFlood.h"
#include "zvneighborhood/ops/Labelling.h"

namespace zvneighborhood::ops {

template <class T>
bool MarkerFlood<T>::runInUnits(unsigned threads, const Cancellation& cancellation,
                                const std::optional<ValueRanks<T>>& ranks) {
  const bool ranked = ranks && ranks->ranked();
  if constexpr (std::is_floating_point_v<T>) {
    if (!ranked)
      for (std::size_t p = 0; p < numPixels_; ++p)
        if ((!mask_ || mask_[p]) && std::isnan(image_[p])) return false;
  }
  std::vector<unsigned char> open(numPixels_);
  for (std::size_t p = 0; p < numPixels_; ++p)
    open[p] = (!mask_ || mask_[p]) && (watershedLine_ || labels_[p] == 0);
  std::set<Neighborhood::Offsets> mirrored(offsets_.begin(), offsets_.end());
  for (Neighborhood::Offsets offset : offsets_) {
    for (std::int64_t& step : offset) step = -step;
    mirrored.insert(offset);
  }
  Neighborhood both(sizes_.size());
  for (const Neighborhood::Offsets& offset : mirrored) both.addNeighbor(offset);
  Labelling labelled = labelComponents(ConstImageView(open.data(), sizes_), Footprint(both),
                                       ElementType::int32, threads, cancellation);
  if (labelled.numComponents < 2) return false;
  std::vector<unsigned char>().swap(open);
  const auto* units = static_cast<const std::int32_t*>(labelled.labels.view().data());

  // The units each marker floods into, markers in linear order.
  std::vector<UnitTouch> touches;
  std::vector<std::size_t> markers;
  for (std::size_t p = 0; p < numPixels_; ++p) {
    if (labels_[p] == 0) continue;
    markers.push_back(p);
    const std::size_t first = touches.size();
    const auto touch = [&](std::int32_t unit) {
      for (std::size_t t = first; t < touches.size(); ++t)
        if (touches[t].unit == unit) return;
      touches.push_back({p, unit});
    };
    if (watershedLine_)
      touch(units[p]);
    else
      cursor_.walker.forEach(p, [&](std::size_t q) {
        if (units[q] != 0) touch(units[q]);
      });
  }

  const std::size_t numUnits = labelled.numComponents;
  if (checksTies(ranks))
    return floodUnitsCheckingTies(threads, units, numUnits, touches, markers, *ranks);

  // The markers whose order among those of their value matters in a unit.
  std::vector<std::size_t> tied;
  if (ties_ != MarkerTies::raster) {
    std::vector<std::tuple<std::int32_t, double, std::int32_t, std::size_t>> keyed;
    for (const UnitTouch& t : touches)
      keyed.emplace_back(t.unit, static_cast<double>(image_[t.marker]), labels_[t.marker],
                         t.marker);
    std::sort(keyed.begin(), keyed.end());
    const bool anyTwo = labelsAsTaken_;
    for (std::size_t begin = 0; begin < keyed.size();) {
      std::size_t end = begin + 1;
      while (end < keyed.size() && std::get<0>(keyed[end]) == std::get<0>(keyed[begin]) &&
             std::get<1>(keyed[end]) == std::get<1>(keyed[begin]))
        ++end;
      const bool differ = anyTwo ? end - begin > 1
                                 : std::get<2>(keyed[end - 1]) != std::get<2>(keyed[begin]);
      if (differ)
        for (std::size_t k = begin; k < end; ++k) tied.push_back(std::get<3>(keyed[k]));
      begin = end;
    }
    std::sort(tied.begin(), tied.end());
    tied.erase(std::unique(tied.begin(), tied.end()), tied.end());
  }

  PeerHeap heap;
  const bool raster = ties_ == MarkerTies::raster;
  for (std::size_t p : markers)
    heap.push(FloodItem{static_cast<double>(image_[p]), raster ? cursor_.age++ : 0, p, p});
  const auto pushToHeap = [&heap](const FloodItem& item) { heap.push(item); };
  for (std::size_t left = tied.size(); left > 0 && !heap.empty();) {
    const FloodItem item = heap.pop();
    if (item.index == item.source && std::binary_search(tied.begin(), tied.end(), item.index))
      --left;
    take(cursor_, item, pushToHeap);
  }

  // What each unit holds of the heap, in the heap's order, units one after
  // another (a counting sort by unit).
  std::vector<FloodItem> waiting = heap.release();
  std::sort(waiting.begin(), waiting.end(), floodsBefore);
  std::vector<std::size_t> starts(numUnits + 2, 0);
  const auto forEachUnitOf = [&](const FloodItem& item, auto&& visit) {
    if (item.index != item.source || watershedLine_) {
      visit(units[item.index]);
      return;
    }
    const auto byMarker = [](const UnitTouch& t, std::size_t m) { return t.marker < m; };
    for (auto t = std::lower_bound(touches.begin(), touches.end(), item.index, byMarker);
         t != touches.end() && t->marker == item.index; ++t)
      visit(t->unit);
  };
  for (const FloodItem& item : waiting)
    forEachUnitOf(item, [&](std::int32_t unit) { ++starts[static_cast<std::size_t>(unit) + 1]; });
  for (std::size_t u = 1; u < starts.size(); ++u) starts[u] += starts[u - 1];
  std::vector<FloodItem> byUnit(starts.back());
  {
    std::vector<std::size_t> fill(starts.begin(), starts.end() - 1);
    for (const FloodItem& item : waiting)
      forEachUnitOf(item, [&](std::int32_t unit) {
        byUnit[fill[static_cast<std::size_t>(unit)]++] = item;
      });
  }
  std::vector<FloodItem>().swap(waiting);

  const std::vector<std::int32_t> order = unitsLargestFirst(units, numUnits, starts);

  std::atomic<std::size_t> next{0};
  const std::uint64_t age = cursor_.age;
  const std::size_t workers = std::min<std::size_t>(resolveThreadCount(threads), order.size());
  runSlabs(workers, threads, static_cast<double>(numPixels_), stop_,
           [&](std::size_t, std::size_t) {
             FloodCursor cursor{cursor_.walker, age, stop_.inOwnerThread()};
             std::optional<BucketQueue<SourcedPixel>> buckets;
             if (ranked) buckets.emplace(ranks->numRanks());
             PeerHeap unitHeap;
             for (;;) {
               const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
               if (i >= order.size()) break;
               const std::int32_t unit = order[i];
               const FloodItem* first = byUnit.data() + starts[static_cast<std::size_t>(unit)];
               const FloodItem* last = byUnit.data() + starts[static_cast<std::size_t>(unit) + 1];
               const std::int32_t* within = watershedLine_ ? nullptr : units;
               if (ranked) {
                 const auto push = [&](const FloodItem& item) {
                   buckets->push((*ranks)(image_[item.index]), {item.index, item.source});
                 };
                 std::for_each(first, last, push);
                 while (!buckets->empty()) {
                   const SourcedPixel entry = buckets->pop().entry;
                   take(cursor, FloodItem{0, 0, entry.index, entry.source}, push, within, unit);
                 }
               } else {
                 const auto push = [&](const FloodItem& item) { unitHeap.push(item); };
                 std::for_each(first, last, push);
                 while (!unitHeap.empty()) take(cursor, unitHeap.pop(), push, within, unit);
               }
             }
           });
  return true;
}

// The units that hold something to flood (starts[u] to starts[u + 1]), the
// largest first, so that no worker is left with a large one at the end.
template <class T>
std::vector<std::int32_t> MarkerFlood<T>::unitsLargestFirst(
    const std::int32_t* units, std::size_t numUnits, const std::vector<std::size_t>& starts) const {
  std::vector<std::size_t> pixels(numUnits + 1, 0);
  for (std::size_t p = 0; p < numPixels_; ++p) ++pixels[static_cast<std::size_t>(units[p])];
  std::vector<std::int32_t> order;
  for (std::size_t u = 1; u <= numUnits; ++u)
    if (starts[u + 1] > starts[u]) order.push_back(static_cast<std::int32_t>(u));
  std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
    return pixels[static_cast<std::size_t>(a)] > pixels[static_cast<std::size_t>(b)];
  });
  return order;
}

// Each unit flooded through buckets on the pool's threads, its markers in
// linear order, noting what TieContention needs: a unit's flood is the
// whole flood's restricted to it, so a tie changes no label unless it does
// in some unit. If some may, the labels go back to the markers and false
// sends the flood to one thread, which checks from scratch.
template <class T>
bool MarkerFlood<T>::floodUnitsCheckingTies(unsigned threads, const std::int32_t* units,
                                            std::size_t numUnits,
                                            const std::vector<UnitTouch>& touches,
                                            const std::vector<std::size_t>& markers,
                                            const ValueRanks<T>& ranks) {
  std::vector<TieGroups::Marker> keyed;
  for (std::size_t p : markers) keyed.push_back({ranks(image_[p]), labels_[p]});
  const TieGroups groups(keyed);
  std::vector<std::uint16_t> chains(groups.mixed().empty() ? 0 : numPixels_);
  if (!chains.empty())
    for (std::size_t p : markers) TieContention::mark(chains, p);
  // Each unit's markers, in linear order (touches are): a counting sort.
  std::vector<std::size_t> starts(numUnits + 2, 0);
  for (const UnitTouch& t : touches) ++starts[static_cast<std::size_t>(t.unit) + 1];
  for (std::size_t u = 1; u < starts.size(); ++u) starts[u] += starts[u - 1];
  std::vector<std::size_t> byUnit(touches.size());
  {
    std::vector<std::size_t> fill(starts.begin(), starts.end() - 1);
    for (const UnitTouch& t : touches) byUnit[fill[static_cast<std::size_t>(t.unit)]++] = t.marker;
  }
  const std::vector<std::int32_t> order = unitsLargestFirst(units, numUnits, starts);
  if (order.empty()) return true;
  const std::size_t workers = std::min<std::size_t>(resolveThreadCount(threads), order.size());
  std::vector<TieContention> noted(workers, TieContention(chains));
  std::atomic<std::size_t> next{0};
  runSlabs(workers, threads, static_cast<double>(numPixels_), stop_,
           [&](std::size_t worker, std::size_t) {
             FloodCursor cursor{cursor_.walker, 0, stop_.inOwnerThread()};
             BucketQueue<LabelledPixel<std::size_t>> queue(ranks.numRanks());
             for (;;) {
               const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
               if (i >= order.size()) break;
               const auto unit = static_cast<std::size_t>(order[i]);
               for (std::size_t k = starts[unit]; k < starts[unit + 1]; ++k)
                 queue.push(ranks(image_[byUnit[k]]),
                            {byUnit[k], labels_[byUnit[k]], chains.empty() ? std::uint16_t{0}
                                                                           : chains[byUnit[k]]});
               noted[worker].lowerWater();
               if (chains.empty())
                 floodRanked<false>(cursor, queue, ranks, nullptr, units, order[i]);
               else
                 floodRanked<true>(cursor, queue, ranks, &noted[worker], units, order[i]);
             }
           });
  if (chains.empty()) return true;
  for (std::size_t w = 1; w < workers; ++w) noted[0].absorb(noted[w]);
  if (noted[0].matter(groups, 0).empty()) return true;
  std::fill(labels_, labels_ + numPixels_, 0);
  for (std::size_t m = 0; m < markers.size(); ++m) labels_[markers[m]] = keyed[m].label;
  return false;
}

}  // namespace zvneighborhood::ops

#endif
