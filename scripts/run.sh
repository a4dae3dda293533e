#!/usr/bin/env bash
# Builds the release preset and starts the program. Arguments are passed on.
# Build progress goes to stderr, so the program's own output on stdout stays clean.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" >&2
(cd "$root" && cmake --preset release >&2 && cmake --build --preset release -j "$(nproc)" >&2)
exec "$root/build/release/src/app/pictavo-cli" "$@"
