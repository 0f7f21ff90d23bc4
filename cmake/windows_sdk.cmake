# The Windows SDK zip of the cross-build, Brevane-<version>-win32-sdk.zip:
#   bin/Brevane.dll          the library (needs only system DLLs)
#   lib/libBrevane.dll.a     import library for MinGW (written by the linker)
#   lib/Brevane.def          the exports, made from include/brevane.h
#   lib/Brevane.lib          MSVC-style import library, made from the .def by dlltool
#   include/brevane.h
#   example/minimal_host.c   a host that links against an import library
#   README.txt
# scripts/check-sdk unpacks it, links the example and runs it under wine.
find_program(BREVANE_DLLTOOL NAMES i686-w64-mingw32-dlltool dlltool REQUIRED)

set(sdk_name Brevane-${PROJECT_VERSION}-win32-sdk)
set(sdk_stage ${PROJECT_BINARY_DIR}/sdk/${sdk_name})
set(sdk_zip ${PROJECT_BINARY_DIR}/${sdk_name}.zip)
set(sdk_def ${PROJECT_BINARY_DIR}/sdk/Brevane.def)
set(sdk_lib ${PROJECT_BINARY_DIR}/sdk/Brevane.lib)
set(sdk_header ${PROJECT_SOURCE_DIR}/include/brevane.h)
set(sdk_example ${PROJECT_SOURCE_DIR}/examples/minimal_host/minimal_host.c)
set(sdk_readme ${PROJECT_SOURCE_DIR}/cmake/windows_sdk_readme.txt)

add_custom_command(OUTPUT ${sdk_def}
                   COMMAND ${CMAKE_COMMAND} -DHEADER=${sdk_header} -DOUTPUT=${sdk_def}
                           -P ${PROJECT_SOURCE_DIR}/cmake/make_def.cmake
                   DEPENDS ${sdk_header} ${PROJECT_SOURCE_DIR}/cmake/make_def.cmake
                   COMMENT "Brevane.def from brevane.h")
# -m i386 with the plain names of the .def gives the decorated symbols a
# 32-bit C compiler references (_Brevane_Allocate, __imp__Brevane_Allocate)
# and imports them by their plain names.
add_custom_command(OUTPUT ${sdk_lib}
                   COMMAND ${BREVANE_DLLTOOL} -m i386 --input-def ${sdk_def} --dllname Brevane.dll
                           --output-lib ${sdk_lib}
                   DEPENDS ${sdk_def}
                   COMMENT "Brevane.lib from Brevane.def")
add_custom_command(OUTPUT ${sdk_zip}
                   COMMAND ${CMAKE_COMMAND} -E rm -rf ${sdk_stage}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${sdk_stage}/bin ${sdk_stage}/lib
                           ${sdk_stage}/include ${sdk_stage}/example
                   COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Brevane> ${sdk_stage}/bin/
                   COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_LINKER_FILE:Brevane> ${sdk_def} ${sdk_lib}
                           ${sdk_stage}/lib/
                   COMMAND ${CMAKE_COMMAND} -E copy ${sdk_header} ${sdk_stage}/include/
                   COMMAND ${CMAKE_COMMAND} -E copy ${sdk_example} ${sdk_stage}/example/
                   COMMAND ${CMAKE_COMMAND} -E copy ${sdk_readme} ${sdk_stage}/README.txt
                   COMMAND ${CMAKE_COMMAND} -E rm -f ${sdk_zip}
                   # A fixed time stamp: the same inputs give the same zip.
                   COMMAND ${CMAKE_COMMAND} -E tar cf ${sdk_zip} --format=zip "--mtime=2000-01-01 00:00:00"
                           ${sdk_name}
                   WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/sdk
                   DEPENDS Brevane ${sdk_def} ${sdk_lib} ${sdk_header} ${sdk_example} ${sdk_readme}
                   COMMENT "${sdk_name}.zip")
add_custom_target(windows_sdk ALL DEPENDS ${sdk_zip})
