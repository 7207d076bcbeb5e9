// Labels read at features: near and far pixels, a feature outside the
// image (-1, where a transform found no labelled pixel), a NaN distance
// limit, and the arguments refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "zvneighborhood/ops/FeatureLabels.h"

namespace zvneighborhood::ops {
namespace {

TEST(FeatureLabels, NearPixelsTakeTheirFeaturesLabel) {
  // A 3 x 2 image (dimension 0 fastest); features as (x, y) pairs per pixel.
  const std::vector<std::uint16_t> labels = {0, 7, 0, 0, 0, 9};
  const std::vector<std::int32_t> features = {1, 0, 1, 0, 1, 0, 2, 1, -1, -1, 2, 1};
  const std::vector<std::int32_t> xs = {1, 1, 1, 2, -1, 2}, ys = {0, 0, 0, 1, -1, 1};
  std::vector<std::int32_t> planar(xs);
  planar.insert(planar.end(), ys.begin(), ys.end());
  const std::vector<double> distances = {1.0, 0.0, 1.0, 1.0, 0.5, 0.0};
  const ConstImageView labelView(labels.data(), {3, 2});
  // The same features interleaved and planar (the subscripts' dimension last in memory).
  const std::vector<ConstImageView> featureViews = {
      ConstImageView(features.data(), ElementType::int32, {3, 2, 2}, {2, 6, 1}),
      ConstImageView(planar.data(), {3, 2, 2})};
  for (const ConstImageView& featureView : featureViews) {
    std::vector<std::uint16_t> output(6, 99);
    labelsAtFeatures(labelView, featureView, ConstImageView(distances.data(), {3, 2}), 0.75,
                     ImageView(output.data(), {3, 2}), 2);
    EXPECT_EQ(output, (std::vector<std::uint16_t>{0, 7, 0, 0, 0, 9}));
    labelsAtFeatures(labelView, featureView, ConstImageView(distances.data(), {3, 2}), 1.0,
                     ImageView(output.data(), {3, 2}));
    EXPECT_EQ(output, (std::vector<std::uint16_t>{7, 7, 7, 9, 0, 9}));
    labelsAtFeatures(labelView, featureView, ConstImageView(distances.data(), {3, 2}), NAN,
                     ImageView(output.data(), {3, 2}));
    EXPECT_EQ(output, std::vector<std::uint16_t>(6, 0));
  }
  std::vector<std::int16_t> wrongType(6);
  std::vector<std::uint16_t> output(6);
  EXPECT_THROW(labelsAtFeatures(labelView, featureViews[1], ConstImageView(distances.data(), {3, 2}), 1.0,
                                ImageView(wrongType.data(), {3, 2})),
               std::invalid_argument);
  EXPECT_THROW(labelsAtFeatures(labelView, featureViews[1], ConstImageView(distances.data(), {2, 3}), 1.0,
                                ImageView(output.data(), {3, 2})),
               std::invalid_argument);
  std::vector<std::uint16_t> inPlace(labels);
  EXPECT_THROW(labelsAtFeatures(ConstImageView(inPlace.data(), {3, 2}), featureViews[1],
                                ConstImageView(distances.data(), {3, 2}), 1.0, ImageView(inPlace.data(), {3, 2})),
               std::invalid_argument);
}

}  // namespace
}  // namespace zvneighborhood::ops
