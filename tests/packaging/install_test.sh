#!/usr/bin/env bash
# install_test.sh <cmake> <C compiler> <build dir> <source dir> <work dir> <tool built: ON|OFF>
#
# Installs the build into a fresh prefix under <work dir>, checks the shared
# library's names and SONAME, runs the installed tool, then builds
# examples/minimal_host against the installed tree twice, through
# find_package(Brevane 0.1) and through pkg-config, runs both and requires the
# same output from each.
set -euo pipefail
cmake=$1 cc=$2 build=$3 source=$4 work=$5 tool=$6
prefix=$work/prefix
example=$source/examples/minimal_host

rm -rf "$work"
mkdir -p "$work"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log"

# Names of the library: libBrevane.so -> libBrevane.so.0 -> libBrevane.so.0.1.0.
[[ $(readlink "$prefix/lib/libBrevane.so") == libBrevane.so.0 ]]
[[ $(readlink "$prefix/lib/libBrevane.so.0") == libBrevane.so.0.1.0 ]]
[[ -f $prefix/lib/libBrevane.so.0.1.0 && ! -L $prefix/lib/libBrevane.so.0.1.0 ]]
soname=$(readelf -d "$prefix/lib/libBrevane.so.0.1.0" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[[ $soname == libBrevane.so.0 ]] || { echo "SONAME is '$soname'"; exit 1; }
cmp "$source/include/brevane.h" "$prefix/include/brevane.h"

if [[ $tool == ON ]]; then
  # Runs from the prefix alone: its RUNPATH leads to the installed library.
  version=$(env -u LD_LIBRARY_PATH "$prefix/bin/brevane" --version)
  echo "installed tool: $version"
  [[ $version == *0.1.0* ]]
  # `view` finds three.js in the installed share folder: the page it writes
  # holds it, and one request is answered before the tool exits.
  [[ -f $prefix/share/brevane/three/build/three.module.js ]]
  env -u LD_LIBRARY_PATH "$prefix/bin/brevane" view -o "$work/view" --exit-after 1 >"$work/view.log" 2>&1 &
  viewer=$!
  for _ in $(seq 100); do grep -q '^serving' "$work/view.log" && break; sleep 0.1; done
  url=$(sed -n 's/^serving \(http[^ ]*\).*/\1/p' "$work/view.log")
  [[ -n $url ]] || { cat "$work/view.log"; exit 1; }
  /usr/bin/python3 -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1]).read()' "${url%/}/three/three.module.js"
  wait "$viewer"
  cmp "$prefix/share/brevane/three/build/three.module.js" "$work/view/three/three.module.js"
fi

# Consumer 1: a CMake project with find_package(Brevane 0.1 REQUIRED).
"$cmake" -S "$example" -B "$work/cmake-consumer" -G Ninja -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake-consumer.log"
"$cmake" --build "$work/cmake-consumer" >>"$work/cmake-consumer.log"
"$work/cmake-consumer/minimal_host" >"$work/output_cmake.txt"

# Consumer 2: a plain compiler call with the flags pkg-config gives.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
[[ $(pkg-config --modversion brevane) == 0.1.0 ]]
libdir=$(pkg-config --variable=libdir brevane)
# shellcheck disable=SC2046  # the flags are meant to split into words
"$cc" -std=c99 -Wall -Werror "$example/minimal_host.c" -o "$work/minimal_host_pc" \
  $(pkg-config --cflags --libs brevane) -Wl,-rpath,"$libdir"
"$work/minimal_host_pc" >"$work/output_pkgconfig.txt"

cmp "$work/output_cmake.txt" "$work/output_pkgconfig.txt"
cat "$work/output_cmake.txt"
echo "find_package and pkg-config consumers agree"
