#!/usr/bin/env python3
"""An archive writer and reader independent of the library, for the round-trip tests.

zlib comes from Python's standard library, DES from the openssl command line tool. An archive
is a run of members: name length, name, data offset, unpacked size, stored size, flags (32-bit
little-endian), then the data: zlib-compressed when flags & 1, then, when flags & 2, DES-ECB
enciphered in whole 8-byte blocks with a plain tail of 0-7 bytes.

  archive_peer.py pack ARCHIVE KEY NAME FLAGS FILE [NAME FLAGS FILE ...]
  archive_peer.py unpack ARCHIVE KEY OUTDIR     (prints: name flags unpacked stored per member)

KEY is the key text: its first 8 bytes, padded with zero bytes.
"""
import os
import struct
import subprocess
import sys
import zlib


def des(data, key, decipher):
    whole = len(data) // 8 * 8
    if whole == 0:
        return data
    command = ["openssl", "enc", "-des-ecb", "-nopad", "-K", key.hex(),
               "-provider", "legacy", "-provider", "default"]
    if decipher:
        command.insert(2, "-d")
    done = subprocess.run(command, input=data[:whole], stdout=subprocess.PIPE, check=True)
    return done.stdout + data[whole:]


def pack(archive, key, members):
    with open(archive, "wb") as out:
        for name, flags, path in members:
            with open(path, "rb") as f:
                data = f.read()
            stored = data
            if flags & 1:
                stored = zlib.compress(stored)
            if flags & 2:
                stored = des(stored, key, False)
            raw = name.encode()
            start = out.tell()
            out.write(struct.pack("<i", len(raw)) + raw)
            out.write(struct.pack("<iiii", start + 20 + len(raw), len(data), len(stored), flags))
            out.write(stored)


def unpack(archive, key, outdir):
    with open(archive, "rb") as f:
        blob = f.read()
    at = 0
    while at < len(blob):
        (length,) = struct.unpack_from("<i", blob, at)
        name = blob[at + 4:at + 4 + length].decode()
        offset, unpacked, stored, flags = struct.unpack_from("<iiii", blob, at + 4 + length)
        if offset != at + 20 + length:
            sys.exit("member %s: data offset %d, expected %d" % (name, offset, at + 20 + length))
        data = blob[offset:offset + stored]
        if flags & 2:
            data = des(data, key, True)
        if flags & 1:
            data = zlib.decompress(data)
        if len(data) != unpacked:
            sys.exit("member %s: %d bytes, header says %d" % (name, len(data), unpacked))
        with open(os.path.join(outdir, name), "wb") as out:
            out.write(data)
        print(name, flags, unpacked, stored)
        at = offset + stored


def main():
    command, archive, keytext = sys.argv[1:4]
    key = keytext.encode()[:8].ljust(8, b"\0")
    rest = sys.argv[4:]
    if command == "pack":
        pack(archive, key, [(rest[i], int(rest[i + 1]), rest[i + 2]) for i in range(0, len(rest), 3)])
    elif command == "unpack":
        unpack(archive, key, rest[0])
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
