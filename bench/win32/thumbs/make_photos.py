#!/usr/bin/env python3
"""Makes camera-like JPEGs for the thumbnail benchmark, once (a ".complete" mark in FOLDER).

Each photo is 4000x3000: a few colour gradients, soft blobs and hard-edged shapes, detail at
several scales and a little per-pixel sensor noise, different for every file, written at a
camera's quality (92 to 95) so that it comes to 2-5 MB as camera files do. Every 25th photo
carries an EXIF orientation of 6 (the camera was turned): it shows portrait once turned.

Usage: make_photos.py FOLDER [COUNT] [JOBS]   (default 300 photos, one job per processor)
"""
import multiprocessing
import os
import sys

import numpy as np
from PIL import Image, ImageDraw

WIDTH, HEIGHT = 4000, 3000
ORIENTATION_EVERY = 25
# Fixed dates for the files, one a minute, so that a listing's times look like a day's photos.
FIRST_TIME = 1_434_000_000


def resized(array, mode):
    """An 8-bit picture blown up to the photo's size with bilinear filtering, as floats."""
    big = Image.fromarray(array, mode).resize((WIDTH, HEIGHT), Image.BILINEAR)
    return np.asarray(big).astype(np.float32)


def photo(index):
    rng = np.random.default_rng(1000 + index)
    # The smooth part is made on a 400x300 grid and blown up once: a sky-to-ground gradient in
    # two colours with a diagonal tilt, large soft shapes, and texture.
    gw, gh = 400, 300
    y = np.linspace(0.0, 1.0, gh, dtype=np.float32)[:, None]
    x = np.linspace(0.0, 1.0, gw, dtype=np.float32)[None, :]
    top = rng.uniform(20, 235, 3).astype(np.float32)
    bottom = rng.uniform(20, 235, 3).astype(np.float32)
    t = np.clip(y + rng.uniform(-0.4, 0.4) * (x - 0.5), 0.0, 1.0)[:, :, None]
    grid = top * (1.0 - t) + bottom * t
    blobs = Image.fromarray(rng.integers(0, 256, (7, 9, 3), dtype=np.uint8), "RGB")
    blobs = np.asarray(blobs.resize((gw, gh), Image.BILINEAR)).astype(np.float32)
    grid += (blobs - 127.5) * rng.uniform(0.15, 0.35)
    grid += (rng.random((gh, gw, 3), dtype=np.float32) - 0.5) * rng.uniform(25, 45)
    img = resized(np.clip(grid, 0, 255).astype(np.uint8), "RGB")
    # Fine structure (foliage, grain) in brightness, and a little sensor noise in every pixel.
    fine = rng.integers(0, 256, (1000, 1333), dtype=np.uint8)
    img += ((resized(fine, "L") - 127.5) * rng.uniform(0.065, 0.1))[:, :, None]
    img += rng.standard_normal((HEIGHT, WIDTH, 1), dtype=np.float32) * rng.uniform(2.3, 3.5)
    pic = Image.fromarray(np.clip(img, 0, 255).astype(np.uint8), "RGB")

    # Hard-edged shapes: buildings, poles, round things; edges cost bits as in real scenes.
    draw = ImageDraw.Draw(pic)
    for _ in range(int(rng.integers(6, 16))):
        colour = tuple(int(v) for v in rng.integers(0, 256, 3))
        x0, y0 = int(rng.integers(0, WIDTH - 200)), int(rng.integers(0, HEIGHT - 200))
        x1 = x0 + int(rng.integers(60, 1200))
        y1 = y0 + int(rng.integers(60, 1200))
        kind = int(rng.integers(0, 3))
        if kind == 0:
            draw.rectangle((x0, y0, x1, y1), fill=colour)
        elif kind == 1:
            draw.ellipse((x0, y0, x1, y1), fill=colour)
        else:
            draw.line((x0, y0, x1, y1), fill=colour, width=int(rng.integers(4, 40)))

    exif = Image.Exif()
    exif[0x010F] = "Benchcam"          # Make
    exif[0x0110] = "Benchcam 12"       # Model
    exif[0x0112] = 6 if index % ORIENTATION_EVERY == 0 else 1
    return pic, exif.tobytes(), int(rng.integers(92, 96))


def make(args):
    folder, index = args
    name = os.path.join(folder, "IMG_%04d.JPG" % index)
    if os.path.exists(name):
        return
    pic, exif, quality = photo(index)
    part = name + ".part"
    pic.save(part, "JPEG", quality=quality, exif=exif, subsampling="4:2:0")
    when = FIRST_TIME + 60 * index
    os.utime(part, (when, when))
    os.replace(part, name)


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else os.cpu_count() or 1
    done = os.path.join(folder, ".complete")
    if os.path.exists(done):
        return
    os.makedirs(folder, exist_ok=True)
    for stale in os.listdir(folder):
        if stale.endswith(".part"):
            os.remove(os.path.join(folder, stale))
    with multiprocessing.Pool(jobs) as pool:
        for i, _ in enumerate(pool.imap_unordered(make, [(folder, i) for i in
                                                         range(1, count + 1)]), 1):
            if i % 50 == 0:
                print("make_photos: %d of %d" % (i, count), flush=True)
    open(done, "wb").close()


if __name__ == "__main__":
    main()
