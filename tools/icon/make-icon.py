#!/usr/bin/env python3
"""Draws the program icon (a ring of twelve yellow stars on black, as in the about box) and
writes app/KorvelViewer.ico with ImageMagick's convert. Run it again only to change the icon."""
import math
import pathlib
import subprocess
import tempfile

here = pathlib.Path(__file__).resolve().parent
out = here.parent.parent / "app" / "KorvelViewer.ico"


def star(cx, cy, outer, inner):
    points = []
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        a = -math.pi / 2 + i * math.pi / 5
        points.append(f"{cx + r * math.cos(a):.2f},{cy + r * math.sin(a):.2f}")
    return "polygon " + " ".join(points)


def draw(size, path):
    c = size / 2
    ring = size * 0.34
    stars = [star(c + ring * math.cos(2 * math.pi * k / 12), c + ring * math.sin(2 * math.pi * k / 12),
                  size * 0.09, size * 0.037) for k in range(12)]
    args = ["convert", "-size", f"{size}x{size}", "xc:none", "-fill", "#101418",
            "-draw", f"roundrectangle 0,0 {size - 1},{size - 1} {size // 6},{size // 6}",
            "-fill", "#FFD21F"]
    for s in stars:
        args += ["-draw", s]
    # The product's initial in the about box's red, in the middle of the ring.
    args += ["-fill", "#E02828", "-font", "DejaVu-Sans-Bold", "-pointsize", f"{size * 0.42:.1f}",
             "-gravity", "center", "-annotate", "+0+0", "K", path]
    subprocess.run(args, check=True)


with tempfile.TemporaryDirectory() as tmp:
    pngs = []
    for size in (16, 24, 32, 48, 64, 256):
        png = f"{tmp}/{size}.png"
        draw(size, png)
        pngs.append(png)
    subprocess.run(["convert", *pngs, str(out)], check=True)
print(out)
