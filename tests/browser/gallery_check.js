// Checks a gallery page in Chromium as its user sees it, with real clicks and key presses: the
// thumbnails of the first screen, every thumbnail and linked photo loading, the captions, the
// grid's rows filling its width from a phone's width to a wide screen, a phone's rows of three and
// more with tap targets of 24 px and captions that fit, and the viewer (opened by a click or from
// the address, as written, decoded or escaped otherwise, moved by the keys and its buttons, the
// previous and next buttons disabled at the ends, closed by Esc, a click beside the photo, its
// button and the browser's Back; the address's fragment, the focus and the grid's place after
// it, also when the window changed meanwhile; the next photo fetched ahead; a sideways photo
// upright; taps and swipes on a phone's screen; Ctrl, Shift and middle clicks left to the
// browser; its keys the page's while it is closed). The page's script must throw nothing. It
// does so on the page opened from its folder, from a copy of the folder elsewhere and served
// over HTTP by Python's http.server on a free port of 127.0.0.1.
//
// Usage: node gallery_check.js PAGE.htm --names FILE [--first-screen N] [--phone-screen N]
//                              [--pages N] [--turned NAME]
//                              [--shots DIR] [--label TEXT] [--places folder,copy,http]
//   --names FILE      UTF-8 lines NAME<TAB>WIDTH<TAB>HEIGHT, one per tile in any order: the
//                     thumbnail's made size; "0 0" for a tile nothing decodes ("nopic broken"),
//                     "- -" for a tile without a picture that the viewer still shows ("nopic")
//   --first-screen N  at least N thumbnails wholly inside the first 1280x800 screen at their
//                     made size (default 1)
//   --phone-screen N  at least N photos wholly inside the first screen of a 390x844 phone
//                     (default 1)
//   --pages N         the folder has more photos than a page holds, on N pages: they are
//                     checked for reaching every photo by the pages' links without script, the
//                     viewer crossing from page to page and opening a later page's photo by
//                     its address, and on a phone (instead of the checks of a page's tiles)
//   --turned NAME     a camera's sideways photo (stored red left, blue right, EXIF orientation
//                     6): the viewer must show it red above blue
//   --shots DIR       pictures of the grid and of the open viewer go there, named after --label
// Needs puppeteer-core on NODE_PATH (scripts/install-puppeteer.sh) and /usr/bin/chromium.
// Every fault is named on stderr; the exit status is then 1.
'use strict';
const fs = require('fs');
const path = require('path');
const http = require('http');
const { fileURLToPath } = require('url');
// What leaves the machine as it was (the HTTP server, the copy, the browser's profile) goes into
// `cleanups`.
const { cleanups, launchBrowser, atPlace } = require('./check_support');

const WAIT = 30000;  // the longest any one thing may take to show
// Once something has failed, what follows it is not waited for as long: one fault tends to
// bring a row of others.
const patience = () => (faults ? 3000 : WAIT);
const SCREEN = { width: 1280, height: 800 };

function usage(message) {
  process.stderr.write(`gallery_check: ${message}\n`);
  process.exit(2);
}
const opts = { firstScreen: 1, phoneScreen: 1, places: ['folder', 'copy', 'http'], label: 'gallery' };
{
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i], value = () => (i + 1 < argv.length ? argv[++i] : usage(`${a} needs a value`));
    if (a === '--names') opts.names = value();
    else if (a === '--first-screen') opts.firstScreen = Number(value());
    else if (a === '--phone-screen') opts.phoneScreen = Number(value());
    else if (a === '--pages') opts.pages = Number(value());
    else if (a === '--turned') opts.turned = value();
    else if (a === '--shots') opts.shots = value();
    else if (a === '--label') opts.label = value();
    else if (a === '--places') opts.places = value().split(',');
    else if (a.startsWith('--')) usage(`unknown option ${a}`);
    else if (opts.page) usage('one page at a time');
    else opts.page = path.resolve(a);
  }
  if (!opts.page || !opts.names) usage('give a page and --names');
  if (!fs.existsSync(opts.page)) usage(`no page ${opts.page}`);
}

// The tiles the page must have: name -> {w, h, kind}.
const expected = new Map();
for (const line of fs.readFileSync(opts.names, 'utf8').split('\n')) {
  if (!line.trim()) continue;
  const [name, w, h] = line.split('\t');
  const kind = w === '-' ? 'nopic' : w === '0' && h === '0' ? 'broken' : 'picture';
  expected.set(name, { w: Number(w), h: Number(h), kind });
}

let faults = 0, place = '';
function fault(message) {
  faults++;
  process.stderr.write(`gallery_check: FAIL [${place}] ${message}\n`);
}
function check(ok, message) {
  if (!ok) fault(message);
  return ok;
}
// Says what passed: nothing when a fault came up since `since` (the count of faults then).
function note(message, since = faults) {
  if (faults === since) process.stdout.write(`gallery_check: [${place}] ${message}\n`);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const squash = (s) => s.replace(/\s+/g, ' ').trim();

// Whether the file a link leads to is there: from the disk for file URLs, a GET for HTTP.
function linkTargetExists(url) {
  if (url.startsWith('file:')) return Promise.resolve(fs.existsSync(fileURLToPath(url)));
  return new Promise((resolve) => {
    http.get(url, (res) => {
      res.resume();
      resolve(res.statusCode === 200);
    }).on('error', () => resolve(false));
  });
}

// ---- In the page ----------------------------------------------------------------------------

// The tiles as the page has them, in page order.
function readTiles(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('.gallery > figure'), (f) => {
    const a = f.querySelector('a[href]'), img = f.querySelector('img');
    const cap = f.querySelector('figcaption');
    let name = '', rest = '', side = 0;
    for (const n of cap ? cap.childNodes : []) {
      if (n.nodeName === 'BR') side = 1;
      else if (side) rest += n.textContent;
      else name += n.textContent;
    }
    return {
      name, rest, caption: !!cap, broken: f.classList.contains('broken'),
      nopic: f.classList.contains('nopic'),
      hrefAttr: a && a.getAttribute('href'), href: a && a.href,
      img: img && { w: Number(img.getAttribute('width')), h: Number(img.getAttribute('height')) },
    };
  }));
}

// The viewer as shown: the dialog, its photo and what it reads.
function viewer(page) {
  return page.evaluate(() => {
    const d = document.querySelector('[role="dialog"]');
    const shown = (e) => !!e && !e.hidden && getComputedStyle(e).display !== 'none' &&
      getComputedStyle(e).visibility === 'visible' && e.getBoundingClientRect().width > 0;
    const r = {
      open: shown(d), hash: location.hash, href: location.href, length: history.length,
      scroll: [scrollX, scrollY], inner: [innerWidth, innerHeight],
      focus: document.activeElement && document.activeElement.outerHTML.slice(0, 120),
    };
    if (!r.open) return r;
    const img = d.querySelector('img'), box = img && img.getBoundingClientRect();
    r.modal = d.getAttribute('aria-modal');
    r.label = d.getAttribute('aria-label') || (d.getAttribute('aria-labelledby') || '')
      .split(' ').map((id) => (document.getElementById(id) || {}).textContent || '').join(' ');
    r.focusInside = d.contains(document.activeElement);
    r.text = '';
    for (const n of d.querySelectorAll('*')) {
      if (n.closest('button') || n.children.length) continue;
      r.text += ' ' + n.textContent;
    }
    r.buttons = Array.from(d.querySelectorAll('button'), (b) => b.getAttribute('aria-label'));
    r.photo = img && {
      src: img.currentSrc, complete: img.complete, nw: img.naturalWidth, nh: img.naturalHeight,
      visible: shown(img), x: box.left, y: box.top, w: box.width, h: box.height,
    };
    return r;
  });
}

