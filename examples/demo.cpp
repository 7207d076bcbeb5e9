// A tour of the library: a neighborhood from a user's domain argument, its
// split for raster scans, and the in-bounds neighbors of a few pixels of a
// small image.
#include <zvneighborhood/LibraryIdentification.h>
#include <zvneighborhood/Neighborhood.h>
#include <zvneighborhood/NeighborhoodProcessor.h>
#include <zvneighborhood/NeighborhoodUtilityMethods.h>
#include <zvneighborhood/NeighborhoodWalker.h>
#include <zvneighborhood/koStandaloneHost.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lets Array release its koArray through koDestroyArray when it goes out of scope.
struct ArrayDeleter {
  void operator()(koArray* array) const { koDestroyArray(array); }
};
using Array = std::unique_ptr<koArray, ArrayDeleter>;

// Element (r, c) comes from columnMajor[r + c * rows]. The vector must hold rows * cols values, as
// the loop copies by the vector's length.
Array doubleArray(std::size_t rows, std::size_t cols, const std::vector<double>& columnMajor) {
  const std::size_t dims[] = {rows, cols};
  Array array(koCreateArray(ko::DoubleClass, 2, dims, false, false));
  double* elements = static_cast<double*>(koGetRealElements(array.get()));
  for (std::size_t i = 0; i < columnMajor.size(); ++i) elements[i] = columnMajor[i];
  return array;
}

std::string offsetsText(const Neighborhood::Offsets& offsets) {
  std::string text = "(";
  for (std::size_t k = 0; k < offsets.size(); ++k) {
    text += (k ? ", " : "") + std::to_string(offsets[k]);
  }
  return text + ")";
}

// Prints the whole neighbor list, or just the positions in numbers. Those index nhood's own list,
// so they have to come from the same neighborhood.
void printNeighbors(const char* title, const Neighborhood& nhood,
                    const std::vector<std::size_t>* numbers = nullptr) {
  const std::vector<Neighborhood::Offsets> neighbors = nhood.getNeighbors();
  std::printf("%s:", title);
  if (numbers == nullptr) {
    for (const auto& offsets : neighbors) std::printf(" %s", offsetsText(offsets).c_str());
  } else {
    for (std::size_t n : *numbers) std::printf(" %s", offsetsText(neighbors[n]).c_str());
  }
  std::printf("\n");
}

}  // namespace

int main() {
  std::printf("libzvneighborhood %s, built %s\n\n", libzvneighborhood_version,
              libzvneighborhood_build_date);

  // A plus-shaped domain, as a user would pass it; the centre is the middle.
  const Array plus = doubleArray(3, 3, {0, 1, 0, 1, 1, 1, 0, 1, 0});
  // This call is outside any try block, so a refused domain would end the program here.
  NeighborhoodUtilityMethods::checkDomain(plus.get());
  Neighborhood cross =
      Neighborhood::createNeighborhoodFromDomainArrayOrScalar(plus.get(), CENTER_MIDDLE_ROUND_UP);
  printNeighbors("plus-shaped domain", cross);

  // The scalar 8 names the full 3 x 3 connectivity.
  const Array eight = doubleArray(1, 1, {8});
  Neighborhood full = Neighborhood::createNeighborhoodFromDomainArrayOrScalar(eight.get(), 0);
  printNeighbors("connectivity 8", full);
  // Both calls give positions in full's neighbor list, not offsets; printNeighbors looks them up.
  const std::vector<std::size_t> trailing = full.findTrailingNeighbors();
  const std::vector<std::size_t> leading = full.findLeadingNeighbors();
  printNeighbors("  before the centre (a forward scan has seen them)", full, &trailing);
  printNeighbors("  after the centre (a backward scan has seen them)", full, &leading);

  // In-bounds neighbors on a 4 x 3 image, pixels numbered column by column.
  const std::size_t imageSize[] = {4, 3};
  std::printf("\nimage 4 x 3, plus-shaped neighborhood:\n");
  NeighborhoodProcessor processor(cross, imageSize, 2);
  // Row r, column c is pixel r + 4 * c, so these are a corner, an inner pixel and the opposite
  // corner. At pixel 0 the plus covers 0, 1 and 4 inside the image; at pixel 5 all of 1, 4, 5, 6
  // and 9 are inside.
  for (std::size_t pixel : {0u, 5u, 11u}) {
    // The count and the list read below belong to the current pixel, so it has to be set first.
    processor.setPixel(pixel);
    std::printf("  pixel %2zu:", pixel);
    for (std::size_t j = 0; j < processor.getNumInboundsNeighbors(); ++j) {
      std::printf(" %zu", processor.getInboundsNeighbors()[j]);
    }
    std::printf("\n");
  }

  NeighborhoodWalker walker(cross, imageSize, 2);
  // Pixel 3 is row 3, column 0, the bottom of the first column, where the plus covers 2, 3 and 7
  // inside the image.
  walker.setLocation(3);
  std::size_t index = 0;
  std::size_t number = 0;
  std::printf("  walker at pixel 3:");
  // Each successful call fills index with a pixel's linear index and number with that neighbor's
  // place in the neighborhood; false ends the walk.
  while (walker.getNextInboundsNeighbor(&index, &number)) {
    std::printf(" %zu (neighbor %zu)", index, number);
  }
  std::printf("\n\n");

  // A domain holding something other than 0 and 1 is refused.
  const Array bad = doubleArray(1, 3, {1, 2, 1});
  try {
    // checkDomain reports a bad domain by throwing, so the refusal is printed from the catch
    // block.
    NeighborhoodUtilityMethods::checkDomain(bad.get());
  } catch (const ko::MsgIdException& error) {
    std::printf("domain [1 2 1] refused: %s\n  %s\n", error.identifier(), error.what());
  }
  return 0;
}
