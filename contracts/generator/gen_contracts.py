#!/usr/bin/env python3
"""Generates the partner contracts' C++ code and schemas from the line-based catalogues.

Catalogue notation (one declaration per line; "#" starts a comment outside quotes; element,
value, operation and parameter lines are indented under their declaration):

  namespace <Path> = <uri> [cpp <A::B>]   following declarations belong to it; {base}, {service},
                                          {arrays}, {message}, {trip}, {traceability}, {payment}
                                          stand for the namespace settings
  bracket-prefix <Prefix.>                a [Path] reference also tries <Prefix.><Path>
  defaults <word>...                      optional | required | nillable-string | nillable-data |
                                          nillable-list | unqualified | paired | single |
                                          optional-strings-lists-data (those optional, the rest
                                          required)
  units <Unit>...                         default units of the following declarations (none: the
                                          declarations are registered by no unit yet)
  type <Name> [cpp <Ident>] [extends <ref>] [paired|single] [header] [units <Unit>...]
                                          cpp: the class's own name when a second declaration
                                          shares the XML name (referenced by that name)
      <element> <ref> [mark...]           required optional nillable not-nillable unqualified
                                          unbounded reference secret
  list <Name> [cpp <Ident>] of <ref> [units <Unit>...]
  enum <Name> [units <Unit>...] [declares <count>] [= <value>...]   (declares: the count the peer
                                          declares when not all its identifiers are known)
      <value>...
  text <Name> [units <Unit>...]           a named text type (a string on the wire)
  interface <Name> unit <Unit> ns <uri> [encoding <enc>|none] action "<pattern>" [document]
            [opinfo freight|explicit] [binding http-get|http-post]   (binding: a plain HTTP binding,
                                          called through soap::HttpBindingInvoker)
      op <Name> [returns <ref>] [return-name <n>] [return-marks <m,...>] [return-info <attr>...]
          <param> <ref> [var|out|const] [nullable] [secret] [info <attr>...]   (nullable: a number,
                                          boolean, decimal or date the peer declares nillable)
          doc "<text>"                    a line of the operation's documentation
      header <ref> name <n> ns <uri> [required]

References: string int short unsignedByte long double boolean decimal dateTime anyType
base64Binary xmlDocument, a type's XML name with an optional [Path], "list of <ref> [item <n>]",
or a list type's name followed by [item <n>]. Info attributes: marks=<m,...> ns=<uri> item=<n>.
"""
import argparse
import os
import re
import sys
import unicodedata

SCALARS = {
    # xml name: (Kind, C++ member type, xs constant)
    'string': ('String', 'std::string', 'string'),
    'int': ('Int', 'std::int32_t', 'int_'),
    'short': ('Short', 'std::int16_t', 'short_'),
    'unsignedByte': ('UnsignedByte', 'std::uint8_t', 'unsignedByte'),
    'long': ('Long', 'std::int64_t', 'long_'),
    'double': ('Double', 'double', 'double_'),
    'boolean': ('Boolean', 'bool', 'boolean'),
    'decimal': ('Decimal', 'std::unique_ptr<::soap::TXSDecimal>', 'decimal'),
    'dateTime': ('DateTime', 'std::unique_ptr<::soap::TXSDateTime>', 'dateTime'),
    'anyType': ('Variant', '::soap::Variant', 'anyType'),
    'base64Binary': ('Bytes', '::soap::ByteList', 'base64Binary'),
}
VALUE_SCALARS = {'int', 'short', 'unsignedByte', 'long', 'double', 'boolean'}
MARK_BITS = {'optional': 1, 'unbounded': 2, 'nillable': 4, 'unqualified': 8, 'reference': 128}
UNSUPPORTED_MARKS = {'attribute', 'text', 'any', 'qualified'}
SECRET_BIT = 1 << 16
CPP_KEYWORDS = set('''alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t
char16_t char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export extern false
float for friend goto if inline int long mutable namespace new noexcept not not_eq nullptr operator or
or_eq private protected public register reinterpret_cast requires return short signed sizeof static
static_assert static_cast struct switch template this thread_local throw true try typedef typeid typename
union unsigned using virtual void volatile wchar_t while xor xor_eq'''.split())
PLACEHOLDER = re.compile(r'\{([a-z]+)\}')


class CatalogueError(Exception):
    pass


def fail(where, message):
    raise CatalogueError('%s:%d: %s' % (where[0], where[1], message))


def ident(text):
    """An ASCII C++ identifier for a wire name (the wire text itself stays exact)."""
    folded = unicodedata.normalize('NFKD', text).encode('ascii', 'ignore').decode('ascii')
    out = re.sub(r'[^A-Za-z0-9_]', '_', folded)
    if not out or out[0].isdigit():
        out = '_' + out
    if out in CPP_KEYWORDS:
        out += '_'
    return out