// Waits until the viewer shows the photo at `href`, loaded; gives the viewer's state.
async function waitForPhoto(page, href) {
  try {
    await page.waitForFunction((href) => {
      const d = document.querySelector('[role="dialog"]'), img = d && d.querySelector('img');
      return img && !d.hidden && img.currentSrc === href && img.complete && img.naturalWidth > 0 &&
        getComputedStyle(img).visibility === 'visible';
    }, { timeout: patience(), polling: 50 }, href);
  } catch (e) {
    const v = await viewer(page);
    fault(`the viewer did not show ${href}: ${JSON.stringify(v.photo || v)}`);
  }
  return viewer(page);
}
async function waitForClosed(page) {
  try {
    await page.waitForFunction(() => {
      const d = document.querySelector('[role="dialog"]');
      return (!d || d.hidden || getComputedStyle(d).display === 'none') && !location.hash;
    }, { timeout: patience(), polling: 50 });
  } catch (e) {
    fault(`the viewer did not close: ${JSON.stringify(await viewer(page))}`);
  }
  return viewer(page);
}

// Waits until every picture in sight has loaded or failed.
function waitForPicturesInSight(page) {
  return page.waitForFunction(() => Array.from(document.images).every((img) => {
    const r = img.getBoundingClientRect();
    return img.complete || r.bottom < 0 || r.top > innerHeight || img.closest('[role="dialog"]');
  }), { timeout: WAIT, polling: 50 });
}

// The colours at a quarter and three quarters of the height of a part of the screen, from a
// screenshot of it (decoded by the page from a data: URL, which no origin rule stops).
async function colours(page, clip) {
  const png = await page.screenshot({ clip, encoding: 'base64' });
  return page.evaluate(async (png) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + png;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.naturalWidth;
    c.height = img.naturalHeight;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const at = (y) => Array.from(g.getImageData(c.width >> 1, Math.floor(c.height * y), 1, 1).data.slice(0, 3));
    return { top: at(0.25), bottom: at(0.75) };
  }, png);
}

// ---- The checks -----------------------------------------------------------------------------

async function checkTiles(page, tiles) {
  const since = faults;
  const seen = new Map();
  for (const t of tiles) {
    check(t.caption && t.name, `a tile without a caption's name: ${JSON.stringify(t)}`);
    seen.set(t.name, (seen.get(t.name) || 0) + 1);
    const want = expected.get(t.name);
    if (!want) continue;
    check(/Bytes/.test(t.rest), `"${t.name}": the caption has no size and date: "${t.rest}"`);
    check(t.href, `"${t.name}": no link`);
    const kind = t.broken ? 'broken' : t.nopic ? 'nopic' : 'picture';
    check(kind === want.kind, `"${t.name}": a ${kind} tile, expected ${want.kind}`);
    if (kind === 'picture' && t.img)
      check(t.img.w === want.w && t.img.h === want.h,
            `"${t.name}": WIDTH x HEIGHT ${t.img.w} x ${t.img.h}, expected ${want.w} x ${want.h}`);
    check((kind === 'picture') === !!t.img, `"${t.name}": ${t.img ? 'an' : 'no'} IMG in a ${kind} tile`);
  }
  for (const [name, n] of seen) {
    check(expected.has(name), `a caption reads "${name}", which is none of the names`);
    check(n === 1, `${n} captions read "${name}"`);
  }
  for (const name of expected.keys()) check(seen.has(name), `no caption reads "${name}"`);
  note(`${tiles.length} tiles, captions read as the ${expected.size} names`, since);
}

// How a picture may be drawn (in the page): its aspect kept, on a screen with room for it never
// below three quarters of its made size (rows start a little lower than the box and grow to fill
// the width), never larger than its file allows (twice its made size with a 2x file, its own
// size when it is its own picture).
function pictureFaults() {
  return `(${(img, room) => {
    const w = Number(img.getAttribute('width')), h = Number(img.getAttribute('height'));
    const r = img.getBoundingClientRect(), most = img.getAttribute('srcset') ? 2 : 1;
    const out = [];
    if (Math.abs(r.width * h - r.height * w) > Math.max(w, h))
      out.push(`shown ${r.width} x ${r.height}, made ${w} x ${h}: not its aspect`);
    if (r.width > w * most + 0.5)
      out.push(`shown ${r.width} wide, made ${w}: more than its file allows (${most}x)`);
    if (room && r.width < w * 0.75 - 0.5)
      out.push(`shown ${r.width} wide, made ${w}: below three quarters of it in a window of ${room} px`);
    return out;
  }})`;
}

// The first screen at 1280x800: thumbnails wholly inside it, loaded, drawn as pictureFaults allows.
async function checkFirstScreen(page) {
  const since = faults;
  await waitForPicturesInSight(page);
  const inSight = await page.evaluate((faultsOf) => {
    const right = document.documentElement.clientWidth, faults = eval(faultsOf);
    return Array.from(document.querySelectorAll('.gallery img')).filter((img) => {
      const r = img.getBoundingClientRect();
      return r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= right &&
        img.complete && img.naturalWidth > 0 && !faults(img, right).length;
    }).length;
  }, pictureFaults());
  check(inSight >= opts.firstScreen,
        `${inSight} thumbnails wholly in the first ${SCREEN.width}x${SCREEN.height} screen at three quarters of their made size or more, expected at least ${opts.firstScreen}`);
  note(`${inSight} thumbnails wholly in the first screen at three quarters of their made size or more (at least ${opts.firstScreen})`, since);
}

// Scrolls through the page as a reader does (the pictures load lazily), then: every picture
// loaded at its WIDTH x HEIGHT and drawn as pictureFaults allows.
async function checkEveryPicture(page) {
  const since = faults;
  for (let y = 0; ; y += 600) {
    await page.evaluate((y) => scrollTo(0, y), y);
    await waitForPicturesInSight(page);
    const end = await page.evaluate(() => scrollY + innerHeight >= document.documentElement.scrollHeight);
    if (end) break;
  }
  const wrong = await page.evaluate((faultsOf) => {
    const faults = eval(faultsOf), room = document.documentElement.clientWidth;
    return Array.from(document.querySelectorAll('.gallery img'), (img) => {
      const w = Number(img.getAttribute('width')), h = Number(img.getAttribute('height'));
      const f = faults(img, room);
      if (!img.complete || img.naturalWidth !== w || img.naturalHeight !== h)
        f.push(`loaded ${img.naturalWidth} x ${img.naturalHeight}, made ${w} x ${h}`);
      return f.length ? `${img.getAttribute('src')}: ${f.join('; ')}` : null;
    }).filter((x) => x);
  }, pictureFaults());
  for (const w of wrong) fault(`a thumbnail: ${w}`);
  await page.evaluate(() => scrollTo(0, 0));
  note('every thumbnail loaded at its WIDTH x HEIGHT, drawn at three quarters of it or more and within its file', since);
}

