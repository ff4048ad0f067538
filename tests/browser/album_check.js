// Browses the gallery pages of a folder tree in Chromium as a user does, with real clicks: from
// the top page, a click on each folder tile's cover and on its name leads to that folder's page,
// a click on the links of a page's heading (the folders above it) leads back up, until every
// page of the tree has been reached and the top page again. Every page reached is a gallery
// page with the folder tiles, counts and image tiles it should have; every cover loads; the
// heading links exactly the folders above it inside the tree; a click on a folder tile leaves
// the page (the viewer does not take it for a photo), and the viewer moves over the photos
// only. Nothing is fetched from outside the tree (every request the browser makes is recorded),
// the pages' script throws nothing, and no page holds or runs what a subfolder's page put into
// its marker: no dialog, no script but the page's own, no frame, no event handler attribute. It
// does so on the tree opened from its folder, from a copy elsewhere, and served over HTTP by
// Python's http.server on a free port of 127.0.0.1 (started and ended here; it serves the
// tree's parent folder, so that a way out of the tree is seen there too).
//
// Usage: node album_check.js TOP/Corvane.htm --pages FILE [--no-cover NAME]... [--crafted FILE]
//                            [--shots DIR] [--places folder,copy,http]
//   --pages FILE    UTF-8 lines FOLDER<TAB>IMAGE TILES<TAB>FOLDER TILES, one per page of the
//                   tree: FOLDER relative to the top with "/" ("." for the top), the folder
//                   tiles in page order as NAME=COUNT TEXT joined by "|"
//   --no-cover NAME a folder (its tile's name) whose tile has no picture
//   --crafted FILE  UTF-8 lines, each the name of a folder whose Corvane.htm someone else
//                   made (its marker's cover is markup or points elsewhere): its tile has no
//                   picture, and its page is not visited
//   --shots DIR     album-top.png (the top page) and album-june.png (the page of a folder
//                   named June, with its heading) go there
// Needs puppeteer-core on NODE_PATH (scripts/install-puppeteer.sh) and /usr/bin/chromium.
// Every fault is named on stderr; the exit status is then 1.
'use strict';
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');
const { cleanups, serve, launchBrowser } = require('./check_support');

const WAIT = 30000;  // the longest any one thing may take to show
const SCREEN = { width: 1280, height: 800 };
const PAGE = 'Corvane.htm';

function usage(message) {
  process.stderr.write(`album_check: ${message}\n`);
  process.exit(2);
}
const opts = { places: ['folder', 'copy', 'http'], noCover: new Set(), crafted: new Set() };
{
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i], value = () => (i + 1 < argv.length ? argv[++i] : usage(`${a} needs a value`));
    if (a === '--pages') opts.pages = value();
    else if (a === '--no-cover') opts.noCover.add(value());
    else if (a === '--crafted') {
      for (const name of fs.readFileSync(value(), 'utf8').split('\n')) if (name) opts.crafted.add(name);
    }
    else if (a === '--shots') opts.shots = value();
    else if (a === '--places') opts.places = value().split(',');
    else if (a.startsWith('--')) usage(`unknown option ${a}`);
    else if (opts.page) usage('one top page');
    else opts.page = path.resolve(a);
  }
  if (!opts.page || !opts.pages) usage('give the top page and --pages');
  if (!fs.existsSync(opts.page)) usage(`no page ${opts.page}`);
}

// The pages of the tree: folder -> {images, folders: [{name, count}]}.
const expected = new Map();
for (const line of fs.readFileSync(opts.pages, 'utf8').split('\n')) {
  if (!line.trim()) continue;
  const [folder, images, tiles] = line.split('\t');
  expected.set(folder, {
    images: Number(images),
    folders: (tiles || '').split('|').filter((t) => t).map((t) => {
      const at = t.indexOf('=');
      return { name: t.slice(0, at), count: t.slice(at + 1) };
    }),
  });
}
if (!expected.has('.')) usage('--pages has no line for the top folder "."');
const join = (folder, name) => (folder === '.' ? name : `${folder}/${name}`);
const topName = path.basename(path.dirname(opts.page));

