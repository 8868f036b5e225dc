#!/usr/bin/env python3
"""Prints how the product code's parts depend on each other.

1. The graph of the project's CMake targets, as Graphviz (read from cmake's --graphviz output of
   a configured build folder), with the edges that run from the core library into a subsystem
   library listed.
2. The includes that run against the layering of the source folders: from a lower folder of the
   core to a higher one, and from the core's folders into the subsystems built on it. Each is
   listed with its file and line, then counted per pair of folders. A file built into one of the
   libraries below the core (mox_add_base_library) counts as part of that library, whatever its
   folder; so does a file built into a part of the core with a library of its own at one of the
   core's layers (mox_add_core_layer_library).

A report for the architecture guide, not a gate: it always exits 0 unless it cannot read its input.

    tools/dependency-report.py [--build-dir build] [--graph-only | --includes-only] [--all-targets]
"""

import argparse
import collections
import json
import os
import re
import subprocess
import sys
import tempfile

# The folders of the core, lowest first. A folder may include headers of its own layer and of
# the layers below it; an include of a higher layer is counted as upward.
CORE_LAYERS = [
    ["Utilities", "MoxMAVLinkFrame"],
    ["MoxQmlBase"],
    ["FactSystem", "Settings"],
    ["MAVLink", "Comms"],
    ["Vehicle", "FirmwarePlugin", "ADSB", "Terrain", "MapTileEngine", "MoxMapShapes",
     "MoxCameraRecord"],
    ["MissionManager"],
    ["QmlControls", "FlightMap", "FlyView", "PlanView", "TileMap"],
    ["API", "MOXApplication"],
    ["main"],
]

# The subsystems built on the core. The core reaches them only through interfaces it declares
# itself (the core plugin's factories, the firmware plugin, small abstract classes, signals);
# every include from a core folder into one of these is listed. The vendor plugin's parts are
# named by their folder under Custom/src.
SUBSYSTEMS = [
    "VideoManager", "Camera", "Gimbal", "Joystick", "AutoPilotPlugins", "AnalyzeView", "GPS",
    "FollowMe", "GeoMap", "Viewer3D",
    "Custom", "Custom/Fleet", "Custom/Mqtt", "Custom/DroneCan", "Custom/DeviceSetup",
]

# Sources of a subsystem's folder that the core compiles on purpose (the known exceptions in
# docs/architecture.md): they do not make the subsystem count as compiled into the core.
CORE_EXCEPTION_SOURCES = {"src/Camera/CameraMetaData.cpp"}

# The program's entry puts the parts together: it may include every subsystem.
COMPOSITION_ROOT = ["main"]

# Where product code lives (tests, benchmarks and fuzz targets may include anything).
PRODUCT_ROOTS = ["src", "Custom/src", "qml", "runner"]
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
# "#include" and moc's Q_MOC_INCLUDE (the generated file includes it: a compile dependency too).
INCLUDE_RE = re.compile(r'^\s*(?:#\s*include\s*|Q_MOC_INCLUDE\s*\(\s*)([<"])([^">]+)[">]')


# Libraries below the core and parts of the core with a library of their own, named as layers
# above: their files are read from the mox_add_base_library(<name> <files...>) and
# mox_add_core_layer_library(<name> <files...>) calls of the CMakeLists.txt and .cmake files.
BASE_LIBRARY_RE = re.compile(
    r'\bmox_add_(?:base|core_layer)_library\s*\(\s*([A-Za-z0-9_]+)([^)]*)\)')


def base_library_files(root):
    """Maps each product file built into a library of its own (below the core, or a part of the
    core at one of its layers) to that library's name."""
    owner = {}
    for top in ("src", "Custom"):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = sorted(d for d in dirnames if d not in ("node_modules", ".git"))
            for name in filenames:
                if name != "CMakeLists.txt" and not name.endswith(".cmake"):
                    continue
                with open(os.path.join(dirpath, name), encoding="utf-8") as text:
                    content = re.sub(r"#[^\n]*", "", text.read())
                for library, files in BASE_LIBRARY_RE.findall(content):
                    for f in files.split():
                        if f == "BY_PATH":
                            continue
                        path = os.path.relpath(os.path.normpath(os.path.join(dirpath, f)), root)
                        owner[path] = library
    return owner


def layer_of(folder):
    for index, names in enumerate(CORE_LAYERS):
        if folder in names:
            return index
    return None


