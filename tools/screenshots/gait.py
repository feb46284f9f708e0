#!/usr/bin/env python3
"""Draws docs/screenshots/gait-strip.png under Xvfb: the "gait" scene (the player crocodile
running by at 6 m/s, a zebra walking behind it) at a few frames a tenth of a second apart,
cropped to the ground band and stacked, so a foot that carries the body is seen standing on
the same spot of ground from one frame to the next while the body goes on over it.

    tools/screenshots/gait.py [--binary build/tidemaw] [--out docs/screenshots/gait-strip.png]
    tools/screenshots/gait.py --scene gait-curve --frames 40,44,48,52 --band 120,600 --out docs/screenshots/gait-curve-strip.png
    tools/screenshots/gait.py --scene gait-dash --frames 40,42,44,46,48,50 --band 300,470 --out docs/screenshots/gait-dash-strip.png

Each frame is its own deterministic run (seed 1, 0.025 s frames); the PNGs are read and
written here with zlib alone.
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def read_png(path):
    """8-bit RGB or RGBA, not interlaced: what the engine's screenshots are. Rows of RGB bytes."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat, width, height, channels = 8, b"", 0, 0, 3
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "8-bit RGB(A) only"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        rgb = line if channels == 3 else bytearray(v for i, v in enumerate(line) if i % 4 != 3)
        rows.append(bytes(rgb))
    return width, rows


def write_png(path, width, rows):
    raw = b"".join(b"\x00" + r for r in rows)
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "tidemaw"))
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "screenshots", "gait-strip.png"))
    ap.add_argument("--scene", default="gait")
    ap.add_argument("--frames", default="40,44,48,52", help="frames of 0.025 s to take")
    ap.add_argument("--band", default="250,480", help="rows of each frame to keep")
    a = ap.parse_args()
    top, bottom = (int(v) for v in a.band.split(","))
    strip, width = [], 0
    with tempfile.TemporaryDirectory() as tmp:
        for n in a.frames.split(","):
            shot = os.path.join(tmp, "f%s.png" % n)
            cmd = ["xvfb-run", "-a", "-s", "-screen 0 1280x720x24", a.binary, "--screenshot", shot, "--frames", n, "--dt", "0.025",
                   "--scene", a.scene, "--seed", "1", "--size", "1280x720"]
            if subprocess.call(cmd) != 0:
                return 1
            width, rows = read_png(shot)
            strip += rows[top:bottom] + [bytes([40, 40, 40]) * width] * 3
    write_png(a.out, width, strip[:-3])
    return 0


if __name__ == "__main__":
    sys.exit(main())
