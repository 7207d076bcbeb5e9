// Every kind of operation (filters, morphology, labelling, region growing,
// distances, peaks) stopped by its Cancellation after k polls: it
// throws OperationCancelled, polls no more, polls from the calling thread
// only (threads 1 and 4), and frees what it took (ASan and valgrind run
// this). A hook that never stops leaves every result as without it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "zvneighborhood/ops/BinaryMorphology.h"
#include "zvneighborhood/ops/Cancellation.h"
#include "zvneighborhood/ops/Correlation.h"
#include "zvneighborhood/ops/DistanceTransforms.h"
#include "zvneighborhood/ops/Extrema.h"
#include "zvneighborhood/ops/Labelling.h"
#include "zvneighborhood/ops/LineFilters.h"
#include "zvneighborhood/ops/Morphology.h"
#include "zvneighborhood/ops/RankFilters.h"
#include "zvneighborhood/ops/PeakCandidates.h"
#include "zvneighborhood/ops/Reconstruction.h"
#include "zvneighborhood/ops/SeparableFilters.h"
#include "zvneighborhood/ops/Watershed.h"
#include "zvneighborhood/ops/WatershedIft.h"

namespace zvneighborhood::ops {
namespace {

// Answers true from its stopAfter-th poll on (never when 0), and records
// which threads polled.
struct CountingHook {
  std::size_t stopAfter = 0;
  // Keeps counting after a true answer, so a poll made after the stop shows up as a count above
  // stopAfter.
  std::size_t polls = 0;
  // Taken when the hook is constructed, so the hook must be made on the thread that will run the
  // operation.
  std::thread::id caller = std::this_thread::get_id();
  bool otherThreadPolled = false;

