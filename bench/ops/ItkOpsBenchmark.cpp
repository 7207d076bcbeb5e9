// ITK's filters on the 3-D cases of the operations benchmark, on one thread:
// GrayscaleDilateImageFilter with the 3 x 3 x 3 box and the ball of radius 3
// on the random volume, ConnectedComponentImageFilter 6- and 26-connected on
// the thresholded blobs, ReconstructionByDilationImageFilter (26-connected)
// of the blobs' h-dome. Each output is compared with ours (the files that
// zvneighborhood_ops_bench and zvneighborhood_labelling_bench
// --write-outputs=OUT left; labels after numbering both by first occurrence)
// before it is timed; a difference ends the program.
//
// Usage: zvneighborhood_itk_ops_bench INPUTS OUT [Google Benchmark options];
// bench/ops/run.sh runs it.
#include <benchmark/benchmark.h>
#include <itkConnectedComponentImageFilter.h>
#include <itkFlatStructuringElement.h>
#include <itkGrayscaleDilateImageFilter.h>
#include <itkImage.h>
#include <itkMultiThreaderBase.h>
#include <itkReconstructionByDilationImageFilter.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr unsigned kDims = 3;
constexpr std::size_t kSide = 256, kPixels = kSide * kSide * kSide;
using ByteImage = itk::Image<std::uint8_t, kDims>;
using LabelImage = itk::Image<std::uint32_t, kDims>;
using Element = itk::FlatStructuringElement<kDims>;

template <class T>
std::vector<T> readRaw(const std::string& path) {
  std::vector<T> values(kPixels);
  std::ifstream file(path, std::ios::binary);
  file.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(kPixels * sizeof(T)));
  if (!file) {
    std::fprintf(stderr, "cannot read %zu elements from %s\n", kPixels, path.c_str());
    std::exit(2);
  }
  return values;
}

// ITK's index 0 varies fastest, as the library's dimension 0 does.
ByteImage::Pointer imageOf(const std::vector<std::uint8_t>& values) {
  auto image = ByteImage::New();
  ByteImage::SizeType size;
  size.Fill(kSide);
  image->SetRegions(size);
  image->Allocate();
  std::memcpy(image->GetBufferPointer(), values.data(), kPixels);
  return image;
}

// The offsets within radius (Euclidean when round), as the library's
// footprints of the same cases.
Element elementOf(int radius, bool round) {
  auto mask = Element::ImageType::New();
  Element::ImageType::SizeType size;
  size.Fill(static_cast<itk::SizeValueType>(2 * radius + 1));
  mask->SetRegions(size);
  mask->Allocate();
  for (int z = -radius; z <= radius; ++z)
    for (int y = -radius; y <= radius; ++y)
      for (int x = -radius; x <= radius; ++x) {
        const Element::ImageType::IndexType index = {{x + radius, y + radius, z + radius}};
        mask->SetPixel(index, !round || x * x + y * y + z * z <= radius * radius);
      }
  return Element::FromImage(mask);
}

std::vector<std::uint32_t> firstOccurrenceNumbering(const std::uint32_t* labels) {
  std::vector<std::uint32_t> mapping, result(kPixels);
  std::uint32_t next = 0;
  for (std::size_t p = 0; p < kPixels; ++p) {
    const std::uint32_t label = labels[p];
    if (label == 0) continue;
    if (label >= mapping.size()) mapping.resize(label + 1, 0);
    if (mapping[label] == 0) mapping[label] = ++next;
    result[p] = mapping[label];
  }
  return result;
}

// Runs the filter once more, from its inputs.
template <class Filter>
void rerun(Filter* filter) {
  filter->Modified();
  filter->Update();
}

template <class Filter>
void registerTimed(const std::string& name, typename Filter::Pointer filter) {
  benchmark::RegisterBenchmark((name + "/itk").c_str(), [filter](benchmark::State& state) {
    for (auto _ : state) rerun(filter.GetPointer());
  })->UseRealTime()->Unit(benchmark::kMillisecond);
}

bool sameBytes(const std::string& name, const std::uint8_t* theirs, const std::vector<std::uint8_t>& ours) {
  if (std::memcmp(theirs, ours.data(), kPixels) == 0) return true;
  std::fprintf(stderr, "%s: ITK's output differs from ours\n", name.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s INPUTS OUT [benchmark flags]\n", argv[0]);
    return 2;
  }
  const std::string inputs = argv[1], outputs = argv[2];
  itk::MultiThreaderBase::SetGlobalDefaultNumberOfThreads(1);
  const auto volume = imageOf(readRaw<std::uint8_t>(inputs + "/volume.u8"));
  const auto blobsBinary = imageOf(readRaw<std::uint8_t>(inputs + "/blobs_binary.u8"));
  const std::vector<std::uint8_t> blobValues = readRaw<std::uint8_t>(inputs + "/blobs.u8");
  std::vector<std::uint8_t> seedValues(kPixels);
  for (std::size_t p = 0; p < kPixels; ++p)
    seedValues[p] = blobValues[p] > 40 ? blobValues[p] - 40 : 0;
  const auto blobs = imageOf(blobValues);
  const auto seed = imageOf(seedValues);

  using Dilate = itk::GrayscaleDilateImageFilter<ByteImage, ByteImage, Element>;
  for (const auto& [name, radius, round] :
       {std::tuple<std::string, int, bool>{"dilation_3x3x3", 1, false}, {"dilation_ball3", 3, true}}) {
    auto filter = Dilate::New();
    filter->SetInput(volume);
    filter->SetKernel(elementOf(radius, round));
    filter->SetNumberOfWorkUnits(1);
    filter->Update();
    if (!sameBytes(name, filter->GetOutput()->GetBufferPointer(),
                   readRaw<std::uint8_t>(outputs + "/" + name + ".u8")))
      return 1;
    registerTimed<Dilate>(name, filter);
  }

  using Label = itk::ConnectedComponentImageFilter<ByteImage, LabelImage>;
  for (const auto& [name, fully] : {std::pair<std::string, bool>{"label3d_6", false}, {"label3d_26", true}}) {
    auto filter = Label::New();
    filter->SetInput(blobsBinary);
    filter->SetFullyConnected(fully);
    filter->SetNumberOfWorkUnits(1);
    filter->Update();
    const std::vector<std::int32_t> ours = readRaw<std::int32_t>(outputs + "/" + name + ".i32");
    const std::vector<std::uint32_t> theirs = firstOccurrenceNumbering(filter->GetOutput()->GetBufferPointer());
    if (std::memcmp(theirs.data(), ours.data(), kPixels * sizeof(std::uint32_t)) != 0) {
      std::fprintf(stderr, "%s: ITK's labels differ from ours\n", name.c_str());
      return 1;
    }
    registerTimed<Label>(name, filter);
  }

  using Reconstruct = itk::ReconstructionByDilationImageFilter<ByteImage, ByteImage>;
  auto filter = Reconstruct::New();
  filter->SetMarkerImage(seed);
  filter->SetMaskImage(blobs);
  filter->SetFullyConnected(true);
  filter->SetNumberOfWorkUnits(1);
  filter->Update();
  if (!sameBytes("reconstruction3d", filter->GetOutput()->GetBufferPointer(),
                 readRaw<std::uint8_t>(outputs + "/reconstruction3d.u8")))
    return 1;
  registerTimed<Reconstruct>("reconstruction3d", filter);

  // The benchmark library sees the program's name and the flags only.
  argv[2] = argv[0];
  int count = argc - 2;
  benchmark::Initialize(&count, argv + 2);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
