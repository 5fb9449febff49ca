#!/usr/bin/env bash
# Sets up, builds and runs the main job: a short session on the simulated desktop (hover and
# copy, collect, cut and paste back, the wheel), then the self-check of the text targeting
# against the fixture page in the browser of the default simulated desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_BENCHMARKS=OFF >/dev/null
cmake --build build/release --target lumivane
out=build/release/demo
mkdir -p "$out"
echo "== Session scripts/demo/demo.session"
status=0
build/release/lumivane --desktop scripts/demo/desktop.json --script scripts/demo/demo.session \
  --out "$out" || status=$?
echo "== Snapshots of each highlight: $out/*.png"
echo "== Self-check"
build/release/lumivane --verify-chrome "$@" || exit $?
exit "$status"