// Every link leads to a file that is there, and every photo but the broken ones loads.
async function checkLinks(page, tiles) {
  const since = faults;
  for (const t of tiles) {
    if (!t.href) continue;
    check(await linkTargetExists(t.href), `"${t.name}": its link ${t.href} leads to no file`);
    if (t.broken) continue;
    const size = await page.evaluate((href) => new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve([img.naturalWidth, img.naturalHeight]);
      img.onerror = () => resolve(null);
      img.src = href;
    }), t.href);
    check(size && size[0] > 0, `"${t.name}": the photo ${t.href} does not load`);
  }
  note('every link leads to its file, every photo loads', since);
}

// The grid's rows in the page: each row's tiles (left to right), its right end and whether every
// picture in it is as large as its file allows (such a row may end short of the edge).
function rowsSource() {
  return `(${() => {
    const grid = document.querySelector('.gallery'), g = grid.getBoundingClientRect();
    const style = getComputedStyle(grid);
    const right = g.right - parseFloat(style.paddingRight);
    const rows = [];
    for (const f of grid.querySelectorAll(':scope > figure')) {
      const b = f.getBoundingClientRect(), img = f.querySelector('img');
      const last = rows[rows.length - 1];
      const tile = { left: b.left, right: b.right, width: b.width, nopic: !img,
                     h: img ? img.getBoundingClientRect().height : 0,
                     full: !img || b.width >= Number(img.getAttribute('width')) *
                       (img.getAttribute('srcset') ? 2 : 1) - 0.5 };
      if (last && b.left > last.tiles[last.tiles.length - 1].left) last.tiles.push(tile);
      else rows.push({ tiles: [tile] });
    }
    for (const r of rows) {
      r.end = r.tiles[r.tiles.length - 1].right;
      r.grown = r.tiles.every((t) => t.full);
    }
    return { rows, right };
  }})`;
}

// The grid from a phone's width to a wide screen: nothing wider than the window, every picture
// whole with its aspect kept and within its file, every row but the last ending within 4 px of
// the grid's right edge, the pictures of a row of one height (but those grown as far as their
// file allows), the last row no higher than those above it.
async function checkReflow(page) {
  const since = faults;
  const firstRows = [];
  for (const width of [240, 360, 1280, 2560]) {
    await page.setViewport({ width, height: 800 });
    const r = await page.evaluate((faultsOf, rowsOf) => {
      const room = document.documentElement.clientWidth, out = [], faults = eval(faultsOf);
      for (const img of document.querySelectorAll('.gallery img')) {
        const b = img.getBoundingClientRect();
        if (b.left < 0 || b.right > room) out.push(`"${img.alt}" from ${b.left} to ${b.right} of ${room} px`);
        for (const f of faults(img, 0)) out.push(`"${img.alt}" ${f}`);
      }
      const { rows, right } = eval(rowsOf)();
      rows.forEach((row, i) => {
        if (i < rows.length - 1 && !row.grown && Math.abs(right - row.end) > 4)
          out.push(`row ${i + 1} of ${row.tiles.length} tiles ends at ${row.end}, the grid at ${right}`);
        const heights = row.tiles.filter((t) => !t.nopic && !t.full).map((t) => t.h);
        if (heights.length && Math.max(...heights) - Math.min(...heights) > 1.5)
          out.push(`row ${i + 1}: pictures ${Math.min(...heights)} to ${Math.max(...heights)} px high`);
      });
      // The last row stays as it starts: no higher than the rows above it.
      const tallest = (row) => Math.max(0, ...row.tiles.filter((t) => !t.nopic).map((t) => t.h));
      const above = Math.max(0, ...rows.slice(0, -1).map(tallest));
      if (rows.length > 1 && tallest(rows[rows.length - 1]) > above + 1.5)
        out.push(`the last row's pictures are ${tallest(rows[rows.length - 1])} px high, those above at most ${above}`);
      return { out, firstRow: rows.length ? rows[0].tiles.length : 0,
               over: document.documentElement.scrollWidth - room };
    }, pictureFaults(), rowsSource());
    firstRows.push(r.firstRow);
    check(r.over <= 0, `at ${width} px the page is ${r.over} px wider than the window`);
    for (const o of r.out) fault(`at ${width} px: ${o}`);
    if (width === 360 && opts.shots && place === 'folder')
      await page.screenshot({ path: path.join(opts.shots, `${opts.label}-360.png`) });
  }
  await page.setViewport(SCREEN);
  await page.evaluate(() => scrollTo(0, 0));
  note(`the rows fill the grid from 240 to 2560 px: ${firstRows.join(', ')} tiles in the first row`, since);
}

// A phone of 390 x 844 CSS px at scale 3: at least 3 tiles in every row but the
// last, at least --phone-screen photos wholly on the first screen, the heading's links and the
// tiles' links tap targets of at least 24 x 24 px, every caption within its tile.
async function checkPhone(browser, base) {
  const since = faults;
  const page = await newPage(browser);
  try {
    await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    await page.goto(base, { waitUntil: 'load', timeout: WAIT });
    await waitForPicturesInSight(page);
    const r = await page.evaluate((rowsOf) => {
      const out = [], { rows } = eval(rowsOf)();
      rows.forEach((row, i) => {
        if (i < rows.length - 1 && row.tiles.length < 3)
          out.push(`row ${i + 1} holds ${row.tiles.length} photos`);
      });
      const small = (e) => {
        const b = e.getBoundingClientRect();
        return b.width < 24 || b.height < 24 ? `${b.width} x ${b.height}` : null;
      };
      for (const a of document.querySelectorAll('h4 a, .pages a, .gallery a[href]')) {
        const s = small(a);
        if (s) out.push(`the link "${a.textContent || a.getAttribute('href')}" is a tap target of ${s}`);
      }
      for (const c of document.querySelectorAll('.gallery figcaption'))
        if (c.scrollWidth > c.clientWidth + 1 || c.scrollHeight > c.clientHeight + 1)
          out.push(`the caption "${c.textContent}" is cut: ${c.scrollWidth} x ${c.scrollHeight} in ${c.clientWidth} x ${c.clientHeight}`);
      const wholly = Array.from(document.querySelectorAll('.gallery img')).filter((img) => {
        const b = img.getBoundingClientRect();
        return b.top >= 0 && b.bottom <= innerHeight && b.left >= 0 && b.right <= innerWidth;
      }).length;
      return { out, wholly, perRow: rows.map((row) => row.tiles.length) };
    }, rowsSource());
    for (const o of r.out) fault(`on a 390 px phone: ${o}`);
    check(r.wholly >= opts.phoneScreen,
          `on a 390 px phone ${r.wholly} photos wholly on the first screen, expected at least ${opts.phoneScreen}`);
    if (opts.shots && place === 'folder')
      await page.screenshot({ path: path.join(opts.shots, `${opts.label}-390.png`) });
    note(`on a 390 px phone: ${r.wholly} photos wholly on the first screen, rows of ${r.perRow.slice(0, 6).join(', ')}..., tap targets of 24 px and more, captions whole`, since);
  } finally {
    await page.close();
  }
}

