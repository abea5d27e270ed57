"""render_icon - draws the application icon, a small parallel-coordinates plot, as a PNG of the size given
Usage: render_icon.py SIZE OUT.png. The colours are the viewer's: dark-green axes on black, translucent white
records, one record lit sky blue as under the mouse."""

import struct
import sys
import zlib

BACKGROUND = (20, 20, 20)
AXIS = (70, 120, 70)
RECORD = (250, 250, 250)
LIT = (110, 200, 240)

# Four axes, and each record's height on them from 0 (bottom) to 1 (top).
AXES = 4
RECORDS = [
    (0.85, 0.30, 0.70, 0.20),
    (0.65, 0.45, 0.80, 0.35),
    (0.25, 0.80, 0.30, 0.75),
    (0.15, 0.70, 0.45, 0.90),
    (0.45, 0.15, 0.55, 0.60),
]
LIT_RECORD = 2


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    cx, cy = ax + t * dx, ay + t * dy
    return ((px - cx) ** 2 + (py - cy) ** 2) ** 0.5


def coverage(distance_inside):
    """How much of a pixel a shape covers whose edge lies distance_inside from the pixel's centre."""
    return max(0.0, min(1.0, distance_inside + 0.5))


def blend(under, over, alpha):
    return tuple(u * (1 - alpha) + o * alpha for u, o in zip(under, over))


def render(size):
    margin = size * 0.16
    corner = size * 0.18
    left, right = margin, size - margin
    top, bottom = margin, size - margin
    xs = [left + (right - left) * k / (AXES - 1) for k in range(AXES)]
    line = max(size / 40.0, 0.75)
    axis_half = max(size / 48.0, 0.6)
    polylines = [[(xs[k], bottom - (bottom - top) * heights[k]) for k in range(AXES)] for heights in RECORDS]
    rows = []
    for y in range(size):
        row = bytearray([0])
        py = y + 0.5
        for x in range(size):
            px = x + 0.5
            # A rounded square; outside it the icon is transparent.
            qx = max(corner - px, 0.0, px - (size - corner))
            qy = max(corner - py, 0.0, py - (size - corner))
            shape = coverage(corner - (qx * qx + qy * qy) ** 0.5) if qx or qy else 1.0
            if shape == 0.0:
                row += bytes(4)
                continue
            colour = BACKGROUND
            if top <= py <= bottom:
                nearest = min(abs(px - ax) for ax in xs)
                colour = blend(colour, AXIS, coverage(axis_half - nearest))
            for index, points in enumerate(polylines):
                nearest = min(segment_distance(px, py, *points[k], *points[k + 1]) for k in range(AXES - 1))
                alpha = coverage(line / 2 - nearest) * (1.0 if index == LIT_RECORD else 0.55)
                if alpha > 0:
                    colour = blend(colour, LIT if index == LIT_RECORD else RECORD, alpha)
            row += bytes(round(c) for c in colour) + bytes([round(255 * shape)])
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def main():
    size = int(sys.argv[1])
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(render(size), 9)) + \
        chunk(b"IEND", b"")
    with open(sys.argv[2], "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
