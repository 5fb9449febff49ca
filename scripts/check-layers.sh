#!/usr/bin/env bash
# Program code talks to the operating system through Platform/ only, never the simulated backend.
set -eu
cd "${1:-.}"
hits=$(grep -rnE '#include *[<"](\.\./)*Platform/Sim/' App Accessibility Core Features UI 2>/dev/null || true)
if [ -n "$hits" ]; then
  echo "Program code includes the simulated platform:" >&2
  echo "$hits" >&2
  exit 1
fi