// What every shown photo must be: the tile's link, its caption, the fragment, fitted to the
// window with its aspect kept, and the photo after it (in the direction of travel) fetched.
async function checkShown(page, v, tile, ahead, what) {
  if (!v.open || !v.photo) return check(false, `${what}: the viewer is not open`);
  const p = v.photo;
  check(v.hash === '#' + tile.hrefAttr, `${what}: the fragment is "${v.hash}", expected "#${tile.hrefAttr}"`);
  check(squash(v.text).includes(squash(tile.name)) && squash(v.text).includes(squash(tile.rest)),
        `${what}: the caption reads "${squash(v.text)}", expected "${tile.name}" and "${squash(tile.rest)}"`);
  const [iw, ih] = v.inner, fit = Math.min(1, iw / p.nw, ih / p.nh), scale = p.w / p.nw;
  check(p.x >= 0 && p.y >= 0 && p.x + p.w <= iw + 0.5 && p.y + p.h <= ih + 0.5,
        `${what}: the photo (${p.w} x ${p.h} at ${p.x}, ${p.y}) is not inside the ${iw} x ${ih} window`);
  check(Math.abs(p.w / p.h - p.nw / p.nh) < 0.02 && scale <= 1.001 && scale >= 0.8 * fit,
        `${what}: the photo of ${p.nw} x ${p.nh} is shown ${p.w} x ${p.h} in a ${iw} x ${ih} window`);
  check(v.focusInside, `${what}: the focus is outside the viewer: ${v.focus}`);
  if (ahead && !await fetched(page, ahead.href))
    fault(`${what}: the next photo ${ahead.href} was not fetched`);
  return true;
}

// Whether the page fetched `href`: in its resource timing entries; Chromium makes none for
// file URLs, so there the browser's own record of the page's requests has to do.
async function fetched(page, href) {
  try {
    if (href.startsWith('file:')) {
      for (const end = Date.now() + patience(); !page.requested.has(href); await sleep(50))
        if (Date.now() > end) throw new Error('not fetched');
    } else {
      await page.waitForFunction((href) => performance.getEntriesByType('resource')
        .some((e) => e.name === href), { timeout: patience(), polling: 50 }, href);
    }
    return true;
  } catch (e) {
    return false;
  }
}

async function press(page, key, tile, ahead, what) {
  await page.keyboard.press(key);
  const v = await waitForPhoto(page, tile.href);
  await checkShown(page, v, tile, ahead, what);
  return v;
}

// A point of the viewer beside the photo and its buttons.
function besidePhoto(page) {
  return page.evaluate(() => {
    const d = document.querySelector('[role="dialog"]');
    for (const [x, y] of [[0.5, 0.01], [0.15, 0.25], [0.85, 0.75], [0.02, 0.02], [0.5, 0.98]]) {
      const px = Math.round(innerWidth * x), py = Math.round(innerHeight * y);
      const e = document.elementFromPoint(px, py);
      if (e && d.contains(e) && e.nodeName !== 'IMG' && !e.closest('button')) return [px, py];
    }
    return null;
  });
}

function tileHandle(page, index, part) {
  return page.evaluateHandle((index, part) =>
    document.querySelectorAll('.gallery > figure')[index].querySelector(part), index, part);
}

function fitsInSight(page, index) {
  return page.evaluate((index) => {
    const r = document.querySelectorAll('.gallery > figure')[index].getBoundingClientRect();
    return r.top >= -1 && r.left >= -1 && r.bottom <= innerHeight + 1 && r.right <= innerWidth + 1;
  }, index);
}
function focusedTile(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('.gallery > figure'))
    .findIndex((f) => f.contains(document.activeElement) && document.activeElement.nodeName === 'A'));
}

// The viewer's previous and next buttons as a screen reader has them (disabled or not), and
// whether a disabled one is drawn fainter than an enabled one.
async function arrowButtons(page) {
  const found = {};
  (function walk(n) {
    if (!n) return;
    if (n.role === 'button' && /prev|next/i.test(n.name || ''))
      found[/prev/i.test(n.name) ? 'prev' : 'next'] = !!n.disabled;
    (n.children || []).forEach(walk);
  })(await page.accessibility.snapshot());
  const opacity = await page.evaluate(() => {
    const o = {};
    for (const b of document.querySelectorAll('[role="dialog"] button')) {
      const label = b.getAttribute('aria-label') || '';
      if (/prev|next/i.test(label)) o[/prev/i.test(label) ? 'prev' : 'next'] = Number(getComputedStyle(b).opacity);
    }
    return o;
  });
  return { prev: found.prev, next: found.next, opacity };
}
// The previous button disabled at the first photo only, the next one at the last only.
async function checkArrowButtons(page, atFirst, atLast, what) {
  const says = (b) => `previous ${b.prev ? 'disabled' : 'enabled'}, next ${b.next ? 'disabled' : 'enabled'}`;
  let b;
  for (const end = Date.now() + patience(); ; await sleep(50)) {
    b = await arrowButtons(page);
    if ((b.prev === atFirst && b.next === atLast) || Date.now() > end) break;
  }
  check(b.prev === atFirst && b.next === atLast,
        `${what}: the buttons read ${says(b)}, expected ${says({ prev: atFirst, next: atLast })}`);
  if (atFirst !== atLast) {
    const faint = atFirst ? b.opacity.prev : b.opacity.next, plain = atFirst ? b.opacity.next : b.opacity.prev;
    check(faint < plain, `${what}: the disabled button is drawn at opacity ${faint}, the enabled one at ${plain}`);
  }
}

