#!/usr/bin/env bash
# Builds the joystick tests with ThreadSanitizer into ./build-tsan (or $MOX_TSAN_BUILD_DIR) and
# runs them. Only the targets the tests need are built. Exit code non-zero on a failed test or
# any ThreadSanitizer report.
#   MOX_JOBS          parallel compile jobs (default 2)
#   MOX_TSAN_TARGETS  space-separated build targets (default: the joystick test program)
#   MOX_TSAN_TESTS    CTest regular expression of the cases to run (default: the joystick tests)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOX_TSAN_BUILD_DIR:-$here/build-tsan}"
targets="${MOX_TSAN_TARGETS:-tests_Joystick}"
tests="${MOX_TSAN_TESTS:-^tst_Joystick(Processing|Calibration|Manager)\$}"

export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="-fsanitize=thread -g -O1 -fno-omit-frame-pointer" \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -g -O1 -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
  -DMOX_BUILD_BENCHMARKS=OFF >/dev/null
read -r -a target_list <<<"$targets"
cmake --build "$build" --parallel "${MOX_JOBS:-2}" --target "${target_list[@]}"

# Qt and SDL are not instrumented; tools/tsan.supp lists what is set aside and why. Any report
# makes the test process exit non-zero (66) at its end, so CTest counts it as a failure.
export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1 suppressions=$here/tools/tsan.supp}"
cd "$build"
ctest -R "$tests" --output-on-failure --timeout 900
