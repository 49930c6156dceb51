# Install rules: the shared library, its headers, a CMake package (Torvik::torvik), torvik.pc and
# the examples.
include(CMakePackageConfigHelpers)

install(TARGETS torvik EXPORT TorvikTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY torvik/include/torvik DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY platform/include/platform DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  PATTERN "testing.h" EXCLUDE
  PATTERN "testing" EXCLUDE)

install(EXPORT TorvikTargets NAMESPACE Torvik:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Torvik)
configure_package_config_file(cmake/TorvikConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TorvikConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Torvik)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TorvikConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TorvikConfig.cmake ${PROJECT_BINARY_DIR}/TorvikConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Torvik)

# The .pc file finds the prefix from where it lies, so an installed tree can move.
file(RELATIVE_PATH TORVIK_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
configure_file(cmake/torvik.pc.in ${PROJECT_BINARY_DIR}/torvik.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/torvik.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The examples and the demo with its assets: a project of their own that builds against the
# installed package (examples/CMakeLists.txt).
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/torvik/examples)
