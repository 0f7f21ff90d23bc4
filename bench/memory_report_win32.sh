#!/bin/sh
# Builds the memory report for 32-bit Windows (i686 mingw-w64, static) and runs
# it under wine. The library sources are compiled with memory_report_win32.h
# forced in, so their C heap calls are counted; memory_report.cpp itself is
# compiled without it, as is the counting heap (bench/support/heap_counter.cpp),
# which replaces operator new and delete.
#
# Usage: bench/memory_report_win32.sh [build folder]   (from the repository root)
# The test meshes are those a Linux build extracted (build/test/linux/meshes
# after scripts/test), or the folder in BREVANE_MESH_DIR.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/memory-report-win32}
cxx=i686-w64-mingw32-g++-posix
flags="-O2 -msse2 -mfpmath=sse -ffp-contract=off -fno-fast-math -std=c++17 -I$root/include -I$root/src -I$root/tests -I$root/bench"

rm -rf "$out/obj"
mkdir -p "$out/obj"
export cxx flags out root
# Library objects, eight compilers at a time; each named <subsystem>_<file>.o.
ls "$root"/src/*/*.cpp | xargs -P 8 -I{} sh -c '
    src={}; sub=$(basename "$(dirname "$src")")
    $cxx $flags -DBREVANE_BUILD -fno-exceptions -fno-rtti -include "$root/bench/memory_report_win32.h" \
        -c "$src" -o "$out/obj/${sub}_$(basename "$src" .cpp).o"'
meshes=$(cd "${BREVANE_MESH_DIR:-$root/build/test/linux/meshes}" && pwd)
$cxx $flags -DBREVANE_MESH_DIR="\"Z:$meshes\"" -c "$root/bench/memory_report.cpp" -o "$out/obj/memory_report.o"
$cxx $flags -c "$root/bench/support/heap_counter.cpp" -o "$out/obj/heap_counter.o"
$cxx -static -o "$out/memory_report.exe" "$out"/obj/*.o

export WINEPREFIX="${WINEPREFIX:-$out/wine}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine "$out/memory_report.exe"
