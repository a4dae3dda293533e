#!/usr/bin/env bash
# Builds the fuzz preset and runs every libFuzzer harness on its corpus for SECONDS (default 20).
# Fails when any harness finds a crash, a hang, a leak or a broken promise; the input that did it
# is kept in build/fuzz/artifacts/<harness>/.
#
#   scripts/fuzz.sh [SECONDS] [HARNESS...]      e.g. scripts/fuzz.sh 600 cookie_file gunzip
#
# Seeds come from fuzz/corpus/<harness>/ (and the test pages for the page readers); what a run
# learns is kept in build/fuzz/corpus/<harness>/ and taken up again by the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
shift || true
all=(picture_page listing_page paginator settings_text queue_lines session_files pictures_db ratings_db
     cookie_file gunzip)
harnesses=("$@")
[ ${#harnesses[@]} -eq 0 ] && harnesses=("${all[@]}")

cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"

seeds_of() {
  local h=$1
  echo "fuzz/corpus/$h"
  case $h in
  picture_page | listing_page) echo tests/fixtures/pages ;;
  paginator) printf '%s\n' tests/fixtures/pages fuzz/corpus/listing_page ;;
  esac
}

dict_of() {
  case $1 in
  picture_page | listing_page | paginator) echo fuzz/dict/html.dict ;;
  settings_text) echo fuzz/dict/settings.dict ;;
  queue_lines | session_files | pictures_db | ratings_db) echo fuzz/dict/lines.dict ;;
  cookie_file) echo fuzz/dict/cookie.dict ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
failed=()
for h in "${harnesses[@]}"; do
  work=build/fuzz/corpus/$h
  artifacts=build/fuzz/artifacts/$h
  mkdir -p "$work" "$artifacts"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$artifacts/")
  dict=$(dict_of "$h")
  [ -n "$dict" ] && args+=(-dict="$dict")
  mapfile -t seeds < <(seeds_of "$h")
  echo "fuzz: $h for ${seconds} s"
  # Niced, so a build or the tests running beside it keep the processor.
  if ! nice -n 19 "build/fuzz/fuzz/fuzz_$h" "${args[@]}" "$work" "${seeds[@]}" >"build/fuzz/$h.log" 2>&1; then
    tail -n 60 "build/fuzz/$h.log"
    failed+=("$h")
  fi
  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "build/fuzz/$h.log" || true
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: failed: ${failed[*]} (inputs in build/fuzz/artifacts/)" >&2
  exit 1
fi
echo "fuzz: all ${#harnesses[@]} harnesses ran ${seconds} s without a finding"
