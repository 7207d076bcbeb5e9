# Installs the operations library into the project's CMake package (as
# zvneighborhood::ops) with its own pkg-config file. Its headers are part of
# include/zvneighborhood, which the core's rules install.
install(TARGETS zvneighborhood_ops
  EXPORT zvneighborhoodTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

configure_file(${PROJECT_SOURCE_DIR}/cmake/zvneighborhood-ops.pc.in
               "${PROJECT_BINARY_DIR}/zvneighborhood-ops.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/zvneighborhood-ops.pc"
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
