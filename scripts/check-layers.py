#!/usr/bin/env python3
"""Layers point down: each source folder includes only the folders below it in the layer table of
the design guide (app/, the shell on top, may include everything). Every #include counts, "..." or
<...>, relative or not; prints each one that breaks this and fails."""
import argparse
import os
import re
import sys

# Each folder and the folders it may include besides itself.
LAYERS = {
    "platform": [],
    "database": ["platform"],
    "core": ["platform", "database"],
    "documents": ["core", "platform"],
    "reference": ["core", "documents", "platform", "database"],
    "journal": ["reference", "documents", "core", "platform", "database"],
    "payments": ["reference", "documents", "core", "platform", "database"],
    "reports": ["journal", "payments", "reference", "documents", "core", "platform", "database"],
    "app": None,
}
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


def folder_of(root, path):
    rel = os.path.relpath(os.path.normpath(path), root)
    top = rel.split(os.sep, 1)[0]
    return top if top in LAYERS and not rel.startswith("..") else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    root = os.path.realpath(args.root)
    files = [os.path.realpath(f) for f in args.files]
    if not files:
        for folder in LAYERS:
            for base, _, names in os.walk(os.path.join(root, folder)):
                files += [os.path.join(base, n) for n in names if n.endswith((".cpp", ".h"))]
    broken = []
    for path in sorted(files):
        own = folder_of(root, path)
        if own is None or LAYERS[own] is None:
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                name = m.group(1) or m.group(2)
                # As the compiler looks: beside the file first (quotes), then from the root.
                beside = os.path.join(os.path.dirname(path), name)
                if m.group(1) and (name.startswith(".") or os.path.exists(beside)):
                    target = folder_of(root, beside)
                else:
                    target = folder_of(root, os.path.join(root, name))
                if target and target != own and target not in LAYERS[own]:
                    rel = os.path.relpath(path, root)
                    broken.append(f"{rel}:{number}: {own}/ may include only "
                                  f"{', '.join(LAYERS[own]) or 'itself'}: {line.strip()}")
    for b in broken:
        print(b, file=sys.stderr)
    if broken:
        return 1
    print("layers: every folder includes only the layers below it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
