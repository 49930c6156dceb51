#!/usr/bin/env python3
"""Doxygen input filter for the public headers.

The headers are written as plain C++ with `//` comments: the file's banner, a comment block
right above each declaration, and trailing comments after constants. This filter shows them to
Doxygen as documentation without changing a line number:

- the banner (the comment lines at the top) documents the file;
- a comment block followed directly by declarations documents them; when one block stands
  above several declarations in a row (`// 6-10: ...`), each of them carries it;
- `declaration;  // text` becomes a trailing member comment;
- a comment block followed by a blank line stays a plain comment (a section note);
- every declaration of the header goes into the reference group that GROUPS names for it.

A new public header gets its row in GROUPS (and, for a new subsystem, its group in
docs/reference/groups.dox); an unlisted header fails `make docs`.
"""
import os
import re
import sys

GROUPS = {
    "Export.h": "frame",
    "Report.h": "frame",
    "Diagnostics.h": "frame",
    "Tracked.h": "frame",
    "DXProbe.h": "frame",
    "String.h": "containers",
    "Object.h": "containers",
    "Collection.h": "containers",
    "Exception.h": "containers",
    "Console.h": "console",
    "Input.h": "console",
    "FrameTime.h": "console",
    "Rect.h": "gfx2d",
    "Vector2D.h": "gfx2d",
    "PixelFormat.h": "gfx2d",
    "Drawable.h": "gfx2d",
    "Bitmaps.h": "gfx2d",
    "Screen.h": "gfx2d",
    "Font.h": "gfx2d",
    "ResourceStream.h": "resource",
    "InputFilter.h": "resource",
    "OutputFilter.h": "resource",
    "FilterBuffer.h": "resource",
    "Filters.h": "resource",
    "SoundDevice.h": "sound",
    "SoundBuffer.h": "sound",
    "Connection.h": "net",
    "DatagramPort.h": "net",
    "Video.h": "video",
    "Math3D.h": "gfx3d",
    "Object3D.h": "gfx3d",
    "Screen3D.h": "gfx3d",
    "Camera.h": "gfx3d",
    "Light.h": "gfx3d",
    "Texture.h": "gfx3d",
    "Mesh.h": "gfx3d",
    "MeshBuilder.h": "gfx3d",
    "XFile.h": "gfx3d",
    "torvik.h": None,  # the umbrella: no declarations of its own
}

COMMENT = re.compile(r"^(\s*)//(?!/)\s?(.*)$")
TRAILING = re.compile(r"^(.*[;,{])(\s+)//(?!/)\s?(.*)$")
ACCESS = re.compile(r"^\s*(public|protected|private)\s*:\s*$")


def is_code(line):
    s = line.strip()
    if s == "" or COMMENT.match(line) or ACCESS.match(line) or s == "};":
        return False
    return not s.startswith("#") or s.startswith("#define")


def statement_starts(lines, start, end):
    """The first line of each declaration in lines[start:end] (statement ends at depth 0)."""
    starts, depth, fresh = [], 0, True
    for k in range(start, end):
        if fresh:
            starts.append(k)
        code = lines[k].split("//")[0]
        for ch in code:
            if ch in "({":
                depth += 1
            elif ch in ")}":
                depth -= 1
        stripped = code.rstrip()
        fresh = depth == 0 and (stripped.endswith((";", "}")) or stripped.startswith("#define"))
    return starts


def doc(line):
    m = COMMENT.match(line)
    return m.group(1) + "/// " + m.group(2)


def convert(lines, name):
    # Trailing comments first: `code;  // text` documents that declaration.
    out = []
    for line in lines:
        m = TRAILING.match(line)
        out.append(m.group(1) + m.group(2) + "///< " + m.group(3) if m and not line.lstrip().startswith("#") else line)
    i = 0
    # The banner documents the file; `@file` with nothing after it names this file.
    while i < len(lines) and COMMENT.match(lines[i]):
        out[i] = doc(lines[i])
        i += 1
    if i > 0:
        if name not in GROUPS:
            # A reference to nowhere is a warning, so an unlisted header fails `make docs`.
            out[i - 1] += " @ref add_%s_to_GROUPS_in_docs_reference_filter_py" % re.sub(r"\W", "_", name)
        out[i - 1] += " @file"
    group = GROUPS.get(name)
    # The first blank line after `#pragma once` opens the reference group (line numbers stay).
    for j in range(i, len(lines)):
        if lines[j].strip() == "" and any(l.startswith("#pragma once") for l in lines[:j]):
            if group:
                out[j] = "/** @addtogroup %s */ /** @{ */" % group
            break
    while i < len(lines):
        if not COMMENT.match(lines[i]):
            i += 1
            continue
        start = i
        while i < len(lines) and COMMENT.match(lines[i]):
            i += 1
        if i >= len(lines) or not is_code(lines[i]):
            continue  # a section note, not documentation
        for k in range(start, i):
            out[k] = doc(lines[k])
        end = i
        while end < len(lines) and is_code(lines[end]):
            end += 1
        # One block above several declarations in a row documents each of them.
        text = " ".join(COMMENT.match(lines[k]).group(2) for k in range(start, i)).replace("*/", "* /")
        for k in statement_starts(lines, i, end)[1:]:
            indent = len(lines[k]) - len(lines[k].lstrip())
            out[k] = lines[k][:indent] + "/** " + text + " */ " + out[k][indent:]
    if group:
        out.append("/** @} */")
    return out


def main():
    path = sys.argv[1]
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    name = os.path.basename(path)
    sys.stdout.write("\n".join(convert(lines, name)) + "\n")


if __name__ == "__main__":
    main()
