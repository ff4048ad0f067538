// What the browser checks share: their clean-up, which runs however a check ends, Python's
// http.server on a free port of 127.0.0.1, the browser, and the three places a page is met in.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const { pathToFileURL } = require('url');

const WAIT = 30000;  // the longest the server may take to start

// Each is called once, the last pushed first, as the process ends (a signal included).
const cleanups = [];

function cleanUp() {
  while (cleanups.length) {
    try { cleanups.pop()(); } catch (e) { /* the rest still goes */ }
  }
}
process.on('exit', cleanUp);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => {
    cleanUp();
    process.exit(1);
  });
}

// python3 -m http.server on a free port of 127.0.0.1 (port 0: the system picks it; the server
// prints the one it got). Ended by the caller, or by the clean-up on any way out.
function serve(folder) {
  const python = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
  const server = spawn(python, ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
                                '--directory', folder], { stdio: ['ignore', 'pipe', 'pipe'] });
  cleanups.push(() => server.exitCode === null && server.kill('SIGKILL'));
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`http.server did not start: ${out}`)), WAIT);
    server.stdout.on('data', (d) => {
      out += d;
      const m = /port (\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({ port: Number(m[1]), server });
      }
    });
    server.stderr.on('data', () => {});  // one line per request
    server.on('exit', (code) => reject(new Error(`http.server ended (${code}): ${out}`)));
  });
}

// Headless Chromium with a profile of its own in a new temporary folder (named from `prefix`),
// both gone however the check ends. The folder is handed back for the check's own files.
async function launchBrowser(prefix) {
  const puppeteer = require('puppeteer-core');
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  cleanups.push(() => fs.rmSync(tmp, { recursive: true, force: true }));
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: path.join(tmp, 'profile'),
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--disable-quic'],
  });
  cleanups.push(() => browser.process() && browser.process().kill('SIGKILL'));
  return { browser, tmp };
}

// Calls check(url) with the address of `page` as met in `place`: "folder" (where it was
// written), "copy" (its folder copied under `tmp`, under a name that needs care in a URL too) or
// "http" (its folder served on 127.0.0.1). False for any other place.
async function atPlace(place, page, tmp, check) {
  const folder = path.dirname(page), file = path.basename(page);
  if (place === 'folder') {
    await check(pathToFileURL(page).href);
  } else if (place === 'copy') {
    const copy = path.join(tmp, 'a copy #2 100% \u00fc', path.basename(folder));
    if (!fs.existsSync(copy)) fs.cpSync(folder, copy, { recursive: true });
    await check(pathToFileURL(path.join(copy, file)).href);
  } else if (place === 'http') {
    const { port, server } = await serve(folder);
    try {
      await check(`http://127.0.0.1:${port}/${encodeURIComponent(file)}`);
    } finally {
      server.kill('SIGKILL');
    }
  } else {
    return false;
  }
  return true;
}

module.exports = { cleanups, serve, launchBrowser, atPlace };
