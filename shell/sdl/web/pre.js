// Before the game starts: its working folder, /qo, is the browser's storage
// for this page (IndexedDB through IDBFS), loaded before the first board.
// A test can fix the seed of every deal with the page address's "?seed=N";
// "?board=TILES-SEED" names the first board.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  FS.mkdir('/qo');
  FS.mount(IDBFS, {}, '/qo');
  FS.chdir('/qo');
  addRunDependency('qo-records');
  FS.syncfs(true, function(error) {
    if (error && Module['qoTell']) Module['qoTell']('nostorage', 0);
    removeRunDependency('qo-records');
  });
  var seed = new URLSearchParams(location.search).get('seed');
  if (seed !== null && /^[0-9]{1,10}$/.test(seed)) ENV['QO_SEED'] = seed;
  // "?board=45-317" deals that board first; the game reads the name (a short
  // piece of it at most) and says so when it does not parse.
  var board = new URLSearchParams(location.search).get('board');
  if (board !== null) ENV['QO_BOARD'] = board.slice(0, 16);
});
