# The API reference: `cmake --build <dir> --target docs` runs Doxygen over the
# public headers into <dir>/docs/html. Any Doxygen warning fails the target.
# Top level only, and only where Doxygen is found.
option(ZVNEIGHBORHOOD_BUILD_DOCS "Add the 'docs' target (needs Doxygen)" ${ZVNEIGHBORHOOD_IS_TOP_LEVEL})

if(ZVNEIGHBORHOOD_BUILD_DOCS)
  find_package(Doxygen QUIET)
  if(DOXYGEN_FOUND)
    set(ZVNEIGHBORHOOD_DOCS_OUTPUT "${PROJECT_BINARY_DIR}/docs")
    configure_file("${PROJECT_SOURCE_DIR}/docs/Doxyfile.in" "${ZVNEIGHBORHOOD_DOCS_OUTPUT}/Doxyfile" @ONLY)
    add_custom_target(docs
      COMMAND "${DOXYGEN_EXECUTABLE}" "${ZVNEIGHBORHOOD_DOCS_OUTPUT}/Doxyfile"
      WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
      COMMENT "API reference in ${ZVNEIGHBORHOOD_DOCS_OUTPUT}/html"
      VERBATIM)
  else()
    message(STATUS "Doxygen not found: no 'docs' target")
  endif()
endif()
