#!/usr/bin/env python3
"""Layers point down: every file of ours that the compiler read for an object file of the build
lies in a folder that the object's own folder may include, by the layer table of the design guide
(docs/design-guide.md, "Layers"). Reads the build's own record of each object's headers (ninja's
deps log) and compile commands, so an include however written counts, and a header reached through
another counts as well. Headers and sources no object of their own folder read (headers only higher
layers include, sources this build does not compile) are read by the compiler alone (-M). Prints
each file that breaks this and fails."""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.realpath(__file__))
ROW = re.compile(r"^\|\s*`([^`]+/)`\s*\|(.*)\|\s*$")
SOURCES = (".cpp", ".h", ".c", ".hpp")


def read_table(guide):
    """The rows of the guide's layer table: folder -> the folders it may include besides itself
    (the folders named in its second cell, outside parentheses)."""
    table, in_layers = {}, False
    with open(guide, encoding="utf-8") as f:
        for line in f:
            if line.startswith("## "):
                in_layers = line.strip() == "## Layers"
            m = ROW.match(line) if in_layers else None
            if m:
                table[m.group(1).rstrip("/")] = set(
                    n.rstrip("/") for n in re.findall(r"`([^`]+/)`", re.sub(r"\(.*?\)", "", m.group(2))))
    if not table:
        sys.exit(f"{guide}: no layer table under '## Layers'")
    for folder, allowed in table.items():
        unknown = allowed - table.keys()
        if unknown:
            sys.exit(f"{guide}: {folder}/ names folders with no row: {', '.join(sorted(unknown))}")
        # The record is flat (every header, however reached), so a row must hold what its rows do.
        missing = set().union(*(table[a] for a in allowed)) - allowed - {folder} if allowed else set()
        if missing:
            sys.exit(f"{guide}: {folder}/ may include what it includes may, so also: "
                     f"{', '.join(sorted(m + '/' for m in missing))}")
    return table


class Tree:
    def __init__(self, root, build, table):
        self.root, self.build, self.table = root, build, table
        self.rows = sorted(table, key=len, reverse=True)

    def rel(self, path):
        """The path inside the source tree, or None for files not ours or made by the build."""
        if path == self.build or path.startswith(self.build + os.sep):
            return None
        if not path.startswith(self.root + os.sep):
            return None
        return path[len(self.root) + 1:]

    def row(self, rel):
        for r in self.rows:
            if rel.startswith(r + "/"):
                return r
        return None

    def allowed(self, row):
        return self.table[row] | {row}


def compile_commands(build):
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    out = []
    for e in entries:
        args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        directory = e["directory"]
        obj = args[args.index("-o") + 1] if "-o" in args else None
        if obj is None:
            continue
        out.append({"dir": directory, "args": args,
                    "source": os.path.realpath(os.path.join(directory, e["file"])),
                    "object": os.path.normpath(os.path.join(directory, obj))})
    return out


def ninja_deps(ninja, build):
    """Each object's recorded dependencies, and whether ninja holds the record stale."""
    text = subprocess.run([ninja, "-C", build, "-t", "deps"], check=True, capture_output=True,
                          text=True).stdout
    deps, current = {}, None
    for line in text.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            name, _, rest = line.partition(": #deps")
            current = os.path.normpath(os.path.join(build, name))
            deps[current] = ([], "(STALE)" in rest)
        elif current:
            deps[current][0].append(line.strip())
    return deps


