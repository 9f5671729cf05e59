#!/usr/bin/env python3
"""SQL text is built only from string literals and BoundSql.

Every expression that joins text to SQL (+, %, +=, <<, arg, append, replace, asprintf) may join
only string literals, the text of a BoundSql (`.sql`), and names and functions of the same file
that are given nothing else; any other part is refused, since it may carry a value. A statement
that joins the program's own names (a table of a fixed list, DDL) passes when
scripts/check-sql.allow names it: file|fingerprint|opening words, under a line with the reason.
"""
import argparse
import hashlib
import os
import re
import sys

FOLDERS = ["app", "core", "database", "documents", "journal", "payments", "reference", "reports",
           "platform", "templates"]

TOKEN = re.compile(r"""
    (?P<ws>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<pp>^[ \t]*\#(?:[^\n\\]|\\.)*)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\((?:.|\n)*?\)(?P=delim)")
  | (?P<str>(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*"(?:_s|_L1)?)
  | (?P<chr>(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)*')
  | (?P<num>\.?\d(?:[\w.']|[eEpP][+-])*)
  | (?P<id>[A-Za-z_]\w*)
  | (?P<op>::|->|\+\+|--|\+=|-=|%=|<<=|>>=|<<|>>|<=|>=|==|!=|&&|\|\||[^\s])
""", re.X | re.S | re.M)

# Text of SQL in a literal: a statement's key words, or a column and its comparison at the end.
SQL = re.compile(r"""
    \bselect\b | \binsert\s+into\b | \bupdate\s+\w+\s+set\b | \bdelete\s+from\b | \bwhere\b
  | \border\s+by\b | \bgroup\s+by\b | \bexecute\s+procedure\b | ^\s*(and|or)\s | \s(and|or)\s*$
  | \b(from|join)\s+(?-i:[A-Z_][A-Z0-9_$]*)\b | \bin\s*\(\s*$ | \blike\s*'?$ | \bbetween\s*$
  | (?-i:\b[A-Z_][A-Z0-9_]*(\.[A-Z_][A-Z0-9_]*)?)\s*(=|<>|!=|<=|>=|\s<|\s>)\s*'?$
  | (?-i:[=(,]\s*:[A-Z_][A-Z0-9_]*\b) | (?-i:\s(AND|OR)\s) | \bis\s+(not\s+)?null\b
  | \b(iif|cast|coalesce|nullif|extract|dateadd|datediff)\s*\( | \b(case\s+when|union|returning)\b
""", re.X | re.I)

WRAPPERS = {"QStringLiteral", "QLatin1String", "QLatin1StringView", "QStringView", "QString",
            "QLatin1Char", "QChar", "QByteArrayLiteral", "QByteArray"}
FROM_LITERAL = {"fromLatin1", "fromUtf8", "fromLocal8Bit"}
ARG_TAKERS = {"arg", "append", "prepend", "insert", "replace", "setNum", "asprintf", "vasprintf"}


class Token:
    __slots__ = ("kind", "text", "line")

    def __init__(self, kind, text, line):
        self.kind, self.text, self.line = kind, text, line


def tokens(source):
    line = 1
    out = []
    for m in TOKEN.finditer(source):
        kind = m.lastgroup if m.lastgroup != "delim" else "raw"
        text = m.group(kind)
        if kind not in ("ws", "comment", "pp"):
            if kind == "raw":
                kind = "str"
            out.append(Token(kind, text, line))
        line += text.count("\n")
    return out


def literal_text(tok):
    """The text of a string literal, without prefix and quotes."""
    t = tok.text
    m = re.match(r'(?:u8|u|U|L)?R"([^(]*)\((.*)\)\1"$', t, re.S)
    if m:
        return m.group(2)
    return re.sub(r'^(?:u8|u|U|L)?"|"(?:_s|_L1)?$', "", t)


