// Checks the gallery viewer's tools in Chromium with real input (mouse, keys, touch): a
// double-click and Z zoom the photo to one pixel of the original per pixel of the screen, the
// point under the pointer kept, a drag pans it and another double-click (or Z) fits it again;
// two fingers pinch the photo, not the page; F and the button put the viewer in full screen and
// Esc leaves full screen before it closes the viewer; S and the button start a slideshow that
// moves by itself, stops at the last photo and on a key or a click; the "Original" link names
// the photo's size in bytes and opens the photo itself; the info line gives what a photo says of
// itself and nothing it does not; the page follows a dark scheme with readable text and links,
// and the viewer's backdrop hides the page in both schemes. The page's script must throw
// nothing. On the page opened from its folder, from a copy elsewhere and over HTTP; the
// slideshow, which waits for its own pace, only in the first of them.
//
// Usage: node viewer_check.js PAGE.htm --info NAME=LINE|LINE... [--info ...]
//                             [--shots DIR] [--label TEXT] [--places folder,copy,http]
//   --info NAME=LINES  the info lines the viewer must show for photo NAME, "|" between them
//                      (a photo without EXIF: its pixel size only); the first is zoomed
//   --shots DIR        pictures of the viewer, light and dark, go there, named after --label
// Needs puppeteer-core on NODE_PATH (scripts/install-puppeteer.sh) and /usr/bin/chromium.
// Every fault is named on stderr; the exit status is then 1.
'use strict';
const fs = require('fs');
const path = require('path');
const http = require('http');
const { fileURLToPath } = require('url');
const { cleanups, launchBrowser, atPlace } = require('./check_support');

const WAIT = 30000;
// A window smaller than the fixture's photos of 800 x 600, so that fitted is smaller than 100 %.
const SCREEN = { width: 600, height: 450 };
const SLIDE = 4000;

function usage(message) {
  process.stderr.write(`viewer_check: ${message}\n`);
  process.exit(2);
}
const opts = { info: [], places: ['folder', 'copy', 'http'], label: 'viewer' };
{
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i], value = () => (i + 1 < argv.length ? argv[++i] : usage(`${a} needs a value`));
    if (a === '--info') {
      const v = value(), at = v.indexOf('=');
      if (at < 1) usage(`--info NAME=LINES, not ${v}`);
      opts.info.push({ name: v.slice(0, at), lines: v.slice(at + 1).split('|').filter((l) => l) });
    } else if (a === '--shots') opts.shots = value();
    else if (a === '--label') opts.label = value();
    else if (a === '--places') opts.places = value().split(',');
    else if (a.startsWith('--')) usage(`unknown option ${a}`);
    else opts.page = path.resolve(a);
  }
  if (!opts.page || opts.info.length < 2) usage('give a page and two --info (one with EXIF, one without)');
  if (!fs.existsSync(opts.page)) usage(`no page ${opts.page}`);
}