def cstr(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def tokens(line, where):
    out, i = [], 0
    while i < len(line):
        c = line[i]
        if c.isspace():
            i += 1
        elif c == '#':
            break
        elif c == '"':
            j = line.find('"', i + 1)
            if j < 0:
                fail(where, 'unterminated quote')
            out.append(('q', line[i + 1:j]))
            i = j + 1
        else:
            j = i
            while j < len(line) and not line[j].isspace():
                j += 1
            out.append(('w', line[i:j]))
            i = j
    return out


class Namespace:
    def __init__(self, path, uri, cpp, where):
        self.path, self.uri, self.cpp, self.where = path, uri, cpp, where
        self.decls = []

    @property
    def stem(self):
        return re.sub(r'[^A-Za-z0-9]', '_', self.path)


class Decl:
    def __init__(self, kind, name, ns, units, where):
        self.kind, self.name, self.ns, self.units, self.where = kind, name, ns, units, where
        self.cpp = ident(name)
        self.key = name  # the name references use: the XML name, or the own name of a second declaration
        self.elements, self.values = [], []
        self.base_ref = self.item_ref = None
        self.base = self.item = None
        self.paired = self.header = False

    @property
    def qual(self):
        return '::%s::%s' % (self.ns.cpp, self.cpp)

    @property
    def info(self):
        return '::%s::%s_info' % (self.ns.cpp, self.cpp)


class Ref:
    """A resolved type: scalar, class, enum, list (with item name) or document."""

    def __init__(self, kind, scalar=None, decl=None, item_name=None):
        self.kind, self.scalar, self.decl, self.item_name = kind, scalar, decl, item_name
        self.element = False  # a pair's element class rather than its complex-type class


class Element:
    def __init__(self, name, ref_tokens, marks, where):
        self.name, self.ref_tokens, self.marks, self.where = name, ref_tokens, marks, where
        self.ref = None
        self.bits = 0
        self.cpp = ident(name)


class Interface:
    def __init__(self, name, where):
        self.name, self.where = name, where
        self.unit = self.uri = self.action = None
        self.encoding = ''
        self.document = False
        self.opinfo = 'none'
        self.binding = 'soap'
        self.ops, self.headers = [], []


class Operation:
    def __init__(self, name, where):
        self.name, self.where = name, where
        self.result_tokens = None
        self.result = None
        self.return_name = None
        self.return_marks = None
        self.return_info = None
        self.params = []
        self.doc = []


class Param:
    def __init__(self, name, where):
        self.name, self.where = name, where
        self.ref_tokens = []
        self.ref = None
        self.mode = 'Value'
        self.nullable = self.secret = False
        self.info = None  # dict of explicit registration attributes


class Catalogue:
    def __init__(self):
        self.namespaces = []
        self.interfaces = []
        self.prefixes = []
        self.by_name = {}

    # ---------------------------------------------------------------- parsing
    def parse(self, path):
        ns = None
        defaults = set()
        units = []
        current = None  # the declaration lines are indented under
        op = None
        with open(path, encoding='utf-8') as f:
            for number, raw in enumerate(f, 1):
                where = (path, number)
                toks = tokens(raw.rstrip('\n'), where)
                if not toks:
                    continue
                indented = raw[0] in ' \t'
                words = [t[1] for t in toks]
                if indented:
                    if current is None:
                        fail(where, 'indented line outside a declaration')
                    if isinstance(current, Interface):
                        op = self.interface_line(current, op, toks, where)
                    elif current.kind == 'class':
                        self.element_line(current, words, defaults, where)
                    elif current.kind == 'enum':
                        current.values.extend(words)
                    else:
                        fail(where, 'a list takes no indented lines')
                    continue
                current, op = None, None
                head = words[0]
                if head == 'namespace':
                    if len(words) < 4 or words[2] != '=':
                        fail(where, 'namespace <Path> = <uri> [cpp <A::B>]')
                    cpp = words[5] if len(words) >= 6 and words[4] == 'cpp' else '::'.join(
                        ident(p) for p in words[1].split('.'))
                    found = [n for n in self.namespaces if n.path == words[1]]
                    if found:
                        ns = found[0]
                        if ns.uri != words[3]:
                            fail(where, 'namespace %s declared with another uri' % words[1])
                    else:
                        ns = Namespace(words[1], words[3], cpp, where)
                        self.namespaces.append(ns)
                    self.check_uri(ns.uri, where)
                elif head == 'bracket-prefix':
                    self.prefixes.extend(words[1:])
                elif head == 'defaults':
                    allowed = {'optional', 'required', 'nillable-string', 'nillable-data', 'nillable-list',
                               'unqualified', 'paired', 'single', 'optional-strings-lists-data'}
                    bad = [w for w in words[1:] if w not in allowed]
                    if bad:
                        fail(where, 'unknown default %s' % bad[0])
                    defaults = set(words[1:])
                elif head == 'units':
                    units = words[1:]
                elif head in ('type', 'list', 'enum', 'text'):
                    if ns is None:
                        fail(where, 'declaration before any namespace')
                    current = self.declaration(head, words, ns, units, defaults, where)
                elif head == 'interface':
                    current = self.interface_head(toks, where)
                else:
                    fail(where, 'unknown declaration "%s"' % head)

    def check_uri(self, uri, where):
        for p in PLACEHOLDER.findall(uri):
            if p not in SETTINGS:
                fail(where, 'unknown namespace setting {%s}' % p)

    def take_units(self, words, default_units, where):
        if 'units' in words:
            at = words.index('units')
            units = []
            for w in words[at + 1:]:
                if w in ('=', 'paired', 'single', 'header', 'extends', 'of', 'declares', 'cpp'):
                    break
                units.append(w)
            if not units:
                fail(where, 'units without any unit')
            return units, words[:at] + words[at + 1 + len(units):]
        return list(default_units), words

    def declaration(self, head, words, ns, default_units, defaults, where):
        if len(words) < 2:
            fail(where, '%s without a name' % head)
        units, words = self.take_units(words, default_units, where)
        kind = {'type': 'class', 'list': 'list', 'enum': 'enum', 'text': 'text'}[head]
        d = Decl(kind, words[1], ns, units, where)
        rest = words[2:]
        if kind in ('class', 'list') and len(rest) >= 2 and rest[0] == 'cpp':
            d.cpp = d.key = rest[1]
            if ident(d.cpp) != d.cpp:
                fail(where, 'cpp <Ident> takes a C++ identifier')
            rest = rest[2:]
        if kind == 'class':
            d.paired = 'paired' in defaults
            while rest:
                w = rest.pop(0)
                if w == 'paired':
                    d.paired = True
                elif w == 'single':
                    d.paired = False
                elif w == 'header':
                    d.header = True
                elif w == 'extends' and rest:
                    d.base_ref = [rest.pop(0)]
                    if rest and rest[0].startswith('['):
                        d.base_ref.append(rest.pop(0))
                else:
                    fail(where, 'unexpected "%s" in type' % w)
        elif kind == 'text':
            if rest:
                fail(where, 'text <Name> [units ...]')
        elif kind == 'list':
            if not rest or rest[0] != 'of' or len(rest) < 2:
                fail(where, 'list <Name> of <ref>')
            d.item_ref = rest[1:]
        else:
            d.declared = None
            if len(rest) >= 2 and rest[0] == 'declares':
                if not rest[1].isdigit():
                    fail(where, 'declares <count>')
                d.declared = int(rest[1])
                rest = rest[2:]
            if rest:
                if rest[0] != '=':
                    fail(where, 'enum <Name> [units ...] [declares <count>] = <values>')
                d.values.extend(rest[1:])
        for other in ns.decls:
            if other.key == d.key:
                fail(where, '%s already declared in %s (%s:%d)' % (d.key, ns.path, other.where[0], other.where[1]))
        ns.decls.append(d)
        self.by_name.setdefault(d.key, []).append(d)
        return d

    def element_line(self, decl, words, defaults, where):
        if len(words) < 2:
            fail(where, 'element <name> <type>')
        name = words[0]
        rest = words[1:]
        ref, marks = [], []
        known_marks = {'required', 'optional', 'nillable', 'not-nillable', 'unqualified', 'unbounded', 'reference',
                       'secret'} | UNSUPPORTED_MARKS
        # the reference ends where the marks begin
        while rest and rest[0] not in known_marks:
            ref.append(rest.pop(0))
        for m in rest:
            if m in UNSUPPORTED_MARKS:
                fail(where, 'mark "%s" is not supported by the run time' % m)
            if m not in known_marks:
                fail(where, 'unknown mark "%s"' % m)
            marks.append(m)
        if not ref:
            fail(where, 'element %s without a type' % name)
        if any(e.name == name for e in decl.elements):
            fail(where, 'element %s given twice' % name)
        if ident(name) == decl.cpp:
            fail(where, 'element %s is named like its type' % name)
        e = Element(name, ref, marks, where)
        e.defaults = set(defaults)
        decl.elements.append(e)

    def interface_head(self, toks, where):
        words = [t[1] for t in toks]
        i = Interface(words[1] if len(words) > 1 else '', where)
        k = 2
        while k < len(toks):
            w = toks[k][1]
            if w in ('unit', 'ns', 'encoding', 'action', 'opinfo', 'binding') and k + 1 < len(toks):
                v = toks[k + 1][1]
                if w == 'unit':
                    i.unit = v
                elif w == 'ns':
                    i.uri = v
                elif w == 'encoding':
                    i.encoding = '' if v == 'none' else v
                elif w == 'action':
                    if toks[k + 1][0] != 'q':
                        fail(where, 'the action pattern is quoted')
                    i.action = v
                elif w == 'binding':
                    if v not in ('http-get', 'http-post'):
                        fail(where, 'binding http-get|http-post')
                    i.binding = v
                else:
                    if v not in ('freight', 'explicit', 'none'):
                        fail(where, 'opinfo freight|explicit')
                    i.opinfo = v
                k += 2
            elif w == 'document':
                i.document = True
                k += 1
            else:
                fail(where, 'unexpected "%s" in interface' % w)
        if not i.name or not i.unit or i.uri is None or i.action is None:
            fail(where, 'interface <Name> unit <Unit> ns <uri> action "<pattern>"')
        self.check_uri(i.uri, where)
        self.check_uri(i.action, where)
        if any(x.name == i.name for x in self.interfaces):
            fail(where, 'interface %s declared twice' % i.name)
        self.interfaces.append(i)
        return i

    @staticmethod
    def attributes(words, where):
        out = {}
        for w in words:
            if '=' not in w:
                fail(where, 'attribute <key>=<value> expected, got "%s"' % w)
            k, v = w.split('=', 1)
            if k not in ('marks', 'ns', 'item'):
                fail(where, 'unknown attribute "%s"' % k)
            out[k] = v
        return out

    def interface_line(self, iface, op, toks, where):
        words = [t[1] for t in toks]
        if words[0] == 'op':
            if len(words) < 2:
                fail(where, 'op <Name>')
            op = Operation(words[1], where)
            rest = words[2:]
            while rest:
                w = rest.pop(0)
                if w == 'returns':
                    ref = []
                    while rest and rest[0] not in ('return-name', 'return-marks', 'return-info'):
                        ref.append(rest.pop(0))
                    op.result_tokens = ref
                elif w == 'return-name' and rest:
                    op.return_name = rest.pop(0)
                elif w == 'return-marks' and rest:
                    op.return_marks = rest.pop(0).split(',')
                elif w == 'return-info':
                    op.return_info = self.attributes(rest, where)
                    rest = []
                else:
                    fail(where, 'unexpected "%s" in op' % w)
            if any(o.name == op.name for o in iface.ops):
                fail(where, 'operation %s given twice' % op.name)
            iface.ops.append(op)
            return op
        if words[0] == 'header':
            h = {'where': where}
            rest = words[1:]
            ref = []
            while rest and rest[0] not in ('name', 'ns', 'required'):
                ref.append(rest.pop(0))
            h['ref'] = ref
            h['required'] = False
            while rest:
                w = rest.pop(0)
                if w in ('name', 'ns') and rest:
                    h[w] = rest.pop(0)
                elif w == 'required':
                    h['required'] = True
                else:
                    fail(where, 'unexpected "%s" in header' % w)
            if 'ns' not in h:
                fail(where, 'header without ns')
            self.check_uri(h['ns'], where)
            iface.headers.append(h)
            return op
        if op is None:
            fail(where, 'parameter outside an operation')
        if words[0] == 'doc':
            if len(toks) != 2 or toks[1][0] != 'q':
                fail(where, 'doc "<text>"')
            op.doc.append(toks[1][1])
            return op
        p = Param(words[0], where)
        rest = words[1:]
        while rest and rest[0] not in ('var', 'out', 'const', 'nullable', 'secret', 'info'):
            p.ref_tokens.append(rest.pop(0))
        while rest:
            w = rest.pop(0)
            if w in ('var', 'out', 'const'):
                p.mode = w.capitalize()
            elif w == 'nullable':
                p.nullable = True
            elif w == 'secret':
                p.secret = True
            elif w == 'info':
                p.info = self.attributes(rest, where)
                rest = []
        if not p.ref_tokens:
            fail(where, 'parameter %s without a type' % p.name)
        if any(x.name == p.name for x in op.params):
            fail(where, 'parameter %s given twice' % p.name)
        op.params.append(p)
        return op

    # ------------------------------------------------------------- resolution
    def find_ns(self, path, where):
        for candidate in [path] + [p + path for p in self.prefixes]:
            for n in self.namespaces:
                if n.path == candidate:
                    return n
        fail(where, 'unknown namespace [%s]' % path)

    def find_decl(self, name, bracket, context, where, kinds=None):
        if bracket:
            n = self.find_ns(bracket, where)
            found = [d for d in n.decls if d.key == name]
            if not found:
                fail(where, 'no type %s in %s' % (name, n.path))
            return found[0]
        if context is not None:
            found = [d for d in context.decls if d.key == name]
            if found:
                return found[0]
        found = self.by_name.get(name, [])
        if kinds:
            found = [d for d in found if d.kind in kinds]
        if not found:
            fail(where, 'unknown type %s' % name)
        if len(found) > 1:
            fail(where, 'type %s stands in %s: name its [namespace]' % (name, ', '.join(d.ns.path for d in found)))
        return found[0]

    def resolve(self, toks, context, where):
        toks = list(toks)
        if not toks:
            fail(where, 'missing type')
        if toks[0] == 'list':
            if len(toks) < 3 or toks[1] != 'of':
                fail(where, 'list of <ref> [item <name>]')
            toks = toks[2:]
            item_name = None
            if 'item' in toks:
                at = toks.index('item')
                if at + 1 >= len(toks):
                    fail(where, 'item without a name')
                item_name = toks[at + 1]
                toks = toks[:at] + toks[at + 2:]
            item = self.resolve(toks, context, where)
            lists = [d for ds in self.by_name.values() for d in ds if d.kind == 'list' and d.item
                     and same_ref(d.item, item)]
            if len(lists) > 1 and context is not None:
                mine = [d for d in lists if d.ns is context]
                lists = mine or lists
            if len(lists) > 1 and item.decl is not None:
                theirs = [d for d in lists if d.ns is item.decl.ns]
                lists = theirs or lists
            if not lists:
                fail(where, 'no list type declared for these items')
            if len(lists) > 1:
                fail(where, 'several list types hold these items: name one')
            return Ref('list', decl=lists[0], item_name=item_name)
        item_name = None
        if 'item' in toks:
            at = toks.index('item')
            item_name = toks[at + 1] if at + 1 < len(toks) else fail(where, 'item without a name')
            toks = toks[:at] + toks[at + 2:]
        name = toks[0]
        bracket = None
        if len(toks) > 1:
            if not (toks[1].startswith('[') and toks[1].endswith(']')) or len(toks) > 2:
                fail(where, 'unexpected "%s" after type %s' % (' '.join(toks[1:]), name))
            bracket = toks[1][1:-1]
        if bracket is None and name in SCALARS:
            return Ref('scalar', scalar=name)
        if bracket is None and name == 'xmlDocument':
            return Ref('document')
        d = self.find_decl(name, bracket, context, where)
        if d.kind == 'list':
            return Ref('list', decl=d, item_name=item_name)
        if d.kind == 'text':
            return Ref('scalar', scalar='string', decl=d)
        if item_name:
            fail(where, 'item names belong to lists')
        return Ref(d.kind, decl=d)

    def link(self):
        for n in self.namespaces:
            for d in n.decls:
                if d.kind == 'list':
                    d.item = self.resolve(d.item_ref, n, d.where)
                    if d.item.kind in ('list', 'document') or d.item.scalar in ('decimal', 'dateTime', 'base64Binary'):
                        fail(d.where, 'list items of this type are not supported')
        for n in self.namespaces:
            for d in n.decls:
                if d.kind == 'enum' and not d.values:
                    fail(d.where, 'enumeration %s without values' % d.name)
                if d.kind == 'enum' and d.declared is not None and d.declared < len(d.values):
                    fail(d.where, 'enumeration %s declares fewer values than it lists' % d.name)
                if d.kind == 'enum':
                    seen = set()
                    for v in d.values:
                        if ident(v) in seen:
                            fail(d.where, 'value %s repeats in %s' % (v, d.name))
                        seen.add(ident(v))
                if d.kind != 'class':
                    continue
                if d.base_ref:
                    b = self.resolve(d.base_ref, n, d.where)
                    if b.kind != 'class':
                        fail(d.where, 'a type extends a data type')
                    d.base = b.decl
                for e in d.elements:
                    e.ref = self.resolve(e.ref_tokens, n, e.where)
                    e.bits = self.element_bits(e)
                    if 'unbounded' in e.marks and e.ref.kind != 'list':
                        fail(e.where, 'only a list is unbounded')
                    if 'reference' in e.marks and e.ref.kind != 'document':
                        fail(e.where, 'only an XML document member is a reference here')
        for n in self.namespaces:
            for d in n.decls:
                seen, b = set(), d
                while b is not None and b.kind == 'class':
                    if id(b) in seen:
                        fail(d.where, 'type %s extends itself' % d.name)
                    seen.add(id(b))
                    b = b.base
        for i in self.interfaces:
            for op in i.ops:
                if op.result_tokens is not None:
                    element = op.result_tokens[-1:] == ['element']
                    op.result = self.resolve(op.result_tokens[:-1] if element else op.result_tokens, None, op.where)
                    if element:
                        if op.result.kind != 'class' or not op.result.decl.paired:
                            fail(op.where, 'only a paired type has an element class')
                        op.result.element = True
                for p in op.params:
                    p.ref = self.resolve(p.ref_tokens, None, p.where)
                    if p.nullable and not (p.ref.kind == 'scalar' and p.ref.decl is None and (
                            p.ref.scalar in VALUE_SCALARS or p.ref.scalar in ('decimal', 'dateTime'))):
                        fail(p.where, 'only numbers, booleans, decimals and dates are nullable parameters')
            for h in i.headers:
                r = self.resolve(h['ref'], None, h['where'])
                if r.kind != 'class' or not r.decl.header:
                    fail(h['where'], 'a header names a header type')
                h['decl'] = r.decl
                h.setdefault('name', r.decl.name)

    @staticmethod
    def element_bits(e):
        d = e.defaults
        bits = 0
        optional = 'optional' in d
        if 'optional-strings-lists-data' in d:
            r = e.ref
            optional = ((r.kind == 'scalar' and r.scalar == 'string') or r.kind in ('list', 'class', 'document'))
        if 'required' in e.marks:
            optional = False
        if 'optional' in e.marks:
            optional = True
        if optional:
            bits |= MARK_BITS['optional']
        r = e.ref
        nillable = ((r.kind == 'scalar' and r.scalar == 'string' and 'nillable-string' in d)
                    or (r.kind in ('class', 'document') and 'nillable-data' in d)
                    or (r.kind == 'scalar' and r.scalar in ('anyType', 'base64Binary') and 'nillable-data' in d)
                    or (r.kind == 'list' and 'nillable-list' in d))
        if 'nillable' in e.marks:
            nillable = True
        if 'not-nillable' in e.marks:
            nillable = False
        if nillable:
            bits |= MARK_BITS['nillable']
        if 'unqualified' in d or 'unqualified' in e.marks:
            bits |= MARK_BITS['unqualified']
        for m in ('unbounded', 'reference'):
            if m in e.marks:
                bits |= MARK_BITS[m]
        if 'secret' in e.marks:
            bits |= SECRET_BIT
        return bits


def same_ref(a, b):
    return a.kind == b.kind and a.scalar == b.scalar and a.decl is b.decl


SETTINGS = {}


def read_settings(path):
    pattern = re.compile(r'KAVRO_CONTRACT_NAMESPACE\((\w+),\s*"(\w+)",\s*"([^"]*)"\)')
    with open(path, encoding='utf-8') as f:
        for line in f:
            m = pattern.search(line)
            if m:
                SETTINGS[m.group(2)] = (m.group(1), m.group(3))


def uri_default(uri):
    return PLACEHOLDER.sub(lambda m: SETTINGS[m.group(1)][1], uri)


# ------------------------------------------------------------------- C++ types
def kind_of(ref):
    if ref.kind == 'scalar':
        return SCALARS[ref.scalar][0]
    return {'class': 'Object', 'enum': 'Enum', 'list': 'List', 'document': 'Document'}[ref.kind]


def type_info(ref):
    if ref.kind == 'scalar' and ref.decl is not None:
        return '&%s.head' % ref.decl.info
    if ref.kind == 'scalar':
        return '&::soap::xs::%s.head' % SCALARS[ref.scalar][2]
    if ref.kind == 'document':
        return 'nullptr'
    if ref.element:
        return '&%s_Element_info.head' % ref.decl.qual
    return '&%s.head' % ref.decl.info


def list_cpp(decl):
    item = decl.item
    if item.kind == 'class':
        return '::soap::OwnedList<%s>' % item.decl.qual
    if item.kind == 'enum':
        return '::soap::EnumList<%s>' % item.decl.qual
    if item.scalar == 'unsignedByte':
        return '::soap::ByteList'
    return 'std::vector<%s>' % SCALARS[item.scalar][1]


def member_cpp(ref):
    if ref.kind == 'scalar':
        return SCALARS[ref.scalar][1]
    if ref.kind == 'document':
        return '::soap::XmlDocument'
    if ref.kind == 'class':
        return '::soap::Owned<%s%s>' % (ref.decl.qual, '_Element' if ref.element else '')
    if ref.kind == 'enum':
        return '::soap::OpenEnum<%s>' % ref.decl.qual
    return list_cpp(ref.decl)


def list_item_kind(decl):
    return kind_of(decl.item) if decl.item.kind != 'scalar' or decl.item.scalar != 'unsignedByte' else 'UnsignedByte'


# ------------------------------------------------------------------- emission
class Emitter:
    def __init__(self, cat, out, prefix, list_ns, units):
        self.cat, self.out, self.prefix, self.list_ns, self.units = cat, out, prefix, list_ns, units

    def header_name(self, ns):
        return '%s/%s.h' % (self.prefix, ns.stem)

    def outputs(self):
        files = []
        for n in self.cat.namespaces:
            files += ['%s.h' % n.stem, '%s.cpp' % n.stem]
        for i in self.cat.interfaces:
            files += ['%s.h' % i.name, '%s.cpp' % i.name]
        files += ['Units.h', 'Units.cpp', 'TypeIndex.cpp']
        files += [self.unit_file(u) for u in self.units]
        for uri in self.schema_uris():
            files.append('xsd/%s' % self.schema_file(uri))
        files.append('xsd/all.xsd')
        return files

    def write(self, rel, text):
        path = os.path.join(self.out, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)

    def emit(self):
        for n in self.cat.namespaces:
            self.write('%s.h' % n.stem, self.namespace_header(n))
            self.write('%s.cpp' % n.stem, self.namespace_source(n))
        for i in self.cat.interfaces:
            self.write('%s.h' % i.name, self.interface_header(i))
            self.write('%s.cpp' % i.name, self.interface_source(i))
        self.write('Units.h', self.units_header())
        self.write('Units.cpp', self.units_source())
        for u in self.units:
            self.write(self.unit_file(u), self.unit_source(u))
        self.write('TypeIndex.cpp', self.index_source())
        for uri in self.schema_uris():
            self.write('xsd/%s' % self.schema_file(uri), self.schema(uri))
        self.write('xsd/all.xsd', self.all_schema())

    # -- namespace header
    def classes_in_order(self, ns):
        done, order = set(), []

        def visit(d):
            if id(d) in done:
                return
            done.add(id(d))
            if d.base is not None and d.base.ns is ns:
                visit(d.base)
            order.append(d)
        for d in ns.decls:
            if d.kind == 'class':
                visit(d)
        return order

    def referenced(self, ns):
        """Declarations of other namespaces that this namespace's members name."""
        refs = []
        for d in ns.decls:
            cands = []
            if d.kind == 'class':
                cands = [e.ref for e in d.elements]
            elif d.kind == 'list':
                cands = [d.item]
            for r in cands:
                if r.kind in ('class', 'enum', 'list') and r.decl.ns is not ns:
                    refs.append(r.decl)
                    if r.kind == 'list' and r.decl.item.decl is not None:
                        refs.append(r.decl.item.decl)
                if r.kind == 'list' and r.decl.item.decl is not None and r.decl.item.decl.ns is not ns:
                    refs.append(r.decl.item.decl)
        return refs

    def namespace_header(self, ns):
        L = ['// Generated from the contract catalogues: do not edit.', '#pragma once',
             '#include <cstdint>', '#include <memory>', '#include <string>', '#include <vector>', '',
             '#include "platform/soap/TRemotable.h"', '#include "platform/soap/TXSDateTime.h"',
             '#include "platform/soap/TXSDecimal.h"', '#include "platform/soap/Variant.h"',
             '#include "platform/soap/XmlDocument.h"']
        bases = sorted({d.base.ns.stem for d in ns.decls if d.kind == 'class' and d.base and d.base.ns is not ns})
        for b in bases:
            L.append('#include "%s/%s.h"' % (self.prefix, b))
        L.append('')
        fwd = {}
        for d in self.referenced(ns):
            if d.kind in ('class', 'enum'):
                fwd.setdefault(d.ns.cpp, set()).add(d)
        for cpp in sorted(fwd):
            L.append('namespace %s {' % cpp)
            for d in sorted(fwd[cpp], key=lambda x: x.cpp):
                L.append('class %s;' % d.cpp if d.kind == 'class' else 'enum class %s : int;' % d.cpp)
            L.append('}')
        L.append('')
        L.append('namespace %s {' % ns.cpp)
        L.append('')
        for d in ns.decls:
            if d.kind == 'class':
                L.append('class %s;' % d.cpp)
                if d.paired:
                    L.append('class %s_Element;' % d.cpp)
        for d in ns.decls:
            if d.kind == 'enum':
                L.append('')
                L.append('enum class %s : int { %s };' % (d.cpp, ', '.join(ident(v) for v in d.values)))
                L.append('extern const ::soap::EnumInfo %s_info;' % d.cpp)
        for d in ns.decls:
            if d.kind == 'list':
                L.append('using %s = %s;' % (d.cpp, list_cpp(d)))
                L.append('extern const ::soap::ListInfo %s_info;' % d.cpp)
            elif d.kind == 'text':
                L.append('using %s = std::string;' % d.cpp)
                L.append('extern const ::soap::ScalarInfo %s_info;' % d.cpp)
        for d in self.classes_in_order(ns):
            L.append('')
            L += self.class_decl(d)
        L.append('')
        L.append('} // namespace %s' % ns.cpp)
        return '\n'.join(L) + '\n'

    @staticmethod
    def owns(d):
        return any(e.ref.kind == 'class' or (e.ref.kind == 'list' and e.ref.decl.item.kind == 'class')
                   or (e.ref.kind == 'scalar' and e.ref.scalar in ('decimal', 'dateTime')) for e in d.elements)

    def class_decl(self, d):
        base = d.base.qual if d.base else ('::soap::TSOAPHeader' if d.header else '::soap::TRemotable')
        L = ['class %s : public %s {' % (d.cpp, base), 'public:']
        L.append('    %s() = default;' % d.cpp)
        if self.owns(d):
            L.append('    ~%s() override;' % d.cpp)
        L.append('    const ::soap::ClassInfo& classInfo() const override;')
        for e in d.elements:
            L += ['    ' + x for x in self.accessors(d, e)]
        L.append('    static ::soap::TRemotable* soapCreate();')
        L.append('    static ::soap::FieldRef soapField(::soap::TRemotable& object, int index);')
        L.append('')
        L.append('private:')
        for e in d.elements:
            L.append('    %s F%s{};' % (member_cpp(e.ref), e.cpp))
            if e.bits & 1:
                L.append('    bool F%s_Specified = false;' % e.cpp)
        L.append('};')
        L.append('extern const ::soap::ClassInfo %s_info;' % d.cpp)
        if d.paired:
            L.append('')
            L.append('/// The global element of the same name.')
            L.append('class %s_Element : public %s {' % (d.cpp, d.cpp))
            L.append('public:')
            L.append('    const ::soap::ClassInfo& classInfo() const override;')
            L.append('    static ::soap::TRemotable* soapCreate();')
            L.append('    static ::soap::FieldRef soapField(::soap::TRemotable& object, int index);')
            L.append('};')
            L.append('extern const ::soap::ClassInfo %s_Element_info;' % d.cpp)
        return L

    def accessors(self, d, e):
        n, f = e.cpp, 'F' + e.cpp
        flag = ('; %s_Specified = true' % f) if e.bits & 1 else ''
        r = e.ref
        L = []
        if r.kind == 'class':
            L.append('%s* %s() const;' % (r.decl.qual, n))
            L.append('/// Stores the object (owned from now on) and hands back the one it replaces.')
            L.append('std::unique_ptr<%s> Set%s(std::unique_ptr<%s> value);' % (r.decl.qual, n, r.decl.qual))
        elif r.kind == 'scalar' and r.scalar in ('decimal', 'dateTime'):
            t = '::soap::TXSDecimal' if r.scalar == 'decimal' else '::soap::TXSDateTime'
            L.append('%s* %s() const { return %s.get(); }' % (t, n, f))
            L.append('std::unique_ptr<%s> Set%s(std::unique_ptr<%s> value)' % (t, n, t))
            L.append('{')
            L.append('    std::swap(%s, value)%s;' % (f, flag))
            L.append('    return value;')
            L.append('}')
        elif r.kind == 'list' and r.decl.item.kind == 'class':
            t = member_cpp(r)
            L.append('const %s& %s() const { return %s; }' % (t, n, f))
            L.append('/// Stores the list (its items owned from now on) and hands back the one it replaces.')
            L.append('%s Set%s(%s value)' % (t, n, t))
            L.append('{')
            L.append('    std::swap(%s, value)%s;' % (f, flag))
            L.append('    return value;')
            L.append('}')
        elif r.kind == 'scalar' and r.scalar in VALUE_SCALARS:
            t = member_cpp(r)
            L.append('%s %s() const { return %s; }' % (t, n, f))
            L.append('void Set%s(%s value) { %s = value%s; }' % (n, t, f, flag))
        elif r.kind == 'enum':
            t = member_cpp(r)
            L.append('%s %s() const { return %s; }' % (t, n, f))
            L.append('void Set%s(%s value) { %s = std::move(value)%s; }' % (n, t, f, flag))
        else:
            t = member_cpp(r)
            L.append('const %s& %s() const { return %s; }' % (t, n, f))
            L.append('void Set%s(%s value) { %s = std::move(value)%s; }' % (n, t, f, flag))
        if e.bits & 1:
            L.append('bool %s_Specified() const { return %s_Specified; }' % (n, f))
        return L

    # -- namespace source
    def namespace_source(self, ns):
        L = ['// Generated from the contract catalogues: do not edit.', '#include "%s"' % self.header_name(ns), '']
        others = sorted({d.ns.stem for d in self.referenced(ns)} - {ns.stem})
        for o in others:
            L.append('#include "%s/%s.h"' % (self.prefix, o))
        L.append('')
        L.append('namespace %s {' % ns.cpp)
        L.append('')
        for d in ns.decls:
            if d.kind == 'enum':
                L.append('namespace {')
                L.append('const char* const %s_values[] = {%s};' % (d.cpp, ', '.join(cstr(v) for v in d.values)))
                L.append('}')
                L.append('extern const ::soap::EnumInfo %s_info{{::soap::TypeKind::Enum, %s}, %s_values, %d, %d};' % (
                    d.cpp, cstr(d.cpp), d.cpp, len(d.values), d.declared or len(d.values)))
            elif d.kind == 'list':
                item = d.item
                L.append('extern const ::soap::ListInfo %s_info{{::soap::TypeKind::List, %s}, ::soap::Kind::%s, %s};' % (
                    d.cpp, cstr(d.cpp), list_item_kind(d), type_info(item)))
            elif d.kind == 'text':
                L.append('extern const ::soap::ScalarInfo %s_info{{::soap::TypeKind::Scalar, %s}, ::soap::Kind::String};' % (
                    d.cpp, cstr(d.cpp)))
        for d in self.classes_in_order(ns):
            L.append('')
            L += self.class_source(d)
        L.append('')
        L.append('} // namespace %s' % ns.cpp)
        return '\n'.join(L) + '\n'

    def class_source(self, d):
        c = d.cpp
        L = []
        if d.elements:
            L.append('namespace {')
            L.append('const ::soap::MemberInfo %s_members[] = {' % c)
            for e in d.elements:
                L.append('    {%s, ::soap::Kind::%s, %du, %s},' % (cstr(e.name), kind_of(e.ref), e.bits, type_info(e.ref)))
            L.append('};')
            L.append('}')
        base = '&%s' % d.base.info if d.base else 'nullptr'
        members = '%s_members' % c if d.elements else 'nullptr'
        hdr = 'true' if d.header else 'false'
        L.append('extern const ::soap::ClassInfo %s_info{{::soap::TypeKind::Class, %s}, %s, %s, %d, %s, &%s::soapCreate, &%s::soapField};' % (
            c, cstr(c), base, members, len(d.elements), hdr, c, c))
        L.append('const ::soap::ClassInfo& %s::classInfo() const { return %s_info; }' % (c, c))
        L.append('::soap::TRemotable* %s::soapCreate() { return new %s; }' % (c, c))
        L.append('::soap::FieldRef %s::soapField(::soap::TRemotable& object, int index)' % c)
        L.append('{')
        if d.elements:
            L.append('    auto& self = static_cast<%s&>(object);' % c)
            L.append('    switch (index) {')
            for i, e in enumerate(d.elements):
                flag = '&self.F%s_Specified' % e.cpp if e.bits & 1 else 'nullptr'
                if e.ref.kind == 'class':
                    value = 'static_cast<::soap::ObjectSlot*>(&self.F%s)' % e.cpp
                elif e.ref.kind == 'enum':
                    value = 'static_cast<::soap::EnumSlot*>(&self.F%s)' % e.cpp
                elif e.ref.kind == 'list' and e.ref.decl.item.kind == 'class':
                    value = 'static_cast<::soap::ObjectListSlot*>(&self.F%s)' % e.cpp
                elif e.ref.kind == 'list' and e.ref.decl.item.kind == 'enum':
                    value = 'static_cast<::soap::EnumListSlot*>(&self.F%s)' % e.cpp
                else:
                    value = '&self.F%s' % e.cpp
                L.append('    case %d: return {%s, %s};' % (i, value, flag))
            L.append('    }')
        else:
            L.append('    (void)object;')
            L.append('    (void)index;')
        L.append('    return {nullptr, nullptr};')
        L.append('}')
        if self.owns(d):
            L.append('%s::~%s() { ::soap::releaseMembers(*this, %s_info); }' % (c, c, c))
        for e in d.elements:
            if e.ref.kind == 'class':
                q = e.ref.decl.qual
                L.append('%s* %s::%s() const { return F%s.get(); }' % (q, c, e.cpp, e.cpp))
                flag = ('\n    F%s_Specified = true;' % e.cpp) if e.bits & 1 else ''
                L.append('std::unique_ptr<%s> %s::Set%s(std::unique_ptr<%s> value)\n{%s\n    return F%s.replace(std::move(value));\n}' % (
                    q, c, e.cpp, q, flag, e.cpp))
        if d.paired:
            L.append('extern const ::soap::ClassInfo %s_Element_info{{::soap::TypeKind::Class, %s}, &%s_info, nullptr, 0, %s, &%s_Element::soapCreate, &%s_Element::soapField};' % (
                c, cstr(c + '_Element'), c, hdr, c, c))
            L.append('const ::soap::ClassInfo& %s_Element::classInfo() const { return %s_Element_info; }' % (c, c))
            L.append('::soap::TRemotable* %s_Element::soapCreate() { return new %s_Element; }' % (c, c))
            L.append('::soap::FieldRef %s_Element::soapField(::soap::TRemotable&, int) { return {nullptr, nullptr}; }' % c)
        return L

    # -- interfaces
    def iface_ns(self, i):
        return 'contracts::%s' % ident(i.unit)

    def param_type(self, p):
        r = p.ref
        if p.mode in ('Var', 'Out'):
            return '%s&' % member_cpp(r)
        if r.kind == 'class':
            return 'const %s*' % r.decl.qual
        if r.kind == 'scalar':
            if r.scalar in ('decimal', 'dateTime'):
                return 'const %s*' % ('::soap::TXSDecimal' if r.scalar == 'decimal' else '::soap::TXSDateTime')
            if r.scalar in VALUE_SCALARS:
                t = SCALARS[r.scalar][1]
                return 'std::optional<%s>' % t if p.nullable else t
            return 'const %s&' % SCALARS[r.scalar][1]
        if r.kind == 'enum':
            return member_cpp(r)
        return 'const %s&' % member_cpp(r)

    def result_type(self, op):
        r = op.result
        if r is None:
            return 'void'
        if r.kind == 'class':
            return 'std::unique_ptr<%s%s>' % (r.decl.qual, '_Element' if r.element else '')
        return member_cpp(r)

    def signature(self, op, cls=None):
        params = ', '.join('%s %s' % (self.param_type(p), ident(p.name)) for p in op.params)
        name = ('%s::%s' % (cls, ident(op.name))) if cls else ident(op.name)
        return '%s %s(%s)' % (self.result_type(op), name, params)

    def interface_header(self, i):
        L = ['// Generated from the contract catalogues: do not edit.', '#pragma once', '#include <memory>',
             '#include <optional>', '#include <string>', '#include <vector>', '',
             '#include "platform/soap/SoapInvoker.h"']
        if i.binding != 'soap':
            L.append('#include "platform/soap/HttpBindingInvoker.h"')
        used = set()
        for op in i.ops:
            for r in [op.result] + [p.ref for p in op.params]:
                if r is not None and r.decl is not None:
                    used.add(r.decl.ns.stem)
                    if r.kind == 'list' and r.decl.item.decl is not None:
                        used.add(r.decl.item.decl.ns.stem)
        for h in i.headers:
            used.add(h['decl'].ns.stem)
        for u in sorted(used):
            L.append('#include "%s/%s.h"' % (self.prefix, u))
        L += ['', 'namespace %s {' % self.iface_ns(i), '',
              'extern const ::soap::InterfaceInfo %s_info;' % i.name, '',
              '/// The service\'s operations, in the interface\'s order.',
              'class %s {' % i.name, 'public:', '    virtual ~%s() = default;' % i.name]
        for op in i.ops:
            L += ['    /// %s' % d for d in op.doc]
            L.append('    virtual %s = 0;' % self.signature(op))
        if i.binding == 'soap':
            invoker, init = '::soap::SoapInvoker', 'm_invoker(%s_info, transport)' % i.name
            doc = '/// Calls the peer through a transport; answers become new objects the caller owns.'
        else:
            invoker = '::soap::HttpBindingInvoker'
            init = 'm_invoker(%s_info, transport, ::soap::HttpBindingInvoker::%s)' % (
                i.name, 'Get' if i.binding == 'http-get' else 'Post')
            doc = '/// Calls the peer\'s plain HTTP binding; answers become new objects the caller owns.'
        L += ['};', '', doc,
              'class %sProxy : public %s {' % (i.name, i.name), 'public:',
              '    explicit %sProxy(::soap::ISoapTransport& transport) : %s {}' % (i.name, init),
              '    %s& invoker() { return m_invoker; }' % invoker]
        for op in i.ops:
            L.append('    %s override;' % self.signature(op))
        L += ['', 'private:', '    %s m_invoker;' % invoker, '};', '', '} // namespace %s' % self.iface_ns(i)]
        return '\n'.join(L) + '\n'

    def interface_source(self, i):
        L = ['// Generated from the contract catalogues: do not edit.', '#include "%s/%s.h"' % (self.prefix, i.name), '',
             'namespace %s {' % self.iface_ns(i), '']
        for op in i.ops:
            if op.params:
                L.append('namespace {')
                L.append('const ::soap::ParamInfo %s_params[] = {' % ident(op.name))
                for p in op.params:
                    marks = (4 if p.nullable else 0) | (SECRET_BIT if p.secret else 0)
                    L.append('    {%s, ::soap::Kind::%s, %s, ::soap::PassMode::%s, %du},' % (
                        cstr(p.name), kind_of(p.ref), type_info(p.ref), p.mode, marks))
                L.append('};')
                L.append('}')
        L.append('namespace {')
        L.append('const ::soap::OperationInfo %s_operations[] = {' % i.name)
        for op in i.ops:
            params = '%s_params' % ident(op.name) if op.params else 'nullptr'
            if op.result is not None:
                L.append('    {%s, %s, %d, true, ::soap::Kind::%s, %s},' % (
                    cstr(op.name), params, len(op.params), kind_of(op.result), type_info(op.result)))
            else:
                L.append('    {%s, %s, %d, false, ::soap::Kind::String, nullptr},' % (cstr(op.name), params, len(op.params)))
        L.append('};')
        L.append('}')
        L.append('extern const ::soap::InterfaceInfo %s_info{%s, %s_operations, %d};' % (
            i.name, cstr(i.name), i.name, len(i.ops)))
        for op in i.ops:
            L.append('')
            L += self.proxy_method(i, op)
        L += ['', '} // namespace %s' % self.iface_ns(i)]
        return '\n'.join(L) + '\n'

    def proxy_method(self, i, op):
        L = [self.signature(op, '%sProxy' % i.name), '{']
        args, outs = [], []
        for k, p in enumerate(op.params):
            n, r = ident(p.name), p.ref
            if p.mode in ('Var', 'Out'):
                if r.kind == 'class':
                    args.append('static_cast<const ::soap::TRemotable*>(%s.get())' % n if p.mode == 'Var' else 'nullptr')
                    outs.append((k, 'static_cast<::soap::ObjectSlot*>(&%s)' % n))
                else:
                    slot = self.slot_of(r, n)
                    args.append(slot if p.mode == 'Var' else 'nullptr')
                    outs.append((k, slot))
                continue
            if r.kind == 'class':
                args.append('static_cast<const ::soap::TRemotable*>(%s)' % n)
            elif r.kind == 'scalar' and r.scalar in ('decimal', 'dateTime'):
                args.append(n)  # a null object is written as nil
            elif r.kind == 'scalar' and p.nullable:
                args.append('%s ? &*%s : nullptr' % (n, n))
            else:
                args.append(self.slot_of(r, n, const=True))
        L.append('    const std::vector<const void*> args{%s};' % ', '.join('static_cast<const void*>(%s)' % a for a in args))
        L.append('    ::soap::AnswerSlots slots;')
        L.append('    slots.params.resize(%d);' % len(op.params))
        for k, s in outs:
            L.append('    slots.params[%d] = %s;' % (k, s))
        r = op.result
        if r is not None:
            L.append('    %s result{};' % member_cpp(r))
            L.append('    slots.result = %s;' % self.slot_of(r, 'result'))
        L.append('    m_invoker.invoke(%s, args, slots);' % cstr(op.name))
        if r is not None:
            if r.kind == 'class':
                L.append('    return result.replace(nullptr);')
            else:
                L.append('    return result;')
        L.append('}')
        return L

    @staticmethod
    def slot_of(r, n, const=False):
        c = 'const ' if const else ''
        if r.kind == 'class':
            return 'static_cast<%s::soap::ObjectSlot*>(&%s)' % (c, n)
        if r.kind == 'enum':
            return 'static_cast<%s::soap::EnumSlot*>(&%s)' % (c, n)
        if r.kind == 'list' and r.decl.item.kind == 'class':
            return 'static_cast<%s::soap::ObjectListSlot*>(&%s)' % (c, n)
        if r.kind == 'list' and r.decl.item.kind == 'enum':
            return 'static_cast<%s::soap::EnumListSlot*>(&%s)' % (c, n)
        return '&%s' % n

    # -- registration
    def units_header(self):
        return '\n'.join([
            '// Generated from the contract catalogues: do not edit.', '#pragma once', '#include <cstddef>', '',
            '#include "platform/soap/TypeInfo.h"', '',
            'namespace %s {' % self.list_ns, '',
            '/// Every contract unit\'s initialize(), in the units\' load order.',
            'void initializeUnits();',
            '/// Every unit\'s finalize(), in reverse order: only the once-only guards step back.',
            'void finalizeUnits();',
            '/// A unit\'s once-only counter (-1: no such unit).',
            'int unitCount(const char* unit);', '',
            '/// One declared type: its namespace (path and namespace text with the settings\' placeholders),',
            '/// XML name and metadata (kind in its head); every declaration, registered or not.',
            'struct TypeIndexEntry {',
            '    const char* path;',
            '    const char* nameSpace;',
            '    const char* xmlName;',
            '    const ::soap::TypeInfo* type;',
            '};',
            '/// The declared types in catalogue order; `count` gets their number.',
            'const TypeIndexEntry* typeIndex(std::size_t& count);', '',
            '} // namespace %s' % self.list_ns]) + '\n'

    def unit_file(self, unit):
        return 'Unit_%s.cpp' % ident(unit)

    def units_source(self):
        L = ['// Generated from the contract catalogues: do not edit.',
             '#include "%s/Units.h"' % self.prefix, '', '#include <cstring>', '',
             '#include "contracts/model/UnitGuard.h"', '',
             'namespace %s {' % self.list_ns, '', 'namespace units {', '',
             '// Each defined in its unit\'s registration source (Unit_<unit>.cpp).']
        for u in self.units:
            L.append('extern ::contracts::UnitGuard %s_guard;' % ident(u))
            L.append('void %s_initialize();' % ident(u))
        L += ['', '} // namespace units', '',
              'void initializeUnits()', '{']
        for u in self.units:
            L.append('    units::%s_initialize();' % ident(u))
        L += ['}', '', 'void finalizeUnits()', '{']
        for u in reversed(self.units):
            L.append('    units::%s_guard.leave();' % ident(u))
        L += ['}', '', 'int unitCount(const char* unit)', '{']
        for u in self.units:
            L.append('    if (std::strcmp(unit, %s) == 0)' % cstr(u))
            L.append('        return units::%s_guard.count();' % ident(u))
        L += ['    return -1;', '}', '', '} // namespace %s' % self.list_ns]
        return '\n'.join(L) + '\n'

    def index_source(self):
        L = ['// Generated from the contract catalogues: do not edit.', '#include "%s/Units.h"' % self.prefix, '']
        for n in self.cat.namespaces:
            L.append('#include "%s"' % self.header_name(n))
        L += ['', 'namespace %s {' % self.list_ns, '', 'namespace {', 'const TypeIndexEntry entries[] = {']
        count = 0
        for n in self.cat.namespaces:
            for d in n.decls:
                L.append('    {%s, %s, %s, &%s.head},' % (cstr(n.path), cstr(n.uri), cstr(d.name), d.info))
                count += 1
        if not count:
            L.append('    {nullptr, nullptr, nullptr, nullptr},')
        L += ['};', '}', '', 'const TypeIndexEntry* typeIndex(std::size_t& count)', '{',
              '    count = %d;' % count, '    return entries;', '}', '', '} // namespace %s' % self.list_ns]
        return '\n'.join(L) + '\n'

    # The registration of one unit: its calls as a table in registration order (RegistrationStep's
    # fields, in their declaration order), walked by contracts::registerUnit. The metadata objects
    # it names are declared here rather than through the contract headers, which are large.
    STEP_FIELDS = ('iface', 'cls', 'type', 'text', 'encoding', 'operation', 'name', 'externalName', 'extra',
                   'marks', 'required')

    def unit_steps(self, unit):
        steps, externs = [], {}

        def declare(cpp_ns, kind, name):
            externs.setdefault(cpp_ns, {})[name] = kind
            return '&::%s::%s' % (cpp_ns, name)

        def decl_info(d, element=False):
            kind = {'class': 'ClassInfo', 'list': 'ListInfo', 'enum': 'EnumInfo', 'text': 'ScalarInfo'}[d.kind]
            return declare(d.ns.cpp, kind, '%s%s_info' % (d.cpp, '_Element' if element else ''))

        def step(call, **fields):
            steps.append((call, fields))

        ifaces = [i for i in self.cat.interfaces if i.unit == unit]
        for i in ifaces:
            info = declare(self.iface_ns(i), 'InterfaceInfo', '%s_info' % i.name)
            step('Interface', iface=info, text=self.pattern(i.uri, i.where), encoding=i.encoding)
            step('SoapAction', iface=info, text=self.pattern(i.action, i.where))
            if i.document:
                step('DocumentStyle', iface=info)
        for i in ifaces:
            if i.opinfo == 'none':
                continue
            info = declare(self.iface_ns(i), 'InterfaceInfo', '%s_info' % i.name)
            for op in i.ops:
                for call, fields in self.op_registration(i, op):
                    step(call, iface=info, **fields)
        for i in ifaces:
            info = declare(self.iface_ns(i), 'InterfaceInfo', '%s_info' % i.name)
            for h in i.headers:
                step('Header', iface=info, cls=decl_info(h['decl'], element=h['decl'].paired),
                     text=self.pattern(h['ns'], i.where), name=h['name'], required=h['required'])
        for n in self.cat.namespaces:
            for d in n.decls:
                if unit not in d.units:
                    continue
                ns = self.pattern(n.uri, d.where)
                if d.kind == 'class':
                    info = decl_info(d)
                    step('Class', cls=info, text=ns, name=d.cpp, externalName=d.name if d.name != d.cpp else '')
                    for e in d.elements:
                        if e.ref.kind == 'list' and e.ref.item_name:
                            step('ItemName', cls=info, name=e.name, extra='[ArrayItemName="%s"]' % e.ref.item_name)
                    if d.paired:
                        step('Class', cls=decl_info(d, element=True), text=ns, name=d.cpp + '_Element',
                             externalName=d.name)
                else:
                    step('Info', type=decl_info(d) + '.head', text=ns, name=d.cpp,
                         externalName=d.name if d.name != d.cpp else '')
        return steps, externs

    def unit_source(self, unit):
        u = ident(unit)
        steps, externs = self.unit_steps(unit)
        L = ['// Generated from the contract catalogues: do not edit.',
             '// The registration of the contract unit %s, call by call in its order.' % unit,
             '#include "contracts/model/UnitGuard.h"', '#include "contracts/model/UnitRegistration.h"', '']
        for cpp_ns in sorted(externs):
            L.append('namespace %s {' % cpp_ns)
            for name in sorted(externs[cpp_ns]):
                L.append('extern const ::soap::%s %s;' % (externs[cpp_ns][name], name))
            L += ['}', '']
        L += ['namespace %s::units {' % self.list_ns, '', 'namespace {', '',
              'using Step = ::contracts::RegistrationStep;', 'using enum Step::Call;', '',
              'constexpr Step steps[] = {']
        for call, fields in steps:
            parts = ['.call = %s' % call]
            for f in self.STEP_FIELDS:
                if f not in fields:
                    continue
                v = fields[f]
                if f in ('iface', 'cls', 'type'):
                    parts.append('.%s = %s' % (f, v))
                elif f == 'marks':
                    if v:
                        parts.append('.marks = %du' % v)
                elif f == 'required':
                    if v:
                        parts.append('.required = true')
                elif v:
                    parts.append('.%s = %s' % (f, cstr(v)))
            L.append('    {%s},' % ', '.join(parts))
        if not steps:
            L.append('    {.call = Interface},')  # never walked: an empty array is ill-formed
        L += ['};', '', '} // namespace', '',
              'constinit ::contracts::UnitGuard %s_guard;' % u, '',
              'void %s_initialize()' % u, '{',
              '    ::contracts::registerUnit(%s, %s_guard, steps%s);' % (cstr(unit), u, '' if steps else ', 0'),
              '}', '', '} // namespace %s::units' % self.list_ns]
        return '\n'.join(L) + '\n'

    @staticmethod
    def pattern(text, where):
        """A namespace, action or extra text as the run time resolves it: the settings' placeholders
        and nothing else in braces."""
        rest = PLACEHOLDER.sub(lambda m: '' if m.group(1) in SETTINGS else m.group(0), text)
        if '{' in rest or '}' in rest:
            fail(where, 'braces other than a namespace setting in "%s"' % text)
        return text

    def op_registration(self, i, op):
        out = []
        if i.opinfo == 'freight':
            rname = op.return_name or op.name + 'Result'
            rmarks = op.return_marks or ['optional', 'nillable']
        else:
            rname = op.return_name
            rmarks = op.return_marks or []
        extra = '[ReturnName="%s"]' % rname if rname and op.result is not None else ''
        out.append(('MethodInfo', dict(operation=op.name, extra=self.pattern(extra, op.where),
                                       marks=self.mark_bits(rmarks, op.where))))
        for p in op.params:
            reg = self.param_registration(i, p.ref, p.nullable, p.info, p.where)
            if reg is not None:
                out.append(('ParamInfo', dict(operation=op.name, name=p.name, extra=reg[0], marks=reg[1])))
        if op.result is not None and rname:
            if i.opinfo == 'freight' and op.return_info is None:
                ns = self.type_ns(op.result)
                extra = '[Namespace="%s"]' % ns if ns is not None else ''
                out.append(('ParamInfo', dict(operation=op.name, name=rname, extra=self.pattern(extra, op.where),
                                              marks=self.mark_bits(['nillable'], op.where))))
            elif op.return_info is not None:
                reg = self.explicit_info(op.return_info, op.where)
                out.append(('ParamInfo', dict(operation=op.name, name=rname, extra=reg[0], marks=reg[1])))
        return out

    @staticmethod
    def type_ns(ref):
        if ref.kind in ('class', 'enum', 'list'):
            return ref.decl.ns.uri
        return None

    def mark_bits(self, names, where):
        bits = 0
        for m in names:
            if not m:
                continue
            if m not in MARK_BITS:
                fail(where, 'mark "%s" is not supported by the run time' % m)
            bits |= MARK_BITS[m]
        return bits

    def explicit_info(self, info, where):
        marks = self.mark_bits(info.get('marks', '').split(','), where)
        parts = []
        if 'ns' in info:
            parts.append('Namespace="%s"' % info['ns'])
        if 'item' in info:
            parts.append('ArrayItemName="%s"' % info['item'])
        extra = '[%s]' % ', '.join(parts) if parts else ''
        return self.pattern(extra, where), marks

    def param_registration(self, i, r, nullable, info, where):
        """The extra information and marks of a parameter's registration, or None for none."""
        if info is not None:
            return self.explicit_info(info, where)
        if i.opinfo != 'freight':
            return None
        if r.kind == 'scalar':
            if r.scalar in ('int', 'long', 'boolean', 'decimal', 'dateTime', 'short', 'double', 'unsignedByte'):
                return ('', 4) if nullable else None
            return '', 4
        if r.kind in ('class', 'enum', 'list'):
            ns = self.pattern(r.decl.ns.uri, where)
        if r.kind == 'class':
            return '[Namespace="%s"]' % ns, 4
        if r.kind == 'enum':
            return '[Namespace="%s"]' % ns, 0
        if r.kind == 'list':
            if r.decl.item.kind == 'scalar' and r.decl.item.scalar == 'unsignedByte':
                return '[Namespace="%s"]' % ns, 0
            item = r.item_name or self.item_xml_name(r.decl)
            return '[Namespace="%s", ArrayItemName="%s"]' % (ns, item), 4
        return None

    @staticmethod
    def item_xml_name(decl):
        item = decl.item
        return item.scalar if item.kind == 'scalar' else item.decl.name

    # -- schemas
    def schema_uris(self):
        uris = []
        for n in self.cat.namespaces:
            u = uri_default(n.uri)
            if u not in uris:
                uris.append(u)
        for i in self.cat.interfaces:
            u = uri_default(i.uri)
            if i.document and u not in uris:
                uris.append(u)
        return uris

    def schema_file(self, uri):
        return re.sub(r'[^A-Za-z0-9]+', '_', uri).strip('_') + '.xsd'

    def schema(self, uri):
        body, used = [], set()

        def qn(ref):
            if ref.kind == 'scalar' and ref.decl is None:
                return 'xs:' + ref.scalar
            d = ref.decl
            u = uri_default(d.ns.uri)
            used.add(u)
            return '%s:%s' % (self.prefix_of(u), d.name)

        def elem(name, ref, bits, indent, min0=None):
            attrs = []
            if ref.kind == 'document' and bits & 128:
                return ['%s<xs:any namespace="http://www.w3.org/2001/XMLSchema" processContents="skip"/>' % indent]
            if bits & 2:  # inline list: the items themselves
                item = ref.decl.item
                attrs = ['minOccurs="0"', 'maxOccurs="unbounded"', 'name="%s"' % (ref.item_name or name)]
                if bits & 8:
                    attrs.append('form="unqualified"')
                attrs.append('type="%s"' % qn(item))
                return ['%s<xs:element %s/>' % (indent, ' '.join(attrs))]
            if (bits & 1) if min0 is None else min0:
                attrs.append('minOccurs="0"')
            attrs.append('name="%s"' % name)
            if bits & 4 or ref.kind == 'class' or (ref.kind == 'scalar' and ref.scalar in ('decimal', 'dateTime')):
                # an object member written without an object is nil
                attrs.append('nillable="true"')
            if bits & 8:
                attrs.append('form="unqualified"')
            if ref.kind == 'document':
                body_ = ['%s<xs:element %s>' % (indent, ' '.join(attrs)), '%s  <xs:complexType><xs:sequence>' % indent,
                         '%s    <xs:any processContents="skip"/>' % indent, '%s  </xs:sequence></xs:complexType>' % indent,
                         '%s</xs:element>' % indent]
                return body_
            attrs.append('type="%s"' % qn(ref))
            return ['%s<xs:element %s/>' % (indent, ' '.join(attrs))]

        globals_ = set()
        for n in self.cat.namespaces:
            if uri_default(n.uri) != uri:
                continue
            for d in n.decls:
                if any(o.name == d.name and o.kind == d.kind for o in n.decls[:n.decls.index(d)]):
                    continue  # a second declaration of the same XML type
                if d.kind == 'enum' and d.declared is not None and d.declared > len(d.values):
                    # the peer declares identifiers this catalogue lacks: any text may come
                    body.append('  <xs:simpleType name="%s"><xs:restriction base="xs:string"/></xs:simpleType>' % d.name)
                elif d.kind == 'enum':
                    body.append('  <xs:simpleType name="%s">' % d.name)
                    body.append('    <xs:restriction base="xs:string">')
                    for v in d.values:
                        body.append('      <xs:enumeration value="%s"/>' % xml_attr(v))
                    body.append('    </xs:restriction>')
                    body.append('  </xs:simpleType>')
                elif d.kind == 'text':
                    body.append('  <xs:simpleType name="%s"><xs:restriction base="xs:string"/></xs:simpleType>' % d.name)
                elif d.kind == 'list':
                    item = d.item
                    if item.kind == 'scalar' and item.scalar == 'unsignedByte':
                        body.append('  <xs:simpleType name="%s"><xs:restriction base="xs:base64Binary"/></xs:simpleType>' % d.name)
                        continue
                    nil = item.kind == 'class' or (item.kind == 'scalar' and item.scalar in ('string', 'anyType'))
                    body.append('  <xs:complexType name="%s">' % d.name)
                    body.append('    <xs:sequence>')
                    body.append('      <xs:element minOccurs="0" maxOccurs="unbounded" name="%s"%s type="%s"/>' % (
                        self.item_xml_name(d), ' nillable="true"' if nil else '', qn(item)))
                    body.append('    </xs:sequence>')
                    body.append('  </xs:complexType>')
                else:
                    body.append('  <xs:complexType name="%s">' % d.name)
                    inner = '    '
                    if d.base:
                        body.append('    <xs:complexContent>')
                        body.append('      <xs:extension base="%s">' % qn(Ref('class', decl=d.base)))
                        inner = '        '
                    body.append(inner + '<xs:sequence>')
                    for e in d.elements:
                        body += elem(e.name, e.ref, e.bits, inner + '  ')
                    body.append(inner + '</xs:sequence>')
                    if d.base:
                        body.append('      </xs:extension>')
                        body.append('    </xs:complexContent>')
                    body.append('  </xs:complexType>')
                    if d.paired:
                        body.append('  <xs:element name="%s" nillable="true" type="%s"/>' % (d.name, qn(Ref('class', decl=d))))
                        globals_.add(d.name)
        operation_elements = {}
        for i in self.cat.interfaces:
            for h in i.headers:
                if uri_default(h['ns']) == uri and h['name'] not in globals_:
                    body.append('  <xs:element name="%s" type="%s"/>' % (h['name'], qn(Ref('class', decl=h['decl']))))
                    globals_.add(h['name'])
            if not i.document or uri_default(i.uri) != uri:
                continue
            for op in i.ops:
                for suffix, parts in (('', [p for p in op.params if p.mode != 'Out']),
                                      ('Response', None)):
                    at = len(body)
                    body.append('  <xs:element name="%s%s">' % (op.name, suffix))
                    body.append('    <xs:complexType>')
                    body.append('      <xs:sequence>')
                    if parts is None:
                        if op.result is not None:
                            rname = op.return_name or op.name + 'Result'
                            rbits = self.part_bits(i, op.result, False, op.return_info, True, op.return_marks)
                            body += elem(rname, op.result, rbits | 4, '        ', min0=True)
                        parts = [p for p in op.params if p.mode in ('Var', 'Out')]
                    for p in parts:
                        bits = self.part_bits(i, p.ref, p.nullable, p.info, False, None)
                        nillable = not (p.ref.kind == 'enum' or (p.ref.kind == 'scalar' and p.ref.scalar in VALUE_SCALARS
                                                                  and not p.nullable))
                        body += elem(p.name, p.ref, bits | (4 if nillable else 0), '        ', min0=True)
                    body.append('      </xs:sequence>')
                    body.append('    </xs:complexType>')
                    body.append('  </xs:element>')
                    # services of one namespace that share an operation declare its element once
                    name = op.name + suffix
                    if name in operation_elements:
                        if operation_elements[name] != body[at:]:
                            fail(op.where, 'operation %s of another interface in %s takes other parts' % (op.name, uri))
                        del body[at:]
                    else:
                        operation_elements[name] = body[at:]
        used.discard(uri)
        head = ['<?xml version="1.0" encoding="UTF-8"?>',
                '<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:%s="%s" targetNamespace="%s" elementFormDefault="qualified"%s>' % (
                    self.prefix_of(uri), xml_attr(uri), xml_attr(uri),
                    ''.join(' xmlns:%s="%s"' % (self.prefix_of(u), xml_attr(u)) for u in sorted(used)))]
        for u in sorted(used):
            head.append('  <xs:import namespace="%s" schemaLocation="%s"/>' % (xml_attr(u), self.schema_file(u)))
        return '\n'.join(head + body + ['</xs:schema>']) + '\n'

    def part_bits(self, i, ref, nullable, info, is_return, return_marks):
        bits = 0
        if info is not None and 'marks' in info:
            for m in info['marks'].split(','):
                if m:
                    bits |= MARK_BITS[m]
        if is_return and return_marks:
            for m in return_marks:
                bits |= MARK_BITS.get(m, 0)
        return bits & ~1

    def prefix_of(self, uri):
        return 'n%d' % (self.schema_uris().index(uri) + 1)

    def all_schema(self):
        L = ['<?xml version="1.0" encoding="UTF-8"?>', '<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">']
        for u in self.schema_uris():
            L.append('  <xs:import namespace="%s" schemaLocation="%s"/>' % (xml_attr(u), self.schema_file(u)))
        L.append('</xs:schema>')
        return '\n'.join(L) + '\n'


def xml_attr(text):
    return text.replace('&', '&amp;').replace('"', '&quot;').replace('<', '&lt;')


def read_units(path):
    units = []
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            line = raw.split('#', 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if words[0] != 'unit' or len(words) != 2:
                raise CatalogueError('%s:%d: unit <Name>' % (path, number))
            if words[1] in units:
                raise CatalogueError('%s:%d: unit %s given twice' % (path, number, words[1]))
            units.append(words[1])
    return units


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--units', required=True, help='file of "unit <Name>" lines in load order')
    ap.add_argument('--settings', required=True, help='namespaces.def')
    ap.add_argument('--out', required=True, help='output folder (the build tree)')
    ap.add_argument('--prefix', required=True, help='include prefix of the generated headers')
    ap.add_argument('--list-namespace', required=True, help='C++ namespace of initializeUnits()')
    ap.add_argument('--cpp-root', default='', help='C++ namespace above the mirrored XML paths')
    ap.add_argument('--list-outputs', action='store_true', help='print the files it would write')
    ap.add_argument('catalogues', nargs='*')
    a = ap.parse_args()
    try:
        read_settings(a.settings)
        units = read_units(a.units)
        cat = Catalogue()
        for c in sorted(a.catalogues):
            cat.parse(c)
        if a.cpp_root:
            for n in cat.namespaces:
                n.cpp = a.cpp_root + '::' + n.cpp
        cat.link()
        for n in cat.namespaces:
            for d in n.decls:
                for u in d.units:
                    if u not in units:
                        fail(d.where, 'unknown unit %s' % u)
        for i in cat.interfaces:
            if i.unit not in units:
                fail(i.where, 'unknown unit %s' % i.unit)
        em = Emitter(cat, a.out, a.prefix, a.list_namespace, units)
        if a.list_outputs:
            print(';'.join(em.outputs()))
            return 0
        em.emit()
    except CatalogueError as e:
        print('error: %s' % e, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
