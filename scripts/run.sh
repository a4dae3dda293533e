#!/usr/bin/env bash
# Builds the window program `pictavo` (release preset) and starts it. Arguments are passed on:
#   scripts/run.sh --demo                          the built-in demo site, in-process
#   scripts/run.sh url=http://... site=http://...  open an address on a given photo site
#   scripts/run.sh --demo screenshot=docs/screenshot.png   save the window after the first page
# Build progress goes to stderr, so the program's own output on stdout stays clean.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" >&2
(cd "$root" && cmake --preset release >&2 && cmake --build --preset release -j "$(nproc)" --target pictavo >&2)
# Without a display (a server, a container) the window is drawn off screen: useful for screenshot=.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; drawing off screen (QT_QPA_PLATFORM=offscreen)" >&2
  export QT_QPA_PLATFORM=offscreen
fi
exec "$root/build/release/src/app/pictavo" "$@"
