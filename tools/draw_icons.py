#!/usr/bin/env python3
"""Draws the program's icons: a gold-ringed dark disc holding three rising crystal bars (red, green, blue).

Writes icons/tray.png (64x64, the tray image), the bundle icons icons/32x32.png, 128x128.png,
128x128@2x.png, icon.png (512x512) and icon.ico, and web/public/tarvik-icon.webp (512x512, through cwebp
from Debian's webp package). Run from anywhere: python3 tools/draw_icons.py
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

GOLD_OUT = (176, 132, 58)
GOLD_IN = (238, 203, 122)
DISC_IN = (34, 30, 40)
DISC_OUT = (14, 12, 18)
BARS = [  # (centre x, bottom y, top y, colour) in units of the icon's size
    (0.335, 0.70, 0.45, (214, 64, 64)),
    (0.500, 0.70, 0.34, (70, 190, 110)),
    (0.665, 0.70, 0.24, (78, 134, 232)),
]
BAR_HALF = 0.062


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def sample(x, y):
    """Colour and alpha of the icon at (x, y) in [0, 1]^2."""
    dx, dy = x - 0.5, y - 0.5
    r = math.hypot(dx, dy)
    if r > 0.48:
        return (0, 0, 0), 0.0
    if r > 0.415:  # the gold ring, lit from the top left
        light = 0.5 + 0.5 * (-(dx + dy) / (r * math.sqrt(2)))
        return mix(GOLD_OUT, GOLD_IN, light), 1.0
    col = mix(DISC_IN, DISC_OUT, r / 0.415)
    for cx, bottom, top, c in BARS:
        if abs(x - cx) <= BAR_HALF and top <= y <= bottom:
            # A crystal: a bar with a pointed top and a lit left face.
            point = top + BAR_HALF
            if y < point and abs(x - cx) > (y - top) / (point - top) * BAR_HALF:
                continue
            face = 1.0 if x < cx else 0.72
            return tuple(min(255, v * face + (40 if x < cx - BAR_HALF * 0.5 else 0)) for v in c), 1.0
    return col, 1.0


def render(size, ss=3):
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(ss):
                for sx in range(ss):
                    c, a = sample((px + (sx + 0.5) / ss) / size, (py + (sy + 0.5) / ss) / size)
                    acc[0] += c[0] * a
                    acc[1] += c[1] * a
                    acc[2] += c[2] * a
                    acc[3] += a
            n = ss * ss
            a = acc[3] / n
            if a > 0:
                row += bytes(round(acc[i] / acc[3]) for i in range(3))
            else:
                row += b"\0\0\0"
            row.append(round(a * 255))
        rows.append(bytes(row))
    return rows


def png(rows, size):
    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(pngs):
    """An ICO file whose entries are PNG images (sizes up to 256)."""
    head = struct.pack("<HHH", 0, 1, len(pngs))
    offset = 6 + 16 * len(pngs)
    entries, blobs = b"", b""
    for size, data in pngs:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    return head + entries + blobs


def main():
    icons = os.path.join(ROOT, "icons")
    os.makedirs(icons, exist_ok=True)
    made = {}
    for size in (32, 48, 64, 128, 256, 512):
        made[size] = png(render(size), size)
        print(f"rendered {size}x{size}", file=sys.stderr)
    outputs = {
        "tray.png": made[64],
        "32x32.png": made[32],
        "128x128.png": made[128],
        "128x128@2x.png": made[256],
        "icon.png": made[512],
        "icon.ico": ico([(32, made[32]), (48, made[48]), (256, made[256])]),
    }
    for name, data in outputs.items():
        with open(os.path.join(icons, name), "wb") as f:
            f.write(data)
    cwebp = shutil.which("cwebp")
    if not cwebp:
        sys.exit("cwebp not found: install Debian's webp package")
    with tempfile.NamedTemporaryFile(suffix=".png") as tmp:
        tmp.write(made[512])
        tmp.flush()
        subprocess.run([cwebp, "-quiet", "-q", "90", "-alpha_q", "100", tmp.name, "-o",
                        os.path.join(ROOT, "web", "public", "tarvik-icon.webp")], check=True)


if __name__ == "__main__":
    main()
