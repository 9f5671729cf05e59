#!/usr/bin/env python3
"""The doors into a statement's text stay where they belong.

The compiler takes a statement only as fb::Sql, made from string literals; run-time text reaches
one only through a door. Sql::name() and Sql::number() check what they take; the two that do not
are held to their place here: Sql::assembled() to the free report's builder, and SqlTestDoor to
tests/ and bench/. Comments and string literals are not read.
"""
import argparse
import os
import re
import sys

SOURCES = (".cpp", ".h")
SKIPPED = {"build", "build-fuzz", ".git", "third_party"}

# door: where it may be used, beside platform/fb/sql.h and sql.cpp, which make the type
DOORS = [
    (re.compile(r"\bSql\s*::\s*assembled\b"), "Sql::assembled()",
     lambda path: path == "reports/free/reportsql.cpp"),
    (re.compile(r"\bSqlTestDoor\b"), "SqlTestDoor",
     lambda path: path.startswith(("tests/", "bench/"))),
]
OWN = {"platform/fb/sql.h", "platform/fb/sql.cpp"}

CODE = re.compile(r"""
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")
  | (?P<str>"(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*')
""", re.X | re.S)


def code_only(text):
    # Keeps the line breaks, so a line number still points at the line.
    return CODE.sub(lambda m: "\n" * m.group(0).count("\n"), text)


def files_under(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED and not d.startswith("build"))
        for name in sorted(files):
            if name.endswith(SOURCES):
                yield os.path.join(folder, name)


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=here, help="the tree the paths are read against")
    parser.add_argument("files", nargs="*", help="only these files (default: the whole tree)")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    refused = 0
    for path in args.files or list(files_under(root)):
        relative = os.path.relpath(os.path.abspath(path), root).replace(os.sep, "/")
        if relative in OWN:
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            code = code_only(f.read())
        for pattern, door, allowed in DOORS:
            if allowed(relative):
                continue
            for m in pattern.finditer(code):
                line = code.count("\n", 0, m.start()) + 1
                print(f"{relative}:{line}: {door} is not for this file", file=sys.stderr)
                refused += 1
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
