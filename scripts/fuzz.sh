#!/usr/bin/env bash
# Runs one fuzz target of build/sanitize (see scripts/test.sh) for a number of seconds:
#   scripts/fuzz.sh FuzzWebPage 3600 [-jobs=4 or other libFuzzer options]
#   scripts/fuzz.sh --list
# Its seeds are the matching fixtures of Tests/Fixtures and the saved inputs in
# Tests/Fuzz/Seeds/TARGET; new inputs go to build/sanitize/corpus/TARGET, a failing input to
# build/sanitize/crash-* (save it under Tests/Fuzz/Seeds/TARGET once fixed).
set -euo pipefail
cd "$(dirname "$0")/.."

# The fixtures each target starts from.
fixtures() {
  case $1 in
    FuzzDesktopFile) echo Tests/Fixtures/*.json ;;
    FuzzWebPage) echo Tests/Fixtures/*.html ;;
    FuzzTextRange) echo Tests/Fixtures/*.txt ;;
    *) ;;
  esac
}

if [ "${1:-}" = --list ]; then
  shopt -s nullglob
  for f in Tests/Fuzz/Fuzz*.cpp; do basename "$f" .cpp; done
  exit 0
fi
target=$1
seconds=$2
shift 2
build=build/sanitize
binary=$build/$target
[ -x "$binary" ] || { echo "no $binary: build it with scripts/test.sh first" >&2; exit 1; }

corpus=$build/corpus/$target
seeds=$build/seeds/$target
rm -rf "$seeds"
mkdir -p "$corpus" "$seeds"
for f in $(fixtures "$target"); do cp "$f" "$seeds/"; done
[ -d "Tests/Fuzz/Seeds/$target" ] && cp Tests/Fuzz/Seeds/"$target"/* "$seeds/"

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$binary" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
  -artifact_prefix=$build/ "$@" "$corpus" "$seeds"
