#!/usr/bin/env python3
"""The folders each folder of src/ includes, and any cycle among them.

Reads the #include "folder/..." lines of every .h and .cpp below src/
(platform/winui and ui/portable count as folders of their own, include/ as
"include"). Prints one line per folder with the folders it includes; with -v
also every include behind each edge. Exits 1 when the folders include each
other in a cycle, naming the folders of each cycle.
"""
import collections
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src')
SUBFOLDERS = ('platform/winui', 'ui/portable')


def folder_of(path):
    for sub in SUBFOLDERS:
        if path.startswith(sub + '/'):
            return sub
    return path.split('/')[0]


def edges():
    result = collections.defaultdict(lambda: collections.defaultdict(list))
    for directory, _, files in os.walk(ROOT):
        for name in files:
            if not name.endswith(('.h', '.cpp')):
                continue
            full = os.path.join(directory, name)
            relative = os.path.relpath(full, ROOT).replace(os.sep, '/')
            source = folder_of(relative)
            with open(full, errors='replace') as f:
                for line in f:
                    m = re.match(r'\s*#\s*include\s*"([^"]+/[^"]+)"', line)
                    if not m:
                        continue
                    target = 'include' if m.group(1).startswith('qnu/') else folder_of(m.group(1))
                    if target != source:
                        result[source][target].append(relative + ' -> ' + m.group(1))
    return result


def cycles(graph):
    """Strongly connected components of more than one folder (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in graph.get(v, {}):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    nodes = set(graph) | {t for s in graph for t in graph[s]}
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return found


def main():
    graph = edges()
    for source in sorted(graph):
        print(source, '->', ', '.join(sorted(graph[source])))
        if '-v' in sys.argv[1:]:
            for target in sorted(graph[source]):
                for include in graph[source][target]:
                    print('    ' + include)
    found = cycles(graph)
    for component in found:
        print('cycle:', ', '.join(component))
    if not found:
        print('no cycle between folders')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
