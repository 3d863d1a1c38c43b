#!/usr/bin/python3
"""The browser bundle in Debian's headless chromium, with the browser's own
input events, against the native game's pictures (qo-snapshot).

usage: test_web.py BUNDLE TOOLS   (BUNDLE: build/web, TOOLS: build/release)

Each case runs in a browser context of its own (fresh storage); the pages of
one context share it, as the tabs of one browser do. Prints one line per case
and closes with "N passed, N failed".
"""
import http.client
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402
import pictures  # noqa: E402

BAR = 19  # the menu bar above the client area, in game pixels
CLIENT_W, CLIENT_H = 481, 381
# Menu places, in canvas pixels: the bar's entries and the lines of the Game
# pop-up (18 pixels each, a separator 9, from 3 below the bar).
GAME_MENU = (20, 10)
ABOUT_ENTRY = (70, 10)
GAME_ITEMS = {'New': 31, 'Champions': 49, 'Statistics': 67, 'Little': 94, 'Medium': 112,
              'Greatest': 130, 'Exit': 157}
LEVEL_ITEM = {0: 'Little', 1: 'Medium', 2: 'Greatest'}
COMMAND_CHAMPIONS, COMMAND_ABOUT = 10002, 40001
COMMAND_LEVEL = {0: 20003, 1: 20004, 2: 20005}

# Test-only probes, put in the page before its own scripts: when the canvas
# is drawn, when mouse buttons go down, and every timer callback that runs.
PROBE = """
window.qoProbe = {puts: [], downs: [], timers: 0, firstBoard: null};
(() => {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function() {
    put.apply(this, arguments);
    qoProbe.puts.push(performance.now());
  };
  const later = window.setTimeout;
  window.setTimeout = function(f, ms) {
    const rest = Array.prototype.slice.call(arguments, 2);
    return later.call(window, function() {
      qoProbe.timers++;
      if (typeof f === 'function') f.apply(this, rest);
    }, ms);
  };
  addEventListener('mousedown', () => qoProbe.downs.push(performance.now()), true);
})();
"""


