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

// The tiles it shows, in page order: all but the ones nothing decodes and the folders'.
var tiles = [], figures = grid.getElementsByTagName('figure');
for (var f = 0; f < figures.length; f++) {
  var link = figures[f].querySelector('a[href]');
  var kind = figures[f].classList;
  if (link && !kind.contains('broken') && !kind.contains('folder'))
    tiles.push({fig: figures[f], link: link, href: link.getAttribute('href'),
                name: decoded(link.getAttribute('href'))});
}
if (!tiles.length) return;

var box, photo, caption, prev, next, current = -1, fetched, scrolled;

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
  prev = button('prev', 'Previous photo', '\u2039', function () { go(current - 1, -1); });
  next = button('next', 'Next photo', '\u203a', function () { go(current + 1, 1); });
  button('close', 'Close', '\u00d7', close);
  // A click anywhere but on the photo or a button closes.
  box.addEventListener('click', function (e) {
    if (e.target !== photo && !e.target.closest('button')) close();
  });
  var x0 = null;
  box.addEventListener('touchstart', function (e) {
    x0 = e.touches.length === 1 ? e.touches[0].clientX : null;
  }, {passive: true});
  box.addEventListener('touchend', function (e) {
    var dx = x0 === null ? 0 : e.changedTouches[0].clientX - x0;
    if (Math.abs(dx) > 50) go(current + (dx < 0 ? 1 : -1), dx < 0 ? 1 : -1);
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

// Shows tile i; dir is the direction of travel, for the photo fetched ahead.
function show(i, dir) {
  if (!box) build();
  var t = tiles[i], parts = captionParts(t.fig);
  if (box.hidden) {
    scrolled = [window.scrollX, window.scrollY];
    box.hidden = false;
    doc.documentElement.classList.add('viewing');
    setInert(true);
    box.focus();
  }
  if (i !== current || !photo.src) {
    current = i;
    photo.src = t.link.href;
    photo.alt = parts[0];
    box.classList.toggle('loading', !photo.complete);
    caption.textContent = '';
    add(caption, 'b', '').textContent = parts[0];
    add(caption, 'span', '').textContent = parts[1];
  }
  prev.setAttribute('aria-disabled', i === 0);
  next.setAttribute('aria-disabled', i === tiles.length - 1);
  var ahead = tiles[i + dir] || tiles[i + 1];
  if (ahead) {
    fetched = new Image();
    fetched.src = ahead.link.href;
  }
}

// Hides the viewer: focus back on the tile's link, the grid where it was, the last tile seen
// scrolled into view only if it is not in sight.
function hide() {
  if (!box || box.hidden) return;
  box.hidden = true;
  doc.documentElement.classList.remove('viewing');
  setInert(false);
  window.scrollTo(scrolled[0], scrolled[1]);
  var t = tiles[current], r = t.fig.getBoundingClientRect();
  t.link.focus({preventScroll: true});
  if (r.top < -1 || r.left < -1 || r.bottom > innerHeight + 1 || r.right > innerWidth + 1)
    t.fig.scrollIntoView({block: 'nearest'});
}

function address(i) {
  return location.href.split('#')[0] + (i < 0 ? '' : '#' + tiles[i].href);
}
// Going back to the page's entry would put the page where it was when the viewer opened, after
// hide() has put the last tile seen in sight: the page's entry restores no position until the
// viewer has closed.
function restoreScroll(how) {
  if ('scrollRestoration' in history) history.scrollRestoration = how;
}
function open(i) {
  restoreScroll('manual');
  history.pushState({viewer: 1}, '', address(i));
  show(i, 1);
}
function go(i, dir) {
  if (i < 0 || i >= tiles.length || i === current) return;
  history.replaceState(history.state, '', address(i));
  show(i, dir);
}
// Back when the viewer added the entry; a viewer opened from the address just drops the fragment,
// so that closing never leaves the page.
function close() {
  var pushed = history.state && history.state.viewer;
  hide();
  if (pushed) history.back();
  else history.replaceState(null, '', address(-1));
}

// The tile the fragment names. First as written; then read as the file's own name, which is
// what a program that decodes addresses passes on (the browser escapes it as it escapes any
// fragment, so it is compared with the name escaped by the browser's own rules); only then
// decoded, for an address escaped another way. A name may itself hold "%41": decoded first,
// its address would name "A.jpg".
var parser = doc.createElement('a');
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
function find(hash) {
  var k, h = hash.slice(1), d;
  if (!h) return -1;
  for (k = 0; k < tiles.length; k++) if (tiles[k].href === h) return k;
  for (k = 0; k < tiles.length; k++)
    if (tiles[k].name !== null && fragmentOf(tiles[k].name) === h) return k;
  if ((d = decoded(h)) !== null)
    for (k = 0; k < tiles.length; k++) if (tiles[k].name === d) return k;
  return -1;
}
function sync() {
  var i = find(location.hash);
  if (i >= 0) return show(i, i < current ? -1 : 1);
  hide();
  restoreScroll('auto');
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
  switch (e.key) {
    case 'Escape': close(); break;
    case 'ArrowLeft': go(current - 1, -1); break;
    case 'ArrowRight': go(current + 1, 1); break;
    case 'Home': go(0, 1); break;
    case 'End': go(tiles.length - 1, -1); break;
    default: return;
  }
  e.preventDefault();
});
window.addEventListener('popstate', sync);
window.addEventListener('hashchange', sync);
sync();
})();
