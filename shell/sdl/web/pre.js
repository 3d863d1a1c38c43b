// Before the game starts: its working folder, /qo, is the browser's storage
// for this page (IndexedDB through IDBFS), loaded before the first board.
// Loaded while the module compiles (preInit runs as soon as qo.js has, preRun
// only once the module is ready), not after it.
// A test can fix the seed of every deal with the page address's "?seed=N";
// "?board=TILES-SEED" names the first board.
Module['preInit'] = Module['preInit'] || [];
Module['preInit'].push(function() {
  FS.mkdir('/qo');
  FS.mount(IDBFS, {}, '/qo');
  FS.chdir('/qo');
  addRunDependency('qo-records');
  function load() {
    FS.syncfs(true, function(error) {
      if (error && Module['qoTell']) Module['qoTell']('nostorage', 0);
      removeRunDependency('qo-records');
    });
  }
  // The page opens the storage as it starts (index.html): taken when it is
  // the one IDBFS itself would open (its version, its file store), else
  // closed, and IDBFS opens its own.
  var opened = Module['qoStorage'] || Promise.resolve(null);
  opened.then(function(db) {
    if (db && db.version === IDBFS.DB_VERSION &&
        db.objectStoreNames.contains(IDBFS.DB_STORE_NAME) && !IDBFS.dbs['/qo']) {
      IDBFS.dbs['/qo'] = db;
    } else if (db) {
      db.close();
    }
    load();
  });
  var seed = new URLSearchParams(location.search).get('seed');
  if (seed !== null && /^[0-9]{1,10}$/.test(seed)) ENV['QO_SEED'] = seed;
  // "?board=45-317" deals that board first; the game reads the name (a short
  // piece of it at most) and says so when it does not parse.
  var board = new URLSearchParams(location.search).get('board');
  if (board !== null) ENV['QO_BOARD'] = board.slice(0, 16);
});

// The page shows the canvas at any size, on a phone at less than a CSS pixel
// per game pixel, and emscripten gives SDL whole CSS pixels. Every mouse and
// touch position over the canvas is moved, before emscripten reads it, to
// the middle of its game pixel on a canvas of `qoUnits` CSS pixels per game
// pixel from the same corner; SDL scales by that size (library_qo.js).
Module['qoUnits'] = 4;
(function() {
  function move(point, rect, scaleX, scaleY) {
    if (point.qoMoved) return;  // one Touch can be in several lists
    var units = Module['qoUnits'];
    var x = Math.floor((point.clientX - rect.left) * scaleX);
    var y = Math.floor((point.clientY - rect.top) * scaleY);
    Object.defineProperty(point, 'clientX', {value: rect.left + x * units + units / 2});
    Object.defineProperty(point, 'clientY', {value: rect.top + y * units + units / 2});
    point.qoMoved = true;
  }
  function onCanvas(e) {
    var canvas = Module['canvas'];
    if (!canvas) return;
    var rect = canvas.getBoundingClientRect();
    if (!(rect.width > 0 && rect.height > 0)) return;
    var scaleX = canvas.width / rect.width;
    var scaleY = canvas.height / rect.height;
    if (e.changedTouches) {
      [e.touches, e.changedTouches, e.targetTouches].forEach(function(list) {
        for (var i = 0; i < list.length; ++i) {
          if (list[i].target === canvas) move(list[i], rect, scaleX, scaleY);
        }
      });
    } else if (e.target === canvas) {
      move(e, rect, scaleX, scaleY);
    }
  }
  ['mousedown', 'mouseup', 'mousemove', 'mouseenter', 'mouseleave', 'touchstart', 'touchmove',
   'touchend', 'touchcancel'].forEach(function(name) {
    window.addEventListener(name, onCanvas, {capture: true, passive: true});
  });
})();
