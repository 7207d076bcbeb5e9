// Labelling and reconstruction against their peers: 2-D 1000 x 1200 coins
// (thresholded) labelled 8-connected against OpenCV's connectedComponents
// in this process; 3-D 256^3 smoothed noise labelled 6- and 26-connected;
// a 1000 x 1200 label image of four values at random (regions, 8-connected);
// h-dome reconstructions of the grey images. scipy and scikit-image run in
// their own process (labelling_peers.py), which checks their outputs
// against the ones --write-outputs=DIR leaves. Every output is checked
// before anything is timed, and every thread count must give the same labels.
//
// Usage: labelling_bench --inputs=DIR [--write-outputs=DIR] [Google Benchmark options]
// (DIR from make_inputs.py); bench/ops/run.sh runs it all. --write-outputs
// also leaves DIR/memory_labelling.tsv: per case and thread count, the heap
// taken beyond the output.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "PeakHeap.h"
#include "zvneighborhood/ops/Labelling.h"
#include "zvneighborhood/ops/Reconstruction.h"

#ifdef ZVNEIGHBORHOOD_BENCH_OPENCV
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace zvbench::labelling {
namespace {

using namespace zvneighborhood::ops;

// A file shorter than count sets the stream's fail state and ends the program with status 2. Bytes
// beyond count are not read.
std::vector<std::uint8_t> readRaw(const std::string& path, std::size_t count) {
  std::vector<std::uint8_t> values(count);
  std::ifstream file(path, std::ios::binary);
  file.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(count));
  if (!file) {
    std::cerr << "cannot read " << count << " bytes from " << path << "\n";
    std::exit(2);
  }
  return values;
}

template <class T>
void writeRaw(const std::string& path, const std::vector<T>& values) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(values.data()),
             static_cast<std::streamsize>(values.size() * sizeof(T)));
}

// One step back and one forward along each dimension, so 2 * numDims neighbors: 6 in 3-D, the
// connectivity of label3d_6.
Footprint crossFootprint(std::size_t numDims) {
  Neighborhood neighborhood(numDims);
  for (std::size_t k = 0; k < numDims; ++k)
    for (std::int64_t sign : {-1, 1}) {
      Neighborhood::Offsets offset(numDims, 0);
      offset[k] = sign;
      neighborhood.addNeighbor(offset);
    }
  return Footprint(neighborhood);
}

Footprint fullFootprint(std::size_t numDims) {
  return Footprint(Neighborhood::defaultConnectivityNeighborhood(numDims));
}

#ifdef ZVNEIGHBORHOOD_BENCH_OPENCV
// Labels renumbered by first occurrence in linear order (OpenCV numbers its own way).
std::vector<std::int32_t> firstOccurrenceNumbering(const std::vector<std::int32_t>& labels) {
  // Indexed by the old label; 0 means not met yet, which works because new numbers start at 1.
  // Background stays 0 in the result. For example, labels 0 5 5 2 5 become 0 1 1 2 1.
  std::vector<std::int32_t> mapping;
  std::vector<std::int32_t> result(labels.size());
  std::int32_t next = 0;
  for (std::size_t p = 0; p < labels.size(); ++p) {
    const std::int32_t label = labels[p];
    if (label == 0) continue;
    // Grows the table on demand, since the largest label is not known beforehand.
    if (static_cast<std::size_t>(label) >= mapping.size()) mapping.resize(label + 1, 0);
    if (mapping[label] == 0) mapping[label] = ++next;
    result[p] = mapping[label];
  }
  return result;
}
#endif

// The thread count the report sets beside one thread.
constexpr unsigned kThreads = 8;

// The image is only pointed to, so the vector behind it must outlive the case and any benchmark
// registered from it.
struct LabelCase {
  std::string name;
  std::vector<std::size_t> sizes;  // column-major
  const std::vector<std::uint8_t>* image;
  Footprint connectivity;
  bool regions;  // a label image (labelRegions), else binary
};

// Unlike the image, which is only pointed to, the seed is owned by the case because it is derived
// from that image.
struct ReconstructionCase {
  std::string name;
  std::vector<std::size_t> sizes;
  const std::vector<std::uint8_t>* image;
  std::vector<std::uint8_t> seed;
};

std::size_t pixelsOf(const std::vector<std::size_t>& sizes) {
  std::size_t total = 1;
  for (std::size_t size : sizes) total *= size;
  return total;
}

// ClobberMemory makes the compiler treat the job's writes as observed, so they are not optimized
// away. As a worked figure, 1,200,000 pixels give a counter value of 0.0012; at 1.2 ms per
// iteration the rate is 1, and its inverse is 1 ns per pixel.
void timeJob(benchmark::State& state, const std::function<void()>& job, std::size_t pixels) {
  for (auto _ : state) {
    job();
    benchmark::ClobberMemory();
  }
  // Inverted rate of billions of pixels per second: nanoseconds per pixel.
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(pixels) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace
}  // namespace zvbench::labelling

