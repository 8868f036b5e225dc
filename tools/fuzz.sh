#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, address and undefined-behaviour sanitizers; the
# product sources they share are compiled once into one object library) and runs each for a
# bounded time, two at a time. Exit code non-zero on any crash or sanitizer report.
#   MOX_FUZZ_SECONDS  run time per target (default 8)
#   MOX_FUZZ_JOBS     targets run at once (default 2)
#   MOX_FUZZ_TARGETS  space-separated names to run only those (default: all)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOX_BUILD_DIR:-$here/build}/fuzz"
seconds="${MOX_FUZZ_SECONDS:-8}"
parallel="${MOX_FUZZ_JOBS:-2}"

cc="$(command -v clang || command -v clang-14 || true)"
cxx="$(command -v clang++ || command -v clang++-14 || true)"
if [ -z "$cxx" ] || [ -z "$cc" ]; then
  echo "fuzz.sh: clang is missing (tools/install-deps.sh installs it)" >&2
  exit 1
fi

launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

echo "fuzz.sh: building the fuzz targets"
cmake -S "$here/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "${MOX_JOBS:-2}"

if [ -n "${MOX_FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$MOX_FUZZ_TARGETS"
else
  mapfile -t targets < <(grep -v '^$' "$build/fuzz-targets.txt")
fi

export QT_LOGGING_RULES="*=false"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
mkdir -p "$build/runs"

# One target: committed seeds plus a working corpus that grows during the run.
run_target() {
  local name="$1"
  local corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  if [ -d "$here/fuzz/corpus/$name" ]; then
    cp -n "$here/fuzz/corpus/$name/"* "$corpus/" 2>/dev/null || true
  fi
  local max_len=65536
  if [ "$name" = "MAVLinkFrameFuzzer" ]; then max_len=4096; fi
  if [ "$name" = "SBS1LineFuzzer" ]; then max_len=1024; fi
  if [ "$name" = "MissionItemFuzzer" ]; then max_len=4096; fi
  if [ "$name" = "ParameterFileHeaderFuzzer" ]; then max_len=8192; fi
  if [ "$name" = "ParameterTextFileFuzzer" ]; then max_len=8192; fi
  if [ "$name" = "ComponentMetadataTranslatorFuzzer" ]; then max_len=8192; fi
  if [ "$name" = "FTPReplyFuzzer" ]; then max_len=2048; fi
  "$build/$name" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/runs/$name-" "$corpus" >"$build/runs/$name.log" 2>&1
}

failed=()
pids=()
names=()
finish_one() {
  local pid="${pids[0]}" name="${names[0]}"
  pids=("${pids[@]:1}")
  names=("${names[@]:1}")
  if wait "$pid"; then
    echo "fuzz.sh: $name passed ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/runs/$name.log" | grep -o '[0-9]*$' || echo '?') inputs)"
  else
    echo "fuzz.sh: $name FAILED; log and reproducer in $build/runs/" >&2
    tail -n 40 "$build/runs/$name.log" >&2
    failed+=("$name")
  fi
}

echo "fuzz.sh: running ${#targets[@]} targets for ${seconds} s each, ${parallel} at a time"
for name in "${targets[@]}"; do
  if [ "${#pids[@]}" -ge "$parallel" ]; then
    finish_one
  fi
  run_target "$name" &
  pids+=("$!")
  names+=("$name")
done
while [ "${#pids[@]}" -gt 0 ]; do
  finish_one
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz.sh: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz.sh: all ${#targets[@]} fuzz targets passed"