def statements(toks):
    """The C++ statements: runs of tokens up to ';' or a block's brace, each with its scope: 0 at
    namespace level, then one number per function."""
    out, cur, stack = [], [], []
    scope, blocks = 0, 0
    block_after = {")", "else", "do", "try", "const", "override", "noexcept", "final", "mutable", ";",
                   "}"}

    def flush(run):
        if run:
            out.append((run, scope if blocks else 0))

    for i, tok in enumerate(toks):
        if tok.text == "{":
            prev = toks[i - 1].text if i else ";"
            before = toks[i - 2].text if i > 1 else ""
            words = {t.text for t in cur}
            if prev == "namespace" or before == "namespace" or prev.startswith('"') or (
                    words & {"class", "struct", "union", "enum"} and "=" not in words
                    and "(" not in words):
                kind = "namespace"
            elif prev in block_after or (prev == "{" and stack and stack[-1] == "block"):
                kind = "block"
            else:
                kind = "init"
            stack.append(kind)
            if kind == "init":
                cur.append(tok)
                continue
            cur.append(tok)
            if kind == "block":
                if blocks == 0:
                    scope += 1
                blocks += 1
            flush(cur)
            cur = []
            continue
        if tok.text == "}":
            kind = stack.pop() if stack else "block"
            if kind == "init":
                cur.append(tok)
                continue
            flush(cur)
            cur = [tok]
            flush(cur)
            cur = []
            if kind == "block":
                blocks -= 1
            continue
        cur.append(tok)
        if tok.text == ";" and "init" not in stack[-1:]:
            flush(cur)
            cur = []
    flush(cur)
    return out


def is_sql_literal(tok):
    return tok.kind == "str" and SQL.search(literal_text(tok)) is not None


def closing(toks, i):
    """Index of the bracket closing the one at toks[i]."""
    pair = {"(": ")", "[": "]", "{": "}"}[toks[i].text]
    depth = 0
    for j in range(i, len(toks)):
        if toks[j].text == toks[i].text:
            depth += 1
        elif toks[j].text == pair:
            depth -= 1
            if depth == 0:
                return j
    return len(toks) - 1


def receiver(toks, start, at):
    """Where the expression ends at toks[at - 1] begins: after the bracket or comma before it."""
    depth = 0
    k = at - 1
    while k >= start:
        t = toks[k].text
        if t in (")", "]", "}"):
            depth += 1
        elif t in ("(", "[", "{"):
            if depth == 0:
                return k + 1
            depth -= 1
        elif t == "," and depth == 0:
            return k + 1
        k -= 1
    return start


def operand_end(toks, i):
    """The end of the operand that starts at toks[i]."""
    n = len(toks)
    while i < n and toks[i].text in ("!", "-", "~", "*", "&", "::"):
        i += 1
    if i >= n:
        return n
    if toks[i].text in ("(", "[", "{"):
        i = closing(toks, i) + 1
    elif toks[i].kind == "str":
        while i < n and toks[i].kind == "str":
            i += 1
    elif toks[i].kind in ("id", "num", "chr"):
        i += 1
    else:
        return i + 1
    while i < n:
        t = toks[i].text
        if t in ("::", ".", "->") and i + 1 < n:
            i += 2
        elif t in ("(", "["):
            i = closing(toks, i) + 1
        elif t == "{" and toks[i - 1].kind == "id":
            i = closing(toks, i) + 1
        elif t == "<" and toks[i - 1].kind == "id" and toks[i - 1].text.endswith("cast"):
            depth = 0
            while i < n:
                depth += {"<": 1, ">": -1}.get(toks[i].text, 0)
                i += 1
                if depth == 0:
                    break
        else:
            break
    return i


