// The operations library on a 12 x 6 binary image: labels its objects
// 8-connected, dilates it with the 3 x 3 box, and labels the result, where
// the two objects one pixel apart have merged.
#include <zvneighborhood/Neighborhood.h>
#include <zvneighborhood/ops/BinaryMorphology.h>
#include <zvneighborhood/ops/Labelling.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

namespace ops = zvneighborhood::ops;

constexpr std::size_t kWidth = 12, kHeight = 6;

// Dimension 0 runs along a text row, so the image reads as it is drawn.
const char* const kDrawing =
    "##.........."
    "##......#..."
    "........#.#."
    "..........#."
    "............"
    "###.........";

void print(const char* title, const std::int32_t* labels, std::size_t count) {
  std::printf("%s: %zu objects\n", title, count);
  for (std::size_t y = 0; y < kHeight; ++y) {
    for (std::size_t x = 0; x < kWidth; ++x) {
      const std::int32_t label = labels[y * kWidth + x];
      std::putchar(label == 0 ? '.' : static_cast<char>('0' + label));
    }
    std::putchar('\n');
  }
}

}  // namespace

int main() {
  const std::vector<std::size_t> sizes = {kWidth, kHeight};
  std::vector<std::uint8_t> image(kWidth * kHeight);
  for (std::size_t p = 0; p < image.size(); ++p) image[p] = kDrawing[p] == '#';

  // The full 3 x 3 neighborhood serves as 8-connectivity and as the box.
  const ops::Footprint box(Neighborhood::defaultConnectivityNeighborhood(2));

  std::vector<std::int32_t> labels(image.size());
  const std::size_t before =
      ops::labelComponents(ops::ConstImageView(image.data(), sizes),
                           ops::ImageView(labels.data(), sizes), box);
  print("labelled", labels.data(), before);

  std::vector<std::uint8_t> dilated(image.size());
  ops::binaryDilation(ops::ConstImageView(image.data(), sizes),
                      ops::ImageView(dilated.data(), sizes), box);
  const std::size_t after =
      ops::labelComponents(ops::ConstImageView(dilated.data(), sizes),
                           ops::ImageView(labels.data(), sizes), box);
  print("dilated 3 x 3, labelled", labels.data(), after);
  return 0;
}
