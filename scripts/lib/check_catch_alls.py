#!/usr/bin/env python3
"""Checks that every catch (...) of the program that goes on leaves what it caught.

A catch-all under src/ passes when its block names the exception (CurrentExceptionText,
itself or through a function of the tree that calls it outside its own handlers),
throws again, or carries the exception on (std::current_exception). The catch-all of a
sorter (a try block that only throws again, to tell the kinds apart) is left to the code
around it. The files of EXEMPT have nowhere to report their own failure. Usage:
check-catch-alls [root] (default: the repository holding this script). Prints one line
per silent catch-all (file:line) and exits 1 when there is one.
"""

import os
import re
import sys

EXEMPT = {
    # The log's own handler: its failure cannot be logged.
    "src/core/osLogFile.cpp",
    # Describes the exception for the others' log lines.
    "src/core/osExceptionUtils.cpp",
}

SOURCE_SUFFIXES = (".h", ".hpp", ".cc", ".cpp")
CATCH_ALL = re.compile(r"\bcatch\s*\(\s*\.\.\.\s*\)\s*\{")
ANY_CATCH = re.compile(r"\bcatch\s*\(")
NAMES_IT = re.compile(r"\bCurrentExceptionText\s*\(|\bthrow\b|\bcurrent_exception\s*\(")
SORTER = re.compile(r"^\s*(throw\s*;|(std\s*::\s*)?rethrow_exception\s*\([^;]*\)\s*;)\s*$")
CALL = re.compile(r"\b([A-Za-z_]\w*)\s*\(")
NOT_FUNCTIONS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof",
                 "static_assert", "noexcept", "requires", "throw"}
DEFINITION_TAIL = re.compile(r"\s*(?:const\b\s*|noexcept\b\s*|override\b\s*|final\b\s*|&\s*)*"
                             r"(?:->\s*[\w:<>,\s*&]+?\s*)?\{")


def blank(text):
    """The text with comments and string and character literals blanked, lines kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delimiter = text[i + 2:open_paren]
            j = text.find(")" + delimiter + '"', open_paren)
            j = n if j < 0 else j + len(delimiter) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def matching(text, at, opening, closing):
    """Index just past the bracket that closes the one at `at`."""
    depth = 0
    for i in range(at, len(text)):
        if text[i] == opening:
            depth += 1
        elif text[i] == closing:
            depth -= 1
            if depth == 0:
                return i + 1
    return len(text)


def without_handlers(body):
    """The body with the blocks of its catch clauses left out."""
    kept, at = [], 0
    for m in ANY_CATCH.finditer(body):
        if m.start() < at:
            continue
        brace = body.find("{", matching(body, m.end() - 1, "(", ")"))
        if brace < 0:
            break
        kept.append(body[at:m.start()])
        at = matching(body, brace, "{", "}")
    kept.append(body[at:])
    return "".join(kept)


def try_block(text, catch_at):
    """The text of the try block that the catch at `catch_at` belongs to, or None."""
    i = catch_at
    while True:
        i -= 1
        while i >= 0 and text[i].isspace():
            i -= 1
        if i < 0 or text[i] != "}":
            return None
        depth = 0
        j = i
        while j >= 0:
            if text[j] == "}":
                depth += 1
            elif text[j] == "{":
                depth -= 1
                if depth == 0:
                    break
            j -= 1
        head = text[:j].rstrip()
        if head.endswith("try"):
            return text[j + 1:i]
        m = re.search(r"\bcatch\s*\([^{}]*\)$", head)
        if not m:
            return None
        i = m.start()


def helpers(sources):
    """Functions of the tree that name the exception being handled outside their own handlers."""
    names = set()
    for text in sources.values():
        for m in CALL.finditer(text):
            if m.group(1) in NOT_FUNCTIONS:
                continue
            close = matching(text, m.end() - 1, "(", ")")
            tail = DEFINITION_TAIL.match(text, close)
            if not tail:
                continue
            body = text[tail.end() - 1:matching(text, tail.end() - 1, "{", "}")]
            if re.search(r"\bCurrentExceptionText\s*\(", without_handlers(body)):
                names.add(m.group(1))
    return names


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else
                           os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    sources = {}
    for folder, dirs, files in os.walk(os.path.join(root, "src")):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as text:
                    sources[os.path.relpath(path, root).replace(os.sep, "/")] = blank(text.read())
    known = helpers(sources)
    silent = []
    for path, text in sources.items():
        if path in EXEMPT:
            continue
        for m in CATCH_ALL.finditer(text):
            body = text[m.end():matching(text, m.end() - 1, "{", "}") - 1]
            if NAMES_IT.search(body):
                continue
            if any(name in known for name in CALL.findall(body)):
                continue
            tried = try_block(text, m.start())
            if tried is not None and SORTER.match(tried):
                continue
            silent.append(f"{path}:{text.count(chr(10), 0, m.start()) + 1}")
    for line in silent:
        print(line)
    return 1 if silent else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
