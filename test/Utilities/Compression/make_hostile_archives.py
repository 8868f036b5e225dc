#!/usr/bin/env python3
"""Writes hostile and damaged archives into the directory given as the first argument.

Each archive also holds a harmless "good.txt" (where it makes sense), so a test can check that
the safe entries are still extracted while the hostile ones are refused.
"""
import gzip
import io
import os
import sys
import tarfile
import zipfile

GOOD = b"good content\n"


def add_file(tar, name, data, mode=0o644):
    info = tarfile.TarInfo(name)
    info.size = len(data)
    info.mode = mode
    info.mtime = 1700000000
    tar.addfile(info, io.BytesIO(data))


def add_dir(tar, name, mode=0o755):
    info = tarfile.TarInfo(name)
    info.type = tarfile.DIRTYPE
    info.mode = mode
    info.mtime = 1700000000
    tar.addfile(info)


def add_link(tar, name, target, kind):
    info = tarfile.TarInfo(name)
    info.type = kind
    info.linkname = target
    info.mtime = 1700000000
    tar.addfile(info)


def write_tar(path, build, fmt=tarfile.PAX_FORMAT):
    with tarfile.open(path, "w", format=fmt) as tar:
        build(tar)


def main(out):
    os.makedirs(out, exist_ok=True)
    j = lambda name: os.path.join(out, name)

    # Entries that climb out of the output directory or name absolute paths.
    def traversal(tar):
        add_file(tar, "../evil.txt", b"evil")
        add_file(tar, "sub/../../evil2.txt", b"evil")
        add_file(tar, os.path.abspath(j("absolute_evil.txt")), b"evil")
        add_file(tar, "sub/../inside.txt", b"inside")
        add_file(tar, "good.txt", GOOD)
    write_tar(j("traversal.tar"), traversal, tarfile.GNU_FORMAT)

    # Symbolic links: absolute, escaping, and a legitimate one to a sibling.
    def symlinks(tar):
        add_file(tar, "good.txt", GOOD)
        add_link(tar, "abs_link", "/etc/passwd", tarfile.SYMTYPE)
        add_dir(tar, "a")
        add_dir(tar, "a/b")
        add_link(tar, "a/b/escape", "../../../outside", tarfile.SYMTYPE)
        add_link(tar, "a/sibling", "../good.txt", tarfile.SYMTYPE)
        # Writing through a link must never happen, even through an allowed one.
        add_link(tar, "dirlink", "a", tarfile.SYMTYPE)
    write_tar(j("symlinks.tar"), symlinks)

    # Each link stays inside by its own text, but together they lead out:
    # a/up -> ".." is the root itself, so a/up/a/up/.. is the root's parent.
    def chain(tar):
        add_file(tar, "good.txt", GOOD)
        add_dir(tar, "a")
        add_link(tar, "a/up", "..", tarfile.SYMTYPE)
        add_link(tar, "esc", "a/up/a/up/..", tarfile.SYMTYPE)
    write_tar(j("symlink_chain.tar"), chain)

    # Hard links out of the root, absolute, and to a name that only exists in the
    # working directory; plus one legitimate hard link.
    def hardlinks(tar):
        add_file(tar, "good.txt", GOOD)
        add_link(tar, "h_dotdot", "../../../../../../etc/passwd", tarfile.LNKTYPE)
        add_link(tar, "h_abs", "/etc/passwd", tarfile.LNKTYPE)
        add_link(tar, "h_good", "good.txt", tarfile.LNKTYPE)
    write_tar(j("hardlinks.tar"), hardlinks)

    # A hard link to a symlink is a second symlink with the same text, wherever it sits. Here the
    # symlink "esc" leads out only through "a/up" (so it is removed at the end), and the hard
    # link made to it must not survive it; "h_up" is a hard link to "a/up" placed one level
    # higher, where the same text ".." leaves the output folder.
    def hardlink_to_symlink(tar):
        add_file(tar, "good.txt", GOOD)
        add_dir(tar, "a")
        add_link(tar, "a/up", "..", tarfile.SYMTYPE)
        add_link(tar, "esc", "a/up/a/up/..", tarfile.SYMTYPE)
        add_link(tar, "h_esc", "esc", tarfile.LNKTYPE)
        add_link(tar, "h_up", "a/up", tarfile.LNKTYPE)
        add_link(tar, "h_good", "good.txt", tarfile.LNKTYPE)
    write_tar(j("hardlink_to_symlink.tar"), hardlink_to_symlink)

    def hardlink_cwd(tar):
        add_file(tar, "good.txt", GOOD)
        add_link(tar, "stolen", "cwd_secret.txt", tarfile.LNKTYPE)
    write_tar(j("hardlink_cwd.tar"), hardlink_cwd)

    # Permissions from the archive are not restored; special files are not created.
    def modes(tar):
        add_dir(tar, "open_dir", 0o777)
        add_file(tar, "open_dir/run.sh", b"#!/bin/sh\n", 0o4777)
        add_file(tar, "good.txt", GOOD, 0o777)
        dev = tarfile.TarInfo("null_device")
        dev.type = tarfile.CHRTYPE
        dev.devmajor, dev.devminor = 1, 3
        tar.addfile(dev)
        fifo = tarfile.TarInfo("a_fifo")
        fifo.type = tarfile.FIFOTYPE
        tar.addfile(fifo)
    write_tar(j("modes.tar"), modes)

    # A header that declares a huge size, with the data missing.
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w", format=tarfile.GNU_FORMAT) as tar:
        add_file(tar, "good.txt", GOOD)
        info = tarfile.TarInfo("huge.bin")
        info.size = 1 << 50
        tar.addfile(info)  # header only
    with open(j("huge_declared.tar"), "wb") as f:
        f.write(buf.getvalue()[: 512 * 4])

    # A well-formed tar.gz cut short in the middle of its second entry, and one cut inside
    # a header.
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w", format=tarfile.GNU_FORMAT) as tar:
        add_file(tar, "good.txt", GOOD)
        add_file(tar, "second.bin", os.urandom(300000))
        add_file(tar, "third.txt", b"third")
    whole = buf.getvalue()
    with open(j("truncated_data.tar"), "wb") as f:
        f.write(whole[: 512 + 512 + 512 + 100000])
    with open(j("truncated_data.tar.gz"), "wb") as f:
        f.write(gzip.compress(whole)[: len(gzip.compress(whole)) // 2])
    third_header = whole.find(b"third.txt")
    with open(j("truncated_header.tar"), "wb") as f:
        f.write(whole[: third_header + 100])

    # ZIP entries with climbing and absolute names.
    with zipfile.ZipFile(j("traversal.zip"), "w") as z:
        z.writestr("../zip_evil.txt", b"evil")
        z.writestr(os.path.abspath(j("zip_absolute_evil.txt")), b"evil")
        z.writestr("good.txt", GOOD)

    # A ZIP whose headers are fine but whose second entry's data is damaged: only a full read
    # (CRC check) finds it, so the extraction itself must notice.
    payload = (b"line of text that compresses well\n" * 4000)
    with zipfile.ZipFile(j("corrupt_data.zip"), "w", compression=zipfile.ZIP_DEFLATED) as z:
        z.writestr("good.txt", GOOD)
        z.writestr("second.txt", payload)
    raw = bytearray(open(j("corrupt_data.zip"), "rb").read())
    second = raw.find(b"second.txt") + len(b"second.txt") + 40
    for i in range(second, second + 16):
        raw[i] ^= 0x5A
    open(j("corrupt_data.zip"), "wb").write(bytes(raw))

    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