let faults = 0, place = '';
function fault(message) {
  faults++;
  process.stderr.write(`album_check: FAIL [${place}] ${message}\n`);
}
function check(ok, message) {
  if (!ok) fault(message);
  return ok;
}
function note(message, since = faults) {
  if (faults === since) process.stdout.write(`album_check: [${place}] ${message}\n`);
}


// ---- One place: the tree under `base` (a URL ending in "/") -------------------------------

class Tour {
  constructor(browser, base) {
    this.browser = browser;
    this.base = base;
    this.reached = new Set();
  }

  // The address of a folder's page, each name percent-encoded from its UTF-8 bytes.
  url(folder) {
    const segments = folder === '.' ? [] : folder.split('/').map(encodeURIComponent);
    return this.base + segments.map((s) => s + '/').join('') + PAGE;
  }

  async open() {
    const page = await this.browser.newPage();
    await page.setViewport(SCREEN);
    page.on('pageerror', (e) => fault(`the page's script threw at ${page.url()}: ${e.message}`));
    page.on('dialog', (d) => {
      fault(`${page.url()} opened a ${d.type()} dialog: "${d.message()}"`);
      d.dismiss().catch(() => {});
    });
    this.requests = [];
    page.on('request', (r) => {
      const url = r.url();
      this.requests.push(url);
      // Over HTTP the browser itself asks the server for its icon; the page names none.
      const icon = this.base.startsWith('http:') && r.resourceType() === 'other' &&
                   url === new URL('/favicon.ico', this.base).href;
      check(url.startsWith(this.base) || url.startsWith('data:') || icon,
            `${page.url()} fetched ${url} (${r.resourceType()}), outside the tree ${this.base}`);
    });
    this.page = page;
    await page.goto(this.url('.'), { waitUntil: 'load', timeout: WAIT });
  }

  // What the page shows: its marker, heading, folder tiles and image tiles.
  read() {
    return this.page.evaluate(() => {
      const meta = document.querySelector('meta[name="Corvane-Gallery"]');
      const h4 = document.querySelector('h4');
      const figures = Array.from(document.querySelectorAll('div.gallery > figure'));
      const captionParts = (cap) => {
        let name = '', rest = '', side = 0;
        for (const n of cap ? cap.childNodes : []) {
          if (n.nodeName === 'BR') side = 1;
          else if (side) rest += n.textContent;
          else name += n.textContent;
        }
        return { name, rest: rest.trim() };
      };
      return {
        gallery: document.querySelectorAll('div.gallery').length,
        marker: meta && meta.getAttribute('content'),
        heading: h4 ? h4.textContent : null,
        up: h4 ? Array.from(h4.querySelectorAll('a'), (a) => ({ text: a.textContent, href: a.href })) : [],
        folders: figures.filter((f) => f.classList.contains('folder')).map((f) => {
          const cap = f.querySelector('figcaption'), img = f.querySelector('img');
          const cover = img && img.closest('a');
          const named = cap && cap.querySelector('a[href]');
          return {
            ...captionParts(cap), nopic: f.classList.contains('nopic'),
            img: img && { w: Number(img.getAttribute('width')), h: Number(img.getAttribute('height')) },
            coverHref: cover && cover.href, nameHref: named && named.href,
          };
        }),
        images: figures.filter((f) => !f.classList.contains('folder')).map((f) => {
          const a = f.querySelector('a[href]');
          return { hrefAttr: a && a.getAttribute('href'), broken: f.classList.contains('broken') };
        }),
        firstFolderAt: figures.findIndex((f) => f.classList.contains('folder')),
        lastFolderAt: figures.map((f) => f.classList.contains('folder')).lastIndexOf(true),
        firstImageAt: figures.findIndex((f) => !f.classList.contains('folder')),
      };
    });
  }

