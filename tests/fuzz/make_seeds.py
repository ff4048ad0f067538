#!/usr/bin/python3
"""Makes the fuzz targets' seeds in FOLDER/jpeg, FOLDER/png and FOLDER/gif: small pictures of
every kind each decoder takes (a few hundred bytes each), so that the fuzzer starts from every
path through it. The PNGs are written chunk by chunk with the codec tests' own writer.

Usage: make_seeds.py FOLDER
"""
import io
import os
import random
import struct
import sys

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "codec"))
import codec_fixtures as fx  # noqa: E402

W, H = 24, 16


def quadrants(tl, tr, bl, br):
    return fx.quadrants(tl, tr, bl, br, W, H)


def saved(img, fmt, **options):
    out = io.BytesIO()
    img.save(out, fmt, **options)
    return out.getvalue()


def exif_orientation(value):
    """An EXIF block (TIFF, little-endian) holding only the orientation."""
    ifd = struct.pack("<HHHIHH", 1, 0x0112, 3, 1, value, 0) + struct.pack("<I", 0)
    return b"Exif\0\0" + b"II*\0" + struct.pack("<I", 8) + ifd


def main(folder):
    rng = random.Random(3)
    q = quadrants(fx.RED, fx.GREEN, fx.BLUE, fx.WHITE)
    rgb = Image.new("RGB", (W, H))
    rgb.putdata([p for row in q for p in row])
    noisy = Image.frombytes("RGB", (W, H), rng.randbytes(W * H * 3))
    seeds = {"jpeg": {}, "png": {}, "gif": {}}

    jpeg = seeds["jpeg"]
    jpeg["baseline.jpg"] = saved(rgb, "JPEG", quality=90)
    jpeg["noise-444.jpg"] = saved(noisy, "JPEG", quality=75, subsampling=0)
    jpeg["progressive.jpg"] = saved(noisy, "JPEG", quality=75, progressive=True)
    jpeg["grey.jpg"] = saved(rgb.convert("L"), "JPEG")
    jpeg["cmyk.jpg"] = saved(rgb.convert("CMYK"), "JPEG")
    jpeg["restart.jpg"] = saved(noisy, "JPEG", quality=60, restart_marker_blocks=1)
    jpeg["turned.jpg"] = saved(rgb, "JPEG", exif=exif_orientation(6))
    jpeg["cut.jpg"] = jpeg["noise-444.jpg"][:len(jpeg["noise-444.jpg"]) * 2 // 3]

    png = seeds["png"]
    png["rgb8.png"] = fx.png(q, 2)
    png["palette-trns.png"] = fx.png(quadrants((0,), (1,), (2,), (3,)), 3,
                                     palette=[fx.RED, fx.GREEN, fx.BLUE, (0, 0, 0)],
                                     trns=b"\xff\xff\xff\x00")
    png["grey-alpha.png"] = fx.png(quadrants((0, 255), (0, 0), (100, 255), (0, 128)), 4)
    png["grey2.png"] = fx.png(quadrants((0,), (3,), (1,), (2,)), 0, depth=2)
    png["rgba16-interlaced.png"] = fx.png(
        quadrants((65535, 0, 0, 65535), (0, 65535, 0, 0), (0, 0, 65535, 65535), (0, 0, 0, 32896)),
        6, depth=16, interlaced=True)
    png["interlaced.png"] = fx.png(q, 2, interlaced=True)
    png["text.png"] = fx.png(q, 2, before_idat=fx.chunk(b"tEXt", b"Comment\0seed"))
    png["cut.png"] = png["rgb8.png"][:len(png["rgb8.png"]) * 2 // 3]

    gif = seeds["gif"]
    four = [fx.RED, fx.GREEN, fx.BLUE, fx.WHITE]

    def paletted(rows, colours):
        img = Image.new("P", (len(rows[0]), len(rows)))
        img.putpalette([v for c in colours for v in c] + [0] * (768 - 3 * len(colours)))
        img.putdata([colours.index(c) for row in rows for c in row])
        return img

    gif["quadrants.gif"] = saved(paletted(q, four), "GIF", interlace=False)
    gif["interlaced.gif"] = saved(paletted(q, four), "GIF", interlace=True)
    gif["transparent.gif"] = saved(paletted(quadrants((0, 0, 0), fx.GREEN, fx.BLUE, fx.RED),
                                            [(0, 0, 0), fx.GREEN, fx.BLUE, fx.RED]),
                                   "GIF", transparency=0, interlace=False)
    blue = paletted(quadrants(fx.BLUE, fx.BLUE, fx.BLUE, fx.BLUE), four)
    gif["animated.gif"] = saved(paletted(q, four), "GIF", save_all=True, append_images=[blue],
                                duration=100, loop=0, interlace=False, optimize=False)
    # The image at (4, 2) of a larger screen.
    offset = bytearray(gif["quadrants.gif"])
    image = offset.index(b"\x2c" + struct.pack("<HHHH", 0, 0, W, H))
    offset[6:10] = struct.pack("<HH", W + 8, H + 4)
    offset[image + 1:image + 5] = struct.pack("<HH", 4, 2)
    gif["offset.gif"] = bytes(offset)
    gif["cut.gif"] = gif["quadrants.gif"][:len(gif["quadrants.gif"]) * 2 // 3]

    for kind, files in seeds.items():
        os.makedirs(os.path.join(folder, kind), exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(folder, kind, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