let faults = 0, place = '';
function fault(message) {
  faults++;
  process.stderr.write(`viewer_check: FAIL [${place}] ${message}\n`);
}
function check(ok, message) {
  if (!ok) fault(message);
  return ok;
}
function note(message, since) {
  if (faults === since) process.stdout.write(`viewer_check: [${place}] ${message}\n`);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const near = (a, b, d = 1) => Math.abs(a - b) <= d;

// The bytes of the file at a URL: from the disk, or a GET's length over HTTP.
function fileSize(url) {
  if (url.startsWith('file:')) {
    const p = fileURLToPath(url);
    return Promise.resolve(fs.existsSync(p) ? fs.statSync(p).size : -1);
  }
  return new Promise((resolve) => {
    http.get(url, (res) => {
      let n = 0;
      res.on('data', (d) => { n += d.length; });
      res.on('end', () => resolve(res.statusCode === 200 ? n : -1));
    }).on('error', () => resolve(-1));
  });
}

// The viewer as shown.
function state(page) {
  return page.evaluate(() => {
    const d = document.querySelector('[role="dialog"]');
    if (!d || d.hidden) return { open: false, hash: location.hash };
    const img = d.querySelector('img.photo'), r = img.getBoundingClientRect();
    const link = d.querySelector('a.original');
    const info = d.querySelector('.info');
    const show = d.querySelector('button.show');
    return {
      open: true, hash: location.hash, zoomed: d.classList.contains('zoomed'),
      full: document.fullscreenElement === d, fullAny: !!document.fullscreenElement,
      photo: { src: img.currentSrc, nw: img.naturalWidth, nh: img.naturalHeight, complete: img.complete,
               x: r.left, y: r.top, w: r.width, h: r.height },
      original: link && { text: link.textContent, href: link.href },
      info: info ? Array.from(info.children, (s) => s.textContent) : [],
      playing: show && show.getAttribute('aria-pressed'),
      dpr: devicePixelRatio, scale: visualViewport ? visualViewport.scale : 1,
    };
  });
}
async function waitFor(page, what, fn, arg) {
  try {
    await page.waitForFunction(fn, { timeout: faults ? 3000 : WAIT, polling: 50 }, arg);
    return true;
  } catch (e) {
    fault(`${what}: ${JSON.stringify(await state(page))}`);
    return false;
  }
}
// Waits for the viewer to show the photo at href, loaded and in sight.
function waitForPhoto(page, href) {
  return waitFor(page, `the viewer did not show ${href}`, (href) => {
    const d = document.querySelector('[role="dialog"]'), img = d && d.querySelector('img.photo');
    return img && !d.hidden && img.currentSrc === href && img.complete && img.naturalWidth > 0 &&
      getComputedStyle(img).visibility === 'visible';
  }, href);
}
function centre(r) {
  return [r.x + r.w / 2, r.y + r.h / 2];
}

// The tiles: name -> {href (resolved), bytes as the caption gives them}, in page order.
function readTiles(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('.gallery > figure:not(.folder):not(.broken)'), (f) => {
    const a = f.querySelector('a[href]'), cap = f.querySelector('figcaption');
    let name = '', rest = '', side = 0;
    for (const n of cap ? cap.childNodes : []) {
      if (n.nodeName === 'BR') side = 1;
      else if (side) rest += n.textContent;
      else name += n.textContent;
    }
    const bytes = /^\s*(\S+) Bytes/.exec(rest);
    return { name, href: a && a.href, bytes: bytes ? bytes[1] : '' };
  }));
}
async function openTile(page, name) {
  const handle = await page.evaluateHandle((name) => {
    for (const f of document.querySelectorAll('.gallery > figure')) {
      const cap = f.querySelector('figcaption');
      if (cap && cap.firstChild && cap.firstChild.textContent === name) return f.querySelector('img') || f.querySelector('a');
    }
    return null;
  }, name);
  const el = handle.asElement();
  if (!check(el, `no tile "${name}"`)) return false;
  await el.scrollIntoView();
  await el.click();
  return true;
}

