#!/usr/bin/env python3
"""Groups each target's C++ sources into unity files that compile as the sources did.

A unity file includes several .cpp files one after the other, so what one of them
declares at namespace scope (its anonymous namespace, static and inline functions,
constants, types, using-directives, macros it leaves defined) is seen by the ones after
it. Two sources share a group only when that cannot change what either of them means:
  - no name that one of them declares at namespace scope, itself or through a project
    header it includes, is declared somewhere else by the other (plain external
    functions and prototypes name one entity and do not count; inline functions do);
  - both have the same file-scope using-directives;
  - neither leaves a macro defined that the other (or a header it includes) spells.
A source stays on its own when it cannot be read with certainty (unbalanced braces) or
includes system headers whose macros break other headers (X11).

Usage: unity_groups.py SOURCES [--max N] [--root DIR]
SOURCES holds lines "<target>\\t<absolute path of a .cpp>". Prints "<target>\\t<group>\\t<path>"
for the sources that share a group (at most N to a group, 8 by default); the others are not
printed. Headers named in #include "..." are looked for next to the including file, then
by path suffix anywhere under DIR (default: the repository holding this script).
"""

import argparse
import os
import re
import sys
from collections import defaultdict

RAW_STRING = re.compile(r'R"([^()\\\s]{0,16})\((?:.|\n)*?\)\1"')
COMMENT_OR_LITERAL = re.compile(
    r'//[^\n]*|/\*(?:.|\n)*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'')
PREPROCESSOR_LINE = re.compile(r'^[ \t]*#(?:[^\n]*\\\n)*[^\n]*', re.M)
DIRECTIVE = re.compile(r'^[ \t]*#[ \t]*(define|undef|include|ifndef)[ \t]*([A-Za-z_]\w*|"[^"]*"|<[^>]*>)',
                       re.M)
IDENTIFIER = re.compile(r'[A-Za-z_]\w*')
SCOPE_TOKEN = re.compile(r'[{};]')
MACRO_CALL = re.compile(r'\s*([A-Z][A-Z0-9_]*)\s*\(')
# System headers whose macros (None, Bool, Status, ...) break the headers of the next source.
LEAKY_HEADERS = re.compile(r'<(X11/|GL/glx)')
KEYWORDS = {
    'alignas', 'auto', 'bool', 'char', 'class', 'const', 'constexpr', 'consteval', 'constinit',
    'decltype', 'double', 'explicit', 'extern', 'final', 'float', 'inline', 'int', 'long',
    'mutable', 'noexcept', 'operator', 'override', 'return', 'short', 'signed', 'sizeof',
    'static', 'struct', 'template', 'thread_local', 'typename', 'unsigned', 'virtual', 'void',
    'volatile',
}
# Overloaded on purpose (GoogleTest printers, operators): they clash only with the same
# parameter types.
BY_SIGNATURE = re.compile(r'^(?:PrintTo|operator\W.*)$')
TYPE_HEAD = re.compile(r'(?:typedef\s|using\s|class\s|struct\s|union\s|enum\b)')
FORWARD_DECLARATION = re.compile(
    r'(class|struct|union|enum(\s+class|\s+struct)?)\s+[\w:]+(\s*:\s*[\w:\s]+)?')


def skip_angles(text, i):
    """The index after the <...> that starts at text[i]."""
    depth = 0
    while i < len(text):
        depth += {'<': 1, '>': -1}.get(text[i], 0)
        if depth == 0:
            return i + 1
        i += 1
    return i


def skip_parens(text, i):
    """The index of the ) that closes the ( at text[i]."""
    depth = 0
    while i < len(text):
        depth += {'(': 1, ')': -1}.get(text[i], 0)
        if depth == 0:
            return i
        i += 1
    return i


def split_top(text):
    """text split at the commas outside brackets."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c in '(<[{':
            depth += 1
        elif c in ')>]}':
            depth -= 1
        elif c == ',' and depth == 0:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    return parts


def parameter_types(params):
    """A parameter list without names and default values."""
    types = []
    for p in split_top(params):
        words = re.findall(r'[A-Za-z_][\w:]*|[^\sA-Za-z_]', p.split('=')[0])
        if len(words) > 1 and IDENTIFIER.fullmatch(words[-1]) and words[-1] not in KEYWORDS:
            words = words[:-1]
        types.append(''.join(words))
    return ','.join(types)


def declared_names(head):
    """What a namespace-scope declaration (its text up to ';' or '{') declares:
    ('name', key), ('macro', key) for a macro invocation, ('using', (name, target))."""
    head = re.sub(r'\[\[.*?\]\]', ' ', head).strip()
    while head.startswith('template') and '<' in head:
        head = head[skip_angles(head, head.find('<')):].strip()
    found = []
    # Macro invocations in front (Q_LOGGING_CATEGORY(lc, "..."), TEST_F(Fixture, Name)).
    m = MACRO_CALL.match(head)
    while m:
        end = skip_parens(head, m.end() - 1)
        found.append(('macro', m.group(1) + '(' + re.sub(r'\s+', '', head[m.end():end]) + ')'))
        head = head[end + 1:].strip()
        m = MACRO_CALL.match(head)
    if not head or re.match(r'(using\s+namespace|namespace|static_assert|friend)\b', head):
        return found
    m = re.match(r'using\s+([A-Za-z_]\w*)\s*=', head)
    if m:
        return found + [('name', m.group(1))]
    m = re.match(r'using\s+(?:typename\s+)?([\w:]+::)?([A-Za-z_]\w*)\s*$', head)
    if m:
        return found + [('using', (m.group(2), (m.group(1) or '') + m.group(2)))]
    m = re.match(r'(?:(?:inline|constexpr|static|const|typedef)\s+)*'
                 r'(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+(?:alignas\s*\([^)]*\)\s*)?'
                 r'([\w:]+)\s*(<[^{]*>)?\s*(?:final\b)?\s*(?::.*)?$', head, re.S)
    if m:  # a type; a specialisation is keyed with its arguments
        return found + [('name', re.sub(r'\s+', '', m.group(1) + (m.group(2) or '')))]
    eq, par = head.find('='), head.find('(')
    if par >= 0 and (eq < 0 or par < eq):
        m = re.search(r'((?:\w+\s*::\s*)*)(operator\s*(?:\(\)|[^\s(]+)|~?[A-Za-z_]\w*)\s*$', head[:par])
        if not m or m.group(1):  # Foo::Bar(...) belongs to its class
            return found
        name = re.sub(r'\s+', '', m.group(2))
        if name in KEYWORDS:
            return found
        if BY_SIGNATURE.match(name):
            name += '(' + parameter_types(head[par + 1:skip_parens(head, par)]) + ')'
        return found + [('name', name)]
    cut = min(x for x in (eq, head.find('{'), head.find('['), len(head)) if x >= 0)
    ids = [w for w in IDENTIFIER.findall(head[:cut]) if w not in KEYWORDS]
    if ids and not re.search(r'::\s*' + ids[-1] + r'\s*$', head[:cut]):
        return found + [('name', ids[-1])]
    return found


class Unit:
    """What one file declares at namespace scope, the macros it leaves defined and the
    identifiers it spells."""

    def __init__(self, path):
        self.path = path
        self.names = {}  # key -> origin (the file, or what a using-declaration names)
        self.macros = set()
        self.usings = set()
        self.includes = []
        self.alone = False
        with open(path, encoding='utf-8', errors='replace') as f:
            text = f.read()
        guards = set()
        for kind, what in ((m.group(1), m.group(2)) for m in DIRECTIVE.finditer(text)):
            if kind == 'include' and what.startswith('"'):
                self.includes.append(what[1:-1])
            elif kind == 'include' and LEAKY_HEADERS.match(what):
                self.alone = True
            elif kind == 'ifndef':
                guards.add(what)
            elif kind == 'define':
                self.macros.add(what)
            elif kind == 'undef':
                self.macros.discard(what)
        self.macros -= guards
        text = RAW_STRING.sub('""', text)
        text = COMMENT_OR_LITERAL.sub(lambda m: '""' if m.group(0)[0] in '"\'' else ' ', text)
        self.identifiers = set(IDENTIFIER.findall(text))
        self._walk(PREPROCESSOR_LINE.sub('', text))

    def _record(self, scope, head, body):
        """Keeps what can clash: anything internal (anonymous namespace, static, const),
        inline and template functions, types and aliases."""
        internal = '' in scope
        bare = re.sub(r'^(template\s*<.*?>\s*)+', '', head, flags=re.S).strip()
        if FORWARD_DECLARATION.fullmatch(bare) and not body:
            return
        eq, par = bare.find('='), bare.find('(')
        function_like = par >= 0 and (eq < 0 or par < eq)
        lead = set(re.findall(r'\b(static|inline|constexpr|const|extern)\b',
                              bare[:par] if function_like else bare))
        if head.startswith('template'):
            lead.add('template')
        prefix = '::'.join(s for s in scope if s and s != '"C"') + '::'
        for kind, what in declared_names(head):
            if kind == 'using':
                self.names[prefix + what[0]] = 'using ' + what[1]
                continue
            if not (internal or kind == 'macro' or TYPE_HEAD.match(bare)):
                if 'extern' in lead and not body:
                    continue  # an external variable's declaration
                if function_like and body and not lead & {'static', 'inline', 'constexpr', 'template'}:
                    continue  # an external function: a second one would not link either
                if function_like and not body:
                    # A prototype, unless it is a constant with a value in parentheses.
                    value = re.match(r'[^(]*\(\s*(\)|.*\b\d|.*"")', bare)
                    by_ref = re.search(r'[&*]\s*[\w:]+\s*$', bare[:par])
                    constant = lead & {'const', 'constexpr'} and value and value.group(1) != ')' and not by_ref
                    if not ('static' in lead or constant):
                        continue
                if not function_like and not lead & {'static', 'inline', 'constexpr', 'const'}:
                    continue  # an external variable
            self.names[prefix + what] = self.path

    def _peel_macros(self, stack, head):
        """A head without the macro invocations that end with no ';' in front of a namespace
        or extern block (Q_LOGGING_CATEGORY(lc, "...") namespace {): those are recorded on
        their own, so that the block is still read as namespace scope."""
        rest = head
        m = MACRO_CALL.match(rest)
        while m:
            rest = rest[skip_parens(rest, m.end() - 1) + 1:].strip()
            m = MACRO_CALL.match(rest)
        if rest == head or not re.fullmatch(r'(?:inline\s+)?namespace(?:\s+[\w:]+)?|extern\s*""', rest):
            return head
        self._record(stack, head[:len(head) - len(rest)].strip(), False)
        return rest

    def _walk(self, text):
        stack = []  # per open brace: the namespace's name ('' anonymous), or None for others
        start = 0
        enum_body = None  # (text index, depth) of an unscoped enum's body at namespace scope
        for m in SCOPE_TOKEN.finditer(text):
            head = text[start:m.start()].strip()
            start = m.end()
            at_namespace = all(s is not None for s in stack)
            if m.group(0) == '{':
                if at_namespace:
                    head = self._peel_macros(stack, head)
                ns = re.fullmatch(r'(?:inline\s+)?namespace(?:\s+([\w:]+))?', head)
                if at_namespace and ns:
                    stack.append(ns.group(1) or '')
                elif at_namespace and re.fullmatch(r'extern\s*""', head):
                    stack.append('"C"')
                else:
                    if at_namespace:
                        self._record(stack, head, True)
                        if re.match(r'(?:typedef\s+)?enum(?!\s+(class|struct)\b)', head):
                            enum_body = (m.end(), len(stack))
                    stack.append(None)
            elif m.group(0) == '}':
                if not stack:
                    self.alone = True
                    return
                stack.pop()
                if enum_body and enum_body[1] == len(stack):
                    for e in split_top(text[enum_body[0]:m.start()]):
                        e = e.split('=')[0].strip()
                        if IDENTIFIER.fullmatch(e):
                            self._record(stack, 'enum ' + e, True)
                    enum_body = None
            elif at_namespace and head:
                u = re.match(r'using\s+namespace\s+([\w:]+)', head)
                if u:
                    self.usings.add('::'.join(s for s in stack if s) + '::' + u.group(1))
                else:
                    self._record(stack, head, False)
        if stack:
            self.alone = True


class Closure:
    """A source with the project headers it includes."""

    def __init__(self, project, path):
        self.names = defaultdict(set)  # key -> origins
        self.macros = defaultdict(set)  # macro -> files defining it
        self.identifiers = set()
        self.alone = False
        seen, todo = set(), [path]
        while todo:
            p = todo.pop()
            if p in seen:
                continue
            seen.add(p)
            u = project.unit(p)
            self.alone |= u.alone
            for key, origin in u.names.items():
                self.names[key].add(origin)
            for macro in u.macros:
                self.macros[macro].add(p)
            self.identifiers |= u.identifiers
            todo.extend(h for h in (project.resolve(p, inc) for inc in u.includes) if h)
        self.usings = frozenset(project.unit(path).usings)
        # A using-directive makes its namespace's names meet the global ones.
        for used in self.usings:
            inner = used.lstrip(':') + '::'
            for key in [k for k in self.names if k.startswith(inner)]:
                self.names['::' + key[len(inner):]] |= self.names[key]

    def meets(self, other):
        """Whether sharing a unity file could change what one of the two means."""
        if self.usings != other.usings:
            return True
        for key, origins in self.names.items():
            if key in other.names and other.names[key] != origins:
                return True
        for a, b in ((self, other), (other, self)):
            for macro, files in a.macros.items():
                if macro in b.identifiers and b.macros.get(macro) != files:
                    return True
        return False

    def join(self, other):
        for key, origins in other.names.items():
            self.names[key] |= origins
        for macro, files in other.macros.items():
            self.macros[macro] |= files
        self.identifiers |= other.identifiers


class Project:
    def __init__(self, root):
        self.headers = defaultdict(list)  # base name -> paths
        for folder, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith(('.', 'build', 'out'))]
            for f in files:
                if f.endswith(('.h', '.hpp')):
                    self.headers[f].append(os.path.join(folder, f))
        self.units = {}

    def unit(self, path):
        if path not in self.units:
            self.units[path] = Unit(path)
        return self.units[path]

    def resolve(self, including, name):
        local = os.path.normpath(os.path.join(os.path.dirname(including), name))
        if os.path.isfile(local):
            return local
        candidates = [c for c in self.headers.get(os.path.basename(name), []) if c.endswith('/' + name)]
        return candidates[0] if len(candidates) == 1 else None


def group(sources, project, limit):
    """Groups of two or more sources; each source, in order, joins the first group it fits."""
    groups = []  # (closure of the members, members)
    for src in sources:
        c = Closure(project, src)
        if c.alone:
            continue
        for g, members in groups:
            if len(members) < limit and not g.meets(c):
                g.join(c)
                members.append(src)
                break
        else:
            groups.append((c, [src]))
    return [members for _, members in groups if len(members) > 1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('sources')
    parser.add_argument('--max', type=int, default=8)
    parser.add_argument('--root', default=os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))))
    args = parser.parse_args()
    by_target = defaultdict(list)
    with open(args.sources, encoding='utf-8') as f:
        for line in f:
            if line.strip():
                target, path = line.rstrip('\n').split('\t')
                by_target[target].append(path)
    project = Project(args.root)
    for target, sources in by_target.items():
        for n, members in enumerate(group(sorted(set(sources)), project, args.max)):
            for src in members:
                print(f'{target}\t{target}_{n}\t{src}')


if __name__ == '__main__':
    sys.exit(main())
