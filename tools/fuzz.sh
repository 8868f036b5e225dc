#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitizers) and runs each
# for a bounded time. Exit code non-zero on any crash or sanitizer report.
# MOX_FUZZ_SECONDS sets the run time per target (default 60).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOX_BUILD_DIR:-$here/build}/fuzz"
seconds="${MOX_FUZZ_SECONDS:-60}"
mkdir -p "$build/generated" "$build/corpus"

cxx="$(command -v clang++ || command -v clang++-14 || true)"
if [ -z "$cxx" ]; then
  echo "fuzz.sh: clang++ is missing (tools/install-deps.sh installs it)" >&2
  exit 1
fi

# The MAVLink message code, generated as the main build does it.
python3 "$here/tools/mavlink/mavlink_generate.py" \
  --xml "$here/third_party/mavlink/message_definitions/all.xml" --out "$build/generated"

flags=(-std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
       -DQT_USE_QSTRINGBUILDER)
includes=(-I"$build/generated" -I"$here/src/MAVLink" -I"$here/src/MAVLink/Signing" -I"$here/src/Utilities/Logging")
read -r -a qtflags <<<"$(pkg-config --cflags Qt6Core)"
read -r -a qtlibs <<<"$(pkg-config --libs Qt6Core)"

echo "fuzz.sh: building the MAVLink frame fuzzer"
"$cxx" "${flags[@]}" "${includes[@]}" "${qtflags[@]}" \
  "$here/fuzz/MAVLinkFrameFuzzer.cpp" \
  "$here/src/MAVLink/MAVLinkFrame.cpp" \
  "$here/src/MAVLink/MAVLinkTables.cpp" \
  "$here/src/MAVLink/Signing/MAVLinkSigning.cpp" \
  "$here/src/MAVLink/Signing/SigningChannel.cpp" \
  "$build/generated/MAVLinkGeneratedTables.cpp" \
  "${qtlibs[@]}" -o "$build/MAVLinkFrameFuzzer"

# Seed corpus: the committed frames plus a working copy that grows during the run.
cp -n "$here/fuzz/corpus/"* "$build/corpus/" 2>/dev/null || true

echo "fuzz.sh: running the MAVLink frame fuzzer for ${seconds} s"
export QT_LOGGING_RULES="*.warning=false"
"$build/MAVLinkFrameFuzzer" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$build/" "$build/corpus" 2>&1 | tail -n 25
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  echo "fuzz.sh: the MAVLink frame fuzzer failed (exit $status); reproducer in $build/" >&2
  exit "$status"
fi
echo "fuzz.sh: MAVLink frame fuzzer passed"

# Further targets, each run for a third of the time given above (at least 10 s).
short_seconds=$(( seconds / 3 > 10 ? seconds / 3 : 10 ))
run_target() {
  local name="$1" corpus="$2"; shift 2
  echo "fuzz.sh: building the $name"
  "$cxx" "${flags[@]}" "${includes[@]}" "${qtflags[@]}" "$@" "${qtlibs[@]}" -o "$build/$name"
  mkdir -p "$build/$corpus"
  cp -n "$here/fuzz/$corpus/"* "$build/$corpus/" 2>/dev/null || true
  echo "fuzz.sh: running the $name for ${short_seconds} s"
  "$build/$name" -max_total_time="$short_seconds" -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$build/$name-" "$build/$corpus" 2>&1 | tail -n 25
  local target_status=${PIPESTATUS[0]}
  if [ "$target_status" -ne 0 ]; then
    echo "fuzz.sh: the $name failed (exit $target_status); reproducer in $build/" >&2
    exit "$target_status"
  fi
  echo "fuzz.sh: $name passed"
}
mavlink_sources=("$here/src/MAVLink/MAVLinkFrame.cpp" "$here/src/MAVLink/MAVLinkTables.cpp"
                 "$here/src/MAVLink/Signing/MAVLinkSigning.cpp" "$here/src/MAVLink/Signing/SigningChannel.cpp"
                 "$build/generated/MAVLinkGeneratedTables.cpp")
includes+=(-I"$here/src/Comms/LogReplayLink" -I"$here/src/MAVLink/LibEvents")
run_target TelemetryLogFuzzer corpus-tlog "$here/fuzz/TelemetryLogFuzzer.cpp" \
  "$here/src/Comms/LogReplayLink/TelemetryLogReader.cpp" "${mavlink_sources[@]}"
run_target EventsMetadataFuzzer corpus-events "$here/fuzz/EventsMetadataFuzzer.cpp" \
  "$here/src/MAVLink/LibEvents/EventsLib.cpp" "${mavlink_sources[@]}"

