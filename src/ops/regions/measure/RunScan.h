#ifndef ZVNEIGHBORHOOD_SRC_OPS_REGIONS_MEASURE_RUNSCAN_H
#define ZVNEIGHBORHOOD_SRC_OPS_REGIONS_MEASURE_RUNSCAN_H

#include <cstddef>
#include <cstdint>

namespace zvneighborhood::ops {

// The first x from begin on (begin <= length) with row[x] != value, or
// length: a long run's end, several vectors at a time, compiled for every
// instruction set Highway targets and chosen at run time. Labels compare by
// their bits, as unsigned integers of their width.
std::size_t equalRunEnd(const std::uint8_t* row, std::size_t begin, std::size_t length, std::uint8_t value);
std::size_t equalRunEnd(const std::uint16_t* row, std::size_t begin, std::size_t length, std::uint16_t value);
std::size_t equalRunEnd(const std::uint32_t* row, std::size_t begin, std::size_t length, std::uint32_t value);
std::size_t equalRunEnd(const std::uint64_t* row, std::size_t begin, std::size_t length, std::uint64_t value);

// Stores value over row[begin] to row[end - 1] in vectors (a long run's
// fill; gcc leaves a loop of unknown length over wider elements scalar);
// runs of kStreamedRunBytes or more are partly stored past the caches, so
// that a thread that filled runs calls flushRunFills before others read
// them.
constexpr std::size_t kStreamedRunBytes = 256;
void fillRun(std::uint8_t* row, std::size_t begin, std::size_t end, std::uint8_t value);
void fillRun(std::uint16_t* row, std::size_t begin, std::size_t end, std::uint16_t value);
void fillRun(std::uint32_t* row, std::size_t begin, std::size_t end, std::uint32_t value);
void fillRun(std::uint64_t* row, std::size_t begin, std::size_t end, std::uint64_t value);
void flushRunFills();

}  // namespace zvneighborhood::ops

#endif
