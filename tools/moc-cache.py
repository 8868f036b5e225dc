#!/usr/bin/env python3
"""A result cache in front of Qt's moc, for AUTOMOC.

moc preprocesses every header it reads with the whole include path, so a fresh checkout spends
minutes in it even when the compiler cache has every object. This keeps moc's outputs (the code,
its ".json" metatypes and its ".d" dependency file) keyed by moc itself, the arguments and the
input, and reuses them when every file the earlier run read is unchanged: files of the checkout
by content, system files by size and time. Paths under the checkout are stored relative to it,
so a clone in another folder hits the same entries.

Usage (through the build's generated wrapper): moc-cache.py <real moc> <moc arguments...>
Cache folder: $MOX_MOC_CACHE_DIR, else ~/.cache/mox-moc. MOX_MOC_CACHE=off runs moc directly.
"""
import hashlib
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
TOKEN = "@MOX_ROOT@"
VALUE_OPTIONS = {"-o", "--include", "--dep-file-path", "--dep-file-rule-name", "-f", "-b", "-p", "-M", "-n", "--collect-json"}


def run_moc(moc, args):
    return subprocess.run([moc] + args).returncode


def parse(args):
    output = None
    inputs = []
    dep_file = False
    dep_path = None
    i = 0
    while i < len(args):
        arg = args[i]
        if arg in VALUE_OPTIONS and i + 1 < len(args):
            if arg == "-o":
                output = args[i + 1]
            elif arg == "--dep-file-path":
                dep_path = args[i + 1]
            i += 2
            continue
        if arg == "--output-dep-file":
            dep_file = True
        elif not arg.startswith("-"):
            inputs.append(arg)
        i += 1
    if dep_file and dep_path is None and output:
        dep_path = output + ".d"
    return output, inputs, dep_path


def under_root(path):
    return path == ROOT or path.startswith(ROOT + os.sep)


def normalize(text):
    return text.replace(ROOT, TOKEN)


def restore(text):
    return text.replace(TOKEN, ROOT)


def file_digest(path):
    """Content hash with the checkout's own path taken out (generated files such as moc's
    predefined macros name the build folder), so that a clone elsewhere hashes alike."""
    with open(path, "rb") as handle:
        content = handle.read()
    return hashlib.sha256(content.replace(ROOT.encode(), TOKEN.encode())).hexdigest()


def fingerprint(path):
    """Content for files of the checkout, size and time for everything else."""
    try:
        if under_root(path):
            return "c:" + file_digest(path)
        status = os.stat(path)
        return "s:%d:%d" % (status.st_size, status.st_mtime_ns)
    except OSError:
        return "missing"


def read_deps(dep_path):
    with open(dep_path, encoding="utf-8") as handle:
        text = handle.read()
    _, _, body = text.partition(": ")
    deps = []
    current = ""
    for piece in body.replace("\\\n", " ").split(" "):
        if piece.endswith("\\") and not piece.endswith("\\\\"):
            current += piece[:-1] + " "
            continue
        current += piece
        current = current.strip()
        if current:
            deps.append(current)
        current = ""
    return deps


def write_atomic(path, data):
    folder = os.path.dirname(path) or "."
    os.makedirs(folder, exist_ok=True)
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=".moc-cache-")
    with os.fdopen(handle, "wb") as out:
        out.write(data)
    os.replace(temporary, path)


def main():
    if len(sys.argv) < 2:
        sys.stderr.write("usage: moc-cache.py <moc> <arguments>\n")
        return 2
    moc, args = sys.argv[1], sys.argv[2:]
    output, inputs, dep_path = parse(args)
    if os.environ.get("MOX_MOC_CACHE", "on") == "off" or not output or len(inputs) != 1 or not dep_path:
        return run_moc(moc, args)

    cache = os.environ.get("MOX_MOC_CACHE_DIR") or os.path.join(os.path.expanduser("~"), ".cache", "mox-moc")
    key = hashlib.sha256()
    key.update(fingerprint(moc).encode())
    key.update(moc.encode())
    key.update(b"\0".join(normalize(a).encode() for a in args))
    key.update(file_digest(inputs[0]).encode())
    folder = os.path.join(cache, key.hexdigest()[:2], key.hexdigest())

    outputs = {"": output, ".json": output + ".json", ".d": dep_path}
    try:
        entries = sorted(os.listdir(folder))
    except OSError:
        entries = []
    for entry in entries:
        try:
            with open(os.path.join(folder, entry), encoding="utf-8") as handle:
                manifest = json.load(handle)
            if all(fingerprint(restore(path)) == mark for path, mark in manifest["deps"].items()):
                for suffix, text in manifest["files"].items():
                    write_atomic(outputs[suffix], restore(text).encode("utf-8"))
                return 0
        except (OSError, ValueError, KeyError):
            continue

    status = run_moc(moc, args)
    if status != 0:
        return status
    try:
        files = {}
        for suffix, path in outputs.items():
            if os.path.exists(path):
                with open(path, encoding="utf-8") as handle:
                    files[suffix] = normalize(handle.read())
        deps = {normalize(path): fingerprint(path) for path in read_deps(dep_path)}
        manifest = json.dumps({"deps": deps, "files": files}).encode("utf-8")
        write_atomic(os.path.join(folder, hashlib.sha256(manifest).hexdigest()[:16] + ".json"), manifest)
    except (OSError, ValueError, UnicodeDecodeError):
        pass  # the outputs are in place; only the cache entry is lost
    return 0


if __name__ == "__main__":
    sys.exit(main())