  // The page shown is the folder's gallery page, as it should be.
  async checkPage(folder) {
    const since = faults, want = expected.get(folder), page = this.page;
    check(page.url() === this.url(folder), `at ${page.url()}, expected ${this.url(folder)}`);
    this.reached.add(folder);
    const p = await this.read();
    if (!check(p.gallery === 1, `${page.url()}: ${p.gallery} DIV.gallery, not a gallery page`)) return;
    check(p.marker && /images=\d+; folders=\d+; cover=/.test(p.marker), `${folder}: the marker reads ${p.marker}`);
    // Folder tiles above the images, in order, with their counts, linking the folder's page.
    const names = p.folders.map((f) => `${f.name}=${f.rest}`).join('|');
    check(names === want.folders.map((f) => `${f.name}=${f.count}`).join('|'),
          `${folder}: the folder tiles read "${names}", expected "${want.folders.map((f) => `${f.name}=${f.count}`).join('|')}"`);
    check(p.images.length === want.images, `${folder}: ${p.images.length} image tiles, expected ${want.images}`);
    check(p.firstImageAt < 0 || p.lastFolderAt < p.firstImageAt, `${folder}: a folder tile after an image tile`);
    for (const f of p.folders) {
      const target = this.url(join(folder, f.name));
      check(f.nameHref === target, `${folder}: the name of "${f.name}" links ${f.nameHref}, expected ${target}`);
      const covered = !opts.noCover.has(f.name) && !opts.crafted.has(f.name);
      check(f.nopic === !covered && !!f.img === covered,
            `${folder}: the tile of "${f.name}" has ${f.img ? 'a' : 'no'} cover (class nopic: ${f.nopic})`);
      if (f.img) check(f.coverHref === target, `${folder}: the cover of "${f.name}" links ${f.coverHref}, expected ${target}`);
    }
    // The heading: its path, each folder above inside the tree a link to that folder's page,
    // nothing above the tree linked, the folder's own name plain.
    const parts = folder === '.' ? [] : folder.split('/');
    const up = [{ text: topName, href: this.url('.') }];
    for (let i = 1; i < parts.length; i++) up.push({ text: parts[i - 1], href: this.url(parts.slice(0, i).join('/')) });
    if (folder === '.') up.length = 0;
    check(JSON.stringify(p.up) === JSON.stringify(up),
          `${folder}: the heading links ${JSON.stringify(p.up)}, expected ${JSON.stringify(up)}`);
    const own = folder === '.' ? topName : parts[parts.length - 1];
    check(p.heading && p.heading.includes(`\\${own}\\*.`), `${folder}: the heading reads "${p.heading}"`);
    await this.checkCovers(folder);
    await this.checkOwnMarkupOnly(folder);
    note(`${folder}: a gallery page, ${p.folders.length} folder tiles, ${p.images.length} image tiles, ` +
         `${p.up.length} folders above linked`, since);
  }

  // Every cover, brought into sight (they load lazily), loads: a thumbnail in the tile's box.
  async checkCovers(folder) {
    const covers = await this.page.$$('div.gallery > figure.folder img');
    for (const img of covers) {
      await img.evaluate((e) => e.scrollIntoView({ block: 'center' }));
      // Loaded or failed; a picture that does neither within WAIT is a fault as well.
      await img.evaluate((e, wait) => (e.complete ? null : new Promise((r) => {
        e.addEventListener('load', r);
        e.addEventListener('error', r);
        setTimeout(r, wait);
      })), WAIT);
      const state = await img.evaluate((e) => ({
        src: e.currentSrc, nw: e.naturalWidth, nh: e.naturalHeight,
        w: e.getBoundingClientRect().width, h: e.getBoundingClientRect().height,
      }));
      // The box is shown at 4:3 whatever shape the cover has, in a row that fills the width:
      // from three quarters of the 267 x 200 box up to the box, never larger than its file.
      check(state.nw === 267 && state.nh === 200 && state.w <= 267.5 && state.w >= 267 * 0.75 &&
            Math.abs(state.w * 3 - state.h * 4) < 2,
            `${folder}: a cover ${state.src} loaded ${state.nw} x ${state.nh}, shown ${state.w} x ${state.h}; expected 4:3 from 200 x 150 to 267 x 200`);
    }
    await this.page.evaluate(() => scrollTo(0, 0));
  }