async function checkViewer(page, tiles, base) {
  const since = faults;
  const shown = tiles.map((t, i) => ({ ...t, index: i })).filter((t) => !t.broken && t.href);
  if (!check(shown.length >= 3, `only ${shown.length} tiles for the viewer`)) return;
  const last = shown[shown.length - 1];

  // A keyboard user: Tab along the tiles' links in page order to the first photo, Enter.
  await page.evaluate(() => { document.activeElement && document.activeElement.blur(); scrollTo(0, 0); });
  const linked = tiles.filter((t) => t.href).map((t) => t.index);
  for (let n = 0; n < linked.length; n++) {
    await page.keyboard.press('Tab');
    const at = await focusedTile(page);
    if (!check(at === linked[n], `Tab ${n + 1} is on tile ${at + 1}, expected tile ${linked[n] + 1}`) ||
        at === shown[0].index)
      break;
  }
  await page.keyboard.press('Enter');
  let v = await waitForPhoto(page, shown[0].href);
  await checkShown(page, v, shown[0], shown[1], 'Tab and Enter');
  await checkArrowButtons(page, true, false, 'the first photo');
  check(v.modal === 'true' && squash(v.label || '') !== '',
        `the viewer is no labelled modal dialog: aria-modal ${v.modal}, label "${v.label}"`);
  check(v.buttons.length >= 3 && v.buttons.every((b) => b && b.trim()),
        `the viewer's buttons lack labels: ${JSON.stringify(v.buttons)}`);
  const tree = await page.accessibility.snapshot();
  const dialogs = [];
  (function walk(n) { if (!n) return; if (n.role === 'dialog') dialogs.push(n); (n.children || []).forEach(walk); })(tree);
  check(dialogs.length === 1 && dialogs[0].name && dialogs[0].modal,
        `the accessibility tree has ${dialogs.length} dialogs: ${JSON.stringify(dialogs.map((d) => [d.name, d.modal]))}`);
  if (dialogs.length === 1) {
    const kids = [];
    (function walk(n) { (n.children || []).forEach((c) => { if (c.role === 'button') kids.push(c.name); walk(c); }); })(dialogs[0]);
    check(kids.length >= 3 && kids.every((k) => k), `the dialog's buttons read ${JSON.stringify(kids)}`);
  }
  // The page behind is out of reach while the viewer is open.
  for (let n = 0; n < 5; n++) {
    await page.keyboard.press('Tab');
    const at = await focusedTile(page);
    if (!check(at < 0, `Tab reached tile ${at + 1} behind the open viewer`)) break;
  }
  await page.keyboard.press('Escape');
  v = await waitForClosed(page);
  check(await focusedTile(page) === shown[0].index, 'after Esc the focus is not on the tile');

  // A click on a picture in the middle of the page, Right, Left, Right; a click on the photo
  // keeps it; Esc closes, back to the page's own address, the grid where it was.
  const mid = shown[Math.min(5, shown.length - 3)];
  const midHandle = await tileHandle(page, mid.index, mid.nopic ? 'a' : 'img');
  await midHandle.evaluate((e) => e.scrollIntoView({ block: 'center' }));
  await waitForPicturesInSight(page);
  const before = await viewer(page);
  await midHandle.click();
  v = await waitForPhoto(page, mid.href);
  const k = shown.indexOf(mid);
  await checkShown(page, v, mid, shown[k + 1], 'a click on a picture');
  if (opts.shots && place === 'folder')
    await page.screenshot({ path: path.join(opts.shots, `${opts.label}-viewer.png`) });
  await press(page, 'ArrowRight', shown[k + 1], shown[k + 2], 'Right');
  await press(page, 'ArrowLeft', mid, shown[k - 1], 'Left');
  v = await press(page, 'ArrowRight', shown[k + 1], shown[k + 2], 'Right again');
  const p = v.photo;
  await page.mouse.click(p.x + p.w / 2, p.y + p.h / 2);
  await sleep(300);
  v = await viewer(page);
  check(v.open && v.hash === '#' + shown[k + 1].hrefAttr, 'a click on the photo closed the viewer');
  await page.keyboard.press('Escape');
  v = await waitForClosed(page);
  check(v.href === base, `after Esc the address is ${v.href}, expected ${base}`);
  check(v.scroll[0] === before.scroll[0] && v.scroll[1] === before.scroll[1],
        `after Esc the page is scrolled to ${v.scroll}, it was at ${before.scroll}`);
  check(await focusedTile(page) === shown[k + 1].index, 'after Esc the focus is not on the last tile viewed');
  // Esc went back: Forward opens the viewer again on the last photo seen.
  await page.goForward({ timeout: WAIT });
  v = await waitForPhoto(page, shown[k + 1].href);
  check(v.hash === '#' + shown[k + 1].hrefAttr, `Forward after Esc: the fragment is ${v.hash}`);
  await page.goBack({ timeout: WAIT });
  v = await waitForClosed(page);
  check(v.href === base, `Back: the address is ${v.href}, expected ${base}`);

  // The buttons, End and Home, every photo in turn with Right (the broken ones skipped),
  // Right at the last stays there, a click beside the photo closes and shows the last tile.
  await page.evaluate(() => scrollTo(0, 0));
  const first = await tileHandle(page, shown[0].index, shown[0].nopic ? 'a' : 'img');
  await first.click();
  await waitForPhoto(page, shown[0].href);
  const button = (label) => page.evaluateHandle((re) => Array.from(document.querySelectorAll('[role="dialog"] button'))
    .find((b) => new RegExp(re, 'i').test(b.getAttribute('aria-label'))), label);
  await (await button('next')).click();
  await checkShown(page, await waitForPhoto(page, shown[1].href), shown[1], shown[2], 'the next button');
  await checkArrowButtons(page, false, false, 'the second photo');
  await (await button('prev')).click();
  await checkShown(page, await waitForPhoto(page, shown[0].href), shown[0], shown[1], 'the previous button');
  await press(page, 'End', last, shown[shown.length - 2], 'End');
  await checkArrowButtons(page, false, true, 'End');
  await press(page, 'ArrowLeft', shown[shown.length - 2], shown[shown.length - 3], 'Left from the last');
  await checkArrowButtons(page, false, false, 'Left from the last');
  await press(page, 'Home', shown[0], shown[1], 'Home');
  await checkArrowButtons(page, true, false, 'Home');
  for (let i = 1; i < shown.length; i++)
    await press(page, 'ArrowRight', shown[i], shown[i + 1], `Right to "${shown[i].name}"`);
  await page.keyboard.press('ArrowRight');
  await sleep(200);
  v = await viewer(page);
  check(v.open && v.hash === '#' + last.hrefAttr, `Right at the last photo: ${v.hash}`);
  await checkArrowButtons(page, false, true, 'Right to the last photo');
  if (opts.turned) {
    const turned = shown.find((t) => t.name === opts.turned);
    if (check(turned, `no tile "${opts.turned}" to show`)) {
      const rightPresses = shown.indexOf(turned);
      await page.keyboard.press('Home');
      for (let i = 0; i < rightPresses; i++) await page.keyboard.press('ArrowRight');
      v = await waitForPhoto(page, turned.href);
      const q = v.photo;
      const c = await colours(page, { x: q.x, y: q.y, width: q.w, height: q.h });
      check(q.h > q.w && c.top[0] > 180 && c.top[2] < 80 && c.bottom[2] > 180 && c.bottom[0] < 80,
            `the sideways photo is shown ${q.w} x ${q.h}, upper half ${c.top}, lower half ${c.bottom}; expected upright, red above blue`);
      if (opts.shots && place === 'folder')
        await page.screenshot({ path: path.join(opts.shots, `${opts.label}-viewer-turned.png`) });
      note(`the sideways photo upright: ${q.w} x ${q.h}, red ${c.top} above blue ${c.bottom}`, since);
      await page.keyboard.press('End');
      await waitForPhoto(page, last.href);
    }
  }
  // A smaller window: the photo shrinks into it.
  await page.setViewport({ width: 480, height: 360 });
  await sleep(100);
  await checkShown(page, await viewer(page), last, null, 'a 480 x 360 window');
  await page.setViewport(SCREEN);
  const beside = await besidePhoto(page);
  if (check(beside, 'no place beside the photo to click')) {
    await page.mouse.click(beside[0], beside[1]);
    v = await waitForClosed(page);
    check(v.href === base, `after a click beside the photo the address is ${v.href}`);
    check(await fitsInSight(page, last.index), 'the last tile viewed is not in sight after closing');
    check(await focusedTile(page) === last.index, 'after closing the focus is not on the last tile viewed');
  }

  // The close button, and the browser's Back.
  await (await tileHandle(page, mid.index, mid.nopic ? 'a' : 'img')).click();
  await waitForPhoto(page, mid.href);
  await (await button('close')).click();
  await waitForClosed(page);
  await (await tileHandle(page, mid.index, mid.nopic ? 'a' : 'img')).click();
  await waitForPhoto(page, mid.href);
  await page.keyboard.press('ArrowRight');
  await waitForPhoto(page, shown[k + 1].href);
  await page.goBack({ timeout: WAIT });
  v = await waitForClosed(page);
  check(v.href === base, `after Back the address is ${v.href}`);

  // A tile nothing decodes: its name is an ordinary link, the viewer stays out of it.
  const broken = tiles.findIndex((t) => t.broken && t.href);
  if (broken >= 0) {
    const a = await tileHandle(page, broken, 'a');
    await Promise.all([page.waitForNavigation({ timeout: WAIT }), a.click()]);
    check(page.url() === tiles[broken].href, `a click on "${tiles[broken].name}" led to ${page.url()}`);
    await page.goBack({ timeout: WAIT });
    check(page.url() === base, `Back from "${tiles[broken].name}" led to ${page.url()}`);
  }
  // A tile without a picture that the viewer still shows: a click on its name.
  for (const t of shown.filter((t) => t.nopic)) {
    await (await tileHandle(page, t.index, 'a')).click();
    await checkShown(page, await waitForPhoto(page, t.href), t, null, `a click on the name "${t.name}"`);
    await page.keyboard.press('Escape');
    await waitForClosed(page);
  }
  note(`the viewer: ${shown.length} photos (${shown.filter((t) => t.nopic).length} without a thumbnail) ` +
       `by click, Tab and Enter, its buttons, Right, Left, Home, End; ${tiles.length - shown.length} ` +
       'broken skipped and opened as links; closed by Esc, a click beside, its button and Back', since);
}

