#!/usr/bin/env bash
# Plays one scenario (Tests/Scenarios/NAME.session) and compares its transcript with the
# reviewed one beside it (NAME.transcript). The desktop is NAME.json when there is one, else
# desktop.json; a session whose first line is "# default desktop" runs on the executable's own
# default desktop. With LV_UPDATE_TRANSCRIPTS=1 the transcript is written instead, for review.
#   scripts/run-scenario.sh BINARY SESSION [OUT_DIR]
set -uo pipefail
binary=$1
session=$2
dir=$(dirname "$session")
name=$(basename "$session" .session)
desktop="$dir/$name.json"
[ -f "$desktop" ] || desktop="$dir/desktop.json"
out=${3:-$(mktemp -d)}
mkdir -p "$out"
actual="$out/$name.transcript"
desktopArgs=(--desktop "$desktop")
[ "$(head -n 1 "$session")" = "# default desktop" ] && desktopArgs=()
"$binary" "${desktopArgs[@]}" --script "$session" --out "$out" >"$actual"
status=$?
if [ "$status" -ge 2 ]; then
  echo "$session: the run stopped with status $status" >&2
  exit 1
fi
expected="$dir/$name.transcript"
if [ "${LV_UPDATE_TRANSCRIPTS:-}" = 1 ]; then
  cp "$actual" "$expected"
  echo "wrote $expected"
  exit 0
fi
if ! diff -u "$expected" "$actual"; then
  echo "$session: the transcript differs from $expected (LV_UPDATE_TRANSCRIPTS=1 rewrites it after review)" >&2
  exit 1
fi
