#!/usr/bin/env python3
"""An independent reader of dxenum.bin: it knows only the chunk format. It checks that every
chunk's size is its header, payload and children, that tags nest as the format says and that
the root is the whole file, and prints the tree depth first, one chunk a line:
"<depth> <tag> <size> key=value ...", for the tests to compare with what the machine offers."""
import struct
import sys

ROOT, DRIVER, D3D, SOUND, INPUT, MODE, VIDMEM = 0x23FF, 0x2480, 0x2481, 0x2482, 0x2483, 0x2484, 0x2485
CHILDREN = {ROOT: {DRIVER, SOUND, INPUT}, DRIVER: {VIDMEM, D3D, MODE}}


def counted(data, at):
    (length,) = struct.unpack_from("<I", data, at)
    return data[at + 4:at + 4 + length].decode("latin-1"), at + 4 + length


def payload(tag, data, at, end):
    """Walks the payload that the tag implies; answers (facts, offset of the first child)."""
    facts = {}
    if tag == DRIVER:
        facts["name"], at = counted(data, at)
        facts["description"], at = counted(data, at)
        facts["capsSizes"] = list(struct.unpack_from("<I", data, at)) + list(struct.unpack_from("<I", data, at + 380))
        at += 760
    elif tag == VIDMEM:
        facts["memory"] = list(struct.unpack_from("<8I", data, at))
        at += 32
    elif tag == D3D:
        facts["name"], at = counted(data, at)
        facts["description"], at = counted(data, at)
        hardware = struct.unpack_from("<2I", data, at)
        software = struct.unpack_from("<2I", data, at + 252)
        facts["descSizes"] = [hardware[0], software[0]]
        facts["descFlags"] = [hardware[1], software[1]]
        at += 2 * 252
    elif tag == MODE:
        size, flags, height, width = struct.unpack_from("<4I", data, at)
        pitch = struct.unpack_from("<i", data, at + 16)[0]
        bits = struct.unpack_from("<I", data, at + 72 + 12)[0]
        facts.update(descSize=size, width=width, height=height, pitch=pitch, bits=bits)
        at += 124
    elif tag == SOUND:
        facts["module"], at = counted(data, at)
        facts["description"], at = counted(data, at)
        facts["capsSize"] = struct.unpack_from("<I", data, at)[0]
        at += 96
    elif tag == INPUT:
        size, = struct.unpack_from("<I", data, at)
        devtype, = struct.unpack_from("<I", data, at + 36)
        name = data[at + 40:at + 300].split(b"\0")[0].decode("latin-1")
        caps_size, = struct.unpack_from("<I", data, at + 580)
        facts.update(instanceSize=size, devType=devtype, instanceName=name, capsSize=caps_size)
        at += 580 + 44
    if at > end:
        raise ValueError("payload of tag %#x runs past its chunk" % tag)
    return facts, at


def chunk(data, at, parent):
    tag, size = struct.unpack_from("<II", data, at)
    end = at + size
    if end > len(data) or size < 8:
        raise ValueError("chunk %#x at %d has a bad size %d" % (tag, at, size))
    if parent is not None and tag not in CHILDREN.get(parent, set()):
        raise ValueError("chunk %#x may not stand inside %#x" % (tag, parent))
    facts, child = payload(tag, data, at + 8, end)
    node = {"tag": tag, "size": size, "payload": child - at - 8, "children": []}
    node.update(facts)
    while child < end:
        sub = chunk(data, child, tag)
        node["children"].append(sub)
        child += sub["size"]
    if child != end:
        raise ValueError("children of %#x overrun it" % tag)
    return node


def show(node, depth):
    facts = " ".join("%s=%s" % (key, str(value).replace(" ", "_")) for key, value in node.items()
                     if key not in ("tag", "size", "children"))
    print("%d %#x %d %s" % (depth, node["tag"], node["size"], facts))
    for child in node["children"]:
        show(child, depth + 1)


def main():
    data = open(sys.argv[1], "rb").read()
    root = chunk(data, 0, None)
    if root["tag"] != ROOT or root["size"] != len(data):
        raise ValueError("the root is not the whole file")
    show(root, 0)


if __name__ == "__main__":
    main()