// The page opened with a fragment: the viewer on that photo; Esc stays on the page.
async function checkOpenedWithFragment(browser, base, tiles) {
  const since = faults;
  const shown = tiles.filter((t) => !t.broken && t.href);
  const odd = shown.slice(1).find((t) => /%/.test(t.hrefAttr)) || shown[shown.length - 1];
  const page = await newPage(browser);
  try {
    await page.goto(base + '#' + odd.hrefAttr, { waitUntil: 'load', timeout: WAIT });
    let v = await waitForPhoto(page, odd.href);
    await checkShown(page, v, odd, shown[shown.indexOf(odd) + 1], 'opened from the address');
    const length = v.length;
    await page.keyboard.press('ArrowLeft');
    await waitForPhoto(page, shown[shown.indexOf(odd) - 1].href);
    await page.keyboard.press('Escape');
    v = await waitForClosed(page);
    check(v.href === base && v.length === length && page.url() === base,
          `closing a viewer opened from the address: at ${page.url()}, ${v.length - length} history entries more`);
    note(`the address #${odd.hrefAttr} opens the viewer on "${odd.name}"`, since);
  } finally {
    await page.close();
  }
}

// A phone: a tap on a picture opens the viewer, a swipe to the left shows the next photo, to the
// right the previous, a tap beside the photo closes.
async function checkTouch(browser, base, tiles) {
  const since = faults;
  const shown = tiles.filter((t) => !t.broken && t.href);
  const page = await newPage(browser);
  try {
    await page.setViewport({ width: 360, height: 740, hasTouch: true });
    await page.goto(base, { waitUntil: 'load', timeout: WAIT });
    const first = await tileHandle(page, shown[0].index, shown[0].nopic ? 'a' : 'img');
    await first.evaluate((e) => e.scrollIntoView({ block: 'center' }));
    await waitForPicturesInSight(page);
    await first.tap();
    await checkShown(page, await waitForPhoto(page, shown[0].href), shown[0], shown[1], 'a tap');
    // A finger drawn across and lifted once still: a flick would leave the browser a fling,
    // which swallows the next tap as the one that stops it.
    const swipe = async (from, to) => {
      await page.touchscreen.touchStart(from, 300);
      for (let i = 1; i <= 5; i++) {
        await page.touchscreen.touchMove(from + (to - from) * i / 5, 300);
        await sleep(50);
      }
      await sleep(200);
      await page.touchscreen.touchEnd();
    };
    await swipe(300, 60);
    await checkShown(page, await waitForPhoto(page, shown[1].href), shown[1], shown[2], 'a swipe to the left');
    await swipe(60, 300);
    await checkShown(page, await waitForPhoto(page, shown[0].href), shown[0], null, 'a swipe to the right');
    const beside = await besidePhoto(page);
    if (check(beside, 'no place beside the photo to tap')) {
      await page.touchscreen.tap(beside[0], beside[1]);
      const v = await waitForClosed(page);
      check(v.href === base, `after a tap beside the photo the address is ${v.href}`);
    }
    note('on a 360 px touch screen: a tap opens, swipes move, a tap beside closes', since);
  } finally {
    await page.close();
  }
}

// Closing puts the page back where it was, also when the window changed while the viewer was
// open: here it grows until the whole page fits (which takes the page to its top) and returns to
// its size, as when a window is maximised to see the photo larger and then restored.
async function checkScrollKept(page, tiles) {
  const since = faults;
  const shown = tiles.filter((t) => !t.broken && t.href);
  // A window in which the page scrolls: the usual one, or a smaller one for a short page, in
  // which the middle tile, put in the middle of the window, is wholly in sight below the top.
  // (The rows fill the width, so a short page may need a small window for that.)
  const t = shown[Math.floor(shown.length / 2)];
  const part = await tileHandle(page, t.index, t.nopic ? 'a' : 'img');
  let size = SCREEN, bottom = 0;
  for (const candidate of [SCREEN, { width: 480, height: 360 }, { width: 480, height: 180 },
                           { width: 390, height: 200 }, { width: 480, height: 150 },
                           { width: 390, height: 150 }, { width: 300, height: 150 }]) {
    size = candidate;
    await page.setViewport(size);
    bottom = await page.evaluate(() => document.documentElement.scrollHeight - innerHeight);
    // The middle tile in the middle of the window.
    await part.evaluate((e) => e.closest('figure').scrollIntoView({ block: 'center' }));
    await waitForPicturesInSight(page);
    const fits = await part.evaluate((e) => {
      const r = e.closest('figure').getBoundingClientRect();
      return scrollY > 0 && r.top >= 0 && r.bottom <= innerHeight;
    });
    if (bottom >= 200 && fits) break;
  }
  try {
    if (!check(bottom >= 100, `the page scrolls by ${bottom} px in a ${size.width} x ${size.height} window`)) return;
    // Clicked where it is in sight (a click on the element would first scroll all of it into
    // sight).
    const before = await viewer(page);
    const at = await part.evaluate((e) => {
      const r = e.getBoundingClientRect();
      return [(Math.max(r.left, 0) + Math.min(r.right, innerWidth)) / 2,
              (Math.max(r.top, 0) + Math.min(r.bottom, innerHeight)) / 2];
    });
    await page.mouse.click(at[0], at[1]);
    await waitForPhoto(page, t.href);
    await page.setViewport({ width: 2560, height: size.height });
    const whole = await page.evaluate(() => document.documentElement.scrollHeight);
    await page.setViewport({ width: 2560, height: Math.min(Math.max(whole, size.height), 8000) });
    await sleep(100);
    const grown = await viewer(page);
    check(grown.scroll[1] < before.scroll[1],
          `the page stayed at ${grown.scroll} in a window of 2560 x ${whole}: nothing to restore`);
    await page.setViewport(size);
    await sleep(100);
    await page.keyboard.press('Escape');
    const v = await waitForClosed(page);
    check(v.scroll[0] === before.scroll[0] && v.scroll[1] === before.scroll[1],
          `closed after the window grew and shrank again: the page is at ${v.scroll}, it was at ${before.scroll}`);
    note(`closing after the window grew and shrank again puts the page back at ${before.scroll}`, since);
  } finally {
    await page.setViewport(SCREEN);
    await page.evaluate(() => scrollTo(0, 0));
  }
}

