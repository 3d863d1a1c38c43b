#!/usr/bin/python3
"""Serves the browser bundle of Qo on the loopback interface.

usage: web-serve.py DIR [PORT]

Serves the page's files in DIR (index.html and the files beside it that the
page loads: .js, .wasm, .data, .html, its manifest and .png icons) and
nothing else, on 127.0.0.1 only.
PORT 0 (the default is 8000) takes a free port. Prints the address on its
first line once it listens; stops on SIGINT or SIGTERM.
"""
import http.server
import os
import signal
import sys

SERVED = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
          '.wasm': 'application/wasm', '.data': 'application/octet-stream',
          '.webmanifest': 'application/manifest+json', '.png': 'image/png'}


class Handler(http.server.BaseHTTPRequestHandler):
    root = '.'

    def do_GET(self):
        self.send(True)

    def do_HEAD(self):
        self.send(False)

    def send(self, body):
        path = self.path.split('?', 1)[0].split('#', 1)[0]
        if path == '/':
            path = '/index.html'
        name = path[1:]
        kind = SERVED.get(os.path.splitext(name)[1])
        # One plain file name of the bundle's kinds: no folders, no dot files.
        if kind is None or '/' in name or name.startswith('.'):
            self.send_error(404)
            return
        try:
            with open(os.path.join(self.root, name), 'rb') as f:
                data = f.read()
        except OSError:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(data)))
        self.send_header('Cache-Control', 'no-cache')
        self.end_headers()
        if body:
            self.wfile.write(data)

    def log_message(self, *args):
        pass


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    Handler.root = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 8000
    server = http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print('http://127.0.0.1:%d/' % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
