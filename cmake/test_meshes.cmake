# The real meshes the tests, benchmarks and tool tests read: twelve OFF files
# of CGAL's sample data as Debian's libcgal-demo ships them (see
# tests/meshes/README.md). Unless BREVANE_MESH_DIR names a folder, they are
# extracted from the package's data tarball into <build>/meshes. Either way
# every file is checked against tests/meshes/SHA256SUMS: the frozen digests
# depend on their exact bytes.
set(BREVANE_MESH_DIR "" CACHE PATH "Folder of the test meshes (empty: extracted from Debian's libcgal-demo)")
set(BREVANE_MESH_ARCHIVE "/usr/share/doc/libcgal-dev/data.tar.gz"
    CACHE FILEPATH "The CGAL data tarball the test meshes are extracted from")

file(STRINGS "${PROJECT_SOURCE_DIR}/tests/meshes/SHA256SUMS" mesh_sums)
set(mesh_dir "${BREVANE_MESH_DIR}")
if(mesh_dir STREQUAL "")
  set(mesh_dir "${PROJECT_BINARY_DIR}/meshes")
endif()

# The files missing or different in a folder, in missing_out.
function(brevane_meshes_missing folder missing_out)
  set(missing)
  foreach(line IN LISTS mesh_sums)
    string(REGEX MATCH "^([0-9a-f]+)  (.+)$" _ "${line}")
    set(file "${folder}/${CMAKE_MATCH_2}")
    if(EXISTS "${file}")
      file(SHA256 "${file}" sum)
    else()
      set(sum "")
    endif()
    if(NOT sum STREQUAL CMAKE_MATCH_1)
      list(APPEND missing ${CMAKE_MATCH_2})
    endif()
  endforeach()
  set(${missing_out} ${missing} PARENT_SCOPE)
endfunction()

brevane_meshes_missing("${mesh_dir}" missing)
if(missing AND BREVANE_MESH_DIR STREQUAL "" AND EXISTS "${BREVANE_MESH_ARCHIVE}")
  set(patterns)
  foreach(name IN LISTS missing)
    list(APPEND patterns "data/meshes/${name}")
  endforeach()
  set(unpack "${PROJECT_BINARY_DIR}/meshes-unpack")
  file(REMOVE_RECURSE "${unpack}")
  file(ARCHIVE_EXTRACT INPUT "${BREVANE_MESH_ARCHIVE}" DESTINATION "${unpack}" PATTERNS ${patterns})
  file(MAKE_DIRECTORY "${mesh_dir}")
  foreach(name IN LISTS missing)
    if(EXISTS "${unpack}/data/meshes/${name}")
      file(RENAME "${unpack}/data/meshes/${name}" "${mesh_dir}/${name}")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${unpack}")
  brevane_meshes_missing("${mesh_dir}" missing)
endif()
if(missing)
  message(FATAL_ERROR "The test meshes ${missing} are missing from ${mesh_dir} or differ from "
          "tests/meshes/SHA256SUMS. Install Debian's libcgal-demo (scripts/setup does), which ships "
          "them in ${BREVANE_MESH_ARCHIVE}, or name a folder that has them with -DBREVANE_MESH_DIR=...")
endif()
# The folder the tests, benchmarks and tool tests compile in: a normal
# variable of the cache entry's name, which it shadows in this tree.
set(BREVANE_MESH_DIR "${mesh_dir}")