class Checker:
    def __init__(self, sql_names, clean=(), functions=(), classes=()):
        self.sql_names = sql_names
        self.clean = set(clean)
        self.functions = set(functions)
        self.classes = set(classes)

    def holds_sql(self, toks, start, end):
        for k in range(start, end):
            t = toks[k]
            if is_sql_literal(t):
                return True
            if t.kind == "id" and t.text in self.sql_names and (
                    k == 0 or toks[k - 1].text not in (".", "->")):
                return True
        return False

    def permitted(self, toks, start, end):
        """Why toks[start:end], a part of SQL text, is refused; None when it is a literal, the
        text of a BoundSql, a name that holds SQL or such a name's list joined by a literal."""
        body = toks[start:end]
        if not body:
            return None
        texts = [t.text for t in body]
        if all(t.kind in ("str", "chr") for t in body):
            return None
        if texts in (["QString", "(", ")"], ["QString", "{", "}"]):
            return None
        # QStringLiteral("..."), QLatin1String("..."), QString::fromLatin1(kText) and the like.
        head = 0
        while head + 1 < len(texts) and texts[head + 1] == "::":
            head += 2
        if texts[head] in WRAPPERS | FROM_LITERAL and head + 1 < len(texts) and texts[
                head + 1] in ("(", "{"):
            if closing(body, head + 1) == len(body) - 1:
                return self.permitted(body, head + 2, len(body) - 1)
        if texts[0] == "(" and closing(body, 0) == len(body) - 1:
            why = self.check_branches(body, 1, len(body) - 1)
            return "; ".join(why) if why else None
        if len(texts) >= 3 and texts[-1] == "sql" and texts[-2] in (".", "->"):
            return None
        if body[0].kind == "id" and texts[0] in self.clean:
            if len(texts) == 1:
                return None
            if texts[1:3] == [".", "join"] and texts[3] == "(" and closing(body, 3) == len(
                    body) - 1 and self.permitted(body, 4, len(body) - 1) is None:
                return None
        if len(texts) == 3 and texts[1] == "::" and texts[2] in self.clean:
            return None
        # A call of this file's function that returns only such text.
        call = 0
        while call + 2 < len(texts) and texts[call + 1] in ("::", ".", "->") and texts[call] in {
                "this", "core"} | self.classes:
            call += 2
        if texts[call] in self.functions and call + 1 < len(texts) and texts[call + 1] == "(" \
                and closing(body, call + 1) == len(body) - 1:
            return None
        return "not a literal or BoundSql: " + " ".join(texts)

    def check_branches(self, toks, start, end):
        """A bracketed part of SQL text: each branch of a `?:` (or the whole) holds only
        permitted parts; the condition is free."""
        depth, question = 0, None
        for k in range(start, end):
            depth += {"(": 1, ")": -1, "[": 1, "]": -1, "{": 1, "}": -1}.get(toks[k].text, 0)
            if depth == 0 and toks[k].text == "?" and question is None:
                question = k
            elif depth == 0 and toks[k].text == ":" and question is not None:
                return self.check_parts(toks, question + 1, k) + self.check_parts(toks, k + 1, end)
        return self.check_parts(toks, start, end)

    def check_parts(self, toks, start, end):
        """Every operand of toks[start:end], text that goes into SQL."""
        found = []
        i = start
        while i < end:
            if toks[i].text in ("+", "%", "<<"):
                i += 1
                continue
            stop = min(max(operand_end(toks, i), i + 1), end)
            why = self.permitted(toks, i, stop)
            if why:
                found.append(why)
            found += self.check_inside(toks, i, stop)
            i = stop
        return found

    def check_expression(self, toks, start, end):
        """Refusals in toks[start:end]: a chain of operands joined by + or % that holds SQL holds
        only permitted parts, as does what +=, << or append() add to a name that holds SQL."""
        found, chain = [], []
        i = start
        while i < end:
            t = toks[i]
            if t.text in ("+", "%") and chain:
                i += 1
                continue
            if t.kind == "op" and t.text not in ("(", "[", "{", "!", "-", "~", "*", "&", "::") or \
                    t.text == "return":
                found += self.check_chain(toks, chain)
                chain = []
                target = toks[i - 1] if i > start else None
                if t.text in ("+=", "%=", "<<", "=") and target is not None and (
                        target.text in self.sql_names and t.text != "=" or target.text == "sql"
                        and i - 2 >= start and toks[i - 2].text in (".", "->")):
                    rhs = i + 1
                    depth = 0
                    while rhs < end and not (depth == 0 and toks[rhs].text in (";", ",")):
                        depth += {"(": 1, ")": -1, "[": 1, "]": -1, "{": 1, "}": -1}.get(
                            toks[rhs].text, 0)
                        rhs += 1
                    found += self.check_parts(toks, i + 1, rhs)
                    i = rhs
                    continue
                i += 1
                continue
            stop = min(max(operand_end(toks, i), i + 1), end)
            chain.append((i, stop))
            found += self.check_inside(toks, i, stop)
            found += self.check_calls(toks, i, stop)
            i = stop
            if i < end and toks[i].text not in ("+", "%"):
                found += self.check_chain(toks, chain)
                chain = []
        found += self.check_chain(toks, chain)
        return found

    def check_chain(self, toks, chain):
        if len(chain) < 2 or not any(self.holds_sql(toks, s, e) for s, e in chain):
            return []
        found = []
        for s, e in chain:
            why = self.permitted(toks, s, e)
            if why:
                found.append(why)
        return found

    def check_calls(self, toks, start, end):
        """Text put into SQL by a call on it: literal.arg(value), sql.append(value),
        asprintf("... %d", value)."""
        texts = [t.text for t in toks[start:end]]
        for k, word in enumerate(texts):
            if word not in ARG_TAKERS or k + 1 >= len(texts) or texts[k + 1] != "(":
                continue
            call = start + k
            close = closing(toks, call + 1)
            if word in ("asprintf", "vasprintf"):
                if self.holds_sql(toks, call + 2, close):
                    return [word + "() puts values into SQL"]
                continue
            if k < 2 or texts[k - 1] not in (".", "->") or not self.holds_sql(
                    toks, receiver(toks, start, call - 1), call):
                continue
            if word in ("append", "prepend"):
                why = self.check_parts(toks, call + 2, close)
                if why:
                    return why
                continue
            return [word + "() puts text into SQL: " + " ".join(texts)]
        return []

    def check_inside(self, toks, start, end):
        """The expressions inside the brackets of one operand."""
        found = []
        i = start
        while i < end:
            if toks[i].text in ("(", "[", "{"):
                close = closing(toks, i)
                found += self.check_expression(toks, i + 1, close)
                i = close + 1
            else:
                i += 1
        return found


