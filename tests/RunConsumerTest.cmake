# Installs the built package into a scratch prefix, then builds and runs two
# consumers against it, through find_package and through pkg-config: a small
# program that uses the host's arrays, and the README's example, which calls
# the library alone. Both link with --as-needed, as Debian's g++ does by
# default, so a host that the link line names before the core is dropped and
# the link fails.
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
set(as_needed "-Wl,--as-needed")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "failed (${status}): ${shown}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}" --config "${CONFIG}")

run(${CMAKE_COMMAND} -S "${CONSUMER_SOURCE}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_EXE_LINKER_FLAGS=${as_needed} -DREADME_EXAMPLE=${README_EXAMPLE})
run(${CMAKE_COMMAND} --build "${WORK_DIR}/build")
run("${WORK_DIR}/build/consumer")
run("${WORK_DIR}/build/readme_example")

find_program(PKG_CONFIG pkg-config REQUIRED)
file(GLOB_RECURSE pc_file "${prefix}/zvneighborhood.pc")
get_filename_component(pc_dir "${pc_file}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs zvneighborhood-standalone-host
                OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know zvneighborhood-standalone-host")
endif()
execute_process(COMMAND ${PKG_CONFIG} --variable=libdir zvneighborhood
                OUTPUT_VARIABLE libdir OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(flags UNIX_COMMAND "${flags}")
foreach(program IN ITEMS "${CONSUMER_SOURCE}/main.cpp" "${README_EXAMPLE}")
  get_filename_component(name "${program}" NAME_WE)
  set(executable "${WORK_DIR}/${name}-pkgconfig")
  run(${CXX_COMPILER} -std=c++17 "${program}" ${as_needed} ${flags} -Wl,-rpath,${libdir}
      -o "${executable}")
  run("${executable}")
endforeach()
