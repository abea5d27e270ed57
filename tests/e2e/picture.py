"""picture - the RGB pixels of a screenshot: read from a binary PPM, cropped, probed, written as a PNG"""

import struct
import zlib

OUTSIDE = (0, 0, 0)


class Picture:
    """RGB pixels of a screenshot, or of a part of one."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @classmethod
    def from_ppm(cls, data):
        fields, at = [], 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at)
                continue
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise AssertionError(f"not an 8-bit binary PPM: {fields}")
        width, height = int(fields[1]), int(fields[2])
        rgb = data[at + 1:at + 1 + width * height * 3]
        if len(rgb) != width * height * 3:
            raise AssertionError("the PPM is cut short")
        return cls(width, height, rgb)

    def crop(self, x, y, width, height):
        rows = [self.rgb[((y + row) * self.width + x) * 3:((y + row) * self.width + x + width) * 3]
                for row in range(height)]
        return Picture(width, height, b"".join(rows))

    def pixel(self, x, y):
        """(r, g, b) at x, y; black outside the picture."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            return OUTSIDE
        at = (y * self.width + x) * 3
        return tuple(self.rgb[at:at + 3])

    def count(self, colour, left, top, right, bottom):
        """How many pixels of the rectangle [left, right) x [top, bottom) have exactly this colour."""
        return sum(1 for y in range(top, bottom) for x in range(left, right) if self.pixel(x, y) == colour)

    def save_png(self, path):
        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        stride = self.width * 3
        raw = b"".join(b"\x00" + self.rgb[row * stride:(row + 1) * stride] for row in range(self.height))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                      + chunk(b"IEND", b""))