def assignments(stmts):
    """Each name given text in these statements, with where: (statement, first, end) of what it
    is given by `=`, `+=`, `<<`, `Type name(...)` or `name.append(...)`."""
    found = {}
    for st in stmts:
        for k, t in enumerate(st):
            if t.kind != "id" or k > 0 and st[k - 1].text in (".", "->", "::"):
                continue
            j = k + 1
            if j < len(st) and st[j].text == "[":
                j = closing(st, j) + 1
            if j >= len(st):
                continue
            if st[j].text in ("=", "+=", "%=", "<<"):
                end = j + 1
                depth = 0
                while end < len(st) and not (depth == 0 and st[end].text in (";", ",")):
                    depth += {"(": 1, ")": -1, "{": 1, "}": -1, "[": 1, "]": -1}.get(st[end].text, 0)
                    if depth < 0:
                        break
                    end += 1
                found.setdefault(t.text, []).append((st, j + 1, end))
            elif st[j].text in ("(", "{") and k > 0 and st[k - 1].text in (
                    "QString", "QByteArray", "auto", "QLatin1String", "QStringList", "&"):
                found.setdefault(t.text, []).append((st, j + 1, closing(st, j)))
            elif st[j].text in (".", "->") and j + 2 < len(st) and st[j + 1].text in (
                    "append", "prepend", "insert", "replace", "setNum", "fill") and st[
                        j + 2].text == "(":
                found.setdefault(t.text, []).append((st, j + 3, closing(st, j + 2)))
    return found


def function_name(opening):
    """The name of the function whose body the statement `opening` opens, or None."""
    texts = [t.text for t in opening]
    if "(" not in texts:
        return None
    k = texts.index("(")
    if k == 0 or opening[k - 1].kind != "id" or texts[k - 1] in (
            "if", "for", "while", "switch", "catch", "return"):
        return None
    return texts[k - 1], texts[k - 3] if k >= 3 and texts[k - 2] == "::" else None


def returns(stmts):
    """(statement, first, end) of what each return of these statements gives."""
    out = []
    for st in stmts:
        texts = [t.text for t in st]
        for k, word in enumerate(texts):
            if word == "return":
                end = len(st) - 1 if texts[-1] == ";" else len(st)
                out.append((st, k + 1, end))
    return out


def file_checkers(parsed, shared, shared_clean):
    """A checker for each scope of one file: its names that hold SQL, the names and this file's
    functions that give only text from literals and BoundSql."""
    top = [st for st, scope in parsed if scope == 0]
    file_names = names_holding_sql(top, shared)
    scopes, owner, classes = {}, {}, set()
    for st, scope in parsed:
        if scope:
            if scope not in scopes:
                found = function_name(st)
                if found:
                    owner[scope] = found[0]
                    if found[1]:
                        classes.add(found[1])
            scopes.setdefault(scope, []).append(st)
    functions = set(owner.values())
    while True:
        file_clean = clean_names(top, file_names, shared_clean, functions, classes)
        checkers = {0: Checker(file_names, file_clean, functions, classes)}
        dropped = set()
        for scope, stmts in scopes.items():
            names = names_holding_sql(stmts, file_names)
            checker = Checker(names, clean_names(stmts, names, file_clean, functions, classes),
                              functions, classes)
            checkers[scope] = checker
            if owner.get(scope) in functions and any(
                    checker.check_branches(st, a, b) or a >= b for st, a, b in returns(stmts)):
                dropped.add(owner[scope])
        if not dropped:
            return checkers
        functions -= dropped


def outer_tokens(st, start, end):
    """toks[start:end] without the arguments of calls, but with what literal wrappers hold: the
    text an expression gives, not what its calls are given."""
    out = []
    k = start
    while k < end:
        t = st[k]
        if t.text in ("(", "[", "{") and k > start and st[k - 1].kind == "id" and st[
                k - 1].text not in WRAPPERS | FROM_LITERAL:
            k = closing(st, k) + 1
            continue
        out.append(t)
        k += 1
    return out