// Double-click and Z: the original's pixels one to one, the point under the pointer kept; drag
// pans within the photo's edges; double-click and Z again fit it.
async function checkZoom(page, tile) {
  const since = faults;
  const fit = await state(page);
  check(fit.photo.w < fit.photo.nw / fit.dpr - 50, `fitted ${fit.photo.w} wide, not less than the original's ${fit.photo.nw}`);
  const [cx, cy] = centre(fit.photo), at = [cx + 40, cy - 30];
  const fx = (at[0] - fit.photo.x) / fit.photo.w, fy = (at[1] - fit.photo.y) / fit.photo.h;
  await page.mouse.click(at[0], at[1], { count: 2 });
  if (await waitFor(page, 'a double-click did not zoom to the original\'s pixels', (href) => {
    const d = document.querySelector('[role="dialog"]'), img = d.querySelector('img.photo');
    return img.currentSrc === href && img.complete &&
      Math.abs(img.getBoundingClientRect().width - img.naturalWidth / devicePixelRatio) < 0.5;
  }, tile.href)) {
    const z = await state(page);
    check(near(z.photo.h, z.photo.nh / z.dpr, 0.5), `zoomed ${z.photo.w} x ${z.photo.h}, the original ${z.photo.nw} x ${z.photo.nh}`);
    check(near(z.photo.x + fx * z.photo.w, at[0], 2) && near(z.photo.y + fy * z.photo.h, at[1], 2),
          `the point double-clicked moved: it was ${fx.toFixed(3)}, ${fy.toFixed(3)} of the photo at ${at}, now at ${z.photo.x + fx * z.photo.w}, ${z.photo.y + fy * z.photo.h}`);
    check(z.open && z.hash.length > 1, 'the double-click closed the viewer');
    // A drag pans it by as much as the pointer moved.
    await page.mouse.move(at[0], at[1]);
    await page.mouse.down();
    await page.mouse.move(at[0] - 30, at[1] - 20, { steps: 4 });
    await page.mouse.up();
    const d = await state(page);
    check(near(d.photo.x, z.photo.x - 30) && near(d.photo.y, z.photo.y - 20) && near(d.photo.w, z.photo.w),
          `a drag of -30, -20 moved the photo from ${z.photo.x}, ${z.photo.y} to ${d.photo.x}, ${d.photo.y}`);
    // However far it is dragged, the photo covers the window.
    await page.mouse.down();
    await page.mouse.move(at[0] + 2000, at[1] + 2000, { steps: 3 });
    await page.mouse.up();
    const e = await state(page);
    check(near(e.photo.x, 0) && near(e.photo.y, 0), `dragged far, the photo's corner is at ${e.photo.x}, ${e.photo.y}, not 0, 0`);
    check(e.open, 'a drag closed the viewer');
  }
  await page.mouse.click(at[0], at[1], { count: 2 });
  await waitFor(page, 'another double-click did not fit the photo again', (w) => {
    const img = document.querySelector('[role="dialog"] img.photo');
    return Math.abs(img.getBoundingClientRect().width - w) < 0.5;
  }, fit.photo.w);
  await page.keyboard.press('z');
  await waitFor(page, 'Z did not zoom to the original\'s pixels', () => {
    const img = document.querySelector('[role="dialog"] img.photo');
    return Math.abs(img.getBoundingClientRect().width - img.naturalWidth / devicePixelRatio) < 0.5;
  });
  await page.keyboard.press('Z');
  await waitFor(page, 'Z again did not fit the photo', (w) => {
    const img = document.querySelector('[role="dialog"] img.photo');
    return Math.abs(img.getBoundingClientRect().width - w) < 0.5;
  }, fit.photo.w);
  const after = await state(page);
  check(after.open && after.hash === fit.hash && !after.zoomed, `after zooming: ${JSON.stringify(after)}`);
  note(`double-click and Z zoom ${tile.name} to ${fit.photo.nw} px wide (from ${Math.round(fit.photo.w)}), the point clicked kept; drags pan within its edges; double-click and Z fit it again`, since);
}

