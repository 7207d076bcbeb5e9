// OpenCV's filter2D with a kernel of ones at the neighbor offsets and a
// constant (zero) border: the same sum on two-dimensional images. OpenCV
// stores rows, so dimension 0 (fastest) is its column. filter2D runs on one
// thread whatever cv::setNumThreads says, so it is compared with the library's
// one-thread rows.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>

#include "RowRegistry.h"

namespace zvbench {

namespace {

Job filter2DJob(const BenchmarkCase& benchCase, const float* in) {
  const int columns = static_cast<int>(benchCase.imageSize[0]);
  const int rows = static_cast<int>(benchCase.imageSize[1]);
  int radius = 0;
  for (const Offsets& neighbor : benchCase.neighbors)
    radius = std::max({radius, static_cast<int>(std::abs(neighbor[0])),
                       static_cast<int>(std::abs(neighbor[1]))});
  cv::Mat kernel = cv::Mat::zeros(2 * radius + 1, 2 * radius + 1, CV_32F);
  for (const Offsets& neighbor : benchCase.neighbors)
    kernel.at<float>(static_cast<int>(neighbor[1]) + radius, static_cast<int>(neighbor[0]) + radius) = 1.0f;
  const cv::Mat input(rows, columns, CV_32F, const_cast<float*>(in));
  return [input, kernel, rows, columns](float* out) {
    cv::Mat output(rows, columns, CV_32F, out);
    cv::filter2D(input, output, CV_32F, kernel, cv::Point(-1, -1), 0.0, cv::BORDER_CONSTANT);
  };
}

Row filter2DRow() {
  Row row{"OpenCV filter2D", 50, filter2DJob};
  // filter2D multiplies each term by its weight 1.0 and may add in an order
  // of its own (its vector paths differ between versions and machines).
  row.tolerance = 1e-5;
  row.appliesTo = [](const BenchmarkCase& benchCase) { return benchCase.numDims() == 2; };
  return row;
}

const RowRegistration openCvRow{filter2DRow()};

}  // namespace

}  // namespace zvbench