int main(int argc, char** argv) {
  using namespace zvbench::labelling;
  using zvbench::ops::PeakHeap;
  std::string inputDir;
  std::string outputDir;
  // Collects the program name and the arguments not handled here, in the argv form that
  // benchmark::Initialize expects.
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // rfind with position 0 matches only at the start of the argument; 9 and 16 are the lengths of
    // the two prefixes.
    if (argument.rfind("--inputs=", 0) == 0)
      inputDir = argument.substr(9);
    else if (argument.rfind("--write-outputs=", 0) == 0)
      outputDir = argument.substr(16);
    else
      rest.push_back(argv[i]);
  }
  if (inputDir.empty()) {
    std::cerr << "usage: " << argv[0] << " --inputs=DIR [--write-outputs=DIR]\n";
    return 2;
  }
#ifdef ZVNEIGHBORHOOD_BENCH_OPENCV
  // OpenCV's rows are its single-thread figures, beside ours at one thread.
  cv::setNumThreads(1);
#endif
  // Dimension 0 comes first and varies fastest, so the plane has rows of 1200 pixels and 1000 of
  // them.
  const std::vector<std::size_t> plane = {1200, 1000};
  const std::vector<std::size_t> volume = {256, 256, 256};
  // The cases below point into these vectors, and the registered benchmarks read them only when
  // they run at the end of main, so they must stay alive and unchanged until then.
  static const std::vector<std::uint8_t> coinsBinary = readRaw(inputDir + "/coins_binary.u8", 1200000);
  static const std::vector<std::uint8_t> coins = readRaw(inputDir + "/coins.u8", 1200000);
  static const std::vector<std::uint8_t> blobsBinary =
      readRaw(inputDir + "/blobs_binary.u8", pixelsOf(volume));
  static const std::vector<std::uint8_t> blobs = readRaw(inputDir + "/blobs.u8", pixelsOf(volume));
  static const std::vector<std::uint8_t> noise4 = readRaw(inputDir + "/noise4.u8", 1200000);

  static const std::vector<LabelCase> labelCases = {
      {"label2d_8", plane, &coinsBinary, fullFootprint(2), false},
      {"label3d_6", volume, &blobsBinary, crossFootprint(3), false},
      {"label3d_26", volume, &blobsBinary, fullFootprint(3), false},
      {"regions2d_8", plane, &noise4, fullFootprint(2), true},
  };
  // Both functions return the number of components, so the caller can treat binary and label
  // images alike.
  const auto labelCase = [](const LabelCase& c, const ConstImageView& input,
                            const ImageView& labels, unsigned threads) {
    return c.regions ? labelRegions(input, labels, c.connectivity, 0.0, threads)
                     : labelComponents(input, labels, c.connectivity, threads);
  };
  std::ofstream memory;
  if (!outputDir.empty()) memory.open(outputDir + "/memory_labelling.tsv");
  // Each case is first labelled on one thread, and that result is the reference for everything
  // after it. A mismatch returns 1 before any benchmark has run, because registering only queues
  // them.
  for (const LabelCase& c : labelCases) {
    const std::size_t pixels = pixelsOf(c.sizes);
    const ConstImageView input(c.image->data(), c.sizes);
    std::vector<std::int32_t> ours(pixels);
    const std::size_t count = labelCase(c, input, ImageView(ours.data(), c.sizes), 1);
    std::cerr << c.name << ": " << count << " components\n";
    // The comparison is exact, so the numbering of the labels must not depend on the thread count,
    // not just the shape of the components.
    for (unsigned threads : {2u, 3u, 8u}) {
      std::vector<std::int32_t> threaded(pixels);
      labelCase(c, input, ImageView(threaded.data(), c.sizes), threads);
      if (threaded != ours) {
        std::cerr << c.name << ": " << threads << " threads give other labels\n";
        return 1;
      }
    }
    if (!outputDir.empty()) {
      // Written before the memory runs, which reuse this vector as their output buffer.
      writeRaw(outputDir + "/" + c.name + ".i32", ours);
      for (unsigned threads : {1u, kThreads}) {
        const PeakHeap heap;
        labelComponents(input, ImageView(ours.data(), c.sizes), c.connectivity, threads);
        memory << c.name << '\t' << threads << '\t' << heap.bytesBeyondStart() << '\n';
      }
      continue;
    }
    for (unsigned threads : {1u, kThreads}) {
      // The lambda outlives this loop pass, so it captures a pointer to the element of the static
      // vector rather than a reference to a local.
      const LabelCase* cp = &c;
      benchmark::RegisterBenchmark(
          (c.name + "/ours/threads:" + std::to_string(threads)).c_str(),
          [cp, threads, pixels, labelCase](benchmark::State& state) {
            // Output and view are made once, outside the timed job, so only the labelling is
            // measured.
            std::vector<std::int32_t> output(pixels);
            const ConstImageView view(cp->image->data(), cp->sizes);
            timeJob(state, [&] {
              labelCase(*cp, view, ImageView(output.data(), cp->sizes), threads);
            }, pixels);
          })->UseRealTime()->Unit(benchmark::kMillisecond);
    }
#ifdef ZVNEIGHBORHOOD_BENCH_OPENCV
    // connectedComponents takes a two-dimensional image and separates zero from nonzero only, so
    // the 3-D cases and the many-valued regions case have no OpenCV row.
    if (c.sizes.size() == 2 && !c.regions) {
      // OpenCV on the same memory: rows are dimension 1, columns dimension 0.
      const cv::Mat source(static_cast<int>(c.sizes[1]), static_cast<int>(c.sizes[0]), CV_8U,
                           const_cast<std::uint8_t*>(c.image->data()));
      cv::Mat theirs;
      // OpenCV counts the background as a label, hence the minus 1 to match our count.
      const int theirCount = cv::connectedComponents(source, theirs, 8, CV_32S) - 1;
      const std::vector<std::int32_t> theirLabels(theirs.begin<std::int32_t>(), theirs.end<std::int32_t>());
      // Only OpenCV's labels are renumbered, so this also checks that ours are already numbered by
      // first occurrence.
      if (static_cast<std::size_t>(theirCount) != count ||
          firstOccurrenceNumbering(theirLabels) != ours) {
        std::cerr << c.name << ": OpenCV's labels differ from ours\n";
        return 1;
      }
      benchmark::RegisterBenchmark((c.name + "/opencv").c_str(),
                                   [source, pixels](benchmark::State& state) {
                                     // Allocated with the size and type the call produces, so
                                     // OpenCV can write into it without allocating in the timed
                                     // job.
                                     cv::Mat labels(source.rows, source.cols, CV_32S);
                                     timeJob(state, [&] {
                                       cv::connectedComponents(source, labels, 8, CV_32S);
                                     }, pixels);
                                   })->UseRealTime()->Unit(benchmark::kMillisecond);
    }
#endif
  }

  // Lowers the image by 40 and stops at 0: 100 becomes 60, while 40 and 30 both become 0. Without
  // the test, 30 - 40 would wrap to 246 in uint8 and put the seed above its mask.
  const auto hDomeSeed = [](const std::vector<std::uint8_t>& image) {
    std::vector<std::uint8_t> seed(image.size());
    for (std::size_t p = 0; p < image.size(); ++p) seed[p] = image[p] > 40 ? image[p] - 40 : 0;
    return seed;
  };
  static const std::vector<ReconstructionCase> reconstructionCases = {
      {"reconstruction2d", plane, &coins, hDomeSeed(coins)},
      {"reconstruction3d", volume, &blobs, hDomeSeed(blobs)},
  };
  for (const ReconstructionCase& c : reconstructionCases) {
    const std::size_t pixels = pixelsOf(c.sizes);
    const Footprint footprint = fullFootprint(c.sizes.size());
    // This overload returns a new Image; the measured and timed calls below write into a buffer
    // that already exists.
    const Image ours = reconstruction(ConstImageView(c.seed.data(), c.sizes),
                                      ConstImageView(c.image->data(), c.sizes), footprint);
    if (!outputDir.empty()) {
      // The copy is what gets written to disk, and it then serves as the output buffer of the
      // memory run. It is allocated before the PeakHeap starts, so it does not count towards the
      // figure.
      std::vector<std::uint8_t> output(ours.data<std::uint8_t>(), ours.data<std::uint8_t>() + pixels);
      writeRaw(outputDir + "/" + c.name + ".u8", output);
      const PeakHeap heap;
      reconstruction(ConstImageView(c.seed.data(), c.sizes), ConstImageView(c.image->data(), c.sizes),
                     ImageView(output.data(), c.sizes), footprint);
      // The thread column is always 1 because the call passes no thread count.
      memory << c.name << '\t' << 1 << '\t' << heap.bytesBeyondStart() << '\n';
      continue;
    }
    const ReconstructionCase* cp = &c;
    benchmark::RegisterBenchmark((c.name + "/ours").c_str(), [cp, pixels](benchmark::State& state) {
      std::vector<std::uint8_t> output(pixels);
      // Rebuilt here because the loop's footprint is gone by the time the benchmark runs; it lies
      // outside the timed job.
      const Footprint full = fullFootprint(cp->sizes.size());
      timeJob(state, [&] {
        reconstruction(ConstImageView(cp->seed.data(), cp->sizes),
                       ConstImageView(cp->image->data(), cp->sizes),
                       ImageView(output.data(), cp->sizes), full);
      }, pixels);
    })->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  // With --write-outputs each case took the continue branch, so no benchmark is registered and
  // there is nothing to run.
  if (!outputDir.empty()) return 0;
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
