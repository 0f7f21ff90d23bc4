#!/usr/bin/env bash
# checksum_test.sh <cmake> <source dir> <mesh dir> <work dir>
#
# A mesh folder whose cow.off differs by one byte, or lacks hand.off, must
# stop the configuration with a message naming the file: the frozen digests
# depend on the meshes' exact bytes. The intact folder configures.
set -euo pipefail
cmake=$1 source=$2 meshes=$3 work=$4

configure() {
  "$cmake" -S "$source" -B "$work/build-$1" -G Ninja -DBREVANE_MESH_DIR="$work/$1" \
    -DBREVANE_TOOLS=OFF -DBREVANE_BENCH=OFF -DBREVANE_FUZZ=OFF >"$work/$1.log" 2>&1
}

rm -rf "$work"
mkdir -p "$work"
for case in intact changed missing; do cp -r "$meshes" "$work/$case"; done
printf '9' | dd of="$work/changed/cow.off" bs=1 seek=100 conv=notrunc status=none
rm "$work/missing/hand.off"

configure intact
for case in changed missing; do
  if configure "$case"; then echo "the $case folder configured"; exit 1; fi
done
grep -q "cow.off" "$work/changed.log" && ! grep -q "hand.off" "$work/changed.log"
grep -q "hand.off" "$work/missing.log"
echo "test meshes: a changed and a missing file are refused by name"
