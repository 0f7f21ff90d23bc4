# What `cmake --install` puts under the prefix: the header, the shared library
# (libBrevane.so.0.1.0 with its SONAME link libBrevane.so.0 and the link-time
# name libBrevane.so; Brevane.dll and libBrevane.dll.a in the Windows build),
# a CMake package for find_package(Brevane) with the target Brevane::Brevane,
# and brevane.pc for pkg-config. tools/CMakeLists.txt installs the brevane
# tool when it is built.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(BREVANE_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Brevane"
    CACHE STRING "Where the CMake package goes, relative to the prefix")

# A project that adds this tree with add_subdirectory uses the same name as
# one that finds the installed package.
add_library(Brevane::Brevane ALIAS Brevane)

install(TARGETS Brevane EXPORT BrevaneTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/brevane.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT BrevaneTargets NAMESPACE Brevane:: DESTINATION ${BREVANE_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/BrevaneConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/BrevaneConfig.cmake
                              INSTALL_DESTINATION ${BREVANE_INSTALL_CMAKEDIR})
# Before 1.0 a minor release may change the interface: 0.1 accepts 0.1.x only.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/BrevaneConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/BrevaneConfig.cmake ${PROJECT_BINARY_DIR}/BrevaneConfigVersion.cmake
        DESTINATION ${BREVANE_INSTALL_CMAKEDIR})

# brevane.pc finds the prefix from its own place (${pcfiledir}), so the tree
# still works when installed with --prefix or DESTDIR, or moved as a whole.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(BREVANE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH pc_to_prefix "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(BREVANE_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(BREVANE_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(BREVANE_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/brevane.pc.in ${PROJECT_BINARY_DIR}/brevane.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/brevane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# RPATH of installed programs: the library directory seen from the binary
# directory, so that an installed tool runs from any prefix.
file(RELATIVE_PATH bin_to_lib "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${CMAKE_INSTALL_LIBDIR}")
set(BREVANE_INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
