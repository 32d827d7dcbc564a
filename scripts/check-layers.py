#!/usr/bin/env python3
"""Checks which way the code's folders depend on each other, by their #include lines.

  scripts/check-layers.py [ROOT]

Fails (exit 1) when
  - two folders include each other, directly or round a longer cycle;
  - a folder of the lower layers (foundation, request core, services) includes a folder of the
    user interface, so that services stay free of widgets;
  - packages/core or packages/design_system include app/;
  - anything but the program (host/) and the tests includes app/main.
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
SCANNED = ('app', 'packages', 'host')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')

# The user interface: what services and the request core never include.
UI = ('app/core/design', 'app/core/navigation', 'packages/design_system', 'app/widgets', 'app/features',
      'app/screens', 'app/settings', 'app/activities', 'app/main', 'packages/chat/presentation', 'app/providers')
# The lower layers: foundation, records, request core and services.
LOWER = ('packages/core', 'app/config', 'app/core/clock', 'app/core/async', 'app/core/random',
         'app/core/lifecycle', 'app/core/frame', 'app/core/session', 'app/core/notices', 'app/core/analytics',
         'app/core/device', 'app/platform', 'app/utils', 'app/models', 'app/api', 'app/services',
         'app/l10n', 'app/auth')


def under(path, prefixes):
    return any(path == p or path.startswith(p + '/') for p in prefixes)


def edges():
    found = {}
    for top in SCANNED:
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in files:
                if not name.endswith(('.h', '.cpp')):
                    continue
                source = os.path.relpath(os.path.join(folder, name), ROOT)
                with open(os.path.join(folder, name), encoding='utf-8', errors='replace') as text:
                    for line in text:
                        match = INCLUDE.match(line)
                        if match and os.path.exists(os.path.join(ROOT, match.group(1))):
                            found.setdefault((os.path.dirname(source), os.path.dirname(match.group(1))),
                                             (source, match.group(1)))
    return found


def cycles(found):
    graph = {}
    for (a, b) in found:
        if a != b:
            graph.setdefault(a, set()).add(b)
    index, low, stack, on_stack, result = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in graph.get(node, ()):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                result.append(sorted(component))

    sys.setrecursionlimit(10000)
    for node in list(graph):
        if node not in index:
            visit(node)
    return result


def main():
    found = edges()
    problems = []
    for component in cycles(found):
        members = set(component)
        lines = ['folders that include each other: ' + ', '.join(component)]
        for (a, b), (source, target) in sorted(found.items()):
            if a in members and b in members and a != b:
                lines.append('    %s includes %s' % (source, target))
        problems.append('\n'.join(lines))
    for (a, b), (source, target) in sorted(found.items()):
        if under(a, LOWER) and under(b, UI):
            problems.append('a service or the foundation includes the user interface: %s includes %s' % (source, target))
        if under(a, ('packages/core', 'packages/design_system')) and b.startswith('app'):
            problems.append('a package includes app/: %s includes %s' % (source, target))
        if under(b, ('app/main',)) and not under(a, ('app/main', 'host')):
            problems.append('only the program includes app/main: %s includes %s' % (source, target))
    if problems:
        print('\n'.join(problems))
        return 1
    print('layers: %d folder dependencies, no cycle, services free of the user interface' % len(
        {k for k in found if k[0] != k[1]}))
    return 0


if __name__ == '__main__':
    sys.exit(main())
