#!/usr/bin/python3
"""Figures of the browser bundle, measured in one run in headless chromium.

usage: bench_web.py BUNDLE [ROUNDS]   (BUNDLE: build/web, with bench/ built)

- start-up: page load (navigation start) to the first board on the canvas,
  against the same for a bare SDL2 page that opens a window and fills it
  (bench/, same toolchain); pages loaded by turns with the cache off;
  medians and their ratio;
- a click on the tile sought to the canvas drawn again (the button's press
  as the page receives it to the end of the canvas's update), every tile of
  a medium game; median and the largest;
- the bundle's files and their sizes.
"""
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402
import test_web  # noqa: E402


def serve(folder):
    server = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), '..', '..',
                                                            'tools', 'web-serve.py'), folder, '0'],
                              stdout=subprocess.PIPE, text=True)
    return server, server.stdout.readline().strip()


def first_frame(page, url):
    page.go(url)
    page.wait_for('window.qoProbe && qoProbe.puts.length > 0', what='the first frame of ' + url)
    return page.evaluate('qoProbe.puts[0]')


def main():
    bundle = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    game_server, game_url = serve(bundle)
    bare_server, bare_url = serve(os.path.join(bundle, 'bench'))
    browser = devtools.Browser()
    try:
        context = browser.context()
        page = browser.page(context, before_load=test_web.PROBE)
        page.send('Network.enable')
        page.send('Network.setCacheDisabled', {'cacheDisabled': True})
        game, bare = [], []
        first_frame(page, game_url + '?seed=0')  # the browser's own first start
        for _ in range(rounds):
            bare.append(first_frame(page, bare_url))
            game.append(first_frame(page, game_url + '?seed=0'))
        game_ms, bare_ms = statistics.median(game), statistics.median(bare)
        print('start-up to the first board: game %.1f ms, bare SDL2 page %.1f ms (medians of %d),'
              ' ratio %.2f' % (game_ms, bare_ms, rounds, game_ms / bare_ms))

        page.send('Network.setCacheDisabled', {'cacheDisabled': False})
        run = test_web.Run.__new__(test_web.Run)
        first_frame(page, game_url + '?seed=0')
        page.origin = page.evaluate(
            '(() => { const r = canvas.getBoundingClientRect(); return [r.left, r.top]; })()')
        page.zoom = 1
        tools = os.environ.get('QO_TOOLS', 'build/release/tools')
        run.tools = tools
        tiles = test_web.Run.deal(run, 0, 1)
        latencies = []
        for x, y in test_web.play_steps(tiles, wrong=False)[:-1]:
            before = page.evaluate('[qoProbe.downs.length, qoProbe.puts.length]')
            test_web.Run.client_click(run, page, x, y)
            page.wait_for('qoProbe.puts.length > %d' % before[1], what='the canvas drawn')
            down, put = page.evaluate('[qoProbe.downs[%d], qoProbe.puts[%d]]' % tuple(before))
            latencies.append(put - down)
        print('click on the tile sought to the canvas drawn: median %.2f ms, largest %.2f ms '
              '(%d clicks)' % (statistics.median(latencies), max(latencies), len(latencies)))
    finally:
        browser.close()
        game_server.terminate()
        bare_server.terminate()
    total = 0
    for name in ('index.html', 'qo.js', 'qo.wasm', 'qo.data'):
        size = os.path.getsize(os.path.join(bundle, name))
        total += size
        print('  %-10s %9d bytes' % (name, size))
    print('bundle: %d bytes (%.2f MiB)' % (total, total / 1048576))
    return 0


if __name__ == '__main__':
    sys.exit(main())
