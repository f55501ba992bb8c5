#!/usr/bin/env python3
"""Runs clang-tidy over translation units, several at a time, and keeps the clean results (scripts/tidy.sh).

A unit is analysed again only when what clang-tidy would see may have changed. Its key is a hash of the
unit as clang preprocesses it with the unit's own compile command (so every header it includes, which
--header-filter checks through it, is in the text), the command itself, every .clang-tidy file of the
tree, clang-tidy's and clang's versions and the options given here. The clone's folder is written as a
placeholder before hashing, so clones in other folders share entries. Only clean results are kept: a
unit with findings is analysed and reported on every run. Entries are files named by their key that
hold the key; one that is missing, unreadable or holds anything else is a miss, so a damaged cache only
costs time. Entries not used for 30 days are removed.

Usage: tidy_units.py --tidy T --build DIR --root DIR --header-filter RE --jobs N [--cache DIR] FILE...
"""

import argparse
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

KEY_VERSION = b"tidy-units 1\n"  # bump when what goes into the key changes


def tool_version(cmd):
    try:
        return subprocess.run(cmd, capture_output=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None


def find_clang(tidy):
    """The clang beside clang-tidy (or of its version suffix): its preprocessor is what clang-tidy uses."""
    suffix = os.path.basename(tidy)[len("clang-tidy"):]  # "-14" for clang-tidy-14
    for path in (os.path.join(os.path.dirname(os.path.realpath(tidy)), "clang++"),
                 shutil.which("clang++" + suffix), shutil.which("clang++")):
        if path and os.access(path, os.X_OK):
            return path
    return None


def version_number(out):
    m = re.search(rb"version (\d+\.\d+\.\d+)", out or b"")
    return m and m.group(1)


def preprocess_args(entry, clang):
    """The unit's compile command turned into one that writes clang-tidy's view of it to stdout."""
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out, skip = [clang], False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD") or a.startswith("-o"):
            continue
        out.append(a)
    # clang-tidy defines this one for what it parses.
    return out + ["-E", "-D__clang_analyzer__", "-o", "-"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tidy", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--root", required=True)
    ap.add_argument("--header-filter", required=True)
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--cache")
    ap.add_argument("files", nargs="+")
    a = ap.parse_args()

    root = os.path.realpath(a.root)
    entries = {}
    with open(os.path.join(a.build, "compile_commands.json")) as f:
        for e in json.load(f):
            entries.setdefault(os.path.normpath(os.path.join(e["directory"], e["file"])), e)

    cache, common = a.cache, None
    clang = find_clang(a.tidy)
    tidy_v, clang_v = tool_version([a.tidy, "--version"]), clang and tool_version([clang, "--version"])
    if cache and version_number(tidy_v) and version_number(tidy_v) == version_number(clang_v):
        try:
            os.makedirs(cache, exist_ok=True)
            if not os.access(cache, os.W_OK):
                raise OSError("not writable")
        except OSError as err:
            print(f"clang-tidy: results cache {cache} cannot be used ({err}): analysing every unit")
            cache = None
    elif cache:
        print("clang-tidy: no clang of clang-tidy's own version to preprocess with: analysing every unit")
        cache = None
    if cache:
        h = hashlib.sha256(KEY_VERSION)
        h.update(tidy_v + b"\0" + clang_v + b"\0")
        h.update(a.header_filter.replace(root, "<root>").encode() + b"\0")
        for dirpath, dirnames, filenames in os.walk(root):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith((".", "build")))
            if ".clang-tidy" in filenames:
                h.update(os.path.relpath(dirpath, root).encode() + b"\0")
                with open(os.path.join(dirpath, ".clang-tidy"), "rb") as f:
                    h.update(f.read() + b"\0")
        common = h.digest()

    def key_of(path):
        """The unit's key, or None when it cannot be made (then the unit is simply analysed)."""
        path = os.path.abspath(path)
        e = entries.get(path)
        if not cache or e is None:
            return None
        args = preprocess_args(e, clang)
        try:
            pp = subprocess.run(args, cwd=e["directory"], capture_output=True)
        except OSError:
            return None
        if pp.returncode != 0:
            return None
        h = hashlib.sha256(common)
        h.update(" ".join(args[1:]).replace(root, "<root>").encode() + b"\0")
        h.update(os.path.relpath(path, root).encode() + b"\0")
        h.update(pp.stdout.replace(root.encode(), b"<root>"))
        return h.hexdigest()

    def entry_path(key):
        return os.path.join(cache, key[:2], key)

    def served(key):
        try:
            with open(entry_path(key), "rb") as f:
                ok = f.read() == key.encode()
        except OSError:
            return False
        if ok:
            try:
                os.utime(entry_path(key))
            except OSError:
                pass
        return ok

    def store(key):
        try:
            os.makedirs(os.path.dirname(entry_path(key)), exist_ok=True)
            fd, tmp = tempfile.mkstemp(dir=os.path.dirname(entry_path(key)))
            with os.fdopen(fd, "wb") as f:
                f.write(key.encode())
            os.replace(tmp, entry_path(key))
        except OSError:
            pass  # a result not kept only costs time next run

    def one(path):
        key = key_of(path)
        if key and served(key):
            return "served", ""
        r = subprocess.run([a.tidy, "--quiet", "-p", a.build, f"--header-filter={a.header_filter}", path],
                           capture_output=True)
        out = (r.stdout + r.stderr).decode(errors="replace")
        if r.returncode != 0:
            return "findings", out
        if key:
            store(key)
        return "clean", ""

    counts = {"served": 0, "clean": 0, "findings": 0}
    with ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        for status, out in pool.map(one, a.files):
            counts[status] += 1
            if out:
                print(out.rstrip("\n"), flush=True)

    if cache:
        cutoff = time.time() - 30 * 24 * 3600
        for dirpath, _, filenames in os.walk(cache):
            for n in filenames:
                p = os.path.join(dirpath, n)
                try:
                    if os.stat(p).st_mtime < cutoff:
                        os.remove(p)
                except OSError:
                    pass
        print(f"clang-tidy: {counts['served']} of {len(a.files)} units served clean from the cache "
              f"({cache}), {counts['clean'] + counts['findings']} analysed")
    return 1 if counts["findings"] else 0


if __name__ == "__main__":
    sys.exit(main())