  // The page holds and has run only what Corvane writes (checked once its covers have loaded or
  // failed, so that an injected handler of theirs would have run): no payload's flag, one
  // script, no frame or other foreign element anywhere, no event handler attribute, and in its
  // head and tiles no element or attribute Corvane does not write there.
  async checkOwnMarkupOnly(folder) {
    const found = await this.page.evaluate(() => {
      const attributes = new Set(['name', 'content', 'charset', 'href', 'src', 'srcset', 'width',
                                  'height', 'loading', 'decoding', 'alt', 'class', 'style',
                                  // What a photo says of itself, on its tile for the viewer.
                                  'data-taken', 'data-make', 'data-model', 'data-exposure',
                                  'data-fnumber', 'data-iso', 'data-focal']);
      const elements = new Set(['META', 'TITLE', 'STYLE', 'FIGURE', 'A', 'IMG', 'FIGCAPTION', 'BR']);
      const own = Array.from(document.querySelectorAll('head *, div.gallery *'));
      const named = (list) => list.map((e) => e.tagName);
      return {
        flag: typeof window.corvanePwned === 'undefined' ? null : String(window.corvanePwned),
        scripts: document.scripts.length,
        foreign: named(Array.from(document.querySelectorAll(
          'iframe, frame, frameset, object, embed, base, link, form, svg, math, template, audio, video'))),
        handlers: Array.from(document.querySelectorAll('*')).flatMap((e) =>
          Array.from(e.attributes).filter((a) => /^on/i.test(a.name)).map((a) => `${e.tagName} ${a.name}`)),
        elements: named(own.filter((e) => !elements.has(e.tagName))),
        attributes: own.flatMap((e) => Array.from(e.attributes).filter((a) => !attributes.has(a.name))
          .map((a) => `${e.tagName} ${a.name}`)),
      };
    });
    check(found.flag === null, `${folder}: a payload ran (window.corvanePwned = ${found.flag})`);
    check(found.scripts === 1, `${folder}: ${found.scripts} SCRIPT elements, not the page's own alone`);
    check(!found.foreign.length, `${folder}: foreign elements: ${found.foreign.join(', ')}`);
    check(!found.handlers.length, `${folder}: event handler attributes: ${found.handlers.join(', ')}`);
    check(!found.elements.length, `${folder}: in its head or tiles, elements Corvane never writes there: ${found.elements.join(', ')}`);
    check(!found.attributes.length, `${folder}: in its head or tiles, attributes Corvane never writes: ${found.attributes.join(', ')}`);
  }

  // A real click on `handle`, which must lead to the page of `folder` and open no viewer.
  async follow(handle, folder, what) {
    const page = this.page;
    try {
      await Promise.all([page.waitForNavigation({ waitUntil: 'load', timeout: WAIT }), handle.click()]);
    } catch (e) {
      const state = await page.evaluate(() => {
        const d = document.querySelector('[role="dialog"]');
        return { url: location.href, viewer: !!d && !d.hidden };
      }).catch(() => ({}));
      fault(`${what}: no page came (at ${state.url}, viewer open: ${state.viewer}): ${e.message}`);
      return false;
    }
    return check(page.url() === this.url(folder), `${what} led to ${page.url()}, expected ${this.url(folder)}`);
  }