class Run:
    def __init__(self, bundle, tools):
        self.bundle = bundle
        self.tools = tools
        self.scratch = tempfile.mkdtemp(prefix='qo-web-test-')
        self.server = subprocess.Popen(
            [sys.executable, os.path.join(os.path.dirname(__file__), '..', '..', 'tools',
                                          'web-serve.py'), bundle, '0'],
            stdout=subprocess.PIPE, text=True)
        self.url = self.server.stdout.readline().strip()
        if not self.url.startswith('http://127.0.0.1:'):
            raise devtools.Failure('the page server did not start')
        self.browser = devtools.Browser()
        self.snapshots = {}

    def close(self):
        self.browser.close()
        self.server.terminate()
        self.server.wait()

    # ---- The native game's side ----

    def deal(self, seed, level):
        """The tiles of a deal: (number, left, top, width, height) by number."""
        out = subprocess.run([os.path.join(self.tools, 'qo-deal'), str(seed), str(level)],
                             check=True, capture_output=True, text=True).stdout
        tiles = {}
        for line in out.split('\n'):
            if line:
                _, number, left, top, width, height, _, _ = map(int, line.split())
                tiles[number] = (left, top, width, height)
        return [tiles[n] for n in sorted(tiles)]

    def snapshot(self, seed, level, steps=()):
        key = (seed, level, tuple(steps))
        if key not in self.snapshots:
            path = os.path.join(self.scratch, 'snapshot-%d.png' % len(self.snapshots))
            subprocess.run([os.path.join(self.tools, 'qo-snapshot'), str(seed), str(level), path]
                           + list(steps), check=True)
            self.snapshots[key] = pictures.read_png(path)
        return self.snapshots[key]

    def champions(self, data):
        """The table of a champions file's bytes: (level, rank, time, name) rows."""
        path = os.path.join(self.scratch, 'Qo.ini')
        with open(path, 'wb') as f:
            f.write(data)
        out = subprocess.run([os.path.join(self.tools, 'qo-champions'), path], check=True,
                             capture_output=True, text=True).stdout
        rows = []
        for line in out.split('\n'):
            if line:
                parts = line.split(' ', 3)
                rows.append((int(parts[0]), int(parts[1]), int(parts[2]), parts[3]))
        return rows

    # ---- The page's side ----

    def open(self, context, seed=None, scale=1, query=None, width=800, height=600, phone=False):
        page = self.browser.page(context, width, height, scale, before_load=PROBE, phone=phone)
        self.go(page, seed, query)
        return page

    def go(self, page, seed=None, query=None):
        url = self.url
        if seed is not None:
            url += '?seed=%d' % seed
        elif query:
            url += query
        page.go(url)
        page.wait_for('window.qoProbe && qoProbe.puts.length > 0', what='the first frame')
        self.measure(page)

    def measure(self, page):
        """Where the page shows the canvas: its corner and CSS pixels per game
        pixel; and the canvas's own pixels per game pixel."""
        page.origin = page.evaluate(
            '(() => { const r = canvas.getBoundingClientRect(); return [r.left, r.top, r.width]; })()')
        page.shown = page.origin[2] / CLIENT_W
        page.zoom = page.evaluate('canvas.width') // CLIENT_W

    def at(self, page, x, y):
        """Clicks (on a phone, taps) the middle of the canvas's game pixel (x, y)
        (the bar's included) where the page shows it."""
        where = (page.origin[0] + (x + 0.5) * page.shown, page.origin[1] + (y + 0.5) * page.shown)
        if getattr(page, 'phone', False):
            page.tap(*where)
        else:
            page.click(*where)

    def client_click(self, page, x, y):
        self.at(page, x, y + BAR)

    def frames(self, page):
        return page.evaluate('qoProbe.puts.length')

    def drawn_after(self, page, frames, what):
        page.wait_for('qoProbe.puts.length > %d' % frames, what=what)

    def menu(self, page, item):
        """Chooses an item of the Game menu with the mouse; returns once the
        game has drawn what it did."""
        frames = self.frames(page)
        self.at(page, *GAME_MENU)
        self.drawn_after(page, frames, 'the Game menu')
        frames = self.frames(page)
        self.at(page, 40, GAME_ITEMS[item])
        self.drawn_after(page, frames, 'the choice of ' + item)

    def settle(self, page):
        """Waits until the game waits for input (its loop is in the browser's
        event loop, no save under way) and the canvas has not changed for
        100 ms."""
        seen = -1
        deadline = time.monotonic() + 20
        while True:
            if time.monotonic() > deadline:
                raise devtools.Failure('the game never came to rest; console: ' +
                                       ' | '.join(page.console()[-6:]))
            now = page.evaluate("""new Promise(r => setTimeout(() => r(
                window.qoWeb && qoWeb.wake ? qoProbe.puts.length : -1), 100))""")
            if now == seen and now >= 0:
                return
            seen = now

    def client(self, page):
        rows = pictures.canvas(page)
        out = pictures.unzoom(rows, page.zoom, BAR)
        if out is None:
            raise devtools.Failure('the canvas is not made of whole %dx%d blocks' %
                                   (page.zoom, page.zoom))
        return out

    def stored_file(self, page, name='Qo.ini'):
        """A file's bytes as the page's IndexedDB holds them (None: not there)."""
        data = page.evaluate("""new Promise((done, fail) => {
          const open = indexedDB.open('/qo');
          open.onerror = () => fail('no database');
          open.onsuccess = () => {
            const db = open.result;
            if (!db.objectStoreNames.contains('FILE_DATA')) { done(null); return; }
            const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/qo/' + %s);
            get.onsuccess = () => {
              const e = get.result;
              done(e && e.contents ? btoa(String.fromCharCode.apply(null, e.contents)) : null);
            };
            get.onerror = () => fail('cannot read');
          };
        })""" % json.dumps(name))
        import base64
        return None if data is None else base64.b64decode(data)


