#!/usr/bin/env bash
# subproject_test.sh <cmake> <ninja> <C compiler> <C++ compiler> <source dir> <work dir> <library dir>
#
# Configures tests/subproject (a host that adds the Brevane tree with
# add_subdirectory) with a PATH that holds only the build tools, so node is
# not found, and with find_package of every package the tool, tests and
# benchmarks use disabled; builds it, runs its minimal host and requires the
# output of the same host linked against the library of <library dir> (the
# surrounding build); installs it and checks the library and header arrive.
# Then configures it again with every option on, builds the host program and
# one test program from there and runs them.
set -euo pipefail
cmake=$1 ninja=$2 cc=$3 cxx=$4 source=$5 work=$6 library=$7

rm -rf "$work"
mkdir -p "$work/bin"
"$cc" -std=c99 -I"$source/include" "$source/examples/minimal_host/minimal_host.c" -o "$work/reference_host" \
  -L"$library" -lBrevane -Wl,-rpath,"$library"
"$work/reference_host" >"$work/expected.txt"
for tool in "$cmake" "$ninja" "$cc" "$cxx" as ld ar ranlib nm objcopy objdump readelf strip sh; do
  path=$(command -v "$tool")
  ln -s "$(realpath "$path")" "$work/bin/$(basename "$tool")"
done
ninja_link=$work/bin/$(basename "$ninja")
# Configure and build see only these programs.
only_tools=(env "PATH=$work/bin")
if "${only_tools[@]}" sh -c 'command -v node' >/dev/null; then echo "node is still on PATH"; exit 1; fi

disabled=()
for package in assimp GTest meshoptimizer CGAL Eigen3 benchmark Python3; do
  disabled+=("-DCMAKE_DISABLE_FIND_PACKAGE_$package=ON")
done
"${only_tools[@]}" "$cmake" -S "$source/tests/subproject" -B "$work/build" -G Ninja -DCMAKE_MAKE_PROGRAM="$ninja_link" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DBREVANE_SOURCE_DIR="$source" "${disabled[@]}" \
  >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
"${only_tools[@]}" "$cmake" --build "$work/build" >"$work/build.log" || { cat "$work/build.log"; exit 1; }
"$work/build/minimal_host" >"$work/output.txt"
diff "$work/expected.txt" "$work/output.txt"

"$cmake" --install "$work/build" --prefix "$work/prefix" >"$work/install.log"
[[ -f $work/prefix/include/brevane.h && -L $work/prefix/lib/libBrevane.so ]]
[[ -f $work/prefix/lib/cmake/Brevane/BrevaneConfig.cmake ]]
# Nothing but the library, its header, CMake package and pkg-config file.
extra=$(cd "$work/prefix" && find . -type f | grep -v -E '^\./(include/brevane\.h|lib/libBrevane\.so\.[0-9.]+|lib/cmake/Brevane/.*|lib/pkgconfig/brevane\.pc)$' || true)
[[ -z $extra ]] || { echo "installed beyond the library: $extra"; exit 1; }
echo "subproject: configured, built and ran the library alone"

# The options turn the rest on, inside the host project too: the host program
# of the digest scenarios and a test program build from there, and pass.
options=(-DEXPECT_EVERYTHING=ON -DBREVANE_TOOLS=ON -DBREVANE_TESTS=ON -DBREVANE_BENCH=ON -DBREVANE_FUZZ=ON)
"$cmake" -S "$source/tests/subproject" -B "$work/everything" -G Ninja -DCMAKE_MAKE_PROGRAM="$ninja" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DBREVANE_SOURCE_DIR="$source" "${options[@]}" \
  >"$work/everything-configure.log" || { cat "$work/everything-configure.log"; exit 1; }
"$cmake" --build "$work/everything" --target brevane_host host_records_fit_into_cube_test \
  >"$work/everything-build.log" || { cat "$work/everything-build.log"; exit 1; }
"$work/everything/brevane/tests/host/brevane_host" "$work/everything/brevane/libBrevane.so" \
  "$work/everything/results.txt" "$work/everything/brevane/meshes" >"$work/everything-host.log" </dev/null
"$work/everything/brevane/tests/host_records_fit_into_cube_test" >"$work/everything-test.log"
echo "subproject: with every option on, the host program and a test built and passed"
