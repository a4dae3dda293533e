#!/usr/bin/env bash
# Installs what is missing, builds the debug preset and runs every test. On CI (CI=true), or when
# PICTAVO_FUZZ_SECONDS is set, every fuzz harness then runs that long (CI: 20 s) on its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset debug
cmake --build --preset debug -j "$(nproc)"
ctest --preset debug "$@"

fuzz_seconds=${PICTAVO_FUZZ_SECONDS:-}
[ -z "$fuzz_seconds" ] && [ "${CI:-}" = true ] && fuzz_seconds=20
if [ -n "$fuzz_seconds" ] && [ "$fuzz_seconds" != 0 ]; then
  scripts/fuzz.sh "$fuzz_seconds"
fi
