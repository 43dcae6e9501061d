#!/usr/bin/env python3
"""Runs unity_groups.py on small trees and checks which sources share a unity file.

test_unity_groups.py SCRIPT   exit 0 when every case groups as expected, else names the
                              failing cases and what they got.
"""

import os
import subprocess
import sys
import tempfile

# name, files (path -> text), expected groups (sets of .cpp names), --max
CASES = [
    ('different helpers share',
     {'a.cpp': 'namespace { int Half(int v) { return v / 2; } }\n',
      'b.cpp': 'namespace { int Twice(int v) { return v * 2; } }\n'},
     [{'a.cpp', 'b.cpp'}], 8),
    ('one helper name with other parameters stays apart',
     {'a.cpp': 'namespace { int Near(int v) { return v; } }\n',
      'b.cpp': 'namespace { double Near(double v) { return v; } }\n'},
     [], 8),
    ('one constant name stays apart',
     {'a.cpp': 'const int kMargin = 4;\n',
      'b.cpp': 'static const int kMargin = 6;\n'},
     [], 8),
    ('a header\'s inline printer against a source\'s own stays apart',
     {'print.h': '#pragma once\ninline void PrintTo(const QString& t, std::ostream* os) { *os << 1; }\n',
      'a.cpp': '#include "print.h"\n',
      'b.cpp': 'inline void PrintTo(const QString& text, std::ostream* out) { *out << 2; }\n'},
     [], 8),
    ('printers of other types share',
     {'a.cpp': 'inline void PrintTo(const QString& t, std::ostream* os) { *os << 1; }\n',
      'b.cpp': 'inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << 2; }\n'},
     [{'a.cpp', 'b.cpp'}], 8),
    ('a header both include shares',
     {'util.h': '#pragma once\nnamespace zc { inline int One() { return 1; } }\n',
      'a.cpp': '#include "util.h"\nint A() { return zc::One(); }\n',
      'b.cpp': '#include "util.h"\nint B() { return zc::One() + 1; }\n'},
     [{'a.cpp', 'b.cpp'}], 8),
    ('a prototype and its definition share',
     {'api.h': '#pragma once\nnamespace zc { int Count(int v); }\n',
      'a.cpp': '#include "api.h"\nnamespace zc { int Count(int v) { return v; } }\n',
      'b.cpp': 'namespace zc { int Count(int v); }\nint Use() { return zc::Count(3); }\n'},
     [{'a.cpp', 'b.cpp'}], 8),
    ('a constant in an anonymous namespace after a macro line stays apart',
     {'a.cpp': 'Q_LOGGING_CATEGORY(lcA, "a")\n\nnamespace {\nconstexpr int kBottomMargin = 6;\n}\n',
      'b.cpp': 'namespace {\nconstexpr int kBottomMargin = 16;\n}\n'},
     [], 8),
    ('other using-directives stay apart',
     {'a.cpp': 'namespace t {}\nusing namespace t;\nint A() { return 1; }\n',
      'b.cpp': 'int B() { return 2; }\n'},
     [], 8),
    ('a using-directive that lets a header\'s function meet a helper stays apart',
     {'fixture.h': '#pragma once\nnamespace bst { inline int Be(long v, int w) { return v + w; } }\n',
      'a.cpp': '#include "fixture.h"\nusing namespace bst;\nint A() { return Be(1, 2); }\n',
      'b.cpp': 'namespace bst {}\nusing namespace bst;\nnamespace { int Be(unsigned v, int w) { return v - w; } }\n'},
     [], 8),
    ('a macro left defined and spelled by the other stays apart',
     {'a.cpp': '#define HAVE_XCB 1\nint A() { return HAVE_XCB; }\n',
      'b.cpp': '#ifdef HAVE_XCB\nint B() { return 2; }\n#endif\n'},
     [], 8),
    ('a macro undefined again shares',
     {'a.cpp': '#define ROW(n) n,\nint k[] = {ROW(1) ROW(2)};\n#undef ROW\n',
      'b.cpp': 'int ROW() { return 2; }\n'},
     [{'a.cpp', 'b.cpp'}], 8),
    ('unbalanced braces stay alone',
     {'a.cpp': '#if A\nvoid F() {\n#else\nvoid F(int) {\n#endif\n}\n',
      'b.cpp': 'int B() { return 2; }\n',
      'c.cpp': 'int C() { return 3; }\n'},
     [{'b.cpp', 'c.cpp'}], 8),
    ('X11 headers stay alone',
     {'a.cpp': '#include <X11/Xlib.h>\nint A() { return None; }\n',
      'b.cpp': 'int B() { return 2; }\n',
      'c.cpp': 'int C() { return 3; }\n'},
     [{'b.cpp', 'c.cpp'}], 8),
    ('groups hold at most --max sources',
     {'a.cpp': 'int A() { return 1; }\n',
      'b.cpp': 'int B() { return 2; }\n',
      'c.cpp': 'int C() { return 3; }\n'},
     [{'a.cpp', 'b.cpp'}], 2),
]


def groups_of(script, files, limit):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            with open(os.path.join(root, name), 'w', encoding='utf-8') as f:
                f.write(text)
        listing = os.path.join(root, 'sources.txt')
        with open(listing, 'w', encoding='utf-8') as f:
            for name in sorted(files):
                if name.endswith('.cpp'):
                    f.write(f'target\t{os.path.join(root, name)}\n')
        run = subprocess.run([sys.executable, script, listing, '--max', str(limit), '--root', root],
                             capture_output=True, text=True, check=True)
    groups = {}
    for line in run.stdout.splitlines():
        _, group, path = line.split('\t')
        groups.setdefault(group, set()).add(os.path.basename(path))
    return sorted(groups.values(), key=sorted)


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    failed = 0
    for name, files, expected, limit in CASES:
        got = groups_of(argv[1], files, limit)
        if got != sorted(expected, key=sorted):
            failed += 1
            print(f'{name}: expected {expected}, got {got}')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
