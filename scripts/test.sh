#!/usr/bin/env bash
# Sets up, then builds and runs the whole test suite three times: with GCC and warnings as errors
# (and that binary once more as one shuffled process); with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (float-to-integer overflow included; that build also makes the fuzz
# targets, which then run each for a few seconds over their seeds, so they keep building and the
# saved inputs stay fixed); with clang under ThreadSanitizer.
# Every build keeps line tables only (-g1): enough for a sanitizer's or a crash's stack with files
# and lines, at half the compile time of full debug information. The sanitizer build is -O1, as
# AddressSanitizer advises: the suite runs about twice as fast as at -O0. The test files are
# compiled eight to a unit.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build/werror -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DLV_WERROR=ON -DLV_UNITY_TESTS=ON \
  >/dev/null
cmake --build build/werror -j "$jobs"
ctest --test-dir build/werror --output-on-failure -j "$jobs"
# ctest runs each test in a process of its own; once more as one process, in a random order, so
# a test that leans on what another left behind shows up.
build/werror/lumivane_tests --gtest_shuffle

# The fuzz targets share this build's libraries: the program and the simulator are compiled once
# under the sanitizers, for the suite and the fuzzers alike.
cmake -S . -B build/sanitize -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DLV_WERROR=ON -DLV_SANITIZE=ON -DLV_FUZZ=ON \
  -DLV_UNITY_TESTS=ON >/dev/null
cmake --build build/sanitize -j "$jobs"
asan_env=(ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
          UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
env "${asan_env[@]}" ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
# Whole and shuffled here too: a memory fault that only shows after another test ran is seen
# by AddressSanitizer alone.
env "${asan_env[@]}" build/sanitize/lumivane_tests --gtest_shuffle --gtest_brief=1
for target in $(scripts/fuzz.sh --list); do
  scripts/fuzz.sh "$target" 5
done

# Warnings are the GCC build's gate; clang's own warnings do not stop its sanitizer runs.
cmake -S . -B build/tsan -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DLV_WERROR=OFF -DLV_TSAN=ON \
  -DLV_BENCHMARKS=OFF -DLV_UNITY_TESTS=ON >/dev/null
cmake --build build/tsan -j "$jobs"
# clang 14's ThreadSanitizer cannot map its shadow memory on kernels with high address-space
# randomisation (vm.mmap_rnd_bits = 32); there the suite runs without randomisation.
no_aslr=()
if build/tsan/lumivane_tests --gtest_list_tests 2>&1 | grep -q "unexpected memory mapping"; then
  no_aslr=(setarch "$(uname -m)" -R)
fi
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp" \
  "${no_aslr[@]}" ctest --test-dir build/tsan --output-on-failure -j "$jobs"
