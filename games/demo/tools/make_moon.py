#!/usr/bin/env python3
"""Draws the frames of the demo's rising moon (anim/moon.frames/NN.png).

Run from the repository root: python3 games/demo/tools/make_moon.py
The frames are committed; packing the demo builds them into anim/moon.m
with "zelanim movie" (cmake/StageDemo.cmake). Twelve 96 x 96 frames: a
crescent moon that rises 36 pixels, brightens from dusky orange to pale
gold and gathers a soft glow; everything around it is transparent, so the
movie stores each frame as a JPEG with a grey JPEG of its alpha.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_assets import ROOT, lerp, write_png  # noqa: E402

FRAMES = 12
SIZE = 96


def moon_pixel(frame, x, y):
    t = frame / (FRAMES - 1)
    cx, cy = 48.0, 66.0 - 36.0 * t
    radius = 22.0
    d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
    # The dark disc that bites the crescent out of the full moon.
    bite = math.hypot(x + 0.5 - (cx + 11.0), y + 0.5 - (cy - 6.0))
    colour = (int(lerp(230, 255, t)), int(lerp(140, 236, t)), int(lerp(70, 170, t)))
    if d <= radius and bite > radius * 0.92:
        edge = min(1.0, radius - d, bite - radius * 0.92)
        return colour + (int(255 * max(0.35, edge)),)
    # The glow: strongest near the rim, stronger as the moon rises.
    glow = max(0.0, 1.0 - (d - radius) / 18.0) if d > radius else 0.6
    a = int(110 * t * glow * glow)
    return colour + (a,)


def main():
    folder = os.path.join(ROOT, "games", "demo", "anim", "moon.frames")
    for f in range(FRAMES):
        write_png(os.path.join(folder, "%02d.png" % f), SIZE, SIZE, lambda x, y, f=f: moon_pixel(f, x, y))


if __name__ == "__main__":
    main()