def play_steps(tiles, wrong=True):
    """Clicks on the tiles' centres in client pixels: the tile numbered 2 first
    (a wrong number) if asked, then every number in order."""
    centre = [(l + w // 2, t + h // 2) for l, t, w, h in tiles]
    order = ([centre[1]] if wrong else []) + centre
    return order


def check(condition, message):
    if not condition:
        raise devtools.Failure(message)


def same(run, got, want, what):
    count, first = pictures.differences(got, want)
    if count:
        stem = os.path.join(run.scratch, ''.join(c if c.isalnum() else '-' for c in what))
        pictures.write_png(stem + '-browser.png', got)
        pictures.write_png(stem + '-native.png', want)
        raise devtools.Failure('%s: %d pixels differ from the native picture (first: %s; both '
                               'pictures in %s-*.png)' % (what, count, first, stem))


def find_first(run, page, seed, count, what):
    """Clicks the first `count` tiles of the little level's deal of `seed`
    in order and checks the page shows what the native game shows then."""
    clicks = play_steps(run.deal(seed, 1), wrong=False)[:count]
    for x, y in clicks:
        run.client_click(page, x, y)
    run.settle(page)
    same_game(run, run.client(page), seed, 1, clicks, what)


def same_game(run, got, seed, level, clicks, what):
    """Compares a picture of the browser's game after `clicks` with the native
    game's; returns the native steps that gave it. The seconds the browser's
    game took are real ones, and so is the caret's blinking: the native game
    gets as many ticks of the seconds (at most a few) before the same clicks,
    and of the caret after them (none: never drawn; then drawn and wiped by
    turns)."""
    for ticks in range(12):
        steps = (['tick'] * (ticks // 3) + ['click:%d,%d' % c for c in clicks] +
                 ['caret'] * (ticks % 3))
        if pictures.differences(got, run.snapshot(seed, level, steps))[0] == 0:
            return steps
    same(run, got, run.snapshot(seed, level, ['click:%d,%d' % c for c in clicks]), what)


# ---- The cases ----

def case_deals_and_panels(run):
    """Three deals, each with its board, a whole game with a wrong number, the
    completion panel with the name box, the stored record, the champions
    view and the About panel, equal to the native pictures pixel for pixel."""
    for seed, level in ((0, 0), (1, 1), (2, 2)):
        context = run.browser.context()
        page = run.open(context, seed)
        if level != 1:  # the game starts on the medium level
            run.menu(page, LEVEL_ITEM[level])
        tiles = run.deal(seed, level)
        clicks = play_steps(tiles)
        # The board is read as soon as it is drawn and compared later.
        board = pictures.canvas(page)
        for x, y in clicks:
            run.client_click(page, x, y)
        run.settle(page)
        completion = run.client(page)
        page.type('Ada')
        page.key('Enter', 'Enter', 13, text='\r')
        run.settle(page)
        record = run.client(page)
        run.menu(page, 'Champions')
        run.settle(page)
        champions = run.client(page)
        run.at(page, *ABOUT_ENTRY)
        run.settle(page)
        about = run.client(page)

        # qo-snapshot starts on the level as the menu chooses it.
        same(run, pictures.unzoom(board, 1, BAR), run.snapshot(seed, level),
             'seed %d level %d: board' % (seed, level))
        steps = same_game(run, completion, seed, level, clicks, 'seed %d: completion' % seed)
        steps += ['type:Ada', 'key:13']
        same(run, record, run.snapshot(seed, level, steps), 'seed %d: record' % seed)
        steps += ['command:%d' % COMMAND_CHAMPIONS]
        same(run, champions, run.snapshot(seed, level, steps), 'seed %d: champions' % seed)
        steps += ['command:%d' % COMMAND_ABOUT]
        same(run, about, run.snapshot(seed, level, steps), 'seed %d: about' % seed)
        page.close()


def case_page(run):
    """The page as the player finds it: the canvas at the window's size with
    the keyboard focus, the game's cursor over the client area and the arrow
    over the menu, crisp scaling, and a board dealt from the clock that is
    one of the level's deals."""
    context = run.browser.context()
    page = run.open(context)
    run.settle(page)
    size = page.evaluate('[canvas.width, canvas.height, canvas.getBoundingClientRect().width,'
                         ' canvas.getBoundingClientRect().height, document.activeElement === canvas,'
                         ' getComputedStyle(canvas).imageRendering]')
    check(size == [481, 400, 481, 400, True, 'pixelated'], 'canvas and focus: %s' % size)
    notice = page.evaluate('notice.hidden ? "" : notice.textContent')
    check(notice == '', 'a page that starts well says: "%s"' % notice)
    run.client_click(page, 470, 370)  # the pointer over the client area (a click on nothing)
    cursor = page.evaluate('canvas.style.cursor')
    check(cursor.startswith('url("data:image/png'), 'the game cursor: %s' % cursor[:60])
    page.mouse('mouseMoved', page.origin[0] + 400, page.origin[1] + 5, button='none', clicks=0)
    arrow = page.evaluate('canvas.style.cursor')
    check(arrow == 'default', 'the arrow over the menu bar: %s' % arrow[:40])
    # Dealt from the clock's millisecond: the board is that of one seed of 1000.
    board = run.client(page)
    found = None
    for seed in range(1000):
        tiles = run.deal(seed, 1)
        if all(board[t][l] != 0 and board[t + h - 1][l + w - 1] != 0 for l, t, w, h in tiles):
            if pictures.differences(board, run.snapshot(seed, 1))[0] == 0:
                found = seed
                break
    check(found is not None, 'the clock-dealt board is none of the 1000 deals of its level')
    # The clock runs with no input: its second is drawn by itself.
    frames = run.frames(page)
    time.sleep(2.5)
    check(run.frames(page) > frames, 'the clock stood still for 2.5 s without input')
    page.close()


# The viewports the page is fitted to: CSS size, device pixel ratio, a phone
# (laid out by the viewport tag, touch input), and what the frame should
# measure in device pixels across: a whole zoom's 481 z, or the whole
# viewport's width where only a scale between whole zooms fits well.
FITS = [
    (1280, 800, 1, False, 481),
    (1920, 1080, 1, False, 962),
    (800, 600, 2, False, 962),
    (390, 844, 3, True, 1170),
    (360, 800, 2.625, True, 945),
    (844, 390, 3, True, 962),
]
PAGE_BACKGROUND = 0xd4d0c8

GEOMETRY = """(() => {
  const c = canvas.getBoundingClientRect(), a = about.getBoundingClientRect();
  const e = document.documentElement;
  return {ratio: devicePixelRatio, width: e.clientWidth, height: innerHeight,
          scrollWidth: e.scrollWidth, scrollHeight: e.scrollHeight,
          frame: [c.left, c.top, c.width, c.height], text: [a.top, a.bottom]};
})()"""


def check_fit(run, page, want_width, what):
    """The frame as the page shows it: the width wanted, centred, with the
    text below and no scroll bar; on the screen, each device pixel the game
    pixel under it (whole blocks at a whole zoom, nearest-neighbour between),
    the page's background around it."""
    g = page.evaluate(GEOMETRY)
    r = g['ratio']
    check(g['scrollWidth'] <= g['width'] and g['scrollHeight'] <= g['height'],
          '%s: a scroll bar: content %dx%d in %dx%d' % (what, g['scrollWidth'], g['scrollHeight'],
                                                        g['width'], g['height']))
    left, top, width, height = [round(v * r) for v in g['frame']]
    view = round(g['width'] * r)
    check(width == want_width and abs(height - width * 400 / 481) <= 1,
          '%s: the frame is %dx%d device pixels, wanted %d wide' % (what, width, height, want_width))
    check(abs(2 * left + width - view) <= 2 * r, '%s: the frame at x %d of %d is not centred (%d wide)'
          % (what, left, view, width))
    check(top >= 0 and g['text'][0] * r >= top + height - 1 and g['text'][1] <= g['height'] + 0.5,
          '%s: frame rows %d-%d, text %s, viewport %d high' % (what, top, top + height, g['text'],
                                                              g['height']))
    # The clock may tick while the screenshot is taken: it must show the
    # canvas's picture from just before or just after.
    for _ in range(5):
        seen = [pictures.canvas(page)]
        png = page.png()
        seen.append(pictures.canvas(page))
        shot = pictures.screenshot(page, (left - 1, top - 1, width + 2, height + 2), png)
        bad, first = min((shown_wrong(shot, game, left, width, height) for game in seen),
                         key=lambda result: result[0])
        if bad == 0:
            break
        time.sleep(0.2)
    check(bad == 0, '%s: %s' % (what, first))


def shown_wrong(shot, game, left, width, height):
    """How many device pixels of the frame in `shot` (with a ring of one pixel
    around it) are not the game pixel under them, and what the first is."""
    # The ring around it (its sides, unless it spans the viewport's width).
    ring = [shot[0][x] for x in range(1, width + 1)] + [shot[-1][x] for x in range(1, width + 1)]
    if left > 0:
        ring += [row[0] for row in shot] + [row[-1] for row in shot]
    strays = sum(1 for p in ring if p != PAGE_BACKGROUND)
    if strays:
        return strays, '%d pixels around the frame are not the page\'s' % strays
    whole = width % 481 == 0
    bad = 0
    first = None
    for dy in range(height):
        for dx in range(width):
            got = shot[dy + 1][dx + 1]
            if whole:
                ok = got == game[dy * 400 // height][dx * 481 // width]
            else:
                # Nearest-neighbour, from a corner the browser may have put on
                # the device pixel before or after: the game pixel under this
                # one or under a neighbour, never a blend.
                ok = any(got == game[y][x]
                         for y in {min(399, max(0, int((dy + 0.5 + e) * 400 / height)))
                                   for e in (-1, 0, 1)}
                         for x in {min(480, max(0, int((dx + 0.5 + e) * 481 / width)))
                                   for e in (-1, 0, 1)})
            if not ok:
                bad += 1
                if first is None:
                    first = (dx, dy, '%06x' % got)
                    if os.environ.get('QO_DEBUG'):
                        gy0, gx0 = dy * 400 // height, dx * 481 // width
                        print('around', gx0, gy0, [['%06x' % game[y][x] for x in range(gx0 - 2, gx0 + 3)] for y in range(gy0 - 2, min(400, gy0 + 3))])
                        print('shot', [['%06x' % shot[y][x] for x in range(dx - 3, dx + 4)] for y in range(dy - 3, min(len(shot), dy + 4))])
    return bad, '%d device pixels are not the game pixel under them (first %s)' % (bad, first)


def edge_clicks(tiles):
    """Clicks on the first three tiles, each first just outside an edge (a miss:
    a tile holds only the points strictly inside it), then just inside it:
    found only if a click reaches exactly the game pixel under it."""
    (l1, t1, w1, h1), (l2, t2, w2, h2), (l3, t3, w3, h3) = tiles[:3]
    return [(l1, t1 + h1 // 2), (l1 + 1, t1 + h1 // 2),
            (l2 + w2, t2 + h2 // 2), (l2 + w2 - 1, t2 + h2 // 2),
            (l3 + w3 // 2, t3 + h3), (l3 + w3 // 2, t3 + h3 - 1)]


def case_fit(run):
    """At desktop and phone sizes the frame is as large as fits, crisp, with the
    text below and no scroll bar; it refits when the window is resized or the
    phone turned; clicks (on phones, taps) reach the game pixel under them."""
    for index, (width, height, ratio, phone, want) in enumerate(FITS):
        what = '%dx%d at %g' % (width, height, ratio)
        context = run.browser.context()
        page = run.open(context, seed=8 + index, scale=ratio, width=width, height=height,
                        phone=phone)
        tiles = run.deal(8 + index, 1)
        clicks = edge_clicks(tiles)
        for x, y in clicks:
            run.client_click(page, x, y)
        run.settle(page)
        same_game(run, run.client(page), 8 + index, 1, clicks, what + ': three tiles found')
        check_fit(run, page, want, what)
        page.close()
    # One page through the sizes: a window made larger and smaller, a phone turned.
    for sizes in ((FITS[0], FITS[1], FITS[0]), (FITS[3], FITS[5], FITS[3])):
        context = run.browser.context()
        first = sizes[0]
        page = run.open(context, seed=20, scale=first[2], width=first[0], height=first[1],
                        phone=first[3])
        for width, height, ratio, _, want in sizes[1:]:
            page.resize(width, height, ratio)
            time.sleep(0.3)
            run.settle(page)
            check_fit(run, page, want, 'resized to %dx%d at %g' % (width, height, ratio))
        run.measure(page)
        run.menu(page, 'New')  # the same deal, on a clock started now
        find_first(run, page, 20, 2, 'after resizing: two tiles found')
        page.close()


def case_touch(run):
    """On a phone the game is played by touch: a finger's touch is a press at
    once (no wait for a double tap, no mouse events made up after it), the
    menu bar works by taps, and the page leaves touches over the game to it
    (no scrolling, zooming or long-press menu)."""
    context = run.browser.context()
    page = run.open(context, seed=21, scale=3, width=390, height=844, phone=True)
    run.settle(page)
    setup = page.evaluate("""[document.querySelector('meta[name=viewport]').content,
        getComputedStyle(canvas).touchAction, getComputedStyle(document.body).overscrollBehaviorY,
        (() => { const e = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});
                 canvas.dispatchEvent(e); return e.defaultPrevented; })()]""")
    check(setup == ['width=device-width, initial-scale=1', 'none', 'none', True],
          'viewport, touch action, overscroll, long-press menu: %s' % setup)
    # The game's menu by taps: the level of 13 tiles.
    run.menu(page, 'Little')
    run.settle(page)
    same(run, run.client(page), run.snapshot(21, 0), 'the little level chosen by taps')
    # A finger held on tile 1: found before it is lifted.
    tiles = run.deal(21, 0)
    (l1, t1, w1, h1) = tiles[0]
    frames = run.frames(page)
    page.touch('touchStart', page.origin[0] + (l1 + w1 // 2 + 0.5) * page.shown,
               page.origin[1] + (t1 + h1 // 2 + BAR + 0.5) * page.shown)
    run.drawn_after(page, frames, 'tile 1 found while the finger is down')
    page.touch('touchEnd')
    for x, y in play_steps(tiles, wrong=False)[1:3]:
        run.client_click(page, x, y)
    run.settle(page)
    same_game(run, run.client(page), 21, 0, [(l1 + w1 // 2, t1 + h1 // 2)] +
              play_steps(tiles, wrong=False)[1:3], 'tiles 1 to 3 found by taps')
    downs = page.evaluate('qoProbe.downs.length')
    check(downs == 0, 'the taps made %d mouse presses too' % downs)
    # A tap wakes the game at once, also when it waits longest: the game
    # finished and its record stored, it waits 10 s for its next second.
    for x, y in play_steps(tiles, wrong=False)[3:]:
        run.client_click(page, x, y)
    page.type('Ada')
    page.key('Enter', 'Enter', 13, text='\r')
    run.settle(page)
    frames = run.frames(page)
    tapped = time.monotonic()
    run.at(page, *GAME_MENU)
    run.drawn_after(page, frames, 'the Game menu by a tap after the game')
    waited = time.monotonic() - tapped
    check(waited < 5, 'the tap after the game was answered in %.1f s' % waited)
    page.close()


def case_offline(run):
    """After one visit the page loads and plays with no network: the service
    worker keeps the bundle's files, in a cache named by their contents."""
    folder = os.path.join(run.scratch, 'offline')
    os.makedirs(folder)
    for name in os.listdir(run.bundle):
        if os.path.isfile(os.path.join(run.bundle, name)):
            shutil.copy(os.path.join(run.bundle, name), folder)
    server = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), '..', '..',
                                                            'tools', 'web-serve.py'), folder, '0'],
                              stdout=subprocess.PIPE, text=True)
    url = server.stdout.readline().strip()
    # The server gives the bundle's own files and nothing beside them: no
    # folder, no dot file, no other kind, nothing above the folder.
    os.makedirs(os.path.join(folder, 'sub'))
    for name in ('sub/inside.js', '.hidden.js', 'notes.txt'):
        open(os.path.join(folder, name), 'w').write('kept')
    open(os.path.join(run.scratch, 'above.js'), 'w').write('kept')
    host, port = url.split('/')[2].split(':')
    for path, want in (('/', 200), ('/qo.js?v=1', 200), ('/sub/inside.js', 404),
                       ('/.hidden.js', 404), ('/notes.txt', 404), ('/../above.js', 404)):
        connection = http.client.HTTPConnection(host, int(port), timeout=10)
        connection.request('GET', path)
        got = connection.getresponse().status
        connection.close()
        check(got == want, 'the server answers %s with %d, not %d' % (path, got, want))
    # It listens on the loopback address alone (the system's table of
    # listening sockets: address and port in hexadecimal, state 0A).
    listening = set()
    for table in ('/proc/net/tcp', '/proc/net/tcp6'):
        if os.path.exists(table):
            for line in open(table).read().splitlines()[1:]:
                local, state = line.split()[1], line.split()[3]
                if state == '0A' and int(local.split(':')[1], 16) == int(port):
                    listening.add(local.split(':')[0])
    check(listening == {'0100007F'}, 'the server listens on %s' % sorted(listening))
    try:
        context = run.browser.context()
        page = run.browser.page(context, before_load=PROBE)
        page.go(url + '?seed=22')
        page.wait_for('window.qoProbe && qoProbe.puts.length > 0', what='the first frame')
        kept = page.evaluate("""navigator.serviceWorker.ready.then(async () => {
            const names = await caches.keys();
            const cache = await caches.open(names[0]);
            return [names, (await cache.keys()).map(r => new URL(r.url).pathname).sort()];
        })""")
        sw = open(os.path.join(folder, 'sw.js')).read()
        # Named by the files' contents: the same files give the same name, a
        # byte changed in one of them another (a new release drops the old).
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
        listed = sw.split('const FILES = [', 1)[1].split(']', 1)[0]
        names_kept = [n.strip().strip("'") for n in listed.split(',')]

        def cache_name(change):
            again = os.path.join(run.scratch, 'again')
            shutil.rmtree(again, ignore_errors=True)
            shutil.copytree(folder, again)
            if change:
                with open(os.path.join(again, change), 'ab') as f:
                    f.write(b'\0')
            subprocess.run(['cmake', '-DBUNDLE=' + again, '-DSTEP=worker',
                            '-DFILES=' + ';'.join(names_kept),
                            '-DTEMPLATE=' + os.path.join(source, 'shell/sdl/web/sw.js.in'), '-P',
                            os.path.join(source, 'shell/sdl/web/bundle.cmake')], check=True)
            return open(os.path.join(again, 'sw.js')).read().split("const CACHE = '")[1].split("'")[0]

        same_name = cache_name(None)
        check(("const CACHE = '%s'" % same_name) in sw, 'the same files name another cache: %s'
              % same_name)
        for changed in ('qo.data', 'index.html'):
            check(cache_name(changed) != same_name, 'a changed %s keeps the cache %s'
                  % (changed, same_name))
        check(len(kept[0]) == 1 and ("'%s'" % kept[0][0]) in sw,
              'the cache is not the one sw.js names: %s' % kept[0])
        files = sorted('/' + f for f in ('index.html', 'qo.js', 'qo.wasm', 'qo.data',
                                         'qo.webmanifest', 'qo-32.png', 'qo-192.png', 'qo-512.png'))
        check(kept[1] == files, 'kept files: %s' % kept[1])
        # Installable as the browser judges it: the manifest, its icons, the worker.
        manifest = page.send('Page.getAppManifest')
        check(not manifest.get('errors'), 'the manifest: %s' % manifest.get('errors'))
        data = json.loads(manifest['data'])
        check(data['name'] == 'Qo' and data['display'] == 'standalone',
              'the manifest says: %s' % data)
        icons = page.evaluate("""Promise.all(%s.map(async (i) => {
            const b = await createImageBitmap(await (await fetch(i.src)).blob());
            return [i.sizes, b.width + 'x' + b.height]; }))""" % json.dumps(data['icons']))
        check(all(a == b for a, b in icons), 'the icons as stated and as drawn: %s' % icons)
        # (A test's browser context is a private one: that alone is no fault.)
        problems = [p for p in page.send('Page.getInstallabilityErrors')['installabilityErrors']
                    if p['errorId'] != 'in-incognito']
        check(problems == [], 'not installable: %s' % problems)
    finally:
        server.terminate()
        server.wait()
    # The network gone: the server is stopped.
    page.go(url + '?seed=22')
    page.wait_for('window.qoProbe && qoProbe.puts.length > 0', what='the first frame offline')
    run.measure(page)
    run.settle(page)
    find_first(run, page, 22, 3, 'offline: three tiles found')
    check(page.evaluate('navigator.serviceWorker.controller !== null'), 'no service worker')
    page.close()


def store_record(run, page, seed, name):
    """Plays the little level's game of `seed` and stores `name`."""
    run.menu(page, 'Little')
    for x, y in play_steps(run.deal(seed, 0), wrong=False):
        run.client_click(page, x, y)
    page.type(name)
    page.key('Enter', 'Enter', 13, text='\r')


def names(run, page, level=0):
    data = run.stored_file(page)
    check(data is not None, 'no Qo.ini in the page\'s storage (notice "%s"; console %s)' %
          (page.evaluate('notice.textContent'), page.console()[-6:]))
    return [row[3] for row in run.champions(data) if row[0] == level and row[2] < 999]


def case_record_kept(run):
    """A stored record is in the page's storage and still there after a
    reload: loaded before the first board, its time is the best time."""
    context = run.browser.context()
    page = run.open(context, seed=4)
    store_record(run, page, 4, 'Ada')
    run.settle(page)
    check(names(run, page) == ['Ada'], 'stored: %s' % names(run, page))
    # The save gave the tabs' lock back: another tab's save need not wait.
    held = page.evaluate('navigator.locks.query().then(s => s.held.map(l => l.name))')
    check(held == [], 'after the save the page holds the locks %s' % held)
    run.go(page, seed=4)
    run.menu(page, 'Little')
    run.settle(page)
    check(names(run, page) == ['Ada'], 'after the reload: %s' % names(run, page))
    # The new game's status strip shows the record as its best time, as the
    # native game does after storing it in as many seconds as the page's
    # game took (a busy machine may take a second or more).
    seconds = [row[2] for row in run.champions(run.stored_file(page)) if row[3] == 'Ada']
    check(len(seconds) == 1, 'one record of Ada: %s' % seconds)
    tiles = run.deal(4, 0)
    steps = ['tick'] * seconds[0] + ['click:%d,%d' % c for c in play_steps(tiles, wrong=False)]
    steps += ['type:Ada', 'key:13', 'command:20003']
    same(run, run.client(page), run.snapshot(4, 0, steps), 'the first board after the reload')
    page.close()


def case_older_storage(run):
    """Storage that another build of the page made (its records' database at
    another version) is not held open by the page as it starts, in the way
    of the game's own: the game starts, stores a record and finds it again
    after a reload."""
    context = run.browser.context()
    page = run.browser.page(context, before_load=PROBE)
    page.go(run.url + 'qo.webmanifest')  # the page's origin, without the game
    page.evaluate("""new Promise((done, fail) => {
      const request = indexedDB.open('/qo', 20);
      request.onupgradeneeded = () => request.result.createObjectStore('FILE_DATA')
          .createIndex('timestamp', 'timestamp', {unique: false});
      request.onsuccess = () => { request.result.close(); done(true); };
      request.onerror = () => fail(String(request.error));
    })""")
    run.go(page, seed=4)
    store_record(run, page, 4, 'Ada')
    run.settle(page)
    run.go(page, seed=4)
    run.settle(page)
    check(names(run, page) == ['Ada'], 'after the reload: %s' % names(run, page))
    page.close()


def case_failed_store(run):
    """A record the browser's storage refuses is a failed save: the page says
    so, and the stored file stays as it was."""
    context = run.browser.context()
    page = run.open(context, seed=5)
    store_record(run, page, 5, 'Ada')
    run.settle(page)
    page.evaluate("""IDBObjectStore.prototype.put = function() {
      throw new DOMException('full', 'QuotaExceededError'); }""")
    page.key('Enter', 'Enter', 13, text='\r')  # the next game
    store_record(run, page, 5, 'Bob')
    run.settle(page)
    notice = page.evaluate('document.getElementById("notice").textContent')
    check(notice == 'Your record could not be stored in this browser: it will be gone when the'
          ' page closes.', 'the failed save is told: "%s"' % notice)
    run.go(page, seed=5)
    run.settle(page)
    check(names(run, page) == ['Ada'], 'after the failed save: %s' % names(run, page))
    page.close()


def case_escape(run):
    """Escape ends the game: the page says so and offers a new one, and
    nothing runs any more: no frame, no timer."""
    context = run.browser.context()
    page = run.open(context, seed=6)
    run.settle(page)
    page.key('Escape', 'Escape', 27)
    page.wait_for('document.body.dataset.ended === "yes"', what='the end of the game')
    before = page.evaluate('[qoProbe.puts.length, qoProbe.timers]')
    time.sleep(1.5)
    after = page.evaluate('[qoProbe.puts.length, qoProbe.timers]')
    check(before == after, 'after the end: frames and timer runs %s then %s' % (before, after))
    text = page.evaluate('[notice.textContent, again.hidden, document.activeElement === again]')
    check(text == ['The game has ended.', False, True], 'the end notice: %s' % text)
    page.evaluate('again.click()')
    page.wait_for('window.qoProbe && qoProbe.puts.length > 0 && document.body.dataset.ended'
                  ' !== "yes"', what='the new game after "Play again"')
    page.close()


def case_two_tabs(run):
    """Two tabs of the page store records at the same moment, round after
    round: every record is in the stored file."""
    context = run.browser.context()
    tabs = [run.open(context, seed=7), run.open(context, seed=7)]
    tiles = run.deal(7, 0)
    rounds = 4
    # The tab in front is the one the player uses; the other keeps running.
    for tab in tabs:
        tab.send('Page.bringToFront')
        run.menu(tab, 'Little')
    for r in range(rounds):
        for i, tab in enumerate(tabs):
            tab.send('Page.bringToFront')
            for x, y in play_steps(tiles, wrong=False):
                run.client_click(tab, x, y)
            for _ in range(11):  # the name box keeps the last name typed
                tab.key('Backspace', 'Backspace', 8)
            tab.type('T%dR%d' % (i, r))
        # Both saves start together: the second while the first is under way.
        for tab in tabs:
            tab.key('Enter', 'Enter', 13, text='\r')
        for tab in tabs:
            run.settle(tab)
        for tab in tabs:
            tab.key('Enter', 'Enter', 13, text='\r')  # the next game
    stored = names(run, tabs[0])
    want = sorted('T%dR%d' % (i, r) for i in range(2) for r in range(rounds))
    check(sorted(stored) == want, 'stored records: %s, wanted %s' % (sorted(stored), want))
    for tab in tabs:
        tab.close()


def case_save_waits(run):
    """A tab's save that starts while another tab's is storing waits for it,
    then reads what it stored: both records are kept. The first tab's store
    is held back in its storage's write until the second has started."""
    context = run.browser.context()
    first, second = run.open(context, seed=10), run.open(context, seed=10)
    first.evaluate("""(() => {
      const sync = FS.syncfs;
      FS.syncfs = function(populate, done) {
        if (populate || !window.qoHold) return sync.apply(FS, arguments);
        window.qoHold = false;
        window.qoRelease = () => sync.call(FS, populate, done);
      };
      window.qoHold = true;
    })()""")
    first.send('Page.bringToFront')
    store_record(run, first, 10, 'Ada')
    first.wait_for('window.qoRelease !== undefined', what="the first tab's store held")
    second.send('Page.bringToFront')
    store_record(run, second, 10, 'Bob')
    time.sleep(0.3)  # the second save under way, well within the second a save waits
    first.evaluate('qoRelease()')
    run.settle(first)
    run.settle(second)
    stored = sorted(names(run, second))
    check(stored == ['Ada', 'Bob'], 'stored by two tabs saving at once: %s' % stored)
    first.close()
    second.close()


def case_board(run):
    """A board named in the address: the page deals it at its level, and the
    game's line in the history stored beside Qo.ini says it was chosen; a
    name that does not parse is told on the page, and the clock deals."""
    context = run.browser.context()
    page = run.open(context, query='?board=69-417')
    run.settle(page)
    same(run, run.client(page), run.snapshot(417, 2), 'board 69-417')
    for x, y in play_steps(run.deal(417, 2), wrong=False):
        run.client_click(page, x, y)
    run.settle(page)
    history = run.stored_file(page, 'Qo-history.txt')
    check(history is not None, 'no Qo-history.txt in the page\'s storage')
    fields = history.decode().split('\n')[0].split(' ')
    check(len(fields) == 7 and fields[1:3] == ['69', '417'] and fields[5] == 'chosen',
          'the history line: %r' % history[:80])
    check(run.stored_file(page) is None, 'a chosen board stored a record')
    page.close()
    for bad in ('45-1000', '44-1', 'x'):
        page = run.open(context, query='?board=' + bad)
        run.settle(page)
        notice = page.evaluate('notice.hidden ? "" : notice.textContent')
        check(notice == 'There is no board of that name (13-0 to 69-999): this one comes from'
              ' the clock.', '?board=%s: the page says %r' % (bad, notice))
        board = run.client(page)
        check(any(board[y][x] != 0 for y in range(0, 360, 7) for x in range(0, 480, 7)),
              '?board=%s: a board is dealt all the same' % bad)
        page.close()


CASES = [case_page, case_deals_and_panels, case_fit, case_touch, case_offline, case_record_kept,
         case_older_storage, case_failed_store, case_escape, case_two_tabs, case_save_waits, case_board]


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    run = Run(sys.argv[1], sys.argv[2])
    chosen = sys.argv[3:]
    passed = failed = 0
    try:
        for case in CASES:
            if chosen and case.__name__ not in chosen:
                continue
            started = time.monotonic()
            try:
                case(run)
                passed += 1
                print('PASS %s (%.1f s)' % (case.__name__, time.monotonic() - started), flush=True)
            except Exception as e:
                failed += 1
                print('FAIL %s: %s' % (case.__name__, e), flush=True)
                if not isinstance(e, devtools.Failure):
                    traceback.print_exc()
    finally:
        run.close()
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
