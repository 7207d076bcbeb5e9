# Installs headers, both libraries, a CMake package and pkg-config files.
include(CMakePackageConfigHelpers)

set(ZVNEIGHBORHOOD_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/zvneighborhood")

install(TARGETS zvneighborhood zvneighborhood_standalone_host
  EXPORT zvneighborhoodTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/zvneighborhood DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT zvneighborhoodTargets
  NAMESPACE zvneighborhood::
  DESTINATION ${ZVNEIGHBORHOOD_CMAKE_DIR})

configure_package_config_file(cmake/zvneighborhoodConfig.cmake.in
  "${PROJECT_BINARY_DIR}/zvneighborhoodConfig.cmake"
  INSTALL_DESTINATION ${ZVNEIGHBORHOOD_CMAKE_DIR})
write_basic_package_version_file("${PROJECT_BINARY_DIR}/zvneighborhoodConfigVersion.cmake"
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/zvneighborhoodConfig.cmake"
              "${PROJECT_BINARY_DIR}/zvneighborhoodConfigVersion.cmake"
  DESTINATION ${ZVNEIGHBORHOOD_CMAKE_DIR})

# The .pc files locate the prefix from their own folder, so an installation
# stays usable wherever --prefix or DESTDIR puts it.
file(RELATIVE_PATH ZVNEIGHBORHOOD_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" ZVNEIGHBORHOOD_PC_TO_PREFIX "${ZVNEIGHBORHOOD_PC_TO_PREFIX}")
foreach(pc zvneighborhood zvneighborhood-standalone-host)
  configure_file(cmake/${pc}.pc.in "${PROJECT_BINARY_DIR}/${pc}.pc" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/${pc}.pc" DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
