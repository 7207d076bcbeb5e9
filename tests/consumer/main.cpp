// A program outside the project that uses the installed package: it builds a
// neighborhood from a domain array, splits it, and walks a small image.
#include <zvneighborhood/LibraryIdentification.h>
#include <zvneighborhood/Neighborhood.h>
#include <zvneighborhood/NeighborhoodProcessor.h>
#include <zvneighborhood/NeighborhoodUtilityMethods.h>
#include <zvneighborhood/NeighborhoodWalker.h>
#include <zvneighborhood/koStandaloneHost.h>

#include <cstdio>

// The exit code tells which check failed, 1 to 4 in the order they run; 0 means that all passed.
int main() {
  const std::size_t domainSize[] = {3, 3};
  koArray* domain = koCreateArray(ko::DoubleClass, 2, domainSize, false, false);
  double* cells = static_cast<double*>(koGetRealElements(domain));
  // The cells are column-major, so 1, 3, 5 and 7 are the edge neighbors of the centre, 4.
  for (int i : {1, 3, 4, 5, 7}) cells[i] = 1.0;
  NeighborhoodUtilityMethods::checkDomain(domain);
  Neighborhood cross = Neighborhood::createNeighborhoodFromDomainArray(domain, CENTER_MIDDLE_ROUND_UP);
  // cross is still used below, so it must not need the array any more.
  koDestroyArray(domain);
  if (cross.getNumNeighbors() != 5) return 1;

  Neighborhood full = Neighborhood::defaultConnectivityNeighborhood(2);
  full.removeLeadingNeighbors();
  if (full.getNumNeighbors() != 5) return 2;

  const std::size_t imageSize[] = {4, 3};
  NeighborhoodWalker walker(cross, imageSize, 2);
  // In the 4 x 3 image pixel 5 is at (1, 1), so all five neighbors are in bounds: 1, 4, 5, 6 and
  // 9.
  walker.setLocation(5);
  std::size_t index = 0;
  std::size_t walked = 0;
  while (walker.getNextInboundsNeighbor(&index, nullptr)) ++walked;

  NeighborhoodProcessor processor(cross, imageSize, 2);
  processor.setPixel(5);
  if (walked != 5 || processor.getNumInboundsNeighbors() != 5) return 3;

  try {
    // One offset for a two-dimensional neighborhood has to be refused.
    Neighborhood(2).addNeighbor({1});
    return 4;
  } catch (const ko::MsgIdException& error) {
    std::printf("zvneighborhood %s: %s raised as expected\n", libzvneighborhood_version,
                error.identifier());
  }
  return 0;
}
