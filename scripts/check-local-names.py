#!/usr/bin/env python3
"""Fails when two sources of one unity-built target define the same file-local name.

The big targets compile in batches of sources; which sources share a batch changes whenever a
file is added or moved, so a helper named `log` in an anonymous namespace of two files compiles
today and breaks the build after an unrelated change. This finds such pairs before they meet.

File-local names are the declarations at the top level of an anonymous namespace and the
`static` functions and variables at file scope (clang-format puts both at column 0).
"""
import os
import re
import sys
from collections import defaultdict

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
os.chdir(root)

# target -> folders whose sources it compiles (as the CMake lists glob them)
TARGETS = {
    'App': ['app', 'packages'],
    'talvio_host': ['host'],
    'talvio_fake_backend': ['tools/fake-backend'],
    'talvio_test_support': ['tests/support'],
    'talvio-gallery': ['tests/gallery'],
}
for entry in sorted(os.listdir('tests')):
    path = os.path.join('tests', entry)
    if os.path.isdir(path) and entry not in ('support', 'gallery', 'build'):
        TARGETS['tst_' + entry] = [path]

KEYWORDS = {'if', 'for', 'while', 'switch', 'return', 'operator', 'sizeof', 'decltype'}
# Types defined here (not declared ahead); aliases may repeat, as long as they name one type.
TYPE_DECL = re.compile(r'^(?:template\s*<.*>\s*)?(?:struct|class|enum(?:\s+class)?|union)\s+(\w+)(?:\s+final)?\s*(?::|\{|$)')
SKIPPED = re.compile(r'^(?:using\s|(?:struct|class|enum|union)\s[\w\s]+;)')
# A function or variable: the name before "(", "=", "{", "[" or ";" (operators are skipped).
DECL = re.compile(r'^(?:template\s*<.*>\s*)?(?:(?:static|inline|constexpr|const|thread_local|\[\[[\w:]+\]\])\s+)*'
                  r'[\w:<>,\s\*&]*?[\s\*&](\w+)\s*(?:\(|=|\{|\[|;)')


def local_names(text):
    names = set()
    depth = 0
    anonymous_depths = []
    pending_anonymous = False
    for line in text.split('\n'):
        stripped = line.strip()
        if stripped.startswith(('//', '#', '*', '/*')):
            continue
        at_column0 = line[:1] not in (' ', '\t', '}', '')
        in_anonymous = bool(anonymous_depths) and depth == anonymous_depths[-1]
        if at_column0 and depth == 0 or in_anonymous:
            if re.match(r'^namespace\s*\{', stripped):
                pending_anonymous = True
            elif (in_anonymous or stripped.startswith('static ')) and not SKIPPED.match(stripped):
                for pattern in (TYPE_DECL, DECL):
                    match = pattern.match(stripped)
                    if match and match.group(1) not in KEYWORDS:
                        names.add(match.group(1))
                        break
        code = re.sub(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'|//.*', '', line)
        for char in code:
            if char == '{':
                depth += 1
                if pending_anonymous:
                    anonymous_depths.append(depth)
                    pending_anonymous = False
            elif char == '}':
                if anonymous_depths and anonymous_depths[-1] == depth:
                    anonymous_depths.pop()
                depth -= 1
    return names


failures = []
for target, folders in TARGETS.items():
    owners = defaultdict(list)
    for folder in folders:
        for directory, _, files in os.walk(folder):
            for name in sorted(files):
                if name.endswith('.cpp'):
                    path = os.path.join(directory, name)
                    with open(path, encoding='utf-8') as source:
                        for local in local_names(source.read()):
                            owners[local].append(path)
    for local, paths in sorted(owners.items()):
        if len(paths) > 1:
            failures.append(f'{target}: "{local}" is file-local in {", ".join(sorted(paths))}')

if failures:
    print('File-local names used by more than one source of a unity-built target; give each a name of '
          'its own (they may share a batch):')
    print('\n'.join(failures))
    sys.exit(1)
print('file-local names: each used once per target')
