#!/usr/bin/env python3
"""Makes the batch benchmark's trees under DATA, each once (a ".complete" mark):

  archive       an archive-shaped tree from a fixed seed: folders nested 1 to 6 deep, about a
                third of them holding 1 to 1,000 images (mostly a few dozen), sizes from a few KB
                to several MB as sparse files (no disk is used), about a fifth of the images
                symbolic links to other images, and many folders without images (notes, raw
                files, nothing at all)
  tree100x1000  100 folders of 1,000 images each
  tree5000x10   5,000 folders of 10 empty images each
  docs          a documentation-shaped tree from a fixed seed: 1,500 folders nested up to 9 deep,
                each with a few pages, sources or notes and nothing else, but for about one in
                forty that holds 1 to 12 small images (figures, screenshots)

Usage: make_trees.py DATA [NAME...]   (default: all four)
"""
import os
import random
import sys

EXTS = ["jpg", "JPG", "png", "PNG", "gif", "jpeg"]


def sparse(path, size, when):
    with open(path, "wb") as f:
        f.truncate(size)
    os.utime(path, (when, when))


def archive(top, rng):
    words = ["Holiday", "Rome", "Family", "Garden", "Birthday", "Scans", "Icons", "Export",
             "Screenshots", "Wedding", "Trip", "Snow", "Beach", "Misc", "Work", "Old", "New",
             "Kids", "Car", "House", "Caf\u00e9", "\u00c4pfel", "Zebra", "2nd copy", "raw"]
    folders = [top]
    os.makedirs(top, exist_ok=True)
    # Breadth: a few years, each with events, some events with sub-albums, down to depth 6.
    frontier = [(top, 0)]
    while frontier and len(folders) < 600:
        parent, depth = frontier.pop(0)
        if depth >= 6:
            continue
        children = rng.randint(1, 9) if depth < 2 else rng.choice([0, 0, 1, 2, 3, 4])
        for _ in range(children):
            name = rng.choice([str(rng.randint(1995, 2026)), rng.choice(words),
                               "%s %d" % (rng.choice(words), rng.randint(1, 99))])
            path = os.path.join(parent, name)
            if path in folders:
                continue
            os.makedirs(path, exist_ok=True)
            folders.append(path)
            frontier.append((path, depth + 1))
    images = []
    for folder in folders:
        kind = rng.random()
        if kind < 0.34:
            # Mostly a few dozen, now and then hundreds, a few near a thousand.
            n = min(1000, max(1, int(rng.paretovariate(0.9) * 8)))
            prefix = rng.choice(["IMG_", "DSC0", "P100", "Screenshot ", "icon-", "scan "])
            for i in range(n):
                name = "%s%04d.%s" % (prefix, rng.randint(0, 9999) * 10 + i % 10, rng.choice(EXTS))
                path = os.path.join(folder, name)
                if os.path.lexists(path):
                    continue
                if images and rng.random() < 0.21:
                    os.symlink(os.path.relpath(rng.choice(images), folder), path)
                    continue
                size = int(rng.choice([rng.uniform(2e3, 60e3), rng.uniform(0.3e6, 6e6)]))
                sparse(path, size, 946684800 + rng.randint(0, 800000000))
                images.append(path)
        elif kind < 0.7:
            for other in rng.sample(["notes.txt", "Thumbs.db", "desktop.ini", "a.xmp",
                                     "b.CR2", "index.html", "c.mov"], rng.randint(1, 4)):
                sparse(os.path.join(folder, other), rng.randint(0, 50000), 1000000000)


def docs(top, rng):
    words = ["api", "html", "_static", "examples", "reference", "guide", "modules", "classes",
             "tutorial", "images", "src", "include", "man", "changes", "en", "de", "search",
             "internals", "howto", "faq", "Caf\u00e9", "build"]
    others = ["index.html", "README", "changelog.gz", "copyright", "style.css", "search.js",
              "objects.inv", "genindex.html", "module.html", "notes.txt", "Makefile", "conf.py"]
    folders = [top]
    os.makedirs(top, exist_ok=True)
    frontier = [(top, 0)]
    while frontier and len(folders) < 1500:
        parent, depth = frontier.pop(rng.randrange(len(frontier)))
        if depth >= 9:
            continue
        for _ in range(rng.choice([1, 2, 2, 3, 4, 6])):
            path = os.path.join(parent, "%s%s" % (rng.choice(words),
                                                  rng.choice(["", "", "-%d" % rng.randint(1, 40)])))
            if path in folders:
                continue
            os.makedirs(path, exist_ok=True)
            folders.append(path)
            frontier.append((path, depth + 1))
    for folder in folders:
        for other in rng.sample(others, rng.randint(0, 8)):
            sparse(os.path.join(folder, other), rng.randint(0, 40000), 1000000000)
        if rng.random() < 0.025:
            for i in range(rng.randint(1, 12)):
                name = "%s%d.%s" % (rng.choice(["fig", "screenshot-", "diagram_"]), i,
                                    rng.choice(EXTS))
                sparse(os.path.join(folder, name), rng.randint(500, 80000),
                       946684800 + rng.randint(0, 800000000))


def uniform(top, folders, files, size):
    exts = ["gif", "jpg", "png", "GIF", "JPG", "Png"]
    for d in range(1, folders + 1):
        folder = os.path.join(top, ("Event %03d" if folders < 1000 else "Event %04d") % d)
        os.makedirs(folder, exist_ok=True)
        for i in range(files):
            key = ((d * files + i) * 2654435761) & 0xFFFFFFFF
            path = os.path.join(folder, "IMG_%08x_%d.%s" % (key, i, exts[i % len(exts)]))
            sparse(path, size(key, i), 946684800 + key % 700000000)
        for other in ["notes.txt", "thumbs.db"]:
            open(os.path.join(folder, other), "wb").close()


def main():
    data = sys.argv[1]
    names = sys.argv[2:] or ["archive", "tree100x1000", "tree5000x10", "docs"]
    for name in names:
        top = os.path.join(data, name)
        done = os.path.join(top, ".complete")
        if os.path.exists(done):
            continue
        os.makedirs(top, exist_ok=True)
        if name == "archive":
            archive(top, random.Random(20261215))
        elif name == "docs":
            docs(top, random.Random(20261216))
        elif name == "tree100x1000":
            uniform(top, 100, 1000, lambda key, i: 1000 + key % 5000000 if i % 7 else 0)
        elif name == "tree5000x10":
            uniform(top, 5000, 10, lambda key, i: 0)
        else:
            sys.exit("unknown tree " + name)
        open(done, "wb").close()
    os.makedirs(os.path.join(data, "empty"), exist_ok=True)


if __name__ == "__main__":
    main()
