#!/usr/bin/python3
"""Makes the PNG and GIF pictures of the codec's format benchmark from the thumbnail
benchmark's photos (bench/win32/thumbs/make_photos.py), once (a ".complete" mark in each
folder).

COUNT PNGs of 4000x3000 (the photos as they are) and COUNT single-frame GIFs of 1000x1000 (the
photos' middle square, a third of its size, in 256 colours). When there are fewer photos than
pictures, each photo serves several, mirrored, turned upside down or with its colour channels
swapped. Only the first DISTINCT pictures are made (a 12-megapixel PNG takes seconds to
compress); the rest are hard links to them, in turn.

Usage: make_formats.py PHOTOS PNG_FOLDER GIF_FOLDER [COUNT] [DISTINCT] [JOBS]
"""
import multiprocessing
import os
import sys

from PIL import Image

TURNS = [None, Image.FLIP_LEFT_RIGHT, Image.FLIP_TOP_BOTTOM, Image.ROTATE_180]
CHANNELS = [(0, 1, 2), (1, 2, 0), (2, 0, 1)]


def variant(photo, n):
    """The n-th variant of a photo: a turn and an order of the channels."""
    turn, order = TURNS[n % len(TURNS)], CHANNELS[(n // len(TURNS)) % len(CHANNELS)]
    pic = Image.open(photo).convert("RGB")
    if turn is not None:
        pic = pic.transpose(turn)
    if order != (0, 1, 2):
        bands = pic.split()
        pic = Image.merge("RGB", [bands[k] for k in order])
    return pic


def make(args):
    photo, n, png, gif = args
    if os.path.exists(png) and os.path.exists(gif):
        return
    pic = variant(photo, n)
    if not os.path.exists(png):
        pic.save(png + ".part", "PNG")
        os.replace(png + ".part", png)
    if not os.path.exists(gif):
        w, h = pic.size
        side = min(w, h)
        square = pic.crop(((w - side) // 2, (h - side) // 2, (w + side) // 2, (h + side) // 2))
        small = square.resize((1000, 1000), Image.BOX).quantize(256)
        small.save(gif + ".part", "GIF")
        os.replace(gif + ".part", gif)


def main():
    photos, png_dir, gif_dir = sys.argv[1:4]
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 300
    distinct = min(count, int(sys.argv[5])) if len(sys.argv) > 5 else count
    jobs = int(sys.argv[6]) if len(sys.argv) > 6 else os.cpu_count() or 1
    done = [os.path.join(d, ".complete") for d in (png_dir, gif_dir)]
    if all(os.path.exists(d) for d in done):
        return
    sources = sorted(os.path.join(photos, f) for f in os.listdir(photos)
                     if f.upper().endswith(".JPG"))
    if not sources:
        sys.exit("make_formats: no photos in " + photos)
    if len(sources) * len(TURNS) * len(CHANNELS) < count:
        sys.exit("make_formats: too few photos for %d pictures" % count)
    for d in (png_dir, gif_dir):
        os.makedirs(d, exist_ok=True)
    work = [(sources[i % len(sources)], i // len(sources),
             os.path.join(png_dir, "PIC_%04d.png" % (i + 1)),
             os.path.join(gif_dir, "PIC_%04d.gif" % (i + 1))) for i in range(count)]
    with multiprocessing.Pool(jobs) as pool:
        for i, _ in enumerate(pool.imap_unordered(make, work[:distinct]), 1):
            if i % 50 == 0:
                print("make_formats: %d of %d" % (i, distinct), flush=True)
    for i in range(distinct, count):
        for k in (2, 3):
            if not os.path.exists(work[i][k]):
                os.link(work[i % distinct][k], work[i][k])
    for d in done:
        open(d, "wb").close()


if __name__ == "__main__":
    main()
