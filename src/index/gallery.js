// The viewer of the gallery page. A click on a tile's picture (or on the name of a tile without
// one) shows the photo over the page, fitted to the window; the arrows, Home and End move along
// the tiles, Esc or a click beside the photo closes it. Its state is the address's fragment,
// "#" and the tile link's HREF as written, so that Back closes it and a bookmark or a shared
// address opens that photo. Without script the links simply open the photos.
// The page embeds these lines without their comment lines: no "<" followed by "/" in here.
(function () {
'use strict';
var doc = document, grid = doc.querySelector('.gallery');
if (!grid || !window.history || !history.replaceState || !doc.body.closest) return;

// A folder of many photos has further pages (DATA-PAGE and DATA-PAGES on the grid): the viewer
// goes over the photos of all of them, reading what another page holds from its data file (a
// script beside the further pages, "Corvane-<page>.js", which calls corvaneTiles) only when it
// gets there.
var pageNo = Number(grid.getAttribute('data-page')) || 1;
var pageCount = Number(grid.getAttribute('data-pages')) || 1;
var base = pageNo > 1 ? '../' : '';  // the folder, from this page
var dataFolder = pageNo > 1 ? '' : 'Corvane.thumbs/';

// The tiles it shows, in page order: all but the ones nothing decodes and the folders'. Each has
// its address as the folder's page links it (the fragment names it so), the photo's URL, and its
// caption's name and its size and date.
var tiles = [], figures = grid.getElementsByTagName('figure');
for (var f = 0; f < figures.length; f++) {
  var link = figures[f].querySelector('a[href]');
  var kind = figures[f].classList;
  if (link && !kind.contains('broken') && !kind.contains('folder')) {
    var href = link.getAttribute('href');
    if (base && href.indexOf(base) === 0) href = href.slice(base.length);
    tiles.push({fig: figures[f], link: link, href: href, url: link.href, name: decoded(href)});
  }
}
if (!tiles.length && pageCount < 2) return;
var pages = [];  // each page's tiles, from 1; those not read yet undefined
pages[pageNo] = tiles;

var parser = doc.createElement('a');
function resolved(href) {
  parser.href = base + href;
  return parser.href;
}
// Reads page p's tiles (at once when they are known), then calls back.
var waiting = [];
function load(p, then) {
  if (pages[p]) return then();
  if (waiting[p]) return waiting[p].push(then);
  waiting[p] = [then];
  var s = doc.createElement('script');
  function done() {
    if (!pages[p]) pages[p] = [];
    var w = waiting[p];
    waiting[p] = null;
    s.remove();
    for (var k = 0; k < w.length; k++) w[k]();
  }
  s.onload = done;
  s.onerror = done;
  s.src = dataFolder + 'Corvane-' + p + '.js';
  doc.head.appendChild(s);
}
window.corvaneTiles = function (p, list) {
  if (pages[p] || p !== Math.floor(p) || p < 1 || p > pageCount || !Array.isArray(list)) return;
  var read = [];
  for (var k = 0; k < list.length; k++) {
    var t = list[k];
    if (!Array.isArray(t) || typeof t[0] !== 'string') continue;
    read.push({href: t[0], url: resolved(t[0]), name: decoded(t[0]),
               title: String(t[1]), details: String(t[2])});
  }
  pages[p] = read;
};
// The photo dir (1 or -1) from page p's photo i (null: from the page's edge), through the further
// pages as far as needed; calls back with its page and place, or -1, -1 past the ends.
function step(p, i, dir, then) {
  load(p, function () {
    var list = pages[p];
    if (i === null) i = dir > 0 ? -1 : list.length;
    i += dir;
    if (i >= 0 && i < list.length) return then(p, i);
    if (p + dir < 1 || p + dir > pageCount) return then(-1, -1);
    step(p + dir, null, dir, then);
  });
}

var box, photo, caption, prev, next, current = -1, currentPage = pageNo, fetched, scrolled;

function add(parent, tag, cls) {
  var e = doc.createElement(tag);
  e.className = cls;
  return parent.appendChild(e);
}
function button(cls, label, text, action) {
  var b = add(box, 'button', cls);
  b.type = 'button';
  b.setAttribute('aria-label', label);
  b.textContent = text;
  b.addEventListener('click', action);
  return b;
}
function build() {
  box = add(doc.body, 'div', 'viewer');
  box.hidden = true;
  box.tabIndex = -1;
  box.setAttribute('role', 'dialog');
  box.setAttribute('aria-modal', 'true');
  box.setAttribute('aria-label', 'Photo viewer');
  photo = add(box, 'img', 'photo');
  photo.addEventListener('load', loaded);
  photo.addEventListener('error', loaded);
  caption = add(box, 'p', 'caption');
  caption.id = 'viewer-caption';
  box.setAttribute('aria-describedby', caption.id);
  prev = button('prev', 'Previous photo', '\u2039', function () { move(-1); });
  next = button('next', 'Next photo', '\u203a', function () { move(1); });
  button('close', 'Close', '\u00d7', close);
  // A click anywhere but on the photo or a button closes.
  box.addEventListener('click', function (e) {
    if (e.target !== photo && !e.target.closest('button, a')) close();
  });
  var x0 = null;
  box.addEventListener('touchstart', function (e) {
    x0 = e.touches.length === 1 ? e.touches[0].clientX : null;
  }, {passive: true});
  box.addEventListener('touchend', function (e) {
    var dx = x0 === null ? 0 : e.changedTouches[0].clientX - x0;
    if (Math.abs(dx) > 50 && !zoom) move(dx < 0 ? 1 : -1);
    x0 = null;
  });
}
function loaded() {
  box.classList.remove('loading');
}

// The caption's name (before the BR) and the size and date (after it).
function captionParts(fig) {
  var parts = ['', ''], n = fig.querySelector('figcaption'), side = 0;
  for (n = n ? n.firstChild : null; n; n = n.nextSibling) {
    if (n.nodeName === 'BR') side = 1;
    else parts[side] += n.textContent;
  }
  return parts;
}

function setInert(on) {
  for (var c = doc.body.firstElementChild; c; c = c.nextElementSibling)
    if (c !== box) c.inert = on;
}

// Shows page p's tile i; dir is the direction of travel, for the photo fetched ahead.
function show(p, i, dir) {
  if (!box) build();
  var list = pages[p], t = list[i], parts = t.fig ? captionParts(t.fig) : [t.title, t.details];
  if (box.hidden) {
    scrolled = [window.scrollX, window.scrollY];
    box.hidden = false;
    doc.documentElement.classList.add('viewing');
    setInert(true);
    box.focus();
  }
  if (i !== current || p !== currentPage || !photo.src) {
    current = i;
    currentPage = p;
    photo.src = t.url;
    photo.alt = parts[0];
    box.classList.toggle('loading', !photo.complete);
    caption.textContent = '';
    add(caption, 'b', '').textContent = parts[0];
    add(caption, 'span', '').textContent = parts[1];
    described(t, parts[1]);
  }
  prev.setAttribute('aria-disabled', i === 0 && p === 1);
  next.setAttribute('aria-disabled', i === list.length - 1 && p === pageCount);
  var ahead = list[i + dir] || list[i + 1];
  if (!ahead && pages[p + 1]) ahead = pages[p + 1][0];
  if (ahead) {
    fetched = new Image();
    fetched.src = ahead.url;
  }
  // The neighbouring page's tiles are read before the viewer gets there.
  if (i >= list.length - 3 && p < pageCount) load(p + 1, function () {});
  if (i < 3 && p > 1) load(p - 1, function () {});
  shown(p, i);
}

// Hides the viewer: focus back on the tile's link, the grid where it was, the last tile seen
// scrolled into view only if it is not in sight.
function hide() {
  if (!box || box.hidden) return;
  closing();
  box.hidden = true;
  doc.documentElement.classList.remove('viewing');
  setInert(false);
  window.scrollTo(scrolled[0], scrolled[1]);
  var t = pages[currentPage][current];
  // A photo of another page has no tile here to go back to.
  if (!t.fig) return;
  var r = t.fig.getBoundingClientRect();
  t.link.focus({preventScroll: true});
  if (r.top < -1 || r.left < -1 || r.bottom > innerHeight + 1 || r.right > innerWidth + 1)
    t.fig.scrollIntoView({block: 'nearest'});
}

function address(p, i) {
  return location.href.split('#')[0] + (i < 0 ? '' : '#' + pages[p][i].href);
}
// Going back to the page's entry would put the page where it was when the viewer opened, after
// hide() has put the last tile seen in sight: the page's entry restores no position until the
// viewer has closed.
function restoreScroll(how) {
  if ('scrollRestoration' in history) history.scrollRestoration = how;
}
function open(i) {
  restoreScroll('manual');
  history.pushState({viewer: 1}, '', address(pageNo, i));
  show(pageNo, i, 1);
}
function go(p, i, dir) {
  if (i < 0 || (i === current && p === currentPage)) return;
  history.replaceState(history.state, '', address(p, i));
  show(p, i, dir);
}
// The next photo (dir 1) or the one before (-1), on a further page as well.
function move(dir) {
  step(currentPage, current, dir, function (p, i) { go(p, i, dir); });
}
function first() {
  step(1, null, 1, function (p, i) { go(p, i, 1); });
}
function last() {
  step(pageCount, null, -1, function (p, i) { go(p, i, -1); });
}
// Back when the viewer added the entry; a viewer opened from the address just drops the fragment,
// so that closing never leaves the page.
function close() {
  var pushed = history.state && history.state.viewer;
  hide();
  if (pushed) history.back();
  else history.replaceState(null, '', address(0, -1));
}

// The tile the fragment names. First as written; then read as the file's own name, which is
// what a program that decodes addresses passes on (the browser escapes it as it escapes any
// fragment, so it is compared with the name escaped by the browser's own rules); only then
// decoded, for an address escaped another way. A name may itself hold "%41": decoded first,
// its address would name "A.jpg".
function fragmentOf(name) {
  parser.href = '#' + name;
  return parser.hash.slice(1);
}
function decoded(text) {
  try {
    return decodeURIComponent(text);
  } catch (e) {
    return null;
  }
}
// In the tiles of page p: the fragment's tile, or -1.
function findIn(list, h) {
  var k, d;
  for (k = 0; k < list.length; k++) if (list[k].href === h) return k;
  for (k = 0; k < list.length; k++)
    if (list[k].name !== null && fragmentOf(list[k].name) === h) return k;
  if ((d = decoded(h)) !== null)
    for (k = 0; k < list.length; k++) if (list[k].name === d) return k;
  return -1;
}
// The fragment's page and tile among the pages read, this one first; null if none.
function find(hash) {
  var h = hash.slice(1), k;
  if (!h) return null;
  if ((k = findIn(pages[pageNo], h)) >= 0) return [pageNo, k];
  for (var p = 1; p <= pageCount; p++)
    if (p !== pageNo && pages[p] && (k = findIn(pages[p], h)) >= 0) return [p, k];
  return null;
}
function sync() {
  var at = find(location.hash);
  if (at) return show(at[0], at[1], at[0] < currentPage || (at[0] === currentPage && at[1] < current) ? -1 : 1);
  if (location.hash.length > 1 && pageCount > 1) {
    // A photo of a further page: read them all, then look again.
    var left = pageCount, hash = location.hash;
    for (var p = 1; p <= pageCount; p++)
      load(p, function () {
        if (--left) return;
        var found = location.hash === hash && find(hash);
        if (found) show(found[0], found[1], 1);
      });
  }
  hide();
  restoreScroll('auto');
}

// Zoom, full screen, the slideshow, the link to the original and the photo's facts.
var tools = null, zoom = null, pending = null, playing = null, leftFull = 0, shownAt = null;

function fullScreenElement() {
  return doc.fullscreenElement || doc.webkitFullscreenElement || null;
}
function buildTools() {
  tools = {};
  tools.original = add(box, 'a', 'original');
  tools.show = button('show', 'Slideshow (S)', '', function () {
    if (playing) stopShow();
    else startShow();
  });
  tools.show.setAttribute('aria-pressed', 'false');
  if (doc.fullscreenEnabled || doc.webkitFullscreenEnabled) {
    tools.full = button('full', 'Full screen (F)', '', toggleFullScreen);
  }
  photo.draggable = false;
  photo.addEventListener('dblclick', function (e) {
    if (zoom || pending) unzoom();
    else zoomIn(e.clientX, e.clientY);
  });
  photo.addEventListener('load', function () {
    if (pending && photo.src === pending.url) {
      var at = pending;
      pending = null;
      zoomIn(at.x, at.y);
    }
    facts();
  });
  // A click anywhere in the viewer, but on the slideshow's own button, ends the slideshow.
  box.addEventListener('click', function (e) {
    if (playing && !e.target.closest('.show')) stopShow();
  }, true);
  // Drag pans the photo zoomed; two fingers pinch it, never the page behind.
  var pointers = {}, drag = null, pinch = null;
  photo.addEventListener('pointerdown', function (e) {
    pointers[e.pointerId] = [e.clientX, e.clientY];
    var ids = Object.keys(pointers);
    if (ids.length === 2) {
      var a = pointers[ids[0]], b = pointers[ids[1]], r = photo.getBoundingClientRect();
      pinch = {d: Math.hypot(a[0] - b[0], a[1] - b[1]) || 1, w: r.width, h: r.height,
               fx: ((a[0] + b[0]) / 2 - r.left) / r.width, fy: ((a[1] + b[1]) / 2 - r.top) / r.height};
      drag = null;
    } else if (ids.length === 1 && zoom) {
      drag = {x: e.clientX - zoom.x, y: e.clientY - zoom.y};
      photo.classList.add('dragging');
    }
    if (photo.setPointerCapture) photo.setPointerCapture(e.pointerId);
  });
  photo.addEventListener('pointermove', function (e) {
    if (!pointers[e.pointerId]) return;
    pointers[e.pointerId] = [e.clientX, e.clientY];
    var ids = Object.keys(pointers);
    if (pinch && ids.length === 2) {
      var a = pointers[ids[0]], b = pointers[ids[1]];
      var k = Math.hypot(a[0] - b[0], a[1] - b[1]) / pinch.d;
      var fit = fitSize(), w = Math.min(Math.max(pinch.w * k, fit[0]), fit[0] * 20);
      var h = w * pinch.h / pinch.w;
      place(w, h, (a[0] + b[0]) / 2 - pinch.fx * w, (a[1] + b[1]) / 2 - pinch.fy * h);
    } else if (drag && zoom) {
      place(zoom.w, zoom.h, e.clientX - drag.x, e.clientY - drag.y);
    }
  });
  function up(e) {
    if (!pointers[e.pointerId]) return;
    delete pointers[e.pointerId];
    photo.classList.remove('dragging');
    drag = null;
    if (pinch && Object.keys(pointers).length < 2) {
      pinch = null;
      // Pinched back to the window's size: fitted again; larger: the original's pixels.
      if (zoom && zoom.w <= fitSize()[0] + 1) unzoom();
      else if (zoom && photo.src !== currentUrl()) photo.src = currentUrl();
    }
  }
  photo.addEventListener('pointerup', up);
  photo.addEventListener('pointercancel', up);
  photo.addEventListener('dragstart', function (e) { e.preventDefault(); });
  doc.addEventListener('fullscreenchange', function () {
    if (!fullScreenElement()) leftFull = Date.now();
    if (zoom) place(zoom.w, zoom.h, zoom.x, zoom.y);
  });
  window.addEventListener('resize', function () {
    if (zoom) place(zoom.w, zoom.h, zoom.x, zoom.y);
  });
}

function currentUrl() {
  return pages[currentPage][current].url;
}
// The photo's size as fitted in the window.
function fitSize() {
  if (zoom) return zoom.fit;
  var r = photo.getBoundingClientRect();
  return [r.width, r.height];
}
// The photo zoomed to w x h, its top left corner at x, y as far as it may go: a photo larger than
// the window always covers it, a smaller one stays in its middle.
function place(w, h, x, y) {
  var W = box.clientWidth, H = box.clientHeight, fit = fitSize();
  x = w <= W ? (W - w) / 2 : Math.min(0, Math.max(W - w, x));
  y = h <= H ? (H - h) / 2 : Math.min(0, Math.max(H - h, y));
  zoom = {w: w, h: h, x: x, y: y, fit: fit};
  box.classList.add('zoomed');
  var s = photo.style;
  s.width = w + 'px';
  s.height = h + 'px';
  s.left = x + 'px';
  s.top = y + 'px';
}
// One pixel of the original to one pixel of the screen, the point at x, y staying where it is;
// the original is loaded first where the viewer shows a smaller copy.
function zoomIn(x, y) {
  var url = currentUrl();
  if (photo.src !== url || !photo.complete || !photo.naturalWidth) {
    pending = {url: url, x: x, y: y};
    if (photo.src !== url) {
      photo.src = url;
      box.classList.toggle('loading', !photo.complete);
    }
    return;
  }
  var r = photo.getBoundingClientRect(), dpr = window.devicePixelRatio || 1;
  var w = photo.naturalWidth / dpr, h = photo.naturalHeight / dpr;
  var fx = r.width ? (x - r.left) / r.width : 0.5, fy = r.height ? (y - r.top) / r.height : 0.5;
  fx = Math.min(1, Math.max(0, fx));
  fy = Math.min(1, Math.max(0, fy));
  place(w, h, x - fx * w, y - fy * h);
}
function unzoom() {
  pending = null;
  if (!zoom) return;
  zoom = null;
  box.classList.remove('zoomed');
  photo.style.cssText = '';
}
function toggleZoom() {
  if (zoom || pending) return unzoom();
  var r = photo.getBoundingClientRect();
  zoomIn(r.left + r.width / 2, r.top + r.height / 2);
}

function toggleFullScreen() {
  var on = fullScreenElement();
  if (on) return (doc.exitFullscreen || doc.webkitExitFullscreen).call(doc);
  var ask = box.requestFullscreen || box.webkitRequestFullscreen;
  if (!ask) return;
  var asked = ask.call(box);
  if (asked && asked.catch) asked.catch(function () {});
}
// Esc leaves full screen before it closes the viewer. The browser itself may have left full
// screen on that Esc already, and passes the key on or not.
function leaveFullScreen() {
  if (fullScreenElement()) {
    toggleFullScreen();
    return true;
  }
  return Date.now() - leftFull < 100;
}

function atLast() {
  return next.getAttribute('aria-disabled') === 'true';
}
function startShow() {
  if (atLast()) return;
  tools.show.setAttribute('aria-pressed', 'true');
  box.classList.add('playing');
  playing = setTimeout(advance, 4000);
}
function advance() {
  if (!playing) return;
  playing = -1;
  move(1);
}
// Returns whether it was playing.
function stopShow() {
  if (!playing) return false;
  if (playing !== -1) clearTimeout(playing);
  playing = null;
  tools.show.setAttribute('aria-pressed', 'false');
  box.classList.remove('playing');
  return true;
}
// Each photo shown: the slideshow stays on it 4 s, and ends on the last one.
function shown(p, i) {
  var at = p + ':' + i, moved = at !== shownAt;
  shownAt = at;
  if (!playing || !moved) return;
  if (playing !== -1) clearTimeout(playing);
  if (atLast()) return stopShow();
  playing = setTimeout(advance, 4000);
}

// The caption's size and date, written as the page's, give the thousands separator and the
// date's and time's separators that the facts are written with.
function separators(details) {
  var m = /(\d\d)(\D)(\d\d)\2(\d{4}) (\d\d)(\D)(\d\d)\6(\d\d)\s*$/.exec(details || '');
  var g = /\d(\D)\d\d\d(\D\d\d\d)* Bytes/.exec(details || '');
  return {date: m ? m[2] : '/', time: m ? m[6] : ':', thousands: g ? g[1] : ','};
}
function grouped(n, sep) {
  return String(n).replace(/\B(?=(\d{3})+$)/g, sep);
}
function fraction(text) {
  var m = /^(\d+)\/(\d+)$/.exec(text || '');
  return m && +m[2] ? +m[1] / +m[2] : 0;
}
function decimal(v) {
  return String(Math.round(v * 10) / 10);
}
function exposure(text) {
  var v = fraction(text);
  if (!v) return '';
  return (v < 0.5 ? '1/' + Math.round(1 / v) : decimal(v)) + ' s';
}
// The facts of the photo shown, from its tile: each on its own (date taken, pixel size,
// camera, exposure), only those it has. The pixel size is the original's once it is loaded.
function facts() {
  if (!tools || current < 0) return;
  var t = pages[currentPage][current], d = t.fig ? t.fig.dataset : {}, parts = [];
  var seps = separators(t.fig ? captionParts(t.fig)[1] : t.details);
  var info = caption.querySelector('.info') || add(caption, 'span', 'info');
  info.textContent = '';
  function item(cls, text) {
    if (text) add(info, 'span', cls).textContent = text;
  }
  var taken = /^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)$/.exec(d.taken || '');
  if (taken)
    item('taken', 'Taken ' + [taken[2], taken[3], taken[1]].join(seps.date) + ' ' +
         [taken[4], taken[5], taken[6]].join(seps.time));
  if (photo.src === t.url && photo.naturalWidth)
    item('pixels', grouped(photo.naturalWidth, seps.thousands) + ' x ' +
         grouped(photo.naturalHeight, seps.thousands));
  var make = d.make || '', model = d.model || '';
  // Most cameras repeat the make in the model: "Canon" "Canon EOS 5D".
  if (make && model.toLowerCase().indexOf(make.split(' ')[0].toLowerCase()) === 0) make = '';
  item('camera', (make + ' ' + model).trim());
  if (exposure(d.exposure)) parts.push(exposure(d.exposure));
  if (fraction(d.fnumber)) parts.push('f/' + decimal(fraction(d.fnumber)));
  if (+d.iso > 0) parts.push('ISO ' + +d.iso);
  if (fraction(d.focal)) parts.push(decimal(fraction(d.focal)) + ' mm');
  item('exposure', parts.join(', '));
  box.classList.toggle('with-info', !!info.firstChild);
}
// A new photo in the viewer: fitted, its link to the original with the size in bytes, its facts.
function described(t, details) {
  if (!tools) buildTools();
  unzoom();
  var bytes = /^\s*(\S+) Bytes/.exec(details || '');
  tools.original.href = t.url;
  tools.original.textContent = bytes ? 'Original (' + bytes[1] + ' bytes)' : 'Original';
  facts();
}
// The keys of zoom, full screen and the slideshow; any key ends the slideshow.
function toolKey(e) {
  var was = stopShow();
  switch (e.key.length === 1 ? e.key.toLowerCase() : '') {
    case 'z': toggleZoom(); break;
    case 'f': toggleFullScreen(); break;
    case 's': if (!was) startShow(); break;
    default: return false;
  }
  return true;
}
// The viewer closing: no zoom, slideshow or full screen left behind.
function closing() {
  if (!tools) return;
  stopShow();
  unzoom();
  if (fullScreenElement()) toggleFullScreen();
}

grid.addEventListener('click', function (e) {
  if (e.button || e.ctrlKey || e.shiftKey || e.metaKey || e.altKey) return;
  var a = e.target.closest('a');
  for (var k = 0; a && k < tiles.length; k++) {
    if (tiles[k].link === a) {
      e.preventDefault();
      open(k);
      return;
    }
  }
});
doc.addEventListener('keydown', function (e) {
  if (!box || box.hidden || e.altKey || e.ctrlKey || e.metaKey) return;
  if (toolKey(e)) return e.preventDefault();
  switch (e.key) {
    case 'Escape': if (!leaveFullScreen()) close(); break;
    case 'ArrowLeft': move(-1); break;
    case 'ArrowRight': move(1); break;
    case 'Home': first(); break;
    case 'End': last(); break;
    default: return;
  }
  e.preventDefault();
});
window.addEventListener('popstate', sync);
window.addEventListener('hashchange', sync);
sync();
})();
