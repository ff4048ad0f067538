// Opens one page in a fresh headless Chromium and measures what a user waits for: first paint
// and the load event (from the page's own performance entries, in seconds from the start of
// the navigation), and the browser's peak memory: the PSS of all its processes summed, sampled
// every 50 ms during the load and for a second after it. The browser has shown a blank local
// page first, as a browser already open would have: the figures are the page's, not those of
// starting the browser and its first renderer (a quarter of a second or more on a busy machine). With --thumbnails it then scrolls to
// the end, so that every lazy image loads, and checks each image: it loaded at the size its
// HEIGHT and WIDTH attributes give, and there is one image per entry (each entry starts with
// a rule). It prints one line of JSON.
//
// Usage: node page_bench.js PAGE.htm [--thumbnails] [--timeout SECONDS]
//   (puppeteer-core is found through NODE_PATH; the browser is /usr/bin/chromium)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const args = process.argv.slice(2);
const pageFile = path.resolve(args.find((a) => !a.startsWith('--')) || '');
const thumbnails = args.includes('--thumbnails');
const timeoutAt = args.indexOf('--timeout');
const timeoutMs = 1000 * (timeoutAt >= 0 ? Number(args[timeoutAt + 1]) : 180);
const WIDTH = 1280, HEIGHT = 1000;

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

async function main() {
  if (!fs.existsSync(pageFile)) throw new Error(`no page ${pageFile}`);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'page-bench-'));
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    defaultViewport: { width: WIDTH, height: HEIGHT },
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--allow-file-access-from-files',
           `--window-size=${WIDTH},${HEIGHT}`],
  });
  const result = { page: pageFile };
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

    const counts = () => page.evaluate(() => ({
      images: document.images.length,
      entries: document.querySelectorAll('hr').length,
      loaded: Array.from(document.images).filter((i) => i.complete && i.naturalWidth > 0).length,
    }));
    if (thumbnails) {
      // Down the page a screen at a time, as a reader would, then wait for every image.
      await page.evaluate(async () => {
        const pause = () => new Promise((resolve) => setTimeout(resolve, 50));
        for (let y = 0; y < document.documentElement.scrollHeight; y += innerHeight) {
          scrollTo(0, y);
          await pause();
        }
        scrollTo(0, document.documentElement.scrollHeight);
      });
      await page.waitForFunction(() => Array.from(document.images).every((i) => i.complete),
                                 { timeout: timeoutMs, polling: 100 });
      sample();
      result.peakScrolledBytes = peak;
      const check = await page.evaluate(() => {
        const faults = [];
        let atSize = 0;
        for (const img of document.images) {
          const w = Number(img.getAttribute('width')), h = Number(img.getAttribute('height'));
          if (img.naturalWidth > 0 && img.naturalWidth === w && img.naturalHeight === h) {
            atSize++;
          } else if (faults.length < 10) {
            faults.push(`${img.getAttribute('src')}: ${img.naturalWidth}x${img.naturalHeight}` +
                        `, WIDTH ${w} HEIGHT ${h}`);
          }
        }
        return { atSize, faults };
      });
      Object.assign(result, await counts(), check);
    } else {
      Object.assign(result, await counts());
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