// While the viewer is closed its keys are the page's: before it was ever opened, and after it was
// opened and closed, End and Home scroll the page, and neither they nor the arrows or Esc open
// the viewer or touch the address.
async function checkKeysWhileClosed(browser, base, tiles) {
  const since = faults;
  const shown = tiles.filter((t) => !t.broken && t.href);
  const page = await newPage(browser);
  try {
    await page.setViewport({ width: 480, height: 360 });
    await page.goto(base, { waitUntil: 'load', timeout: WAIT });
    // A window in which the page scrolls (the rows fill the width: a short page's are low).
    let bottom = 0;
    for (const height of [360, 200, 120]) {
      await page.setViewport({ width: 480, height });
      bottom = await page.evaluate(() => document.documentElement.scrollHeight - innerHeight);
      if (bottom > 0) break;
    }
    if (!check(bottom > 0, 'the page does not scroll in a 480 x 120 window')) return;
    const keysAreThePages = async (when) => {
      for (const [key, y] of [['End', bottom], ['Home', 0]]) {
        // Until the scroll has ended: a key pressed while the browser still moves the page may
        // go unheeded.
        await page.evaluate(() => {
          window.scrollEnded = false;
          addEventListener('scrollend', () => { window.scrollEnded = true; }, { once: true });
        });
        await page.keyboard.press(key);
        try {
          await page.waitForFunction((y) => window.scrollEnded && Math.abs(scrollY - y) <= 1,
                                     { timeout: patience(), polling: 50 }, y);
        } catch (e) {
          fault(`${when}: ${key} did not scroll the page to ${y}: ${JSON.stringify(await viewer(page))}`);
        }
      }
      for (const key of ['ArrowRight', 'ArrowLeft', 'Escape']) await page.keyboard.press(key);
      await sleep(200);
      const v = await viewer(page);
      check(!v.open && v.href === base, `${when}: the keys opened the viewer or changed the address: ${v.href}`);
    };
    await keysAreThePages('before the viewer was opened');
    await (await tileHandle(page, shown[0].index, shown[0].nopic ? 'a' : 'img')).click();
    await waitForPhoto(page, shown[0].href);
    await page.keyboard.press('Escape');
    await waitForClosed(page);
    await keysAreThePages('after the viewer was opened and closed');
    note('while the viewer is closed, End and Home scroll the page and no key opens it', since);
  } finally {
    await page.close();
  }
}

// Ctrl, Shift or the middle button on a thumbnail are the browser's: the photo in a new tab or
// window, the viewer left closed.
async function checkNewTabClicks(browser, base, tiles) {
  const since = faults;
  const t = tiles.find((t) => !t.broken && !t.nopic && t.href);
  if (!check(t, 'no thumbnail to click')) return;
  const page = await newPage(browser);
  try {
    await page.goto(base, { waitUntil: 'load', timeout: WAIT });
    for (const [what, keys, button] of [['a Ctrl click', ['Control'], 'left'],
                                        ['a Shift click', ['Shift'], 'left'],
                                        ['a middle click', [], 'middle']]) {
      const known = new Set(browser.targets());
      const opened = browser.waitForTarget((x) => !known.has(x) && x.type() === 'page' && x.url() === t.href,
                                           { timeout: patience() }).catch(() => null);
      for (const k of keys) await page.keyboard.down(k);
      await (await tileHandle(page, t.index, 'img')).click({ button });
      for (const k of keys) await page.keyboard.up(k);
      const target = await opened;
      check(target, `${what} on the thumbnail of "${t.name}" opened no tab or window with ${t.href}`);
      if (target) await (await target.page()).close();
      await sleep(200);
      const v = await viewer(page);
      check(!v.open && v.href === base, `${what} on the thumbnail of "${t.name}" opened the viewer: ${v.href}`);
    }
    note(`Ctrl, Shift and middle clicks on a thumbnail open "${t.name}" in a new tab or window`, since);
  } finally {
    await page.close();
  }
}

// The address as a program that decodes addresses passes it on ("#" and the file's own name),
// or with its escapes in small letters: the viewer on that photo, also where another name reads
// the same once decoded (%41.jpg beside A.jpg). Opened afresh, and in the page showing another
// photo (the fragment changed in place).
async function checkDecodedAddresses(browser, base, tiles) {
  const since = faults;
  const shown = tiles.filter((t) => !t.broken && t.href);
  // One name of those that only a space needs escaping in, and every other escaped one.
  const cases = [];
  let spaceOnly = false;
  for (const t of shown) {
    const name = decodeURIComponent(t.hrefAttr);
    if (name === t.hrefAttr) continue;
    if (/^([^%]|%20)*$/.test(t.hrefAttr)) {
      if (spaceOnly) continue;
      spaceOnly = true;
    }
    cases.push({ t, fragment: name, how: 'decoded' });
    const small = t.hrefAttr.replace(/%[0-9A-F]{2}/g, (e) => e.toLowerCase());
    if (small !== t.hrefAttr) cases.push({ t, fragment: small, how: 'escaped in small letters' });
  }
  const page = await newPage(browser);
  try {
    const opens = async (c, how) => {
      const v = await waitForPhoto(page, c.t.href);
      check(v.open && squash(v.text).includes(squash(c.t.name)),
            `the address #${c.fragment} (${c.how}, ${how}): the caption reads "${squash(v.text || '')}", expected "${c.t.name}"`);
    };
    for (const c of cases) {
      const other = shown.find((s) => s !== c.t);
      await page.goto('about:blank');
      await page.goto(base + '#' + c.fragment, { waitUntil: 'load', timeout: WAIT });
      await opens(c, 'opened afresh');
      await page.goto(base + '#' + other.hrefAttr, { timeout: WAIT });
      await waitForPhoto(page, other.href);
      await page.goto(base + '#' + c.fragment, { timeout: WAIT });
      await opens(c, 'in the open page');
    }
    note(cases.length ? `${cases.length} addresses decoded or escaped otherwise open their photos: ` +
                        cases.map((c) => `#${c.fragment}`).join(', ')
                      : 'no name needs escaping: no address to pass on decoded', since);
  } finally {
    await page.close();
  }
}

async function newPage(browser) {
  const page = await browser.newPage();
  await page.setViewport(SCREEN);
  page.requested = new Set();
  page.on('request', (r) => page.requested.add(r.url()));
  page.on('pageerror', (e) => fault(`the page's script threw: ${e.message}`));
  return page;
}

async function checkPlace(browser, url) {
  const page = await newPage(browser);
  try {
    await page.goto(url, { waitUntil: 'load', timeout: WAIT });
    const tiles = (await readTiles(page)).map((t, i) => ({ ...t, index: i }));
    await checkTiles(page, tiles);
    await checkFirstScreen(page);
    if (opts.shots && place === 'folder')
      await page.screenshot({ path: path.join(opts.shots, `${opts.label}-grid.png`) });
    await checkEveryPicture(page);
    await checkReflow(page);
    await checkPhone(browser, url);
    await checkViewer(page, tiles, url);
    await checkScrollKept(page, tiles);
    await checkOpenedWithFragment(browser, url, tiles);
    await checkDecodedAddresses(browser, url, tiles);
    await checkKeysWhileClosed(browser, url, tiles);
    await checkNewTabClicks(browser, url, tiles);
    await checkTouch(browser, url, tiles);
    // Last: it loads every photo, which would leave nothing for the viewer to fetch ahead.
    await checkLinks(page, tiles);
  } catch (e) {
    fault(`stopped: ${e.stack || e}`);
  } finally {
    await page.close();
  }
}

