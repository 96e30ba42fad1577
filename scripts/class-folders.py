#!/usr/bin/env python3
# Counts (folder, class) pairs where a folder defines members of a class whose header is elsewhere,
# and names the classes with the most such folders. Run as:
#   python3 scripts/class-folders.py src treatment
# (the source folder, then the prefix of the defining folders to count).
import os, re, sys, collections
root = sys.argv[1] if len(sys.argv) > 1 else 'src'
classdef = re.compile(r'^\s*(?:class|struct)\s+(?:\w+\s+)?([A-Z]\w+)\b[^;]*$')
header_of = {}
for d, _, fs in os.walk(root):
    for f in fs:
        if f.endswith('.h'):
            p = os.path.join(d, f)
            for line in open(p, errors='replace'):
                m = classdef.match(line)
                # The class's own line: with its brace, or ending with its name (or "final")
                # when the bases or the brace follow on the next lines.
                own = m and re.search(r'\b' + m.group(1) + r'(\s+final)?$', line.rstrip())
                if m and ('{' in line or own):
                    header_of.setdefault(m.group(1), os.path.relpath(d, root))
member = re.compile(r'\b([A-Z]\w+)::(~?\w+)\s*\(')
pairs = collections.defaultdict(set)
for d, _, fs in os.walk(root):
    for f in fs:
        if f.endswith('.cpp'):
            rel = os.path.relpath(d, root)
            for line in open(os.path.join(d, f), errors='replace'):
                if line.startswith((' ', '\t', '//')):
                    continue
                for m in member.finditer(line):
                    c = m.group(1)
                    if c in header_of and header_of[c] != rel:
                        pairs[(rel, c)].add(f)
top = sys.argv[2] if len(sys.argv) > 2 else ''
sel = {k: v for k, v in pairs.items() if k[0].startswith(top)}
print(len(sel))
by_class = collections.Counter(c for (_, c) in sel)
for c, n in by_class.most_common(10):
    print(' ', c, header_of[c], n)