def names_holding_sql(stmts, names=None):
    """Names given SQL text in these statements (`kSelect[] = "SELECT ..."`, `sql += ...`)."""
    names = set(names or ())
    checker = Checker(names)
    given = {name: [outer_tokens(st, a, b) for st, a, b in places]
             for name, places in assignments(stmts).items()}
    changed = True
    while changed:
        changed = False
        for name, places in given.items():
            if name not in names and any(checker.holds_sql(t, 0, len(t)) for t in places):
                names.add(name)
                changed = True
    return names


def clean_names(stmts, sql_names, clean=(), functions=(), classes=()):
    """Names given text only from literals, BoundSql and other such names, wherever they are
    given it in these statements."""
    given = assignments(stmts)
    names = set(clean) | set(given)
    changed = True
    while changed:
        changed = False
        checker = Checker(sql_names, names, functions, classes)
        for name in list(names):
            if name in given and any(checker.check_branches(st, a, b) for st, a, b in given[name]):
                names.discard(name)
                changed = True
    return names


def normal(stmt):
    return " ".join(t.text for t in stmt)


def fingerprint(text):
    return hashlib.sha1(text.encode("utf-8")).hexdigest()[:12]


def read_allow(path):
    """The entries: (file, fingerprint of the statement, line of the entry); each needs its
    reason in a comment above it."""
    entries, errors = [], []
    reason = False
    if not os.path.exists(path):
        return entries, errors
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip():
                reason = False
                continue
            if line.startswith("#"):
                reason = True
                continue
            parts = line.split("|", 2)
            if len(parts) < 2 or not re.fullmatch(r"[0-9a-f]{12}", parts[1].strip()):
                errors.append(f"{path}:{number}: an entry is file|fingerprint|opening words")
                continue
            if not reason:
                errors.append(f"{path}:{number}: an entry needs its reason in a # line above it")
            entries.append((parts[0].strip(), parts[1].strip(), number))
    return entries, errors


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--allow", help="the allow-list (scripts/check-sql.allow)")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    root = os.path.realpath(args.root)
    allow = args.allow or os.path.join(root, "scripts", "check-sql.allow")

    sources = []
    for folder in FOLDERS:
        for base, _, names in os.walk(os.path.join(root, folder)):
            sources += [os.path.join(base, n) for n in names if n.endswith((".cpp", ".h"))]
    checked = [os.path.realpath(f) for f in args.files] if args.files else sorted(sources)

    def relative(path):
        rel = os.path.relpath(path, root)
        return path if rel.startswith("..") else rel

    parsed = {}
    for path in {p for p in sources if p.endswith(".h")} | set(checked):
        with open(path, encoding="utf-8", errors="replace") as f:
            parsed[path] = statements(tokens(f.read()))

    entries, problems = read_allow(allow)
    used = set()
    refused = []
    shared, shared_clean = set(), set()
    for path in sources:
        if path.endswith(".h"):
            top = [st for st, scope in parsed[path] if scope == 0]
            names = names_holding_sql(top)
            shared |= names
            shared_clean |= clean_names(top, names)
    for path in checked:
        rel = relative(path)
        checkers = file_checkers(parsed[path], shared, shared_clean)
        for st, scope in parsed[path]:
            checker = checkers[scope]
            if not checker.holds_sql(st, 0, len(st)):
                continue
            why = checker.check_expression(st, 0, len(st))
            if not why:
                continue
            text = normal(st)
            match = [e for e in entries if e[0] == rel and e[1] == fingerprint(text)]
            if match:
                used.update(e[2] for e in match)
                continue
            refused.append((rel, st[0].line, text, why))

    if not args.files:
        for file, text, number in entries:
            if number not in used:
                problems.append(f"{allow}:{number}: no statement of {file} is this one any more")
    if refused:
        print("SQL text joined from a part that may carry a value; bind it as a parameter (:NAME),"
              " or name the statement in scripts/check-sql.allow with the reason:", file=sys.stderr)
        for rel, line, text, why in refused:
            print(f"  {rel}:{line}: {'; '.join(dict.fromkeys(why))}", file=sys.stderr)
            print(f"    {rel}|{fingerprint(text)}|{text[:80]}", file=sys.stderr)
    for p in problems:
        print(p, file=sys.stderr)
    if refused or problems:
        return 1
    print("check-sql: SQL text only from literals and BoundSql")
    return 0


if __name__ == "__main__":
    sys.exit(main())