// Two fingers spread on the photo zoom it, not the page; drawn together again, it is fitted.
async function checkPinch(browser, url, tile) {
  const since = faults;
  const page = await newPage(browser, { width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  await page.goto(url + '#' + new URL(tile.href).pathname.split('/').pop(), { waitUntil: 'load' });
  if (!(await waitForPhoto(page, tile.href))) return page.close();
  const fit = await state(page), [cx, cy] = centre(fit.photo);
  const cdp = await page.createCDPSession();
  const touch = (type, d) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: type === 'touchEnd' ? [] : [{ x: cx - d, y: cy, id: 1 }, { x: cx + d, y: cy, id: 2 }],
  });
  await touch('touchStart', 20);
  for (const d of [40, 60, 80, 100]) await touch('touchMove', d);
  await touch('touchEnd', 100);
  await sleep(100);
  const z = await state(page);
  check(z.zoomed && z.photo.w > fit.photo.w * 3, `two fingers spread from 40 to 200 px: the photo ${fit.photo.w} -> ${z.photo.w} wide`);
  check(near(z.scale, 1, 0.01), `the pinch zoomed the page (scale ${z.scale})`);
  await touch('touchStart', 100);
  for (const d of [70, 40, 20, 10]) await touch('touchMove', d);
  await touch('touchEnd', 10);
  await sleep(100);
  const f = await state(page);
  check(!f.zoomed && near(f.photo.w, fit.photo.w, 0.5), `pinched together again: ${f.photo.w} wide, fitted ${fit.photo.w}`);
  check(f.open && f.hash === fit.hash, `the pinches moved or closed the viewer: ${f.hash}`);
  await cdp.detach();
  await page.close();
  note(`two fingers zoom the photo (${Math.round(fit.photo.w)} -> ${Math.round(z.photo.w)} px), not the page, and fit it again`, since);
}

// F and the button: full screen; Esc leaves it first, then closes the viewer.
async function checkFullScreen(page, tile) {
  const since = faults;
  const full = () => document.fullscreenElement === document.querySelector('[role="dialog"]');
  const windowed = () => !document.fullscreenElement;
  await page.keyboard.press('f');
  await waitFor(page, 'F did not put the viewer in full screen', full);
  await page.keyboard.press('Escape');
  await waitFor(page, 'Esc did not leave full screen', windowed);
  await sleep(200);
  let s = await state(page);
  check(s.open && s.hash.length > 1, `the first Esc closed the viewer in full screen: ${JSON.stringify(s)}`);
  const button = await page.$('[role="dialog"] button.full');
  if (check(button, 'no full screen button')) {
    await button.click();
    await waitFor(page, 'the full screen button did not put the viewer in full screen', full);
    await button.click();
    await waitFor(page, 'the full screen button did not leave full screen', windowed);
    await sleep(200);
  }
  await page.keyboard.press('F');
  await waitFor(page, 'F did not put the viewer in full screen again', full);
  await page.keyboard.press('Escape');
  await waitFor(page, 'Esc did not leave full screen', windowed);
  await sleep(200);
  s = await state(page);
  check(s.open, 'Esc in full screen closed the viewer');
  await page.keyboard.press('Escape');
  await waitFor(page, 'the second Esc did not close the viewer', () => {
    const d = document.querySelector('[role="dialog"]');
    return d.hidden && !location.hash;
  });
  note('F and the button put the viewer in full screen and take it out; Esc leaves full screen, then closes the viewer', since);
}

// S: the next photo after about 4 s, by itself; stopped at the last photo, by a key and by a
// click; the button starts it too.
async function checkSlideshow(page, tiles) {
  const since = faults;
  const last = tiles[tiles.length - 1], before = tiles[tiles.length - 2];
  await openTile(page, tiles[0].name);
  await waitForPhoto(page, tiles[0].href);
  await page.keyboard.press('End');
  await waitForPhoto(page, last.href);
  await page.keyboard.press('ArrowLeft');
  await waitForPhoto(page, before.href);
  const from = (await state(page)).hash, t0 = Date.now();
  await page.keyboard.press('s');
  check((await state(page)).playing === 'true', 'S did not start the slideshow');
  await waitFor(page, 'the slideshow did not move to the last photo by itself',
                (from) => location.hash !== from, from);
  const took = Date.now() - t0;
  check(took > SLIDE - 500, `the slideshow moved after ${took} ms, not about ${SLIDE}`);
  const s = await state(page);
  check(s.playing === 'false', `the slideshow did not stop at the last photo: ${JSON.stringify(s)}`);
  await waitForPhoto(page, last.href);
  // A key stops it where it is.
  await page.keyboard.press('Home');
  await waitForPhoto(page, tiles[0].href);
  const start = (await state(page)).hash;
  await page.keyboard.press('S');
  await sleep(500);
  await page.keyboard.press('Shift');
  check((await state(page)).playing === 'false', 'a key did not stop the slideshow');
  // The button starts it, and a click on the photo stops it.
  const button = await page.$('[role="dialog"] button.show');
  await button.click();
  check((await state(page)).playing === 'true', 'the slideshow button did not start it');
  await sleep(500);
  const p = (await state(page)).photo;
  await page.mouse.click(...centre(p));
  check((await state(page)).playing === 'false', 'a click on the photo did not stop the slideshow');
  await sleep(SLIDE);
  const still = await state(page);
  check(still.hash === start, `stopped, the slideshow still moved: ${start} -> ${still.hash}`);
  await page.keyboard.press('Escape');
  await waitFor(page, 'Esc did not close the viewer after the slideshow', () => !location.hash);
  note(`S moved to the next photo by itself after ${took} ms and stopped at the last; a key and a click stop it, the button starts it`, since);
}