def preprocess(entry, path):
    """The files the compiler reads for path, with the flags of a near entry."""
    args, skip, drop = [], False, {"-o", "-MF", "-MT", "-MQ"}
    for a in entry["args"]:
        if skip:
            skip = False
        elif a in drop:
            skip = True
        elif a not in ("-c", "-MD", "-MMD") and os.path.realpath(
                os.path.join(entry["dir"], a)) != entry["source"]:
            args.append(a)
    run = subprocess.run(args + ["-M", "-x", "c++", path], cwd=entry["dir"], capture_output=True,
                         text=True)
    if run.returncode != 0:
        return None, run.stderr.strip().splitlines()[:3]
    text = run.stdout.replace("\\\n", " ")
    return text.partition(":")[2].split(), None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?",
                        default=os.environ.get("CORVANTIS_BUILD_DIR",
                                               os.path.join(HERE, "..", "build")))
    parser.add_argument("--guide", default=os.path.join(HERE, "..", "docs", "design-guide.md"))
    args = parser.parse_args()
    build = os.path.realpath(args.build)
    table = read_table(args.guide)
    cache = {}
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            name, _, value = line.partition("=")
            cache[name.split(":")[0]] = value.strip()
    root = os.path.realpath(cache["CMAKE_HOME_DIRECTORY"])
    tree = Tree(root, build, table)
    entries = compile_commands(build)
    deps = ninja_deps(cache.get("CMAKE_MAKE_PROGRAM") or "ninja", build)

    broken, resolved, mtimes = set(), {}, {}

    def ours(path, base):
        key = (path, base)
        if key not in resolved:
            rel = tree.rel(os.path.realpath(os.path.join(base, path)))
            resolved[key] = rel
        return resolved[key]

    def mtime(rel):
        if rel not in mtimes:
            mtimes[rel] = os.stat(os.path.join(root, rel)).st_mtime_ns
        return mtimes[rel]

    def judge(where, row, read):
        for rel in read:
            target = tree.row(rel)
            if target is None:
                broken.add(f"{where}: {rel} is in no layer of the design guide")
            elif target not in tree.allowed(row):
                broken.add(f"{where}: {row}/ may not include {rel} ({target}/)")

    # Objects whose source the build made (moc's) count as the strictest folder of their target.
    by_target = {}
    for e in entries:
        rel = tree.rel(e["source"])
        if rel is not None and tree.row(rel) is not None:
            by_target.setdefault(os.path.dirname(e["object"]).split(".dir")[0], []).append(
                tree.row(rel))

    covered = set()
    for e in entries:
        record = deps.get(e["object"])
        src = tree.rel(e["source"]) or os.path.relpath(e["source"], build)
        if record is None:
            broken.add(f"{src}: the build holds no record of its object: build first")
            continue
        files, stale = record
        read = {r for r in (ours(p, build) for p in files) if r is not None}
        newer = [r for r in read if mtime(r) > os.stat(e["object"]).st_mtime_ns]
        if stale or newer:
            broken.add(f"{src}: its object is older than {(newer or [src])[0]}: build first")
            continue
        own = tree.row(src) if tree.rel(e["source"]) else None
        if tree.rel(e["source"]) is not None and own is None:
            broken.add(f"{src} is in no layer of the design guide")
            continue
        if own is not None:
            judge(src, own, read)
            covered |= {(own, r) for r in read}
        else:
            rows = by_target.get(os.path.dirname(e["object"]).split(".dir")[0], [])
            for row in set(rows):
                judge(f"{src} (made for {row}/)", row, read)

    # What no object of its own folder read: headers only higher layers include, sources this
    # build does not compile (fuzz/).
    pending, compiled = [], {e["source"] for e in entries}
    for row in table:
        for base, dirs, names in os.walk(os.path.join(root, row)):
            here = os.path.relpath(base, root)
            for n in sorted(names):
                rel = os.path.normpath(os.path.join(here, n))
                if (n.endswith(SOURCES) and tree.row(rel) == row and (row, rel) not in covered
                        and os.path.join(root, rel) not in compiled):
                    pending.append((row, rel))

    def nearest(rel):
        path = os.path.join(root, rel)
        return max(entries, key=lambda e: (len(os.path.commonpath([e["source"], path])),
                                           len(e["args"])))

    def read_alone(item):
        row, rel = item
        entry = nearest(rel)
        files, error = preprocess(entry, os.path.join(root, rel))
        return row, rel, entry, files, error

    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        for row, rel, entry, files, error in pool.map(read_alone, pending):
            if files is None:
                broken.add(f"{rel}: the compiler cannot read it alone: {' '.join(error)}")
                continue
            judge(rel, row, {r for r in (ours(p, entry["dir"]) for p in files) if r is not None})

    for b in sorted(broken):
        print(b, file=sys.stderr)
    if broken:
        print("(the layer table: docs/design-guide.md, \"Layers\")", file=sys.stderr)
        return 1
    print(f"layers: {len(entries)} objects and {len(pending)} files read alone include only "
          f"what their folder may")
    return 0


if __name__ == "__main__":
    sys.exit(main())
