#!/usr/bin/env bash
# Builds the release preset and starts the program. Arguments are passed on.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" >&2
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j "$(nproc)" >/dev/null)
exec "$root/build/release/src/app/pictavo-cli" "$@"
