# zvneighborhood_find_itk(components...): finds ITK 5.2 with the given
# components for the benchmarks' peer rows, and sets ZVNEIGHBORHOOD_ITK_USABLE
# when its headers also accept this compiler (a distribution's may accept only
# the compiler ITK was built with). A macro, so that ITK's variables reach the
# caller. ITK's package configuration looks for its own dependencies (HDF5
# among them), which needs a C compiler.
macro(zvneighborhood_find_itk)
  enable_language(C)
  find_package(ITK 5.2 QUIET COMPONENTS ${ARGN})
  set(ZVNEIGHBORHOOD_ITK_USABLE OFF)
  if(ITK_FOUND)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_INCLUDES ${ITK_INCLUDE_DIRS})
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles("#include <itkImage.h>\nint main() { return 0; }"
                              ZVNEIGHBORHOOD_ITK_HEADERS_COMPILE)
    unset(CMAKE_REQUIRED_INCLUDES)
    unset(CMAKE_REQUIRED_QUIET)
    set(ZVNEIGHBORHOOD_ITK_USABLE ${ZVNEIGHBORHOOD_ITK_HEADERS_COMPILE})
  endif()
endmacro()
