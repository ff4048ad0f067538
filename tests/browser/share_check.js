// Checks the image addresses of a page written into a share's folder (\\server\share\dir) as a
// browser reads them. Every SRC and SRCSET address of the page is first resolved with new URL()
// against the page's own address on the share (file://server/share/dir/Corvane.htm): its host
// must be the server and its path must lie in the share's folder and name a file there (with
// --names, exactly the listed images, each once). Then only the host is rewritten, so that the
// address reaches the Linux folder the share maps to, and Chromium must load every image from it.
//
// Usage: node share_check.js PAGE.htm --share-url file://server/share/dir/ --share-dir DIR
//                            [--names FILE]
//   PAGE.htm     the page, by its Linux path (inside DIR's tree)
//   --share-url  the address of the page's folder on the share, ending in "/"
//   --share-dir  the Linux folder the share itself (file://server/share/) maps to
//   --names      UTF-8 lines NAME[<TAB>...]: the images a default page must show, in its folder
// Needs puppeteer-core on NODE_PATH (scripts/install-puppeteer.sh) and /usr/bin/chromium.
// Every fault is named on stderr; the exit status is then 1.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const puppeteer = require('puppeteer-core');

function usage(message) {
  process.stderr.write(`share_check: ${message}\n`);
  process.exit(2);
}
const opts = {};
{
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i], value = () => (i + 1 < argv.length ? argv[++i] : usage(`${a} needs a value`));
    if (a === '--share-url') opts.shareUrl = value();
    else if (a === '--share-dir') opts.shareDir = path.resolve(value());
    else if (a === '--names') opts.names = value();
    else if (a.startsWith('--')) usage(`unknown option ${a}`);
    else opts.page = path.resolve(a);
  }
  if (!opts.page || !opts.shareUrl || !opts.shareDir) usage('give a page, --share-url, --share-dir');
  if (!opts.shareUrl.endsWith('/')) usage('--share-url ends in "/"');
}

let faults = 0;
function fault(message) {
  faults++;
  process.stderr.write(`share_check: FAIL ${message}\n`);
}

function decodeEntities(text) {
  return text.replace(/&(#(\d+)|amp|quot|lt|gt);/g, (all, what, code) =>
    code ? String.fromCodePoint(Number(code))
         : { amp: '&', quot: '"', lt: '<', gt: '>' }[what]);
}

// Every address of an image: SRC values, and each candidate of a SRCSET.
function imageAddresses(html) {
  const found = [];
  const attribute = /\b(src|srcset)\s*=\s*"([^"]*)"/gi;
  for (let m; (m = attribute.exec(html));) {
    const value = decodeEntities(m[2]);
    if (m[1].toLowerCase() === 'src') found.push(value);
    else for (const candidate of value.split(',')) found.push(candidate.trim().split(/\s+/)[0]);
  }
  return found;
}

async function main() {
  const html = fs.readFileSync(opts.page, 'latin1');  // ASCII names: any 8-bit reading will do
  const pageUrl = new URL(path.basename(opts.page), opts.shareUrl);
  const server = pageUrl.host;
  const shareName = '/' + decodeURIComponent(pageUrl.pathname).split('/')[1];
  const folder = decodeURIComponent(new URL(opts.shareUrl).pathname);
  const addresses = imageAddresses(html);
  if (addresses.length === 0) fault(`no image in ${opts.page}`);

  // Resolved as a browser resolves them on the share.
  const rewritten = [], names = [];
  for (const address of addresses) {
    let url;
    try {
      url = new URL(address, pageUrl);
    } catch (e) {
      fault(`"${address}" is no URL: ${e.message}`);
      continue;
    }
    const where = decodeURIComponent(url.pathname);
    if (url.protocol !== 'file:' || url.host !== server) {
      fault(`"${address}" reads as host "${url.host}" (${url.href}), not the server "${server}"`);
      continue;
    }
    if (!where.startsWith(folder)) {
      fault(`"${address}" reads as the path ${where}, outside the share's folder ${folder}`);
      continue;
    }
    const linux = path.join(opts.shareDir, where.slice(shareName.length));
    if (!fs.existsSync(linux)) fault(`"${address}" names ${where}, which is not there (${linux})`);
    names.push(where.slice(folder.length));
    // Only the host changes: the server's share becomes the Linux folder it maps to.
    const local = new URL(url.href);
    local.host = '';
    local.pathname = pathToFileURL(opts.shareDir).pathname + url.pathname.slice(
      encodeURI(shareName).length);
    rewritten.push(local.href);
  }
  if (opts.names) {
    const expected = fs.readFileSync(opts.names, 'utf8').split('\n').filter((l) => l.trim())
      .map((l) => l.split('\t')[0]).sort();
    const got = [...names].sort();
    if (JSON.stringify(got) !== JSON.stringify(expected))
      fault(`the page shows ${JSON.stringify(got)}, not ${JSON.stringify(expected)}`);
  }

  // Every image loads from the Linux folder, in a page of the same (file:) origin.
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'share-check-'));
  const blank = path.join(tmp, 'blank.htm');
  fs.writeFileSync(blank, '<!DOCTYPE html><title>share check</title>');
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: path.join(tmp, 'profile'),
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  try {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(blank).href);
    const results = await page.evaluate((urls) => Promise.all(urls.map((src) => new Promise((done) => {
      const img = new Image();
      img.onload = () => done({ src, ok: img.naturalWidth > 0 });
      img.onerror = () => done({ src, ok: false });
      img.src = src;
    }))), rewritten);
    for (const r of results) if (!r.ok) fault(`${r.src} does not load`);
    if (!faults)
      process.stdout.write(`share_check: ${opts.page}: ${results.length} addresses on ` +
                           `${server} resolve into ${folder} and load\n`);
  } finally {
    await browser.close().catch(() => {});
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

main().then(() => {
  process.exitCode = faults ? 1 : 0;
}, (e) => {
  fault(`stopped: ${e.stack || e}`);
  process.exitCode = 1;
});