  // The tile of folder `name` on the page shown: its cover or its name's link.
  async tilePart(name, part) {
    const handles = await this.page.$$(`div.gallery > figure.folder ${part === 'cover' ? 'a > img' : 'figcaption > a'}`);
    for (const h of handles) {
      const text = await h.evaluate((e) => (e.tagName === 'IMG' ? e.alt : e.textContent));
      if (text === name) return h;
    }
    fault(`at ${this.page.url()}: no ${part} for the folder "${name}"`);
    return null;
  }

  // The heading's link to the page of `folder`, on the page shown.
  async upLink(folder) {
    const target = this.url(folder);
    for (const a of await this.page.$$('h4 a')) if ((await a.evaluate((e) => e.href)) === target) return a;
    fault(`at ${this.page.url()}: the heading has no link to ${target}`);
    return null;
  }

  // Up from the page of a folder below `folder` by its heading's link.
  async up(folder, from) {
    const a = await this.upLink(folder);
    return a && this.follow(a, folder, `in ${from}, the heading's link to ${folder}`);
  }

  // The page of `folder` is shown: each of its folder tiles by its cover (then back up by the
  // heading), then by its name and down that folder's tree, then back up.
  async visit(folder) {
    await this.checkPage(folder);
    for (const { name } of expected.get(folder).folders) {
      if (opts.crafted.has(name)) continue;  // its page is someone else's
      const child = join(folder, name);
      if (!expected.has(child)) {
        fault(`${folder}: the folder "${name}" has no line in ${opts.pages}`);
        continue;
      }
      if (!opts.noCover.has(name)) {
        const cover = await this.tilePart(name, 'cover');
        if (!cover || !(await this.follow(cover, child, `in ${folder}, a click on the cover of "${name}"`))) return;
        await this.checkPage(child);
        if (!(await this.up(folder, child))) return;
      }
      const link = await this.tilePart(name, 'name');
      if (!link || !(await this.follow(link, child, `in ${folder}, a click on the name "${name}"`))) return;
      if (name === 'June' && opts.shots && place === 'folder')
        await this.page.screenshot({ path: path.join(opts.shots, 'album-june.png'), fullPage: true });
      await this.visit(child);
      if (!(await this.up(folder, child))) return;
      await this.checkPage(folder);
    }
  }

  // From the deepest page straight to the top by the heading's first link.
  async downAndToTheTop() {
    const since = faults;
    let folder = '.', depth = 0;
    const deepest = [...expected.keys()].reduce((a, b) => (b.split('/').length > a.split('/').length ? b : a));
    if (deepest === '.') return;
    for (const name of deepest.split('/')) {
      const child = join(folder, name);
      const link = await this.tilePart(name, 'name');
      if (!link || !(await this.follow(link, child, `in ${folder}, a click on the name "${name}"`))) return;
      folder = child;
      depth++;
    }
    // On a phone the heading's links and the tiles' are tap targets of at least 24 x 24 px.
    await this.page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    const small = await this.page.evaluate(() => Array.from(document.querySelectorAll('h4 a, .gallery a[href]'))
      .map((a) => [a.textContent, a.getBoundingClientRect()])
      .filter(([, b]) => b.width < 24 || b.height < 24).map(([t, b]) => `"${t}" ${b.width} x ${b.height}`));
    const headingLinks = await this.page.evaluate(() => document.querySelectorAll('h4 a').length);
    for (const s of small) fault(`${folder} on a 390 px phone: the link ${s} is a tap target below 24 x 24 px`);
    await this.page.setViewport(SCREEN);
    if (await this.up('.', folder)) await this.checkPage('.');
    note(`from ${deepest}, ${depth} levels down, the heading's first link leads to the top; on a phone its ${headingLinks} links and its tiles' are tap targets of 24 px and more`, since);
  }

