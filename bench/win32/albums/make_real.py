#!/usr/bin/env python3
"""Makes the images of a tree from make_trees.py real, once (a ".real" mark): each image file
that is no symbolic link becomes a hard link to one of a few small pictures of its type (800x600,
made with netpbm: JPEG for .jpg and .jpeg, PNG, GIF), so that thumbnails and covers exist. The
symbolic links stay as they are and now point at real pictures.

Usage: make_real.py TREE
"""
import os
import subprocess
import sys

KINDS = {"jpg": "jpeg", "jpeg": "jpeg", "png": "png", "gif": "gif"}
COUNT = 3  # distinct pictures of each type


def picture(path, kind, n):
    # A gradient with a few bands, different for each n: not one flat colour, so the decoders
    # and the thumbnail encoder do some work.
    w, h = 800, 600
    rows = []
    for y in range(h):
        row = bytearray(3 * w)
        for x in range(w):
            row[3 * x] = (x * 255 // w + 40 * n) & 255
            row[3 * x + 1] = (y * 255 // h) & 255
            row[3 * x + 2] = ((x + y) // (8 + 4 * n) * 37) & 255
        rows.append(bytes(row))
    ppm = b"P6 %d %d 255\n" % (w, h) + b"".join(rows)
    if kind == "jpeg":
        cmd = ["pnmtojpeg", "--quality=85"]
    elif kind == "png":
        cmd = ["pnmtopng"]
    else:
        cmd = ["sh", "-c", "pnmquant 256 | ppmtogif"]
    data = subprocess.run(cmd, input=ppm, capture_output=True, check=True).stdout
    with open(path, "wb") as f:
        f.write(data)


def main():
    top = sys.argv[1]
    done = os.path.join(top, ".real")
    if os.path.exists(done):
        return
    store = os.path.join(os.path.dirname(os.path.abspath(top)), ".pictures")
    os.makedirs(store, exist_ok=True)
    sources = {}
    for kind in set(KINDS.values()):
        for n in range(COUNT):
            path = os.path.join(store, "%s%d.%s" % (kind, n, kind))
            if not os.path.exists(path):
                picture(path, kind, n)
            sources.setdefault(kind, []).append(path)
    made = 0
    for folder, dirs, files in os.walk(top):
        for name in files:
            kind = KINDS.get(name.rsplit(".", 1)[-1].lower()) if "." in name else None
            path = os.path.join(folder, name)
            if kind is None or os.path.islink(path):
                continue
            os.unlink(path)
            os.link(sources[kind][made % COUNT], path)
            made += 1
    # Hard links share one time: the last file's time is what all of them show, which is
    # fine for a run where nothing changes.
    open(done, "wb").close()
    print("make_real: %d images of %s made real" % (made, top))


if __name__ == "__main__":
    main()