// ---- A folder of more photos than a page holds (--pages N) ----------------------------------

// The photos of every page, reached without script as a reader does: from the folder's page, a
// real click on each page's "Next" link until the last. Gives each page's address and its tiles'
// names and photo addresses, in order.
async function walkPagesWithoutScript(browser, url) {
  const since = faults;
  const page = await newPage(browser);
  const pages = [];
  try {
    await page.setJavaScriptEnabled(false);
    await page.goto(url, { waitUntil: 'load', timeout: WAIT });
    for (;;) {
      const here = await page.evaluate(() => ({
        url: location.href,
        tiles: Array.from(document.querySelectorAll('.gallery > figure:not(.folder)'), (f) => {
          const a = f.querySelector('a[href]'), cap = f.querySelector('figcaption');
          let name = '';
          for (const n of cap ? cap.childNodes : []) {
            if (n.nodeName === 'BR') break;
            name += n.textContent;
          }
          return { name, href: a && a.href, broken: f.classList.contains('broken') };
        }),
        current: (document.querySelector('.pages [aria-current="page"]') || {}).textContent,
        links: Array.from(document.querySelectorAll('.pages'), (p) => p.querySelectorAll('a[href]').length),
        next: !!document.querySelector('.pages a[rel="next"]'),
      }));
      pages.push(here);
      check(here.current === String(pages.length), `page ${pages.length} (${here.url}) says it is page ${here.current}`);
      check(here.links.length === 2 && here.links.every((n) => n >= opts.pages - 1),
            `page ${pages.length} links ${here.links.join(' and ')} pages above and below its tiles, expected ${opts.pages - 1} or more each`);
      if (!here.next || pages.length > opts.pages) break;
      await Promise.all([page.waitForNavigation({ timeout: WAIT }),
                         page.click('.pages a[rel="next"]')]);
    }
  } finally {
    await page.close();
  }
  check(pages.length === opts.pages, `${pages.length} pages reached by their Next links, expected ${opts.pages}`);
  const all = pages.flatMap((p) => p.tiles.map((t) => t.name));
  check(all.length === expected.size && all.every((n) => expected.has(n)) && new Set(all).size === all.length,
        `the pages hold ${all.length} tiles (${new Set(all).size} names), expected the ${expected.size} names once each`);
  for (const p of pages)
    for (const t of p.tiles)
      if (t.href && !t.broken) check(await linkTargetExists(t.href), `"${t.name}" on ${p.url}: its link ${t.href} leads to no file`);
  note(`without script, ${pages.length} pages reached by their Next links hold the ${all.length} photos, each linking its file`, since);
  return pages;
}

// The viewer over the pages: from the first page's last photo Right shows the second page's
// first and Left goes back; End shows the folder's last photo, Home its first; on a further page
// a click opens its photo; an address of a photo on the last page opens it from the first page.
async function checkViewerAcrossPages(browser, url, pages) {
  const since = faults;
  const folder = new URL('.', url).href;
  const shownOf = (p) => p.tiles.filter((t) => t.href && !t.broken);
  const fragment = (t) => '#' + t.href.slice(folder.length);
  const expectAt = async (page, t, what) => {
    const v = await waitForPhoto(page, t.href);
    check(v.hash === fragment(t), `${what}: the address's fragment is ${v.hash}, expected ${fragment(t)}`);
    check(v.text.includes(t.name), `${what}: the viewer reads "${v.text.trim()}", not "${t.name}"`);
  };
  const firstShown = shownOf(pages[0]), secondShown = shownOf(pages[1]);
  const lastShown = shownOf(pages[pages.length - 1]);
  const page = await newPage(browser);
  try {
    await page.goto(url, { waitUntil: 'load', timeout: WAIT });
    const lastTile = firstShown[firstShown.length - 1];
    const link = await page.evaluateHandle((href) => Array.from(document.querySelectorAll('.gallery > figure > a'))
      .find((a) => a.href === href), lastTile.href);
    await link.evaluate((e) => e.scrollIntoView({ block: 'center' }));
    await link.click();
    await expectAt(page, lastTile, `a click on the first page's last photo`);
    await page.keyboard.press('ArrowRight');
    await expectAt(page, secondShown[0], 'Right from the first page\'s last photo');
    await page.keyboard.press('ArrowRight');
    await expectAt(page, secondShown[1], 'Right again');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await expectAt(page, lastTile, 'Left twice');
    await page.keyboard.press('End');
    await expectAt(page, lastShown[lastShown.length - 1], 'End');
    await page.keyboard.press('Home');
    await expectAt(page, firstShown[0], 'Home');
    await page.keyboard.press('Escape');
    await waitForClosed(page);

    // A photo of the last page by its address, from the folder's page opened afresh.
    const far = lastShown[lastShown.length - 1];
    const fresh = await newPage(browser);
    try {
      await fresh.goto(url + fragment(far), { waitUntil: 'load', timeout: WAIT });
      await expectAt(fresh, far, `the address ${fragment(far)} of the last page's photo`);
      await fresh.keyboard.press('Escape');
      await waitForClosed(fresh);
    } finally {
      await fresh.close();
    }

    // On the second page: a click opens its photo, with the folder's addresses; End and Home.
    await page.goto(pages[1].url, { waitUntil: 'load', timeout: WAIT });
    const img = await page.$('.gallery > figure:not(.nopic) img');
    await img.click();
    await expectAt(page, secondShown[0], 'a click on the second page\'s first photo');
    await page.keyboard.press('ArrowLeft');
    await expectAt(page, lastTile, 'Left from the second page\'s first photo');
    await page.keyboard.press('End');
    await expectAt(page, lastShown[lastShown.length - 1], 'End on the second page');
    await page.keyboard.press('Home');
    await expectAt(page, firstShown[0], 'Home on the second page');
    await page.keyboard.press('Escape');
    await waitForClosed(page);
  } finally {
    await page.close();
  }
  note(`the viewer crosses from page to page (Right, Left, End, Home, on the first page and a further one), and the last page's photo opens by its address`, since);
}

async function checkPagedPlace(browser, url) {
  try {
    const pages = await walkPagesWithoutScript(browser, url);
    if (pages.length >= 2) await checkViewerAcrossPages(browser, url, pages);
    await checkPhone(browser, url);
  } catch (e) {
    fault(`stopped: ${e.stack || e}`);
  }
}

async function main() {
  const { browser, tmp } = await launchBrowser('gallery-check-');
  if (opts.shots) fs.mkdirSync(opts.shots, { recursive: true });
  try {
    for (place of opts.places) {
      const check = opts.pages ? checkPagedPlace : checkPlace;
      if (!(await atPlace(place, opts.page, tmp, (url) => check(browser, url)))) {
        usage(`unknown place ${place}`);
      }
    }
  } finally {
    await browser.close().catch(() => {});
  }
}

main().then(() => {
  place = 'all';
  if (faults) fault(`${faults} fault(s) in ${opts.page}`);
  else note(`${opts.page}: all checks passed in ${opts.places.join(', ')}`);
  process.exitCode = faults ? 1 : 0;
}, (e) => {
  place = 'all';
  fault(`stopped: ${e.stack || e}`);
  process.exitCode = 1;
});
