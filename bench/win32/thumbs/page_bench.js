// Opens one page in a fresh headless Chromium and measures what a user waits for: first paint
// and the load event (from the page's own performance entries, in seconds from the start of
// the navigation), and the browser's peak memory: the PSS of all its processes summed, sampled
// every 50 ms during the load and for a second after it. The browser has shown a blank local
// page first, as a browser already open would have: the figures are the page's, not those of
// starting the browser and its first renderer (a quarter of a second or more on a busy
// machine). The screen is 1280x800 CSS pixels at the device scale factor --scale (2: a screen of
// twice the density, where the browser picks the 2x candidates of each SRCSET).
//
// With --gallery (the gallery page: tiles are FIGUREs in DIV.gallery), it also counts the photos
// on the first screen: tiles whose picture lies wholly inside the visible 1280x800 at about the
// size it was made (from three quarters of its file's pixels to what its file allows, as the
// rows that fill the width draw it; at scale 1 only). Then it
// scrolls to the end, so that every lazy image loads, and checks each tile's picture: at scale 1
// a file of its WIDTH x HEIGHT; at scale 2 the SRCSET's 2x candidate, a thumbnail of twice that
// size (to a pixel: both sizes are rounded) or the photo itself. It prints one line of JSON.
//
// Usage: node page_bench.js PAGE.htm [--gallery] [--scale 1|2] [--timeout SECONDS]
//   (puppeteer-core is found through NODE_PATH; the browser is /usr/bin/chromium)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : fallback;
};
const valued = new Set(['--scale', '--timeout']);
const pageFile = path.resolve(
  args.find((a, i) => !a.startsWith('--') && !valued.has(args[i - 1])) || '');
const gallery = args.includes('--gallery');
const scale = Number(option('--scale', 1));
const timeoutMs = 1000 * Number(option('--timeout', 180));
const WIDTH = 1280, HEIGHT = 800;

// The browser's processes: the one started and everything below it.
function processTree(root) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8'); } catch { continue; }
    // The command name may hold spaces and parentheses: the fields after it start at the last ")".
    const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(name));
  }
  const all = [root];
  for (let i = 0; i < all.length; i++) all.push(...(children.get(all[i]) || []));
  return all;
}

