// Opens a gallery page in headless Chromium and measures what its user waits for at any size of
// folder: the load event, the longest task up to a second after it, the memory the page adds to
// the browser (the PSS of all its processes summed, against a blank page in the same browser),
// the viewer opened by a real click on the first photo until its photo shows, closed by Esc until
// it is gone, and ArrowRight until the next photo shows (each from the input event to the frame
// after it, in the page's own clock). With --shots DIR --label L it also saves the grid at 390
// (scale 3), 1280 and 2560 px wide. Prints one line of JSON.
//
// Usage: node scale_bench.js PAGE.htm [--shots DIR --label L]
//   (puppeteer-core through NODE_PATH; the browser is /usr/bin/chromium)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const puppeteer = require('puppeteer-core');

const args = process.argv.slice(2);
const option = (name) => (args.indexOf(name) >= 0 ? args[args.indexOf(name) + 1] : null);
const pageFile = path.resolve(args[0]);
const shots = option('--shots'), label = option('--label') || 'grid';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function processTree(root) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8'); } catch { continue; }
    const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(name));
  }
  const all = [root];
  for (let i = 0; i < all.length; i++) all.push(...(children.get(all[i]) || []));
  return all;
}
function pssBytes(root) {
  let kb = 0;
  for (const pid of processTree(root)) {
    try {
      const m = /^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      if (m) kb += Number(m[1]);
    } catch { /* gone meanwhile */ }
  }
  return kb * 1024;
}

// In the page: the time from the next input event of `type` to the frame after `done()` holds.
function armTimer(page, type) {
  return page.evaluate((type) => {
    window.__benchStart = null;
    document.addEventListener(type, () => { window.__benchStart = performance.now(); },
                              { capture: true, once: true });
  }, type);
}
async function timed(page, type, act, doneSource) {
  await armTimer(page, type);
  await act();
  return page.evaluate((doneSource) => new Promise((resolve) => {
    const done = eval(doneSource);
    const poll = () => {
      if (done()) requestAnimationFrame(() => resolve(performance.now() - window.__benchStart));
      else requestAnimationFrame(poll);
    };
    poll();
  }), doneSource);
}
const shownSource = `() => { const v = document.querySelector('.viewer'), p = v && v.querySelector('.photo');
  return v && !v.hidden && p && p.complete && p.naturalWidth > 0 && p.currentSrc === window.__benchWant; }`;
const closedSource = `() => { const v = document.querySelector('.viewer'); return !v || v.hidden; }`;

async function main() {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'gallery-scale-'));
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: true, userDataDir: path.join(tmp, 'profile'),
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  const out = { page: pageFile };
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    await page.goto('about:blank');
    await sleep(500);
    const blank = pssBytes(browser.process().pid);
    await page.evaluateOnNewDocument(() => {
      window.__longest = 0;
      new PerformanceObserver((l) => {
        for (const e of l.getEntries()) window.__longest = Math.max(window.__longest, e.duration);
      }).observe({ type: 'longtask', buffered: true });
    });
    await page.goto(pathToFileURL(pageFile).href, { waitUntil: 'load', timeout: 300000 });
    await sleep(1000);
    const t = await page.evaluate(() => {
      const n = performance.getEntriesByType('navigation')[0];
      const p = performance.getEntriesByName('first-contentful-paint')[0];
      return { load: n.loadEventEnd / 1000, paint: p ? p.startTime / 1000 : null,
               longest: window.__longest / 1000, tiles: document.querySelectorAll('.gallery > figure').length };
    });
    Object.assign(out, t);
    out.addedMiB = (pssBytes(browser.process().pid) - blank) / 1048576;

    // The viewer: a real click on the first photo's picture, Esc, then open again and Right.
    const links = await page.evaluate(() => Array.from(
      document.querySelectorAll('.gallery > figure:not(.folder):not(.nopic) > a'), (a) => a.href).slice(0, 2));
    await page.evaluate((h) => { window.__benchWant = h; }, links[0]);
    const img = await page.$('.gallery > figure:not(.folder):not(.nopic) img');
    out.open = await timed(page, 'click', () => img.click(), shownSource) / 1000;
    out.esc = await timed(page, 'keydown', () => page.keyboard.press('Escape'), closedSource) / 1000;
    await img.click();
    await page.waitForFunction(shownSource, { timeout: 30000 });
    await page.evaluate((h) => { window.__benchWant = h; }, links[1]);
    out.right = await timed(page, 'keydown', () => page.keyboard.press('ArrowRight'), shownSource) / 1000;
    await page.keyboard.press('Escape');
    await page.waitForFunction(closedSource);

    if (shots) {
      fs.mkdirSync(shots, { recursive: true });
      for (const [w, h, s] of [[390, 844, 3], [1280, 800, 1], [2560, 1440, 1]]) {
        await page.setViewport({ width: w, height: h, deviceScaleFactor: s, isMobile: w < 600, hasTouch: w < 600 });
        await page.evaluate(() => scrollTo(0, 0));
        await sleep(300);
        await page.evaluate(() => Promise.all(Array.from(document.images)
          .filter((i) => i.getBoundingClientRect().top < innerHeight && !i.complete)
          .map((i) => new Promise((r) => { i.onload = i.onerror = r; }))));
        await page.screenshot({ path: path.join(shots, `${label}-${w}.png`) });
      }
    }
  } finally {
    await browser.close().catch(() => {});
    fs.rmSync(tmp, { recursive: true, force: true });
  }
  process.stdout.write(JSON.stringify(out) + '\n');
}
main().catch((e) => { process.stderr.write(`scale_bench: ${e.stack || e}\n`); process.exit(1); });
