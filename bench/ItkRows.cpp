// ITK 5.2's neighborhood iteration, as an ITK user writes the sum: the face
// calculator splits the image into the interior and the border faces, and
// only the border pays for the constant (zero) boundary.
#include <itkBufferedImageNeighborhoodPixelAccessPolicy.h>
#include <itkConstShapedNeighborhoodIterator.h>
#include <itkConstantBoundaryCondition.h>
#include <itkConstantBoundaryImageNeighborhoodPixelAccessPolicy.h>
#include <itkImage.h>
#include <itkImageRegionIterator.h>
#include <itkIndexRange.h>
#include <itkNeighborhoodAlgorithm.h>
#include <itkShapedImageNeighborhoodRange.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "RowRegistry.h"

namespace zvbench {

namespace {

// Computes the neighbor sum of one case through ITK. The constructor wraps the input, collects the
// offsets and their radius, and splits the image into faces; iteratorSum and rangeSum then visit
// those faces and can be run repeatedly, each time with another output buffer. iteratorSum
// redirects the shared output image, so one object must not run it on two threads at once.
template <unsigned Dims>
class ItkNeighborSum {
 public:
  using Image = itk::Image<float, Dims>;
  using Offset = itk::Offset<Dims>;

  // The const_cast is there because the import call takes a mutable pointer; the input is only
  // read. The output image has no pixels until setOutput supplies them.
  ItkNeighborSum(const BenchmarkCase& benchCase, const float* in)
      : input(wrap(benchCase, const_cast<float*>(in))), output(wrap(benchCase, nullptr)) {
    for (const Offsets& neighbor : benchCase.neighbors) {
      Offset offset;
      for (unsigned k = 0; k < Dims; ++k) {
        offset[k] = neighbor[k];
        // ITK's radius is symmetric, so the larger side counts: components from 0 to 2 give radius
        // 2 and a border two pixels wide at both ends.
        radius[k] = std::max<itk::SizeValueType>(radius[k], std::abs(neighbor[k]));
      }
      shape.push_back(offset);
    }
    // Must follow the loop, as the final radius decides how wide the border faces are.
    faces = FaceCalculator{}(input, input->GetLargestPossibleRegion(), radius);
  }

  void iteratorSum(float* out) {
    using Iterator = itk::ConstShapedNeighborhoodIterator<Image, itk::ConstantBoundaryCondition<Image>>;
    // Must come before the target iterators are made, since they take the buffer pointer on
    // construction.
    setOutput(out);
    for (const auto& face : faces) {
      Iterator neighborhood(radius, input, face);
      // Offsets are activated anew for each face because each face has its own iterator. ITK
      // visits active offsets in ascending position, which is also the order in which the case
      // lists are built.
      for (const Offset& offset : shape) neighborhood.ActivateOffset(offset);
      itk::ImageRegionIterator<Image> target(output, face);
      // Both iterators cover the same face in the same order, so stepping them together keeps each
      // sum at its own pixel.
      for (neighborhood.GoToBegin(); !neighborhood.IsAtEnd(); ++neighborhood, ++target) {
        float sum = 0.0f;
        for (auto value = neighborhood.Begin(); !value.IsAtEnd(); ++value) sum += value.Get();
        target.Set(sum);
      }
    }
  }

  // The first face is the interior, where no pixel needs a boundary check.
  void rangeSum(float* out) {
    bool interior = true;
    for (const auto& face : faces) {
      if (interior)
        rangeSum<itk::BufferedImageNeighborhoodPixelAccessPolicy<const Image>>(face, out);
      else
        rangeSum<itk::ConstantBoundaryImageNeighborhoodPixelAccessPolicy<const Image>>(face, out);
      interior = false;
    }
  }

 private:
  using FaceCalculator = itk::NeighborhoodAlgorithm::ImageBoundaryFacesCalculator<Image>;

  static typename Image::Pointer wrap(const BenchmarkCase& benchCase, float* pixels) {
    typename Image::SizeType size;
    for (unsigned k = 0; k < Dims; ++k) size[k] = benchCase.imageSize[k];
    auto image = Image::New();
    image->SetRegions(typename Image::RegionType(size));
    // The final false leaves the memory with the caller: ITK neither copies nor frees it.
    image->GetPixelContainer()->SetImportPointer(pixels, benchCase.numPixels(), false);
    return image;
  }

  void setOutput(float* out) {
    // Size() is still the pixel count recorded by wrap, so out must hold that many floats.
    output->GetPixelContainer()->SetImportPointer(out, output->GetPixelContainer()->Size(), false);
  }

  // Policy decides what a neighbor outside the image yields. The buffered policy does no check and
  // is valid only on a face whose whole neighborhood is in bounds; the constant one yields zero.
  template <typename Policy>
  void rangeSum(const typename Image::RegionType& face, float* out) const {
    const Image& image = *input;
    const auto* strides = image.GetOffsetTable();
    itk::ShapedImageNeighborhoodRange<const Image, Policy> neighborhood(image, face.GetIndex(),
                                                                        shape.data(), shape.size());
    for (const auto& index : itk::ImageRegionIndexRange<Dims>(face)) {
      neighborhood.SetLocation(index);
      float sum = 0.0f;
      for (const float value : neighborhood) sum += value;
      // Writes straight to out, bypassing the output image, so the linear index is rebuilt from
      // the offset table: index (3, 2) on 512 x 512 gives 3 + 2 * 512 = 1027.
      itk::OffsetValueType pixel = 0;
      for (unsigned k = 0; k < Dims; ++k) pixel += index[k] * strides[k];
      out[pixel] = sum;
    }
  }

  typename Image::Pointer input;
  typename Image::Pointer output;
  std::vector<Offset> shape;
  // Must start at zero, as the constructor takes a running maximum over it.
  typename Image::SizeType radius{};
  typename FaceCalculator::FaceListType faces;
};

template <unsigned Dims>
Job itkJob(const BenchmarkCase& benchCase, const float* in, bool useRange) {
  // The closure shares ownership of the sum object, so its images and faces live as long as the
  // job. Building it here keeps the face split out of the job's own running time.
  auto sum = std::make_shared<ItkNeighborSum<Dims>>(benchCase, in);
  if (useRange) return [sum](float* out) { sum->rangeSum(out); };
  return [sum](float* out) { sum->iteratorSum(out); };
}

Row itkRow(std::string name, int order, bool useRange) {
  Row row{std::move(name), order, [useRange](const BenchmarkCase& benchCase, const float* in) {
            // Turns the run-time dimension into a template argument. Whatever is not 2-D is
            // treated as 3-D, so appliesTo below has to reject all other cases before prepare is
            // called.
            return benchCase.numDims() == 2 ? itkJob<2>(benchCase, in, useRange)
                                            : itkJob<3>(benchCase, in, useRange);
          }};
  row.appliesTo = [](const BenchmarkCase& benchCase) {
    return benchCase.numDims() == 2 || benchCase.numDims() == 3;
  };
  return row;
}

const RowRegistration itkRows{std::vector<Row>{
    itkRow("ITK ConstShapedNeighborhoodIterator", 40, false),
    itkRow("ITK ShapedImageNeighborhoodRange", 41, true)}};

}  // namespace

}  // namespace zvbench
