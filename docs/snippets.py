#!/usr/bin/env python3
"""Keeps the code in the guides and the README the examples' own text.

A code block in README.md or docs/*.md that quotes an example stands right under a line

    <!-- snippet: examples/NAME/main.cpp SECTION -->

and holds the lines between the two `// [SECTION]` marker lines of that file (dedented), or the
whole file without its marker lines when no SECTION is named. `python3 docs/snippets.py`
rewrites every such block from its file; with --check it changes nothing and fails when a
block differs from its file (the docs test runs that). Both also check that every example has
its page in the reference (an `@example` line in docs/reference/examples.dox).
"""
import glob
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SNIPPET = re.compile(r"^<!-- snippet: (\S+)(?: (\S+))? -->$")
MARKER = re.compile(r"^\s*// \[[\w-]+\]$")


def quote(path, section):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        lines = f.read().rstrip("\n").split("\n")
    if section is None:
        return [l for l in lines if not MARKER.match(l)]
    marker = "// [%s]" % section
    bounds = [i for i, l in enumerate(lines) if l.strip() == marker]
    if len(bounds) != 2:
        raise SystemExit("%s: section %s needs two '%s' lines, found %d" % (path, section, marker, len(bounds)))
    body = [l for l in lines[bounds[0] + 1 : bounds[1]] if not MARKER.match(l)]
    indent = min((len(l) - len(l.lstrip()) for l in body if l.strip()), default=0)
    return [l[indent:] for l in body]


def refresh(text, name):
    lines = text.split("\n")
    out, i, stale = [], 0, []
    while i < len(lines):
        out.append(lines[i])
        m = SNIPPET.match(lines[i].strip())
        i += 1
        if not m:
            continue
        if i >= len(lines) or not lines[i].startswith("```"):
            raise SystemExit("%s: a snippet line must stand right above a code block" % name)
        fence = lines[i]
        end = i + 1
        while end < len(lines) and lines[end] != "```":
            end += 1
        wanted = quote(m.group(1), m.group(2))
        if lines[i + 1 : end] != wanted:
            stale.append("%s: %s %s" % (name, m.group(1), m.group(2) or "(whole file)"))
        out.append(fence)
        out.extend(wanted)
        out.append("```")
        i = end + 1
    return "\n".join(out), stale


def unlisted_examples():
    with open(os.path.join(ROOT, "docs", "reference", "examples.dox"), encoding="utf-8") as f:
        listed = set(re.findall(r"^@example (\S+)$", f.read(), re.M))
    programs = glob.glob(os.path.join(ROOT, "examples", "*", "main.cpp"))
    names = sorted(os.path.relpath(p, os.path.join(ROOT, "examples")) for p in programs)
    return [n for n in names if n not in listed and not n.startswith("demo/")]


def main():
    check = "--check" in sys.argv[1:]
    missing = unlisted_examples()
    if missing:
        print("examples without an @example line in docs/reference/examples.dox: " + ", ".join(missing))
        return 1
    files = [os.path.join(ROOT, "README.md")] + sorted(glob.glob(os.path.join(ROOT, "docs", "*.md")))
    all_stale = []
    for path in files:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        new, stale = refresh(text, os.path.relpath(path, ROOT))
        all_stale += stale
        if not check and new != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(new)
    if check and all_stale:
        print("code blocks that differ from their examples (run python3 docs/snippets.py):")
        print("\n".join("  " + s for s in all_stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