  // Static because Cancellation holds a plain function and a context pointer; the hook itself
  // travels through the context.
  static bool poll(void* context) {
    auto& hook = *static_cast<CountingHook*>(context);
    ++hook.polls;
    if (std::this_thread::get_id() != hook.caller) hook.otherThreadPolled = true;
    // Compares with >= so that the answer stays true if the operation wrongly asks again.
    return hook.stopAfter != 0 && hook.polls >= hook.stopAfter;
  }
  // The result points at this hook, which must stay in place until the operation has returned.
  Cancellation cancellation() { return Cancellation{&CountingHook::poll, this}; }
};

constexpr std::size_t kSide = 320;  // enough rows for several polls in each operation

// Floating-point values in [-1, 1), or truth values true with probability density.
Image randomImage(ElementType type, std::uint32_t seed, double density = 0.45) {
  Image image(type, {kSide, kSide});
  // A fixed seed gives the same image on each call, so a failure can be repeated.
  std::mt19937 random(seed);
  if (type == ElementType::float64) {
    std::uniform_real_distribution<double> value(-1, 1);
    for (std::size_t i = 0; i < kSide * kSide; ++i) image.data<double>()[i] = value(random);
  } else {
    // Any type other than float64 is filled through bool, so boolean is the one other type to pass
    // here.
    std::bernoulli_distribution on(density);
    for (std::size_t i = 0; i < kSide * kSide; ++i) image.data<bool>()[i] = on(random);
  }
  return image;
}

Footprint box3x3() { return Footprint(Neighborhood::defaultConnectivityNeighborhood(2)); }

// The centre and its four direct neighbors, without diagonals.
Footprint plus() {
  Neighborhood neighborhood(2);
  for (const Neighborhood::Offsets& offset :
       std::vector<Neighborhood::Offsets>{{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}})
    neighborhood.addNeighbor(offset);
  return Footprint(neighborhood);
}

struct Operation {
  std::string name;
  // Writes the operation's result into output, threads and cancellation given.
  std::function<void(Image& output, unsigned threads, const Cancellation&)> run;
  // The tests allocate output with this type and derive the number of bytes to compare from it, so
  // it must match the type that run writes.
  ElementType outputType;
};

std::vector<Operation> operations() {
  // These images are static because the returned functions use them after this call has ended.
  // Static locals need no capture, so a lambda captures by copy just where it uses one of the two
  // option helpers below.
  static const Image values = randomImage(ElementType::float64, 1);
  static const Image truth = randomImage(ElementType::boolean, 2);  // many components
  // At this density the true pixels mostly connect through their four direct neighbors, so a
  // propagation has a long way to go; at the default 0.45 the paths would soon break off.
  static const Image passages = randomImage(ElementType::boolean, 3, 0.9);
  // Puts the thread count and the hook into fresh options for each run, so one run's hook, which
  // lives on the test's stack, is not carried into the next.
  const auto filterOptions = [](unsigned threads, const Cancellation& cancellation) {
    FilterOptions options;
    options.threads = threads;
    options.cancellation = cancellation;
    return options;
  };
  const auto distanceOptions = [](unsigned threads, const Cancellation& cancellation) {
    DistanceOptions options;
    options.threads = threads;
    options.cancellation = cancellation;
    return options;
  };
  return {
      {"median",
       [=](Image& out, unsigned threads, const Cancellation& c) {
         medianFilter(values.view(), out.view(), box3x3(), filterOptions(threads, c));
       },
       ElementType::float64},
      {"opening",
       [=](Image& out, unsigned threads, const Cancellation& c) {
         greyOpening(values.view(), out.view(), box3x3(), filterOptions(threads, c));
       },
       ElementType::float64},
      {"maximum along a line",
       [=](Image& out, unsigned threads, const Cancellation& c) {
         maximumFilter1d(values.view(), out.view(), 9, 1, 0, filterOptions(threads, c));
       },
       ElementType::float64},
      {"correlate",
       [=](Image& out, unsigned threads, const Cancellation& c) {
         correlate(values.view(), out.view(), box3x3(), filterOptions(threads, c));
       },
       ElementType::float64},
      {"binary closing repeated",
       [](Image& out, unsigned threads, const Cancellation& c) {
         BinaryOptions options;
         // Several iterations under one cancellation, so the stop has to end the whole sequence
         // and not just one pass.
         options.iterations = 3;
         options.threads = threads;
         options.cancellation = c;
         binaryClosing(truth.view(), out.view(), box3x3(), options);
       },
       ElementType::boolean},
      {"binary propagation",
       [](Image& out, unsigned threads, const Cancellation& c) {
         Image seed(ElementType::boolean, {kSide, kSide});
         seed.data<bool>()[0] = true;
         binaryPropagation(seed.view(), out.view(),
plus(), passages.view(), false, threads, c);
       },
       ElementType::boolean},
      {"fill holes",
       [](Image& out, unsigned threads, const Cancellation& c) {
         binaryFillHoles(truth.view(), out.view(), box3x3(), threads, c);
       },
       ElementType::boolean},
      {"label",
       [](Image& out, unsigned threads, const Cancellation& c) {
         labelComponents(truth.view(), out.view(), box3x3(), threads, c);
       },
       ElementType::int32},
      {"reconstruction",
       [](Image& out, unsigned, const Cancellation& c) {
         // The thread count is left unnamed here and in the other operations whose call takes
         // none; for them the runs with 1 and 4 threads repeat the same work.
         Image seed(ElementType::float64, {kSide, kSide});
         // Reconstruction by dilation needs a seed that is nowhere above the mask. Lowering each
         // value by 0.5 ensures that: 0.2 in the mask has -0.3 in the seed.
         for (std::size_t i = 0; i < kSide * kSide; ++i)
           seed.data<double>()[i] = values.data<double>()[i] - 0.5;
         reconstruction(seed.view(), values.view(), out.view(), box3x3(),
                        ReconstructionMethod::dilation, c);
       },
       ElementType::float64},
      {"watershed by the image foresting transform",
       [](Image& out, unsigned, const Cancellation& c) {
         // Maps [-1, 1) to 0 up to 200, which fits uint8 without wrapping: -1 becomes 0 and 0.5
         // becomes 150.
         Image grey(ElementType::uint8, {kSide, kSide});
         for (std::size_t i = 0; i < kSide * kSide; ++i)
           grey.data<std::uint8_t>()[i] =
               static_cast<std::uint8_t>(values.data<double>()[i] * 100 + 100);
         // The call has no separate marker argument: out goes in holding the markers and comes
         // back holding the result. It is cleared first so that the two corner pixels set below
         // are the only nonzero ones.
         std::memset(out.data<std::int64_t>(), 0, kSide * kSide * sizeof(std::int64_t));
         out.data<std::int64_t>()[0] = 1;
         out.data<std::int64_t>()[kSide * kSide - 1] = -2;
         watershedIft(grey.view(), out.view(), box3x3(), c);
       },
       ElementType::int64},
      {"watershed",
       [](Image& out, unsigned threads, const Cancellation& c) {
         // As above, out carries the markers in, so it must be cleared before they are set.
         std::memset(out.data<std::int32_t>(), 0, kSide * kSide * sizeof(std::int32_t));
         // Places 103 markers, each 3 columns and 37 pixels past the one before. Their labels run
         // 1, 4, 7, 3, 6, 2, 5 and then repeat, so several separate markers share a label.
         for (std::size_t i = 0; i < kSide * kSide; i += 997)
           out.data<std::int32_t>()[i] = 1 + static_cast<std::int32_t>(i % 7);
         WatershedOptions options;
         options.threads = threads;
         watershed(values.view(), out.view(), box3x3(), options, c);
       },
       ElementType::int32},
      {"regional maxima",
       [](Image& out, unsigned, const Cancellation& c) {
         regionalExtrema(values.view(), out.view(), box3x3(), ExtremumKind::maxima, ImageEdge::allowed,
                         c);
       },
       ElementType::uint8},
      {"flood",
       [](Image& out, unsigned, const Cancellation& c) {
         // About nine in ten values of [-1, 1) lie between these bounds, the same density as
         // passages, so the flood can spread far from its start at pixel 0.
         const double low = -0.9, high = 0.9;
         floodRegion(values.view(), out.view(), plus(), 0, &low, &high, c);
       },
       ElementType::uint8},
      {"Euclidean distance",
       [=](Image& out, unsigned threads, const Cancellation& c) {
         // The transform takes the view by address, so it needs a named variable that lives until
         // the call returns.
         const ImageView distances = out.view();
         euclideanDistanceTransform(truth.view(), {}, &distances, nullptr, distanceOptions(threads, c));
       },
       ElementType::float64},
      {"chamfer distance",
       [=](Image& out, unsigned threads, const Cancellation& c) {
         const ImageView distances = out.view();
         chamferDistanceTransform(truth.view(), box3x3(), &distances, nullptr, distanceOptions(threads, c));
       },
       ElementType::int32},
      {"separable correlation",
       [=](Image& out, unsigned threads, const Cancellation& c) {
         // Two sets of weights with different boundary modes, the first summing to 1 and the
         // second to 0, so that two unlike passes run under one cancellation.
         correlateSeparable(values.view(), out.view(),
                            {{0, {0.25, 0.5, 0.25}, 0, BoundaryMode::reflect},
                             {1, {1, -2, 1}, 0, BoundaryMode::wrap}},
                            filterOptions(threads, c));
       },
       ElementType::float64},
      {"labelled peak candidates",
       [](Image& out, unsigned threads, const Cancellation& c) {
         Image labels(ElementType::int32, {kSide, kSide});
         // Labels start at 1 and change every 5000 pixels, which gives 21 regions; the last holds
         // the remaining 2400 pixels.
         for (std::size_t i = 0; i < kSide * kSide; ++i)
           labels.data<std::int32_t>()[i] = 1 + static_cast<std::int32_t>(i / 5000);
         PeakWindow window;
         // Read in pairs, these are the centre and its four direct neighbors, the same shape as
         // plus().
         window.offsets = {0, 0, 1, 0, -1, 0, 0, 1, 0, -1};
         window.borderWidths = {0, 0};
         window.threads = threads;
         // The candidates come back as a list of pixel numbers. Marking them in a cleared image
         // gives a result of fixed size that can be compared byte by byte like the others.
         std::memset(out.data<std::uint8_t>(), 0, kSide * kSide);
         for (std::size_t pixel : labelPeakCandidates(values.view(), labels.view(), window, c).pixels)
           out.data<std::uint8_t>()[pixel] = 1;
       },
       ElementType::uint8},
  };
}

// Runs each operation with each thread count and stops it once at the first poll and once at the
// second. Stopping at the second poll also covers a stop after some work may have been done.
TEST(Cancellation, StopsAfterTheAskingPollFromTheCallingThreadOnly) {
  for (const Operation& operation : operations()) {
    for (const unsigned threads : {1u, 4u}) {
      // With 4 threads the calling thread has only its own slab's pieces
      // to poll between for certain.
      for (const std::size_t stopAfter : {1u, 2u}) {
        SCOPED_TRACE(operation.name + ", threads " + std::to_string(threads) + ", stop at poll " +
                     std::to_string(stopAfter));
        CountingHook hook;
        hook.stopAfter = stopAfter;
        Image output(operation.outputType, {kSide, kSide});
        EXPECT_THROW(operation.run(output, threads, hook.cancellation()), OperationCancelled);
        // A higher count means the operation polled again after being told to stop; a lower one
        // means it ended before reaching the stopping poll.
        EXPECT_EQ(hook.polls, stopAfter);
        EXPECT_FALSE(hook.otherThreadPolled);
      }
    }
  }
}

// Computes each result twice with the same thread count, first without a hook and then with one
// that counts but never stops, so a difference comes from the polling and not from the number of
// threads.
TEST(Cancellation, AHookThatNeverStopsChangesNoResult) {
  for (const Operation& operation : operations()) {
    for (const unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(operation.name + ", threads " + std::to_string(threads));
      Image expected(operation.outputType, {kSide, kSide});
      operation.run(expected, threads, Cancellation{});
      CountingHook hook;
      Image actual(operation.outputType, {kSide, kSide});
      operation.run(actual, threads, hook.cancellation());
      // Two polls are the least the other test relies on, since it stops at the second.
      EXPECT_GE(hook.polls, 2u);
      EXPECT_FALSE(hook.otherThreadPolled);
      // Comparing bytes is stricter than comparing values: it tells -0.0 from 0.0, accepts a NaN
      // with the same bits, and serves each element type without a cast. For float64 it covers 320
      // * 320 * 8 = 819200 bytes.
      EXPECT_EQ(std::memcmp(expected.data<char>(), actual.data<char>(),
                            kSide * kSide * elementSize(operation.outputType)),
                0);
    }
  }
}

}  // namespace
}  // namespace zvneighborhood::ops