def folder_of(path):
    """The folder a product file belongs to, e.g. "Vehicle", "GPS", "Custom/Fleet"."""
    parts = path.split("/")
    if parts[0] == "src" and len(parts) > 2:
        return parts[1]
    if parts[:2] == ["Custom", "src"]:
        if len(parts) > 3:
            return "Custom/" + parts[2]
        return "Custom"
    return parts[0]


def product_files(root):
    for top in PRODUCT_ROOTS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = sorted(d for d in dirnames if d not in ("node_modules", ".git"))
            for name in sorted(filenames):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(dirpath, name), root)


class HeaderIndex:
    """Finds the product header an include names: beside the including file first, then by its
    trailing path among all product headers (every source folder is on the include path)."""

    def __init__(self, root, files):
        self.root = root
        self.files = set(files)
        self.by_name = collections.defaultdict(list)
        for f in self.files:
            if f.endswith((".h", ".hpp")):
                self.by_name[os.path.basename(f)].append(f)

    def resolve(self, including, name):
        beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
        if beside in self.files:
            return beside
        candidates = [f for f in self.by_name.get(os.path.basename(name), [])
                      if f == name or f.endswith("/" + name)]
        if not candidates:
            return None
        # Several headers of the same name: the one in the including file's own folder wins.
        own = folder_of(including)
        for c in sorted(candidates):
            if folder_of(c) == own:
                return c
        return sorted(candidates)[0]