# SBS-1 (ADS-B) line decoder.
echo "fuzz.sh: building the SBS-1 line fuzzer"
read -r -a posflags <<<"$(pkg-config --cflags Qt6Positioning)"
read -r -a poslibs <<<"$(pkg-config --libs Qt6Positioning Qt6Core)"
"$cxx" "${flags[@]}" -I"$here/src/ADSB" "${posflags[@]}" \
  "$here/fuzz/SBS1LineFuzzer.cpp" "$here/src/ADSB/ADSB.cpp" \
  "${poslibs[@]}" -o "$build/SBS1LineFuzzer"
mkdir -p "$build/corpus-sbs1"
cp -n "$here/fuzz/corpus-sbs1/"* "$build/corpus-sbs1/" 2>/dev/null || true
echo "fuzz.sh: running the SBS-1 line fuzzer for ${short_seconds} s"
"$build/SBS1LineFuzzer" -max_total_time="$short_seconds" -max_len=1024 -print_final_stats=1 \
  -artifact_prefix="$build/sbs1-" "$build/corpus-sbs1" 2>&1 | tail -n 25
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  echo "fuzz.sh: the SBS-1 line fuzzer failed (exit $status); reproducer in $build/" >&2
  exit "$status"
fi
echo "fuzz.sh: SBS-1 line fuzzer passed"

# Parameter files: the pack from the vehicle and the text files the user loads. QtCore only.
fuzz_qtcore_target() {
  local name="$1" corpus="$2" maxlen="$3"; shift 3
  echo "fuzz.sh: building the ${name}"
  "$cxx" "${flags[@]}" -I"$here/src/FactSystem" "${qtflags[@]}" "$@" "${qtlibs[@]}" -o "$build/$name"
  mkdir -p "$build/$corpus"
  cp -n "$here/fuzz/$corpus/"* "$build/$corpus/" 2>/dev/null || true
  echo "fuzz.sh: running the ${name} for ${seconds} s"
  "$build/$name" -max_total_time="$seconds" -max_len="$maxlen" -print_final_stats=1 \
    -artifact_prefix="$build/$name-" "$build/$corpus" 2>&1 | tail -n 25
  local status=${PIPESTATUS[0]}
  if [ "$status" -ne 0 ]; then
    echo "fuzz.sh: the ${name} failed (exit $status); reproducer in $build/" >&2
    exit "$status"
  fi
  echo "fuzz.sh: ${name} passed"
}
fuzz_qtcore_target ParameterPackFuzzer corpus-parampack 65536 \
  "$here/fuzz/ParameterPackFuzzer.cpp" "$here/src/FactSystem/ParameterPackFile.cpp"
fuzz_qtcore_target ParameterTextFileFuzzer corpus-paramtext 8192 \
  "$here/fuzz/ParameterTextFileFuzzer.cpp" "$here/src/FactSystem/ParameterTextFile.cpp"

# MAVLink FTP reply checks (offsets and sizes a server sends, directory pages).
flags_ftp_includes=(-I"$here/src/Vehicle")
echo "fuzz.sh: building the FTP reply fuzzer"
"$cxx" "${flags[@]}" "${flags_ftp_includes[@]}" "${qtflags[@]}" \
  "$here/fuzz/FTPReplyFuzzer.cpp" "$here/src/Vehicle/FTPReplyRules.cpp" \
  "${qtlibs[@]}" -o "$build/FTPReplyFuzzer"
mkdir -p "$build/corpus-ftpreply"
echo "fuzz.sh: running the FTP reply fuzzer for ${seconds} s"
"$build/FTPReplyFuzzer" -max_total_time="$seconds" -max_len=2048 -print_final_stats=1 \
  -artifact_prefix="$build/FTPReplyFuzzer-" "$build/corpus-ftpreply" 2>&1 | tail -n 25
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  echo "fuzz.sh: the FTP reply fuzzer failed (exit $status); reproducer in $build/" >&2
  exit "$status"
fi
echo "fuzz.sh: FTP reply fuzzer passed"

# Component metadata translation (TS documents and translation rules from the vehicle).
fuzz_qtcore_target ComponentMetadataTranslatorFuzzer corpus-metadata-translation 8192 \
  -I"$here/src/Vehicle/ComponentInformation" \
  "$here/fuzz/ComponentMetadataTranslatorFuzzer.cpp" "$here/src/Vehicle/ComponentInformation/ComponentMetadataTranslator.cpp"
