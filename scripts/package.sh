#!/usr/bin/env bash
# Builds the program with the release preset and makes its two packages:
#   pictavo_<version>_<arch>.deb         installs the bundle under "/opt/Orvane Software", the menu
#                                         entry and the icons; Depends computed by dpkg-shlibdeps
#   pictavo-<version>-linux-<arch>.tar.gz the bundle alone in a folder "pictavo" (what a live update
#                                         downloads, and a portable copy)
# Options: --build-dir DIR  pack an already configured build folder instead (default build/release)
#          --no-build       do not build first (the folder's pictavo and pictavo-cli must be built)
#          --out DIR        where the packages go (default <build folder>/packages)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build_dir=build/release
build=1
out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build_dir=$2; shift 2 ;;
    --no-build) build=0; shift ;;
    --out) out=$2; shift 2 ;;
    *) echo "package: unknown option $1" >&2; exit 2 ;;
  esac
done
case "$build_dir" in /*) ;; *) build_dir=$root/$build_dir ;; esac
[ -n "$out" ] || out=$build_dir/packages
case "$out" in /*) ;; *) out=$root/$out ;; esac

if [ "$build" = 1 ]; then
  scripts/setup.sh
  cmake --preset release
  # The manual page of pictavo-cli is made from the built program (help2man, from scripts/setup.sh).
  cmake --build --preset release -j2 --target pictavo pictavo-cli pictavo-cli-man
fi
mkdir -p "$out"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The .deb, by CPack with the configuration of the build folder.
(cd "$build_dir" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log") || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(find "$work/cpack" -maxdepth 1 -name 'pictavo_*.deb' | head -n 1)
[ -n "$deb" ] || { echo "package: cpack made no .deb" >&2; cat "$work/cpack.log" >&2; exit 1; }
cp "$deb" "$out/"

# The .tar.gz: the bundle component, stripped like the package's copy.
cmake --install "$build_dir" --component bundle --prefix "$work/stage" --strip >/dev/null
mv "$work/stage/opt/Orvane Software" "$work/stage/pictavo"
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
tarball=$out/pictavo-$version-linux-$arch.tar.gz
tar -czf "$tarball" -C "$work/stage" --owner=0 --group=0 pictavo

echo "package: $out/$(basename "$deb")"
echo "package: $tarball"