def scan_includes(root):
    files = list(product_files(root))
    index = HeaderIndex(root, files)
    built_into = base_library_files(root)

    def unit_of(path):
        return built_into.get(path) or folder_of(path)

    upward = []
    into_subsystems = []
    between_subsystems = []
    for f in files:
        source = unit_of(f)
        with open(os.path.join(root, f), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE_RE.match(line)
                if not match:
                    continue
                target = index.resolve(f, match.group(2))
                if target is None:
                    continue
                destination = unit_of(target)
                if destination == source or source in COMPOSITION_ROOT:
                    continue
                shown = match.group(2)
                if "Q_MOC_INCLUDE" in match.group(0):
                    shown = f"Q_MOC_INCLUDE {shown}"
                entry = (source, destination, f, number, shown)
                low, high = layer_of(source), layer_of(destination)
                if low is not None and high is not None and high > low:
                    upward.append(entry)
                elif low is not None and destination in SUBSYSTEMS:
                    into_subsystems.append(entry)
                elif source in SUBSYSTEMS and destination in SUBSYSTEMS:
                    between_subsystems.append(entry)
    return upward, into_subsystems, between_subsystems


def print_includes(title, entries, listed=True):
    print(f"## {title}: {len(entries)}")
    counts = collections.Counter((s, d) for s, d, *_ in entries)
    for (s, d), n in sorted(counts.items(), key=lambda item: (-item[1], item[0])):
        print(f"  {n:4d}  {s} -> {d}")
    if listed:
        for s, d, f, number, name in sorted(entries):
            print(f"        {f}:{number}: {name}")
    print()


def read_graphviz(build_dir):
    """Runs cmake --graphviz in the build folder and returns (names, edges) of its targets."""
    with tempfile.TemporaryDirectory() as scratch:
        dot = os.path.join(scratch, "targets.dot")
        result = subprocess.run(["cmake", f"--graphviz={dot}", "."], cwd=build_dir,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0 or not os.path.exists(dot):
            sys.exit(f"cmake --graphviz failed in {build_dir}:\n{result.stderr}")
        with open(dot, encoding="utf-8") as text:
            content = text.read()
    names = dict(re.findall(r'"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"', content))
    edges = set()
    for a, b in re.findall(r'"(node\d+)"\s*->\s*"(node\d+)"', content):
        edges.add((names[a], names[b]))
    return set(names.values()), edges


def target_folders(root):
    """Maps each library or program the project defines to the folder that defines it."""
    folders = {}
    define = re.compile(r'\b(?:add_library|qt_add_library|add_executable|qt_add_executable|'
                        r'qt_add_plugin|mox_add_subsystem_library|mox_add_base_library|mox_add_core_layer_library)'
                        r'\s*\(\s*([A-Za-z0-9_.+-]+)|'
                        r'\bPLUGIN_TARGET\s+([A-Za-z0-9_.+-]+)')
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames
                             if d not in ("build", ".git", "node_modules") and not d.startswith("build"))
        # A folder's own .cmake parts too (src/QmlControls/MapShapes.cmake); not the build helpers
        # of cmake/, whose functions define targets for their callers.
        own_parts = os.path.relpath(dirpath, root).split(os.sep)[0] != "cmake"
        for listing in sorted(f for f in filenames
                              if f == "CMakeLists.txt" or (own_parts and f.endswith(".cmake"))):
            with open(os.path.join(dirpath, listing), encoding="utf-8") as text:
                for names in define.findall(text.read()):
                    for name in names:
                        if name:
                            folders.setdefault(name, os.path.relpath(dirpath, root))
    return folders


def core_source_folders(root, build_dir):
    """The product folders (as folder_of names them) with a source compiled into DroviStationCore,
    read from the build's compile_commands.json and the core's unity files."""
    commands = os.path.join(build_dir, "compile_commands.json")
    if not os.path.exists(commands):
        return None
    with open(commands, encoding="utf-8") as text:
        entries = json.load(text)
    sources = []
    include = re.compile(r'^#include "([^"]+)"$', re.MULTILINE)
    for entry in entries:
        if "CMakeFiles/DroviStationCore.dir/" not in entry.get("command", ""):
            continue
        source = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if "/Unity/unity_" in source:
            with open(source, encoding="utf-8") as text:
                unity = text.read()
            sources += [os.path.normpath(os.path.join(os.path.dirname(source), name))
                        for name in include.findall(unity)]
        else:
            sources.append(source)
    folders = set()
    for source in sources:
        relative = os.path.relpath(os.path.realpath(source), os.path.realpath(root))
        if not relative.startswith("..") and relative not in CORE_EXCEPTION_SOURCES:
            folders.add(folder_of(relative))
    return folders


def is_product_target(name, folder):
    """A library or program of the product; tests, benchmarks, generated helper targets and the
    QML document modules (Aerivon*QmlModule, see qml/Aerivon) are left out of the default graph."""
    if folder is None:
        return False
    top = folder.split("/")[0]
    if top in ("test", "bench", "fuzz", "third_party"):
        return False
    return not re.search(r"(_autogen|_resources_\d+|_qmlcache|_qmltyperegistration|_init|_tooling)$", name)


def print_graph(root, build_dir, all_targets):
    names, edges = read_graphviz(build_dir)
    folders = target_folders(root)
    keep = {n for n in names if all_targets or is_product_target(n, folders.get(n))}
    print("digraph DroviStationTargets {")
    print("  rankdir=BT;")
    print("  node [shape=box, fontname=Helvetica];")
    for n in sorted(keep):
        folder = folders.get(n, "")
        print(f'  "{n}" [tooltip="{folder}"];')
    for a, b in sorted(edges):
        if a in keep and b in keep:
            print(f'  "{a}" -> "{b}";')
    print("}")
    core_edges = sorted(b for a, b in edges
                        if a == "DroviStationCore" and b in keep and folders.get(b)
                        and folder_of(folders[b] + "/x") in SUBSYSTEMS)
    print(f"// edges from DroviStationCore into a subsystem library: {len(core_edges)}")
    for b in core_edges:
        print(f"//   DroviStationCore -> {b} ({folders[b]})")
    in_core = core_source_folders(root, build_dir)
    if in_core is None:
        own = {folder_of(folders[n] + "/x") for n in keep if folders.get(n)}
        in_core = {s for s in SUBSYSTEMS if s not in own}
    inside = [s for s in SUBSYSTEMS if s in in_core]
    print(f"// subsystems still compiled into DroviStationCore: {len(inside)}: {' '.join(inside)}")
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=None, help="a configured build folder (default: build)")
    parser.add_argument("--graph-only", action="store_true")
    parser.add_argument("--includes-only", action="store_true")
    parser.add_argument("--all-targets", action="store_true",
                        help="show tests, benchmarks and generated targets in the graph too")
    parser.add_argument("--counts-only", action="store_true", help="list counts, not each include")
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build_dir = os.path.abspath(args.build_dir or os.path.join(root, "build"))

    if not args.includes_only:
        if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
            sys.exit(f"{build_dir} is not a configured build folder (run tools/build.sh first)")
        print_graph(root, build_dir, args.all_targets)
    if not args.graph_only:
        upward, into, between = scan_includes(root)
        listed = not args.counts_only
        print_includes("Upward includes among the core's folders", upward, listed)
        print_includes("Includes from the core's folders into the subsystems", into, listed)
        print_includes("Includes between subsystems (allowed where the libraries link)", between, False)


if __name__ == "__main__":
    main()
