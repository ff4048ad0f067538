// Takes the README's two pictures of a gallery page in headless Chromium at 1280x800: the grid
// once every thumbnail in sight has loaded, and the viewer opened by a click on the second
// thumbnail once its photo has loaded, both again in a dark scheme (viewer-dark.png,
// gallery-dark.png); and, given an album's page, that page as album.png.
// Usage: node gallery-shots.js PAGE.htm OUT_DIR [ALBUM_PAGE.htm]   (puppeteer-core via NODE_PATH)
'use strict';
const path = require('path');
const url = require('url');
const puppeteer = require('puppeteer-core');

(async () => {
  const [page_, outDir, albumPage] = process.argv.slice(2);
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--allow-file-access-from-files', '--hide-scrollbars'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 800});
    await page.goto(url.pathToFileURL(path.resolve(page_)).href, {waitUntil: 'load'});
    await page.waitForFunction(() => [...document.images]
      .filter((i) => i.getBoundingClientRect().top < innerHeight)
      .every((i) => i.complete && i.naturalWidth > 0));
    await page.screenshot({path: path.join(outDir, 'gallery.png')});
    const thumbs = await page.$$('.gallery figure a img');
    await thumbs[1].click();
    await page.waitForFunction(() => {
      const shown = document.querySelector('[role="dialog"] img');
      return shown && shown.complete && shown.naturalWidth > 0 &&
             shown.getBoundingClientRect().width > 0;
    });
    await new Promise((r) => setTimeout(r, 300));  // any fade in
    await page.screenshot({path: path.join(outDir, 'viewer.png')});
    // The same in a dark scheme: the viewer over the page, then the page itself.
    await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: 'dark'}]);
    await page.screenshot({path: path.join(outDir, 'viewer-dark.png')});
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !location.hash);
    await page.screenshot({path: path.join(outDir, 'gallery-dark.png')});
    await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: 'light'}]);
    if (albumPage) {
      await page.goto(url.pathToFileURL(path.resolve(albumPage)).href, {waitUntil: 'load'});
      await page.waitForFunction(() => [...document.images]
        .filter((i) => i.getBoundingClientRect().top < innerHeight)
        .every((i) => i.complete && i.naturalWidth > 0));
      await page.screenshot({path: path.join(outDir, 'album.png')});
    }
  } finally {
    await browser.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