// The Original link: the photo's size in bytes, the photo itself; a click opens it.
async function checkOriginal(page, tile) {
  const since = faults;
  const s = await state(page);
  if (!check(s.original, 'no Original link')) return;
  const size = await fileSize(tile.href);
  const text = `Original (${tile.bytes} bytes)`;
  check(s.original.text === text, `the link reads "${s.original.text}", not "${text}"`);
  check(Number(tile.bytes.replace(/\D/g, '')) === size, `the link says ${tile.bytes} bytes, the file has ${size}`);
  check(s.original.href === tile.href, `the link leads to ${s.original.href}, not ${tile.href}`);
  const link = await page.$('[role="dialog"] a.original');
  await Promise.all([page.waitForNavigation({ timeout: WAIT }).catch(() => fault('the Original link opened nothing')), link.click()]);
  check(page.url() === tile.href, `the Original link opened ${page.url()}, not ${tile.href}`);
  await page.goBack();
  await waitForPhoto(page, tile.href);
  note(`the Original link reads "${text}" and opens ${tile.name}`, since);
}

async function checkInfo(page, want) {
  const since = faults;
  const s = await state(page);
  check(JSON.stringify(s.info) === JSON.stringify(want.lines),
        `"${want.name}": the info reads ${JSON.stringify(s.info)}, not ${JSON.stringify(want.lines)}`);
  note(`"${want.name}": the info reads ${s.info.join(' | ')}`, since);
}

// The colours: the page's text and links readable on its background, the viewer's backdrop
// opaque.
function luminance(rgb) {
  const c = rgb.map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
  return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
}
function contrast(a, b) {
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}
async function checkScheme(browser, url, scheme, tile) {
  const since = faults;
  const page = await newPage(browser, { width: 1280, height: 800 });
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
  await page.goto(url, { waitUntil: 'load' });
  const c = await page.evaluate(() => {
    const rgb = (s) => (s.match(/[\d.]+/g) || []).map(Number);
    const body = getComputedStyle(document.body), link = document.querySelector('figcaption a, h4 a');
    return { bg: rgb(body.backgroundColor), fg: rgb(body.color), link: link && rgb(getComputedStyle(link).color) };
  });
  const dark = scheme === 'dark';
  check(dark ? luminance(c.bg) < 0.05 : luminance(c.bg) > 0.8, `${scheme}: the page's background is rgb(${c.bg})`);
  check(contrast(c.fg, c.bg) >= 7, `${scheme}: text rgb(${c.fg}) on rgb(${c.bg}), contrast ${contrast(c.fg, c.bg).toFixed(1)}`);
  if (check(c.link, 'no link in a caption or the heading'))
    check(contrast(c.link, c.bg) >= 4.5, `${scheme}: links rgb(${c.link}) on rgb(${c.bg}), contrast ${contrast(c.link, c.bg).toFixed(1)}`);
  await openTile(page, tile.name);
  await waitForPhoto(page, tile.href);
  const v = await page.evaluate(() => {
    const d = document.querySelector('[role="dialog"]');
    const rgb = (s) => (s.match(/[\d.]+/g) || []).map(Number);
    const bg = rgb(getComputedStyle(d).backgroundColor), r = d.getBoundingClientRect();
    const link = d.querySelector('a.original');
    return { bg, covers: r.left <= 0 && r.top <= 0 && r.right >= innerWidth && r.bottom >= innerHeight,
             text: rgb(getComputedStyle(d).color), link: link && rgb(getComputedStyle(link).color) };
  });
  check(v.bg.length === 3 || v.bg[3] === 1, `${scheme}: the viewer's backdrop rgba(${v.bg}) lets the page show through`);
  check(v.covers, `${scheme}: the viewer's backdrop does not cover the window`);
  check(contrast(v.text, v.bg.slice(0, 3)) >= 7 && v.link && contrast(v.link, v.bg.slice(0, 3)) >= 4.5,
        `${scheme}: the viewer's text rgb(${v.text}) and link rgb(${v.link}) on rgb(${v.bg})`);
  if (opts.shots) await page.screenshot({ path: path.join(opts.shots, `${opts.label}-viewer-${scheme}.png`) });
  await page.close();
  note(`${scheme}: page rgb(${c.bg}), text contrast ${contrast(c.fg, c.bg).toFixed(1)}, links ${c.link && contrast(c.link, c.bg).toFixed(1)}; the viewer's backdrop opaque`, since);
}

