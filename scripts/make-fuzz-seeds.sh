#!/bin/sh
# Makes the fuzz targets' seed corpora, checked in under fuzz/corpus/<target>/ (the target's
# name without "fuzz_"): archives, members, images, fonts and qvr.cfg files written by the
# library and QuaveroSetup's own code (fuzz/seeds/MakeSeeds.cpp, built in the fuzz build), and
# wave and 8SVX files written by sox. Run it again when a format changes; `make fuzz` starts
# each target from these seeds.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build/fuzz}
corpus=$root/fuzz/corpus
jobs=${JOBS:-$(nproc)}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTORVIK_TESTS=OFF -DTORVIK_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" --target make_fuzz_seeds

rm -rf "$corpus"
mkdir -p "$corpus/wave_file" "$corpus/iffconv"
# The library keeps objects alive until the process ends; those are not leaks to report here.
ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/make_fuzz_seeds" "$corpus"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Waves: each PCM layout the reader plays, a LIST chunk before the data (ffmpeg writes one),
# an odd data size with its pad byte, and a format it must refuse.
waves="$corpus/wave_file"
sox -n -r 8000 -b 8 -c 1 "$waves/pcm8-mono.wav" synth 0.005 sine 440
sox -n -r 11025 -b 16 -c 2 "$waves/pcm16-stereo.wav" synth 0.003 sine 440
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=0.002" -c:a pcm_s16le \
  "$waves/pcm16-list.wav"
sox -n -r 8000 -b 8 -c 1 "$waves/pcm8-odd.wav" synth 0.000375 sine 440
sox -n -r 8000 -e u-law -c 1 "$waves/ulaw.wav" synth 0.004 sine 440

# 8SVX: sox's own file, and the layouts the converter walks (loop, NAME first, compression).
sox -n -r 8000 -b 8 -c 1 "$work/tone.wav" synth 0.01 sine 440
sox "$work/tone.wav" "$corpus/iffconv/tone.8svx"
edit="python3 $root/tests/iffconv/iff8svx.py edit $corpus/iffconv/tone.8svx"
$edit "$corpus/iffconv/looped.8svx" --loop 20 40 --name "Seed tone"
$edit "$corpus/iffconv/name-first.8svx" --name "Seed" --first NAME
$edit "$corpus/iffconv/fibonacci.8svx" --compress --name "Packed"

# MIDI songs: a few of the checked-in test files (tests/data/midi, see tests/data/SOURCES.md) of
# each format, with running status, SysEx and meta events.
mkdir -p "$corpus/midi_file"
for song in test-c-major-scale test-2-tracks-type-1 test-2-tracks-type-2 test-karaoke-kar \
  test-sysex-7e-09-01-gm1-enable test-vlq-3-byte test-non-midi-track; do
  cp "$root/tests/data/midi/jazz-soft/$song.mid" "$corpus/midi_file/"
done

# X files: the small checked-in samples (tests/data/x, see tests/data/SOURCES.md): text with
# templates and references, binary with 32- and 64-bit floats, MSZIP-compressed.
mkdir -p "$corpus/xfile"
for model in assimp/test_cube_text assimp/test_cube_binary assimp/test_cube_compressed dxsdk/sphere0 \
  dxsdk/cube_on_plane assimp/malformed_skinweights_oob; do
  cp "$root/tests/data/x/$model.x" "$corpus/xfile/"
done
# A template of a file's own with a UNICODE member (UTF-8 text beyond ASCII).
printf 'xof 0303txt 0032\ntemplate Label { <11111111-2222-3333-4444-555555555557> STRING plain; UNICODE wide; }\nLabel { "tiger"; "Zo\303\253 \342\230\203"; }\n' \
  >"$corpus/xfile/unicode_label.x"

# AVI files: full 24-bit frames, and MJPEG with a PCM track, both tiny (ffmpeg's test pattern).
mkdir -p "$corpus/avi_reader"
ffmpeg -loglevel error -f lavfi -i "testsrc=size=16x12:rate=5:duration=0.6" -c:v rawvideo -pix_fmt bgr24 \
  -y "$corpus/avi_reader/raw-bgr24.avi"
ffmpeg -loglevel error -f lavfi -i "testsrc=size=16x12:rate=5:duration=0.6" \
  -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=0.6" -c:v mjpeg -c:a pcm_s16le -shortest \
  -y "$corpus/avi_reader/mjpeg-pcm.avi"

# The 3D device's command lists: any bytes are commands, so seeds of fixed pseudo-random bytes.
mkdir -p "$corpus/d3d_device"
python3 -c "
import random, sys
for name, size in [('commands-a.bin', 256), ('commands-b.bin', 1024), ('commands-c.bin', 4096)]:
    r = random.Random(name)
    open(sys.argv[1] + '/' + name, 'wb').write(bytes(r.randrange(256) for _ in range(size)))
" "$corpus/d3d_device"

find "$corpus" -type f | sort | while read -r seed; do
  printf '%8d %s\n' "$(wc -c <"$seed")" "${seed#"$root"/}"
done
