// The browser's side of the game's waits and of its champions file's storage
// (web_platform.cpp). The waits return to the browser's event loop
// (Asyncify) and come back when what they wait for is done.
mergeInto(LibraryManager.library, {
  $qoWeb: {
    wake: null,   // ends the message loop's wait, when it waits
    listening: false,  // the page's input events end the wait
    timer: null,  // the wait's time limit
    release: null,  // gives the champions lock back to the other tabs
    context: null,  // the canvas's 2D context, once presented on
    // Results of the waits that can fail.
    ok: 0,
    failed: 1,
    busy: 2,
  },

  // Waits until an event arrives (qo_web_wake) or `ms` milliseconds pass
  // (none: no limit). Nothing else runs in the game meanwhile.
  qo_web_wait__deps: ['$qoWeb', 'qo_web_wake'],
  qo_web_wait: function(ms) {
    if (!qoWeb.listening) {
      // Every input event the page gets ends the wait too, after SDL's own
      // handlers have queued it (they listen on the canvas and the document,
      // these on the window, where the events arrive last).
      qoWeb.listening = true;
      ['mousedown', 'mouseup', 'mousemove', 'keydown', 'keypress', 'keyup', 'wheel', 'focus',
       'blur', 'visibilitychange'].forEach(function(name) {
        window.addEventListener(name, _qo_web_wake, {passive: true});
      });
    }
    return Asyncify.handleSleep(function(wakeUp) {
      var done = false;
      qoWeb.wake = function() {
        if (done) return;
        done = true;
        qoWeb.wake = null;
        if (qoWeb.timer !== null) clearTimeout(qoWeb.timer);
        qoWeb.timer = null;
        wakeUp();
      };
      if (ms >= 0) {
        qoWeb.timer = setTimeout(function() {
          qoWeb.timer = null;
          if (qoWeb.wake) qoWeb.wake();
        }, ms);
      }
    });
  },

  // An event has arrived. Called from inside the game's code (SDL's event
  // handlers), so the wait ends right after it returns to the browser.
  qo_web_wake__deps: ['$qoWeb'],
  qo_web_wake: function() {
    if (qoWeb.wake) Promise.resolve().then(function() { if (qoWeb.wake) qoWeb.wake(); });
  },

  // Takes the champions lock that every tab of this page shares (the Web
  // Locks API): ok when held, busy if it was not granted within `ms`,
  // failed where the browser has no such lock.
  qo_web_lock__deps: ['$qoWeb'],
  qo_web_lock: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      if (typeof navigator === 'undefined' || !navigator.locks) {
        wakeUp(qoWeb.failed);
        return;
      }
      var granted = false;
      var abort = new AbortController();
      var limit = setTimeout(function() { abort.abort(); }, ms);
      navigator.locks.request('qo-champions', {signal: abort.signal}, function() {
        granted = true;
        clearTimeout(limit);
        return new Promise(function(release) {
          qoWeb.release = release;
          wakeUp(qoWeb.ok);
        });
      }).catch(function() {
        if (!granted) wakeUp(qoWeb.busy);
      });
    });
  },

  qo_web_unlock__deps: ['$qoWeb'],
  qo_web_unlock: function() {
    var release = qoWeb.release;
    qoWeb.release = null;
    if (release) release();
  },

  // The folder's files as the browser's storage (IndexedDB) holds them now:
  // ok, or failed when it could not be read.
  qo_web_load__deps: ['$qoWeb'],
  qo_web_load: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      FS.syncfs(true, function(error) { wakeUp(error ? qoWeb.failed : qoWeb.ok); });
    });
  },

  // Writes the folder's files to the browser's storage: ok once stored,
  // failed if it did not take them.
  qo_web_store__deps: ['$qoWeb'],
  qo_web_store: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      FS.syncfs(false, function(error) { wakeUp(error ? qoWeb.failed : qoWeb.ok); });
    });
  },

  // Puts w x h pixels at `pixels` (bytes red, green, blue, alpha, rows one
  // after the other, as the canvas holds them) on the canvas at (x, y): only
  // what changed, where SDL would put the whole surface.
  // The image is a view of the game's memory, put before anything can
  // change it: no copy of its own.
  qo_web_present__deps: ['$qoWeb'],
  qo_web_present: function(pixels, x, y, w, h) {
    if (!qoWeb.context) qoWeb.context = Module['canvas'].getContext('2d');
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4);
    qoWeb.context.putImageData(new ImageData(bytes, w, h), x, y);
  },

  // SDL scales pointer positions on the canvas by its size as this gives
  // it: for the canvas, a fixed number of units per pixel of its own (the
  // game's), whatever size the page shows it at. pre.js moves every
  // position over it to the middle unit of its pixel, so that SDL's
  // integer and float steps all end in the game pixel under the pointer.
  emscripten_get_element_css_size__deps: ['$findEventTarget', '$getBoundingClientRect'],
  emscripten_get_element_css_size: function(target, width, height) {
    target = target ? findEventTarget(target) : Module['canvas'];
    if (!target) return -4;  // EMSCRIPTEN_RESULT_UNKNOWN_TARGET
    var rect = getBoundingClientRect(target);
    var own = target === Module['canvas'];
    HEAPF64[width >> 3] = own ? target.width * Module['qoUnits'] : rect.width;
    HEAPF64[height >> 3] = own ? target.height * Module['qoUnits'] : rect.height;
    return 0;
  },

  // The canvas's size changed: the page fits it to its viewport again.
  qo_web_fit: function() {
    if (Module['qoFit']) Module['qoFit']();
  },

  // Tells the page: 'ended' with the exit code, 'unsaved' when a record
  // could not be stored, 'nostorage' when the stored records could not be
  // read at start-up.
  qo_web_tell: function(what, code) {
    var name = UTF8ToString(what);
    if (Module['qoTell']) Module['qoTell'](name, code);
  },
});