const errors = [];
async function newPage(browser, viewport = SCREEN) {
  const page = await browser.newPage();
  await page.setViewport({ deviceScaleFactor: 1, ...viewport });
  page.on('pageerror', (e) => errors.push(`[${place}] ${e.message}`));
  return page;
}

async function checkPlace(browser, url, first) {
  const page = await newPage(browser);
  await page.goto(url, { waitUntil: 'load' });
  const tiles = await readTiles(page), byName = new Map(tiles.map((t) => [t.name, t]));
  const exif = byName.get(opts.info[0].name);
  if (!check(exif && tiles.length > 2, `no tile "${opts.info[0].name}" among ${tiles.length}`)) return;
  for (const want of opts.info) {
    const t = byName.get(want.name);
    if (!check(t, `no tile "${want.name}"`)) continue;
    await openTile(page, want.name);
    await waitForPhoto(page, t.href);
    await checkInfo(page, want);
    await page.keyboard.press('Escape');
    await sleep(100);
  }
  await openTile(page, exif.name);
  await waitForPhoto(page, exif.href);
  await checkZoom(page, exif);
  await checkOriginal(page, exif);
  await page.keyboard.press('Escape');
  await waitFor(page, 'Esc did not close the viewer', () => !location.hash);
  if (first) await checkSlideshow(page, tiles);
  await openTile(page, exif.name);
  await waitForPhoto(page, exif.href);
  await checkFullScreen(page, exif);
  await page.close();
  if (first) {
    await checkPinch(browser, url, exif);
    for (const scheme of ['light', 'dark']) await checkScheme(browser, url, scheme, exif);
  }
}

async function main() {
  const { browser, tmp } = await launchBrowser('viewer-check-');
  if (opts.shots) fs.mkdirSync(opts.shots, { recursive: true });
  try {
    let first = true;
    for (place of opts.places) {
      if (!(await atPlace(place, opts.page, tmp, (url) => checkPlace(browser, url, first)))) {
        usage(`unknown place ${place}`);
      }
      first = false;
    }
  } finally {
    await browser.close().catch(() => {});
  }
  for (const e of errors) fault(`the page's script threw: ${e}`);
}

main().then(() => {
  place = 'all';
  if (faults) fault(`${faults} fault(s) in ${opts.page}`);
  else process.stdout.write(`viewer_check: ${opts.page}: all checks passed in ${opts.places.join(', ')}\n`);
  process.exitCode = faults ? 1 : 0;
}, (e) => {
  place = 'all';
  fault(`stopped: ${e.stack || e}`);
  process.exitCode = 1;
});