  // On a page with photos and folder tiles, the viewer goes over the photos alone: from the
  // first photo, Left stays on it; Right to the last visits each photo once and no folder.
  async checkViewer() {
    const since = faults, page = this.page;
    const p = await this.read();
    const photos = p.images.filter((t) => !t.broken && t.hrefAttr).map((t) => '#' + t.hrefAttr);
    if (!photos.length || !p.folders.length) return;
    const viewerHash = () => page.evaluate(() => {
      const d = document.querySelector('[role="dialog"]');
      return d && !d.hidden && getComputedStyle(d).display !== 'none' ? location.hash : null;
    });
    const first = await page.$('div.gallery > figure:not(.folder) a > img');
    await first.click();
    try {
      await page.waitForFunction((h) => {
        const d = document.querySelector('[role="dialog"]');
        return d && !d.hidden && location.hash === h;
      }, { timeout: WAIT, polling: 50 }, photos[0]);
    } catch (e) {
      fault(`a click on the first photo did not show it in the viewer (at ${page.url()})`);
      return;
    }
    const seen = [await viewerHash()];
    await page.keyboard.press('ArrowLeft');
    await new Promise((r) => setTimeout(r, 200));
    check(await viewerHash() === photos[0], `Left at the first photo: the viewer shows ${await viewerHash()}`);
    for (let i = 0; i < photos.length + 1; i++) {
      await page.keyboard.press('ArrowRight');
      await new Promise((r) => setTimeout(r, 200));
      const h = await viewerHash();
      if (h !== seen[seen.length - 1]) seen.push(h);
    }
    check(JSON.stringify(seen) === JSON.stringify(photos),
          `the viewer went through ${JSON.stringify(seen)}, expected the photos ${JSON.stringify(photos)}`);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !location.hash, { timeout: WAIT, polling: 50 }).catch(() => fault('Esc did not close the viewer'));
    note(`the viewer goes over the ${photos.length} photos alone, past ${p.folders.length} folder tiles`, since);
  }

  async run() {
    const since = faults;
    try {
      await this.open();
      if (opts.shots && place === 'folder')
        await this.page.screenshot({ path: path.join(opts.shots, 'album-top.png'), fullPage: true });
      await this.checkViewer();
      await this.visit('.');
      await this.downAndToTheTop();
      for (const folder of expected.keys()) check(this.reached.has(folder), `the page of ${folder} was never reached`);
      note(`every page of the tree reached by clicks (${this.reached.size}) and back to the top`, since);
      note(`${this.requests.length} requests, all inside the tree`, since);
    } catch (e) {
      fault(`stopped: ${e.stack || e}`);
    } finally {
      if (this.page) await this.page.close().catch(() => {});
    }
  }
}

async function main() {
  const { browser, tmp } = await launchBrowser('album-check-');
  if (opts.shots) fs.mkdirSync(opts.shots, { recursive: true });
  try {
    const folder = path.dirname(opts.page);
    for (place of opts.places) {
      if (place === 'folder') {
        await new Tour(browser, pathToFileURL(folder).href + '/').run();
      } else if (place === 'copy') {
        // Elsewhere, under a name that needs care in a URL too.
        const copy = path.join(tmp, 'a copy #2 100% \u00fc', path.basename(folder));
        fs.cpSync(folder, copy, { recursive: true });
        await new Tour(browser, pathToFileURL(copy).href + '/').run();
      } else if (place === 'http') {
        const { port, server } = await serve(path.dirname(folder));
        try {
          await new Tour(browser, `http://127.0.0.1:${port}/${encodeURIComponent(path.basename(folder))}/`).run();
        } finally {
          server.kill('SIGKILL');
        }
      } else {
        usage(`unknown place ${place}`);
      }
    }
  } finally {
    await browser.close().catch(() => {});
  }
}

main().then(() => {
  place = 'all';
  if (faults) fault(`${faults} fault(s) in the tree of ${opts.page}`);
  else note(`${opts.page}: all checks passed in ${opts.places.join(', ')}`);
  process.exitCode = faults ? 1 : 0;
}, (e) => {
  place = 'all';
  fault(`stopped: ${e.stack || e}`);
  process.exitCode = 1;
});
