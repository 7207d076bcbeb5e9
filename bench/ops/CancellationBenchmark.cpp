// What polling a Cancellation costs: operations on 1024 x 1024 images run
// without a hook and with one that, like the Python module's, reads the
// clock and answers "go on" (it would take the GIL once per 10 ms). The
// hook makes the slabs run in pieces and the row loops count pixels.
// Usage: zvneighborhood_cancellation_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "zvneighborhood/ops/BinaryMorphology.h"
#include "zvneighborhood/ops/Correlation.h"
#include "zvneighborhood/ops/Labelling.h"
#include "zvneighborhood/ops/RankFilters.h"
#include "zvneighborhood/ops/Reconstruction.h"

namespace {

using namespace zvneighborhood::ops;

constexpr std::size_t kSide = 1024;

// Both paths return false, so the hook never stops an operation and the benchmark measures only
// what polling adds. The deadline is kept per thread, so threads neither share nor lock it; calls
// within 10 ms of the last renewal cost one clock read and a comparison.
bool clockThrottledPoll(void*) {
  thread_local std::chrono::steady_clock::time_point nextPoll;
  const auto now = std::chrono::steady_clock::now();
  if (now < nextPoll) return false;
  nextPoll = now + std::chrono::milliseconds(10);
  return false;
}

// The benchmark's first argument picks the hook: 0 gives a default Cancellation, anything else the
// polling one.
Cancellation hookFor(const benchmark::State& state) {
  return state.range(0) ? Cancellation{&clockThrottledPoll, nullptr} : Cancellation{};
}

// T must be the element type that type names, since the pixels are written through data<T>().
// Values are drawn from [low, high) and then cast, so for uint8 the range 0 to 255 truncates to 0
// to 254. The fixed seed gives the same image on each run.
template <class T>
Image randomImage(ElementType type, T low, T high, std::uint32_t seed) {
  Image image(type, {kSide, kSide});
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(static_cast<double>(low), static_cast<double>(high));
  for (std::size_t i = 0; i < kSide * kSide; ++i)
    image.data<T>()[i] = static_cast<T>(value(random));
  return image;
}

// All mask elements are 1, so box(5) sets 25 of them and box(15) sets 225.
Footprint box(std::size_t side) {
  const std::vector<std::uint8_t> mask(side * side, 1);
  return Footprint::fromMask(ConstImageView(mask.data(), {side, side}));
}

const Image& grey() {
  static const Image image = randomImage<std::uint8_t>(ElementType::uint8, 0, 255, 1);
  return image;
}

const Image& values() {
  static const Image image = randomImage<float>(ElementType::float32, 0, 1, 2);
  return image;
}

// About 55% of the pixels are true. The lambda runs once, on the first call, and later calls
// return the same image.
const Image& truth() {
  static const Image image = [] {
    Image bits(ElementType::boolean, {kSide, kSide});
    std::mt19937 random(3);
    std::bernoulli_distribution on(0.55);
    for (std::size_t i = 0; i < kSide * kSide; ++i) bits.data<bool>()[i] = on(random);
    return bits;
  }();
  return image;
}

// Argument 1 is the thread count and argument 0 the hook, in the order hookAndThreads passes them.
FilterOptions filterOptions(const benchmark::State& state) {
  FilterOptions options;
  options.threads = static_cast<unsigned>(state.range(1));
  options.cancellation = hookFor(state);
  return options;
}

void medianBox5(benchmark::State& state) {
  Image output(ElementType::uint8, {kSide, kSide});
  const Footprint footprint = box(5);
  for (auto _ : state) medianFilter(grey().view(), output.view(), footprint, filterOptions(state));
}

void medianBox15(benchmark::State& state) {
  Image output(ElementType::uint8, {kSide, kSide});
  const Footprint footprint = box(15);
  for (auto _ : state) medianFilter(grey().view(), output.view(), footprint, filterOptions(state));
}

void correlateBox5(benchmark::State& state) {
  Image output(ElementType::float32, {kSide, kSide});
  const Footprint footprint = box(5);
  for (auto _ : state) correlate(values().view(), output.view(), footprint, filterOptions(state));
}

void labelBox3(benchmark::State& state) {
  Image labels(ElementType::int32, {kSide, kSide});
  const Footprint footprint = box(3);
  for (auto _ : state)
    labelComponents(truth().view(), labels.view(), footprint,
                    static_cast<unsigned>(state.range(1)), hookFor(state));
}

void fillHolesBox3(benchmark::State& state) {
  Image output(ElementType::boolean, {kSide, kSide});
  const Footprint footprint = box(3);
  for (auto _ : state)
    binaryFillHoles(truth().view(), output.view(), footprint,
                    static_cast<unsigned>(state.range(1)), hookFor(state));
}

void reconstructionBox3(benchmark::State& state) {
  Image seed(ElementType::float32, {kSide, kSide});
  // Lowering the mask by 0.25 keeps the seed at or below it everywhere, as reconstruction by
  // dilation requires: 0.9 becomes 0.65 and 0.1 becomes -0.15, which float32 can hold. This runs
  // before the loop and is not timed.
  for (std::size_t i = 0; i < kSide * kSide; ++i)
    seed.data<float>()[i] = values().data<float>()[i] - 0.25f;
  Image output(ElementType::float32, {kSide, kSide});
  const Footprint footprint = box(3);
  for (auto _ : state)
    reconstruction(seed.view(), values().view(), output.view(), footprint,
                   ReconstructionMethod::dilation, hookFor(state));
}

// Arguments: hook (0 none, 1 polling), threads (1, or 0 for every core).
void hookAndThreads(benchmark::internal::Benchmark* benchmark) {
  // Wall-clock time is needed because the default CPU time covers the main thread only and would
  // miss work done on other threads.
  benchmark->ArgNames({"hook", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
  // The hook varies fastest, so the runs without and with it stand next to each other in the
  // report for each thread count.
  for (const int threads : {1, 0})
    for (const int hook : {0, 1}) benchmark->Args({hook, threads});
}

BENCHMARK(medianBox5)->Apply(hookAndThreads);
BENCHMARK(medianBox15)->Apply(hookAndThreads);
BENCHMARK(correlateBox5)->Apply(hookAndThreads);
BENCHMARK(labelBox3)->Apply(hookAndThreads);
BENCHMARK(fillHolesBox3)->Apply(hookAndThreads);
// reconstruction is called without a thread count, so threads is fixed at 1 here; the argument
// only keeps the row names in line with the others.
BENCHMARK(reconstructionBox3)->Apply([](benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"hook", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
  for (const int hook : {0, 1}) benchmark->Args({hook, 1});
});

}  // namespace

BENCHMARK_MAIN();
