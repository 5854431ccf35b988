#!/usr/bin/env python3
"""Runs clang-tidy with the checks in .clang-tidy over every translation unit
in src/, as the Release build compiles it, and fails on any finding.

Usage: scripts/tidy.py [build folder, default build]

Each file parses the Qt headers, so a full run takes minutes. A file whose
check passed is remembered in the build folder under a hash of clang-tidy's
version, .clang-tidy, its compile command and its preprocessed text with
the comments kept (so a NOLINT counts); a later run checks only the files
whose hash changed, including by any header they include.
"""

import concurrent.futures
import hashlib
import json
import os
import shlex
import shutil
import subprocess
import sys


def compile_args(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def preprocess_args(args, clangxx):
    """The compile command turned into clang's preprocessor, comments kept."""
    out = [clangxx]
    skip = False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a == "-o":
            skip = True
            continue
        if a == "-c" or a.startswith("-o"):
            continue
        out.append(a)
    return out + ["-E", "-C", "-Wno-unknown-warning-option", "-o", "-"]


def main():
    root = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
    build = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
    database = os.path.join(build, "compile_commands.json")
    if not os.path.exists(database):
        sys.exit(f"tidy: no {database}; configure the Release build first")
    tidy = shutil.which("clang-tidy")
    if tidy is None:
        sys.exit("tidy: clang-tidy is not installed")
    # The clang that ships beside clang-tidy preprocesses as clang-tidy parses.
    clangxx = os.path.join(os.path.dirname(os.path.realpath(tidy)), "clang++")
    if not os.path.exists(clangxx):
        clangxx = shutil.which("clang++") or sys.exit("tidy: no clang++ beside clang-tidy")
    config = os.path.join(root, ".clang-tidy")

    src = os.path.join(root, "src") + os.sep
    units = []
    seen = set()
    with open(database) as f:
        for entry in json.load(f):
            path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
            if not path.startswith(src) or path.startswith(build + os.sep) or path in seen:
                continue
            seen.add(path)
            units.append((path, entry))
    if not units:
        sys.exit("tidy: no file of src/ in " + database)

    version = subprocess.run([tidy, "--version"], capture_output=True, check=True).stdout
    with open(config, "rb") as f:
        settings = f.read()
    cache = os.path.join(build, "tidy-cache")
    os.makedirs(cache, exist_ok=True)

    def check(unit):
        path, entry = unit
        args = compile_args(entry)
        pre = subprocess.run(preprocess_args(args, clangxx), cwd=entry["directory"], capture_output=True)
        key = None
        if pre.returncode == 0:
            h = hashlib.sha256()
            for part in (version, settings, "\0".join(args).encode(), pre.stdout):
                h.update(hashlib.sha256(part).digest())
            key = os.path.join(cache, h.hexdigest())
            if os.path.exists(key):
                return path, True, "", True
        run = subprocess.run([tidy, "-p", build, "--quiet", "--config-file=" + config, path],
                             capture_output=True, text=True)
        if run.returncode == 0 and key is not None:
            open(key, "w").close()
        return path, run.returncode == 0, run.stdout + run.stderr, False

    jobs = os.cpu_count() or 1
    failed = []
    reported = set()
    cached = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, ok, output, hit in pool.map(check, units):
            cached += hit
            if ok:
                continue
            failed.append(os.path.relpath(path, root))
            # A finding in a header comes once per file that includes it:
            # each finding is shown once, with the lines that follow it.
            shown = True
            for line in output.splitlines():
                if "warnings generated" in line:
                    continue
                if ": warning: " in line or ": error: " in line:
                    shown = line not in reported
                    reported.add(line)
                if shown:
                    print(line)
    checked = len(units) - cached
    print(f"tidy: {len(units)} files, {checked} checked, {cached} unchanged since they passed")
    if failed:
        print("tidy: findings in " + ", ".join(failed), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
