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

# Tile-set import files and tile bytes: the tile cache database and the provider table.
echo "fuzz.sh: building the tile import fuzzer"
read -r -a sqlflags <<<"$(pkg-config --cflags Qt6Sql)"
read -r -a sqllibs <<<"$(pkg-config --libs Qt6Sql)"
"$cxx" "${flags[@]}" -I"$here/src/MapTileEngine/Cache" -I"$here/src/MapTileEngine/Providers" -I"$here/src/Utilities/Database" \
  -I"$here/src/Utilities/Logging" "${qtflags[@]}" "${sqlflags[@]}" \
  "$here/fuzz/TileImportFuzzer.cpp" \
  "$here/src/MapTileEngine/Cache/MOXTileCacheDatabase.cpp" \
  "$here/src/MapTileEngine/Cache/MOXTileCacheTransfer.cpp" \
  "$here/src/MapTileEngine/Providers/MapProvider.cpp" \
  "$here/src/MapTileEngine/Providers/MapProviderFamilies.cpp" \
  "$here/src/MapTileEngine/Providers/MOXMapUrlEngine.cpp" \
  "$here/src/Utilities/Database/SqliteHelpers.cpp" \
  "${qtlibs[@]}" "${sqllibs[@]}" -o "$build/TileImportFuzzer"

# Seed corpus: a small exported tile set made with the sqlite3 tool, plus a few non-databases.
tilecorpus="$build/tile-corpus"
mkdir -p "$tilecorpus"
if [ ! -s "$tilecorpus/exported.moxtiledb" ]; then
  rm -f "$tilecorpus/exported.moxtiledb"
  sqlite3 "$tilecorpus/exported.moxtiledb" \
    "PRAGMA page_size=512;
     CREATE TABLE Tiles (tileID INTEGER PRIMARY KEY NOT NULL, hash TEXT NOT NULL UNIQUE, format TEXT NOT NULL, tile BLOB NULL, size INTEGER, type INTEGER, date INTEGER DEFAULT 0);
     CREATE TABLE TileSets (setID INTEGER PRIMARY KEY NOT NULL, name TEXT NOT NULL UNIQUE, typeStr TEXT, topleftLat REAL DEFAULT 0.0, topleftLon REAL DEFAULT 0.0, bottomRightLat REAL DEFAULT 0.0, bottomRightLon REAL DEFAULT 0.0, minZoom INTEGER DEFAULT 3, maxZoom INTEGER DEFAULT 3, type INTEGER DEFAULT -1, numTiles INTEGER DEFAULT 0, defaultSet INTEGER DEFAULT 0, date INTEGER DEFAULT 0);
     CREATE TABLE SetTiles (setID INTEGER NOT NULL, tileID INTEGER NOT NULL);
     INSERT INTO TileSets(name, typeStr, type, numTiles) VALUES('Field', 'Street Map', 37, 2);
     INSERT INTO Tiles(hash, format, tile, size, type, date) VALUES('00000000370000000100000002003', 'png', x'89504E470D0A1A0A00', 9, 37, 1);
     INSERT INTO Tiles(hash, format, tile, size, type, date) VALUES('00000000370000000200000002003', 'jpg', x'FFD8FF00', 4, 37, 2);
     INSERT INTO SetTiles VALUES(1, 1); INSERT INTO SetTiles VALUES(1, 2);
     PRAGMA user_version = 1;"
  printf 'GIF89a' > "$tilecorpus/gif.bin"
  printf 'SQLite format 3\000' > "$tilecorpus/header-only.bin"
fi

echo "fuzz.sh: running the tile import fuzzer for ${seconds} s"
"$build/TileImportFuzzer" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
  -artifact_prefix="$build/tile-" "$tilecorpus" 2>&1 | tail -n 25
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  echo "fuzz.sh: the tile import fuzzer failed (exit $status); reproducer in $build/" >&2
  exit "$status"
fi
echo "fuzz.sh: tile import fuzzer passed"

# The mission item readers of plan files and text missions.
echo "fuzz.sh: building the mission item fuzzer"
mission_includes=(-I"$here/src/MissionManager" -I"$here/src/Utilities/JsonParsing" -I"$here/src/Utilities/Shape"
                  -I"$here/src/Utilities/Logging")
read -r -a qtposflags <<<"$(pkg-config --cflags Qt6Positioning)"
read -r -a qtposlibs <<<"$(pkg-config --libs Qt6Positioning)"
"$cxx" "${flags[@]}" "${mission_includes[@]}" "${qtflags[@]}" "${qtposflags[@]}" \
  "$here/fuzz/MissionItemFuzzer.cpp" \
  "$here/src/MissionManager/MissionItemParser.cpp" \
  "$here/src/Utilities/JsonParsing/JsonKeyValidation.cpp" \
  "$here/src/Utilities/Shape/GeoJsonHelper.cpp" \
  "${qtlibs[@]}" "${qtposlibs[@]}" -o "$build/MissionItemFuzzer"

mkdir -p "$build/corpus_missionitem"
cp -n "$here/fuzz/corpus_missionitem/"* "$build/corpus_missionitem/" 2>/dev/null || true

echo "fuzz.sh: running the mission item fuzzer for ${seconds} s"
"$build/MissionItemFuzzer" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$build/missionitem-" "$build/corpus_missionitem" 2>&1 | tail -n 25
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  echo "fuzz.sh: the mission item fuzzer failed (exit $status); reproducer in $build/" >&2
  exit "$status"
fi
echo "fuzz.sh: mission item fuzzer passed"
