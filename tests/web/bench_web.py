#!/usr/bin/python3
"""Figures of the browser bundle, measured in one run in headless chromium.

usage: bench_web.py BUNDLE [ROUNDS]   (BUNDLE: build/web, with bench/ built)

- start-up: page load (navigation start) to the first complete board, the
  first frame put on the canvas after which it holds all 45 tiles of the
  deal (a pixel of each tile's outline read from the frames as they are
  put), against page load to the first frame of a bare SDL2 page that opens
  a window and fills it (bench/, same toolchain); pages loaded by turns,
  with the cache and the service worker bypassed; medians and their ratio;
- a click on the tile sought to the canvas drawn again (the button's press
  as the page receives it to the end of the canvas's update), every tile of
  a medium game, at the scale the page fits itself to at 1280 x 800, 1920 x
  1080 and on a phone (390 x 844 at a ratio of 3, taps); median and largest;
- idle CPU: the tab's main thread busy time per 10 s in play with no input,
  and in a finished game (the board 45-0 played to its end: the clock
  stopped, only the caret's timer runs), against a page whose canvas
  changes a 30 x 16 rectangle once a second (bench/clock.html), by turns;
  medians and their ratios;
- the bundle's files and their sizes.
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402
import test_web  # noqa: E402

# Marks the first frame after which the canvas holds every tile: one pixel
# of each tile's outline (never pure black; the board under it is, being no
# grid point), read from the frames as they are put. QO_TILES: [x, y] in
# canvas pixels, set before this runs.
BOARD_PROBE = """
(() => {
  const points = window.QO_TILES || [];
  const seen = new Array(points.length).fill(false);
  let count = 0;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function(image, dx, dy) {
    put.apply(this, arguments);
    if (qoProbe.firstBoard !== null || points.length === 0) return;
    for (let i = 0; i < points.length; ++i) {
      const x = points[i][0] - dx, y = points[i][1] - dy;
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
      const at = (y * image.width + x) * 4;
      const tile = image.data[at] !== 0 || image.data[at + 1] !== 0 || image.data[at + 2] !== 0;
      if (tile !== seen[i]) {
        seen[i] = tile;
        count += tile ? 1 : -1;
      }
    }
    if (count === points.length) qoProbe.firstBoard = performance.now();
  };
})();
"""


def serve(folder):
    server = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), '..', '..',
                                                            'tools', 'web-serve.py'), folder, '0'],
                              stdout=subprocess.PIPE, text=True)
    return server, server.stdout.readline().strip()


def outline_points(tiles):
    """A pixel of each tile's top outline that is no grid point (x not a
    multiple of 4), in canvas pixels."""
    points = []
    for left, top, _, _ in tiles:
        x = next(x for x in range(left + 1, left + 4) if x % 4 != 0)
        points.append([x, top + test_web.BAR])
    return points


def first_board(page, url):
    page.go(url)
    page.wait_for('window.qoProbe && qoProbe.firstBoard !== null', what='the first board of ' + url)
    return page.evaluate('qoProbe.firstBoard')


def first_frame(page, url):
    page.go(url)
    page.wait_for('window.qoProbe && qoProbe.puts.length > 0', what='the first frame of ' + url)
    return page.evaluate('qoProbe.puts[0]')


def busy_ms(page, seconds):
    """The page's main thread busy time over `seconds`, in ms."""
    def task():
        metrics = page.send('Performance.getMetrics')['metrics']
        return next(m['value'] for m in metrics if m['name'] == 'TaskDuration')
    before = task()
    time.sleep(seconds)
    return (task() - before) * 1000


def clicks(run, page, tiles, phone):
    latencies = []
    for x, y in test_web.play_steps(tiles, wrong=False)[:-1]:
        before = page.evaluate('[qoProbe.downs.length, qoProbe.puts.length]')
        if phone:  # a tap's press is the touch start
            page.evaluate('qoProbe.touch = null; addEventListener("touchstart", () => '
                          'qoProbe.touch = performance.now(), {capture: true, once: true})')
        run.client_click(page, x, y)
        page.wait_for('qoProbe.puts.length > %d' % before[1], what='the canvas drawn')
        # A present puts one rectangle at a time (the tile, the strip's
        # cells), all in one task: the frame is whole at the last of them,
        # and the next present is a timer's, hundreds of ms later.
        time.sleep(0.03)
        last = ('qoProbe.puts.slice(%d).filter(t => t - qoProbe.puts[%d] < 20).pop()'
                % (before[1], before[1]))
        if phone:
            down, put = page.evaluate('[qoProbe.touch, %s]' % last)
        else:
            down, put = page.evaluate('[qoProbe.downs[%d], %s]' % (before[0], last))
        latencies.append(put - down)
    return latencies


