#!/usr/bin/env bash
# Builds test programs with ThreadSanitizer into ./build-tsan (or $MOX_TSAN_BUILD_DIR) and runs
# the chosen test cases through CTest (each with its private home), with tools/tsan.supp naming
# the races reported inside the uninstrumented system libraries (GLib, GStreamer, Qt).
# Exit code non-zero when a case fails or TSan reports anything in the project's own code.
#   tools/tsan.sh                                   # the video sink, receiver, pipeline and joystick cases
#   tools/tsan.sh 'tst_VideoSink$' tests_VideoManager   # case regex, build targets
#   MOX_JOBS=2 tools/tsan.sh                        # build parallelism (default 2)
# Reports land in build-tsan/tsan-reports/<case>.<pid>.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOX_TSAN_BUILD_DIR:-$here/build-tsan}"
jobs="${MOX_JOBS:-2}"
cases="${1:-^(tst_VideoSink|tst_VideoReceiver|tst_GstPipeline|tst_JoystickProcessing|tst_JoystickCalibration|tst_JoystickManager)\$}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(tests_VideoManager tests_Joystick)
fi

export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

flags="-fsanitize=thread -g -O1 -fno-omit-frame-pointer"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
    -DMOX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"

reports="$build/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="suppressions=$here/tools/tsan.supp second_deadlock_stack=1 log_path=$reports/report ${TSAN_OPTIONS:-}"
status=0
ctest --test-dir "$build" -R "$cases" --output-on-failure --timeout 900 || status=1
if compgen -G "$reports/report.*" >/dev/null; then
    echo "tsan: reports in $reports:" >&2
    grep -h "SUMMARY" "$reports"/report.* | sort | uniq -c >&2 || true
    status=1
fi
exit $status
