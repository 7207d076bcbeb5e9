// Visits every pixel of a 512 x 512 image with the neighbors that a forward
// raster scan has already seen, and counts them.
#include <zvneighborhood/Neighborhood.h>
#include <zvneighborhood/NeighborhoodProcessor.h>

#include <cstdio>

int main() {
  const std::size_t size[] = {512, 512};
  const std::size_t numPixels = 512 * 512;
  Neighborhood nhood = Neighborhood::defaultConnectivityNeighborhood(2);  // 3 x 3
  nhood.removeLeadingNeighbors();  // keeps the centre and the neighbors before it
  NeighborhoodProcessor processor(nhood, size, 2);  // stands on pixel 0
  std::size_t seen = 0;
  for (std::size_t p = 0; p < numPixels; ++p) {
    const std::size_t* neighbors = processor.getInboundsNeighbors();
    for (std::size_t j = 0; j < processor.getNumInboundsNeighbors(); ++j) {
      if (neighbors[j] > p) return 1;  // neighbors[j]: linear index of a neighbor of p
      ++seen;
    }
    if (p + 1 < numPixels) processor.nextPixel();
  }
  std::printf("%zu in-bounds neighbors, none after its pixel\n", seen);
  return 0;
}
