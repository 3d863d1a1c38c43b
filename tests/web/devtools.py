"""A small client of the DevTools protocol for Debian's headless chromium.

Starts chromium with a fresh profile, talks to it over one websocket
(Debian's python3-websocket), and opens pages in browser contexts (each
context has its own storage; pages of one context share it, as tabs do).
"""
import base64
import json
import os
import shutil
import subprocess
import tempfile
import time

import websocket

CHROMIUM_FLAGS = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
                  '--disable-background-networking', '--disable-component-update',
                  '--disable-sync', '--disable-features=Translate,MediaRouter',
                  '--hide-scrollbars', '--mute-audio']


class Failure(Exception):
    pass


class Browser:
    def __init__(self, chromium='chromium'):
        self.profile = tempfile.mkdtemp(prefix='qo-chromium-')
        flags = CHROMIUM_FLAGS + ['--user-data-dir=' + self.profile, '--remote-debugging-port=0']
        # Chromium's sandbox cannot start as root; anyone else keeps it.
        if os.geteuid() == 0:
            flags.append('--no-sandbox')
        self.log = open(os.path.join(self.profile, 'chromium.log'), 'w')
        self.process = subprocess.Popen([chromium] + flags + ['about:blank'],
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, 'DevToolsActivePort')
        deadline = time.monotonic() + 30
        while True:
            if os.path.exists(port_file):
                lines = open(port_file).read().split('\n')
                if len(lines) >= 2 and lines[1]:
                    break
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise Failure('chromium did not start; see ' + self.log.name)
            time.sleep(0.05)
        self.ws = websocket.create_connection('ws://127.0.0.1:%s%s' % (lines[0], lines[1]),
                                              suppress_origin=True, timeout=60)
        self.next_id = 0
        self.events = []

    def close(self):
        try:
            self.send('Browser.close')
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params or {}}
        if session is not None:
            message['sessionId'] = session
        self.ws.send(json.dumps(message))
        while True:
            reply = json.loads(self.ws.recv())
            if reply.get('id') == self.next_id:
                if 'error' in reply:
                    raise Failure('%s: %s' % (method, reply['error']))
                return reply.get('result', {})
            if 'method' in reply:
                self.events.append(reply)

    def context(self):
        return self.send('Target.createBrowserContext')['browserContextId']

    def page(self, context, width=800, height=600, scale=1, before_load=None, phone=False):
        """A new tab in `context`, blank, its viewport and device pixel ratio set;
        a phone's (`phone`) lays the page out by its viewport tag and has a
        touch screen."""
        target = self.send('Target.createTarget',
                           {'url': 'about:blank', 'browserContextId': context})['targetId']
        session = self.send('Target.attachToTarget',
                            {'targetId': target, 'flatten': True})['sessionId']
        page = Page(self, target, session)
        page.send('Page.enable')
        page.send('Runtime.enable')
        page.phone = phone
        page.resize(width, height, scale)
        if phone:
            page.send('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 5})
        if before_load:
            page.send('Page.addScriptToEvaluateOnNewDocument', {'source': before_load})
        return page


class Page:
    def __init__(self, browser, target, session):
        self.browser = browser
        self.target = target
        self.session = session

    def send(self, method, params=None):
        return self.browser.send(method, params, self.session)

    def resize(self, width, height, scale=1):
        """The viewport's size in CSS pixels and its device pixel ratio (a
        window resized, a phone turned)."""
        self.send('Emulation.setDeviceMetricsOverride',
                  {'width': width, 'height': height, 'deviceScaleFactor': scale,
                   'mobile': self.phone,
                   'screenOrientation': {'type': 'portraitPrimary' if height >= width
                                         else 'landscapePrimary',
                                         'angle': 0 if height >= width else 90}})

    def close(self):
        self.browser.send('Target.closeTarget', {'targetId': self.target})

    def go(self, url):
        self.send('Page.navigate', {'url': url})

    def reload(self):
        self.send('Page.reload', {'ignoreCache': True})

    def evaluate(self, expression):
        """The value of a JavaScript expression (promises awaited)."""
        result = self.send('Runtime.evaluate', {'expression': expression, 'awaitPromise': True,
                                                'returnByValue': True})
        if 'exceptionDetails' in result:
            raise Failure('%s: %s' % (expression[:80], result['exceptionDetails']))
        return result['result'].get('value')

    def wait_for(self, expression, timeout=20, what=None):
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failure('timed out waiting for ' + (what or expression) +
                              '; console: ' + ' | '.join(self.console()[-8:]))
            time.sleep(0.02)

    def console(self):
        out = []
        for e in self.browser.events:
            if e.get('sessionId') != self.session:
                continue
            if e['method'] == 'Runtime.consoleAPICalled':
                out.append(' '.join(str(a.get('value', a.get('description', '')))
                                    for a in e['params']['args']))
            elif e['method'] == 'Runtime.exceptionThrown':
                out.append('exception: ' + json.dumps(e['params']['exceptionDetails'])[:300])
        return out

    # ---- Input, as the browser's own events ----

    def mouse(self, kind, x, y, button='left', clicks=1):
        self.send('Input.dispatchMouseEvent', {'type': kind, 'x': x, 'y': y, 'button': button,
                                               'clickCount': clicks})

    def click(self, x, y):
        self.mouse('mouseMoved', x, y, button='none', clicks=0)
        self.mouse('mousePressed', x, y)
        self.mouse('mouseReleased', x, y)

    def touch(self, kind, x=None, y=None):
        """A finger down ('touchStart', at x, y) or lifted ('touchEnd')."""
        points = [{'x': x, 'y': y, 'id': 1}] if kind != 'touchEnd' else []
        self.send('Input.dispatchTouchEvent', {'type': kind, 'touchPoints': points})

    def tap(self, x, y):
        self.touch('touchStart', x, y)
        self.touch('touchEnd')

    def key(self, key, code, keycode, text=None):
        down = {'type': 'keyDown' if text else 'rawKeyDown', 'key': key, 'code': code,
                'windowsVirtualKeyCode': keycode, 'nativeVirtualKeyCode': keycode}
        if text:
            down['text'] = text
            down['unmodifiedText'] = text
        self.send('Input.dispatchKeyEvent', down)
        self.send('Input.dispatchKeyEvent', {'type': 'keyUp', 'key': key, 'code': code,
                                             'windowsVirtualKeyCode': keycode,
                                             'nativeVirtualKeyCode': keycode})

    def type(self, text):
        for c in text:
            if c.isalpha():
                code = 'Key' + c.upper()
            elif c.isdigit():
                code = 'Digit' + c
            else:
                raise ValueError(c)
            self.key(c, code, ord(c.upper()), text=c)

    def png(self, clip=None):
        """A screenshot in device pixels; `clip` (x, y, width, height) in CSS
        pixels."""
        params = {'format': 'png'}
        if clip:
            params['clip'] = {'x': clip[0], 'y': clip[1], 'width': clip[2], 'height': clip[3],
                              'scale': 1}
        data = self.send('Page.captureScreenshot', params)['data']
        return base64.b64decode(data)
