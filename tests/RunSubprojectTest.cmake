# Builds a parent project that takes this project in with add_subdirectory,
# and checks that it gets the libraries and nothing else: the program links
# and runs, no test, example or benchmark target appears, the parent's empty
# build type stays empty, and our install rules run only when
# ZVNEIGHBORHOOD_INSTALL is ON.
file(REMOVE_RECURSE "${WORK_DIR}")
set(build "${WORK_DIR}/build")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "failed (${status}): ${shown}\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

function(configure)
  run(${CMAKE_COMMAND} -S "${PARENT_SOURCE}" -B "${build}" -G "${GENERATOR}"
      -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DZVNEIGHBORHOOD_SOURCE=${SOURCE_DIR}
      -DREADME_EXAMPLE=${README_EXAMPLE} ${ARGN})
endfunction()

# Lists the files that an install into a fresh prefix writes.
function(installed_files result)
  set(prefix "${WORK_DIR}/prefix")
  file(REMOVE_RECURSE "${prefix}")
  run(${CMAKE_COMMAND} --install "${build}" --prefix "${prefix}")
  file(GLOB_RECURSE files RELATIVE "${prefix}" "${prefix}/*")
  set(${result} "${files}" PARENT_SCOPE)
endfunction()

configure()
file(READ "${build}/parent-state.txt" state)
if(NOT state STREQUAL "CMAKE_BUILD_TYPE=\n")
  message(FATAL_ERROR "the subproject changed the parent's build type: ${state}")
endif()
run(${CMAKE_COMMAND} --build "${build}")
run("${build}/parent_app")

run(${CMAKE_COMMAND} --build "${build}" --target help)
foreach(target zvneighborhood_tests zvneighborhood_fault_tests zvneighborhood_demo
               zvneighborhood_readme_example zvneighborhood_slab_parallel zvneighborhood_bench)
  string(FIND "${output}" "${target}" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "the subproject defines ${target}")
  endif()
endforeach()
run(${CTEST_COMMAND} --test-dir "${build}" --show-only)
if(NOT output MATCHES "Total Tests: 0")
  message(FATAL_ERROR "the subproject adds tests to the parent's:\n${output}")
endif()

installed_files(files)
if(files)
  message(FATAL_ERROR "install rules ran without ZVNEIGHBORHOOD_INSTALL: ${files}")
endif()

configure(-DZVNEIGHBORHOOD_INSTALL=ON)
run(${CMAKE_COMMAND} --build "${build}")
installed_files(files)
foreach(expected include/zvneighborhood/Neighborhood.h zvneighborhoodConfig.cmake
                 zvneighborhood-standalone-host.pc libzvneighborhood.so)
  if(NOT files MATCHES "(^|;|/)${expected}(;|$)")
    message(FATAL_ERROR "ZVNEIGHBORHOOD_INSTALL=ON did not install ${expected}: ${files}")
  endif()
endforeach()