def main():
    bundle = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    tools = os.environ.get('QO_TOOLS', 'build/release/tools')
    game_server, game_url = serve(bundle)
    bare_server, bare_url = serve(os.path.join(bundle, 'bench'))
    browser = devtools.Browser()
    run = test_web.Run.__new__(test_web.Run)
    run.tools = tools
    tiles = test_web.Run.deal(run, 0, 1)
    probe = test_web.PROBE + 'window.QO_TILES = %s;\n' % outline_points(tiles) + BOARD_PROBE
    print('load average: %s' % ' '.join(open('/proc/loadavg').read().split()[:3]))
    try:
        context = browser.context()
        page = browser.page(context, before_load=probe)
        page.send('Network.enable')
        page.send('Network.setCacheDisabled', {'cacheDisabled': True})
        page.send('Network.setBypassServiceWorker', {'bypass': True})
        game, bare = [], []
        first_board(page, game_url + '?seed=0')  # the browser's own first start
        first_frame(page, bare_url)
        for _ in range(rounds):
            bare.append(first_frame(page, bare_url))
            game.append(first_board(page, game_url + '?seed=0'))
        game_ms, bare_ms = statistics.median(game), statistics.median(bare)
        print('page load to the first complete board: game %.1f ms, bare SDL2 page %.1f ms '
              '(medians of %d), ratio %.2f' % (game_ms, bare_ms, rounds, game_ms / bare_ms))
        page.close()

        for width, height, ratio, phone in ((1280, 800, 1, False), (1920, 1080, 1, False),
                                             (390, 844, 3, True)):
            page = browser.page(browser.context(), width, height, ratio, before_load=probe,
                                phone=phone)
            page.go(game_url + '?seed=0')
            page.wait_for('window.qoProbe && qoProbe.firstBoard !== null', what='the board')
            test_web.Run.measure(run, page)
            scale = page.evaluate('document.body.dataset.scale')
            latencies = clicks(run, page, tiles, phone)
            print('%s on the tile sought to the canvas drawn, %dx%d at %g (scale %.3g): '
                  'median %.2f ms, largest %.2f ms (%d)'
                  % ('tap' if phone else 'click', width, height, ratio, float(scale),
                     statistics.median(latencies), max(latencies), len(latencies)))
            page.close()

        game_idle, clock_idle, finished_idle = [], [], []
        idle_rounds = max(3, rounds // 3)
        for _ in range(idle_rounds):
            for url, out in ((game_url + '?seed=0', game_idle), (bare_url + 'clock.html',
                                                                 clock_idle),
                             (game_url + '?board=45-0', finished_idle)):
                page = browser.page(browser.context(), before_load=test_web.PROBE)
                page.send('Performance.enable')
                page.go(url)
                page.wait_for('window.qoProbe && qoProbe.puts.length > 0', what='a frame')
                if out is finished_idle:  # every tile found, in order
                    time.sleep(1)
                    test_web.Run.measure(run, page)
                    for x, y in test_web.play_steps(tiles, wrong=False):
                        run.client_click(page, x, y)
                time.sleep(1)
                out.append(busy_ms(page, 10))
                if out is finished_idle:  # a finished game wrote its history line
                    test_web.check(run.stored_file(page, 'Qo-history.txt') is not None,
                                   'the game of ?board=45-0 did not finish')
                page.close()
        g, c = statistics.median(game_idle), statistics.median(clock_idle)
        f = statistics.median(finished_idle)
        print('idle, main thread busy per 10 s: game in play %.1f ms, finished game %.1f ms, '
              'once-a-second page %.1f ms (medians of %d), ratios %.2f and %.2f'
              % (g, f, c, idle_rounds, g / c, f / c))
    finally:
        browser.close()
        game_server.terminate()
        bare_server.terminate()
    total = 0
    for name in sorted(os.listdir(bundle)):
        if os.path.isfile(os.path.join(bundle, name)) and os.path.splitext(name)[1] in (
                '.html', '.js', '.wasm', '.data', '.webmanifest', '.png'):
            size = os.path.getsize(os.path.join(bundle, name))
            total += size
            print('  %-15s %9d bytes' % (name, size))
    print('bundle: %d bytes (%.2f MiB)' % (total, total / 1048576))
    return 0


if __name__ == '__main__':
    sys.exit(main())
