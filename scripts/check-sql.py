#!/usr/bin/env python3
"""What the compiler cannot hold of the doors into a statement's text.

The compiler takes a statement only as fb::Sql, made from string literals, and lets run-time
text in only through its doors: Sql::table()/column() (which ask the catalogue at run time),
number() (no floating-point number compiles), assembled() (its key only a class named
reports::freereport::ReportStatement can make) and the tests' door (tests/support/sqltestdoor.h),
open only where CORVANTIS_TEST_DOOR is defined before platform/fb/sql.h is read. A tests/ header
that defines it, included by a product file, is refused by the layer check, not here. Two things
stay outside what a compiler sees, and are checked here:
- which files are compiled with CORVANTIS_TEST_DOOR: only those of the targets of tests/ and
  bench/. No other file may name it (a #define's name cannot be pasted together), and with
  --build the build's own compile commands are read, so a definition however the build files
  spell it is found;
- that ReportStatement is defined once, in reports/free/reportsql.cpp: no other file writes the
  name (one the preprocessor pastes together, Report##Statement, is not seen).
Every file is read (an .inc as much as a .cpp), documents and scripts aside; comments and string
literals of C++ and comments of CMake are not read.
"""
import argparse
import json
import os
import re
import shlex
import sys

SKIPPED = {"build", "build-fuzz", ".git", "third_party"}
UNREAD = (".md", ".py", ".sh")  # documents and scripts, which no compiler reads
LARGEST = 1 << 20  # a larger file is data, not source

TEST_DOOR = "CORVANTIS_TEST_DOOR"

# name: where it may stand
NAMES = [
    (TEST_DOOR, "the tests' door",
     lambda path: path.startswith(("tests/", "bench/")) or path == "platform/fb/sql.h"),
    ("ReportStatement", "the free report's key to Sql::assembled()",
     lambda path: path in ("reports/free/reportsql.cpp", "platform/fb/sql.h")),
]

CPP_CODE = re.compile(r"""
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")
  | (?P<str>"(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*')
""", re.X | re.S)
CMAKE_COMMENT = re.compile(r"#\[(?P<eq>=*)\[.*?\](?P=eq)\]|#[^\n]*", re.S)


def blanked(pattern, text):
    # Keeps the line breaks, so a line number still points at the line.
    return pattern.sub(lambda m: "\n" * m.group(0).count("\n"), text)


def name_pattern(name):
    # A backslash at a line's end joins the lines before the compiler reads a name.
    splice = r"(?:\\\r?\n)*"
    return re.compile(r"(?<![A-Za-z0-9_$])" + splice.join(re.escape(c) for c in name)
                      + r"(?![A-Za-z0-9_$])")


def is_cmake(path):
    return os.path.basename(path) == "CMakeLists.txt" or path.endswith(".cmake")


def files_under(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED and not d.startswith("build"))
        for name in sorted(files):
            if not name.endswith(UNREAD):
                yield os.path.join(folder, name)


def check_file(path, relative):
    if os.path.getsize(path) > LARGEST:
        return 0
    with open(path, "rb") as f:
        raw = f.read()
    if b"\x00" in raw:
        return 0  # not text
    text = raw.decode("utf-8", errors="replace")
    code = blanked(CMAKE_COMMENT if is_cmake(relative) else CPP_CODE, text)
    refused = 0
    for name, what, allowed in NAMES:
        if allowed(relative):
            continue
        for m in name_pattern(name).finditer(code):
            line = code.count("\n", 0, m.start()) + 1
            print(f"{relative}:{line}: {name} ({what}) is not for this file", file=sys.stderr)
            refused += 1
    return refused


def check_build(build, root):
    """Only the targets of tests/ and bench/ are compiled with the tests' door.

    A target belongs where its objects are: the build folder's tests/ and bench/ hold the objects
    of the targets those folders' CMakeLists.txt make (their generated files too); the program's
    targets keep theirs elsewhere.
    """
    commands = os.path.join(build, "compile_commands.json")
    try:
        with open(commands, encoding="utf-8") as f:
            entries = json.load(f)
    except OSError as e:
        print(f"{commands}: {e.strerror}", file=sys.stderr)
        return 1
    refused = 0
    define = re.compile(r"^(?:-D|/D)" + TEST_DOOR + r"(?:=.*)?$")
    for entry in entries:
        directory = entry.get("directory", build)
        words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        # "-D NAME" and "-o PATH" as two words or one
        joined = [w + words[i + 1] if w in ("-D", "/D", "-o") and i + 1 < len(words) else w
                  for i, w in enumerate(words)]
        if not any(define.match(w) for w in joined):
            continue
        output = entry.get("output") or next((w[2:] for w in joined if w.startswith("-o")), "")
        made = os.path.relpath(os.path.normpath(os.path.join(directory, output)), build)
        if output and made.replace(os.sep, "/").startswith(("tests/", "bench/")):
            continue
        source = os.path.normpath(os.path.join(directory, entry["file"]))
        relative = os.path.relpath(source, root).replace(os.sep, "/")
        print(f"{relative}: compiled with {TEST_DOOR}, which only tests/ and bench/ are",
              file=sys.stderr)
        refused += 1
    return refused


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=here, help="the tree the paths are read against")
    parser.add_argument("--build", help="a build folder whose compile commands are checked too")
    parser.add_argument("files", nargs="*", help="only these files (default: the whole tree)")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    refused = 0
    for path in args.files or list(files_under(root)):
        relative = os.path.relpath(os.path.abspath(path), root).replace(os.sep, "/")
        refused += check_file(path, relative)
    if args.build:
        refused += check_build(os.path.abspath(args.build), root)
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