function summedPssBytes(root) {
  let kb = 0;
  for (const pid of processTree(root)) {
    try {
      const m = /^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      if (m) kb += Number(m[1]);
    } catch { /* ended between the listing and the read */ }
  }
  return kb * 1024;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// In the page: the tiles' pictures.
const TILE_IMAGES = 'div.gallery > figure img';

async function main() {
  if (!fs.existsSync(pageFile)) throw new Error(`no page ${pageFile}`);
  if (!(scale > 0)) throw new Error('--scale takes a number');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'page-bench-'));
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    defaultViewport: { width: WIDTH, height: HEIGHT, deviceScaleFactor: scale },
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--allow-file-access-from-files',
           `--window-size=${WIDTH},${HEIGHT}`],
  });
  const result = { page: pageFile, scale };
  try {
    const root = browser.process().pid;
    const page = await browser.newPage();
    const blank = path.join(profile, 'blank.htm');
    fs.writeFileSync(blank, '<!DOCTYPE html><title>blank</title>');
    await page.goto('file://' + blank, { waitUntil: 'load', timeout: timeoutMs });
    await sleep(500);
    let peak = 0, samples = 0;
    const sample = () => { peak = Math.max(peak, summedPssBytes(root)); samples++; };
    sample();
    result.idleBytes = peak;
    const sampler = setInterval(sample, 50);

    await page.goto('file://' + pageFile, { waitUntil: 'load', timeout: timeoutMs });
    // A page of full-size photos may paint only after its load event: wait for the entry.
    const deadline = Date.now() + timeoutMs;
    let paints = [];
    for (;;) {
      paints = await page.evaluate(() =>
        performance.getEntriesByType('paint').map((e) => [e.name, e.startTime]));
      if (paints.some(([name]) => name === 'first-paint') || Date.now() > deadline) break;
      await sleep(50);
    }
    const nav = await page.evaluate(() => {
      const n = performance.getEntriesByType('navigation')[0];
      return { load: n.loadEventStart, domContentLoaded: n.domContentLoadedEventStart };
    });
    await sleep(1000);
    sample();
    const seconds = (ms) => (ms === undefined ? null : Math.round(ms) / 1000);
    result.firstPaint = seconds(Object.fromEntries(paints)['first-paint']);
    result.firstContentfulPaint = seconds(Object.fromEntries(paints)['first-contentful-paint']);
    result.load = seconds(nav.load);
    result.domContentLoaded = seconds(nav.domContentLoaded);
    result.peakBytes = peak;
    result.samples = samples;
    result.devicePixelRatio = await page.evaluate(() => devicePixelRatio);

    if (gallery) {
      // The first screen as it is once its pictures are in.
      await page.waitForFunction((selector) => Array.from(document.querySelectorAll(selector))
        .filter((i) => i.getBoundingClientRect().top < innerHeight)
        .every((i) => i.complete), { timeout: timeoutMs, polling: 100 }, TILE_IMAGES);
      result.onScreen = await page.evaluate((selector) => {
        const width = document.documentElement.clientWidth;
        const height = document.documentElement.clientHeight;
        let n = 0;
        for (const img of document.querySelectorAll(selector)) {
          const r = img.getBoundingClientRect();
          const inside = r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
          // The rows fill the width: a picture is drawn from three quarters of its file's
          // pixels up to twice them (at twice their size with a 2x file), its aspect kept.
          const most = img.getAttribute('srcset') ? 2 : 1;
          const madeSize = r.width * devicePixelRatio >= img.naturalWidth * 0.75 - 0.5 &&
                           r.width * devicePixelRatio <= img.naturalWidth * most + 0.5 &&
                           Math.abs(r.width * img.naturalHeight - r.height * img.naturalWidth) <=
                             Math.max(img.naturalWidth, img.naturalHeight);
          if (inside && madeSize && img.complete) n++;
        }
        return n;
      }, TILE_IMAGES);
      if (scale !== 1) result.onScreen = null;  // twice the size is rounded on its own
      result.screen = await page.evaluate(() =>
        `${document.documentElement.clientWidth}x${document.documentElement.clientHeight}`);

      // Down the page a screen at a time, as a reader would, then wait for every image. A busy
      // machine may scroll past a lazy picture before its load begins: such pictures are
      // brought into view again, one at a time, until each has loaded.
      await page.evaluate(async (ms) => {
        const pause = (t) => new Promise((resolve) => setTimeout(resolve, t));
        for (let y = 0; y < document.documentElement.scrollHeight; y += innerHeight) {
          scrollTo(0, y);
          await pause(50);
        }
        scrollTo(0, document.documentElement.scrollHeight);
        const end = Date.now() + ms;
        for (let waiting; Date.now() < end &&
             (waiting = Array.from(document.images).find((i) => !i.complete));) {
          waiting.scrollIntoView();
          await pause(100);
        }
      }, timeoutMs);
      await page.waitForFunction(() => Array.from(document.images).every((i) => i.complete),
                                 { timeout: timeoutMs, polling: 100 });
      sample();
      result.peakScrolledBytes = peak;
      Object.assign(result, await page.evaluate(async (selector) => {
        // A file's own size: the image's natural size counts in CSS pixels, its file's pixels
        // over the density it was picked for.
        const fileSize = async (url) => {
          const probe = new Image();
          probe.src = url;
          try { await probe.decode(); } catch { return [0, 0]; }
          return [probe.naturalWidth, probe.naturalHeight];
        };
        const faults = [];
        let atSize = 0, twice = 0;
        // The URL a SRCSET gives for density `density`, resolved as the image's are.
        const candidate = (srcset, density) => {
          for (const part of srcset.split(',')) {
            const [url, descriptor] = part.trim().split(/\s+/);
            if (descriptor === `${density}x`) return new URL(url, document.baseURI).href;
          }
          return null;
        };
        const images = document.querySelectorAll(selector);
        for (const img of images) {
          const w = Number(img.getAttribute('width')), h = Number(img.getAttribute('height'));
          const srcset = img.getAttribute('srcset');
          const want = devicePixelRatio >= 2 && srcset ? candidate(srcset, 2) : img.src;
          let ok = img.naturalWidth > 0 && img.currentSrc === want;
          const [fw, fh] = ok ? await fileSize(img.currentSrc) : [0, 0];
          if (ok && want !== img.src && /%402x\.jpg$/.test(want)) {
            twice++;
            ok = Math.abs(fw - 2 * w) <= 1 && Math.abs(fh - 2 * h) <= 1;
          } else if (ok && want === img.src) {
            ok = fw === w && fh === h;
          }
          if (ok) {
            atSize++;
          } else if (faults.length < 10) {
            faults.push(`${img.currentSrc}: ${fw}x${fh}, WIDTH ${w} HEIGHT ${h}, wanted ${want}`);
          }
        }
        return {
          tiles: document.querySelectorAll('div.gallery > figure').length,
          images: images.length, atSize, twice, faults,
        };
      }, TILE_IMAGES));
    } else {
      Object.assign(result, await page.evaluate(() => ({
        images: document.images.length,
        loaded: Array.from(document.images).filter((i) => i.complete && i.naturalWidth > 0).length,
      })));
    }
    clearInterval(sampler);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(JSON.stringify(result));
}

main().catch((e) => {
  console.error(`page_bench: ${e.message}`);
  process.exit(1);
});
