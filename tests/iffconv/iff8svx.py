#!/usr/bin/env python3
"""An independent reading (and editing) of IFF 8SVX files for the IFF2QVI tests.

    iff8svx.py facts FILE
        prints what a converter must take from the file, one "key value" line each:
        form, name (hex, first 20 bytes of NAME, zero-padded), repeat, cycle (the VHDR's
        repeatHiSamples and samplesPerHiCycle, signed), volhi, vollo (the middle bytes of
        the 16.16 volume), compression, bodysize (as stated), body (hex: the sample bytes
        the file holds, expanded when Fibonacci-delta compressed).

    iff8svx.py edit IN OUT [--loop REPEAT CYCLE] [--name TEXT] [--compress] [--first ID]
        rewrites IN chunk by chunk: sets the loop fields, adds a NAME chunk after the VHDR,
        Fibonacci-delta compresses the BODY, or moves chunk ID to the front.
"""
import argparse
import struct
import sys

DELTAS = [-34, -21, -13, -8, -5, -3, -2, -1, 0, 1, 2, 3, 5, 8, 13, 21]


def chunks(data):
    if data[0:4] != b"FORM" or data[8:12] != b"8SVX":
        sys.exit("not a FORM 8SVX")
    pos, found = 12, []
    while pos + 8 <= len(data):
        cid = data[pos:pos + 4]
        (size,) = struct.unpack(">I", data[pos + 4:pos + 8])
        found.append((cid, size, data[pos + 8:pos + 8 + size]))
        pos += 8 + size + (size & 1)
    return found


def first(found, cid):
    for chunk in found:
        if chunk[0] == cid:
            return chunk
    return None


def unpack(body):
    if len(body) < 2:
        return b""
    x, out = body[1], bytearray()
    for pair in body[2:]:
        for code in (pair >> 4, pair & 15):
            x = (x + DELTAS[code]) & 0xFF
            out.append(x)
    return bytes(out)


def pack(samples):
    signed = [s - 256 if s > 127 else s for s in samples]
    if len(signed) % 2:
        signed.append(signed[-1])
    x = signed[0] if signed else 0
    codes = []
    for target in signed:
        best = min(range(16), key=lambda c: abs(((x + DELTAS[c] + 128) & 0xFF) - 128 - target))
        x = ((x + DELTAS[best] + 128) & 0xFF) - 128
        codes.append(best)
    packed = bytes((codes[i] << 4) | codes[i + 1] for i in range(0, len(codes), 2))
    return bytes([0, (signed[0] if signed else 0) & 0xFF]) + packed


def facts(path):
    found = chunks(open(path, "rb").read())
    _, _, vhdr = first(found, b"VHDR")
    name = first(found, b"NAME")
    body = first(found, b"BODY")
    one_shot, repeat, cycle, rate, octaves, compression, volume = struct.unpack(">iiiHBBi", vhdr[:20])
    data = unpack(body[2]) if compression == 1 else body[2]
    name_bytes = (name[2][:20] if name else b"").ljust(20, b"\0")
    print("form 8SVX")
    print("name", name_bytes.hex())
    print("repeat", repeat)
    print("cycle", cycle)
    print("volhi", vhdr[17])
    print("vollo", vhdr[18])
    print("compression", compression)
    print("bodysize", body[1])
    print("body", data.hex() or "-")


def edit(args):
    found = chunks(open(args.input, "rb").read())
    out = []
    for cid, size, data in found:
        if cid == b"VHDR":
            vhdr = bytearray(data)
            if args.loop:
                vhdr[4:12] = struct.pack(">II", *args.loop)
            if args.compress:
                vhdr[15] = 1
            out.append((cid, bytes(vhdr)))
            if args.name is not None:
                out.append((b"NAME", args.name.encode("latin-1")))
        elif cid == b"BODY" and args.compress:
            out.append((cid, pack(data)))
        else:
            out.append((cid, data))
    if args.first:
        wanted = args.first.encode("ascii")
        out.sort(key=lambda chunk: chunk[0] != wanted)
    body = b"8SVX" + b"".join(
        cid + struct.pack(">I", len(data)) + data + (b"\0" if len(data) & 1 else b"") for cid, data in out)
    open(args.output, "wb").write(b"FORM" + struct.pack(">I", len(body)) + body)


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    sub.add_parser("facts").add_argument("file")
    ed = sub.add_parser("edit")
    ed.add_argument("input")
    ed.add_argument("output")
    ed.add_argument("--loop", nargs=2, type=int)
    ed.add_argument("--name")
    ed.add_argument("--compress", action="store_true")
    ed.add_argument("--first")
    args = parser.parse_args()
    if args.command == "facts":
        facts(args.file)
    else:
        edit(args)


if __name__ == "__main__":
    main()
