// Before the game starts: its working folder, /qo, is the browser's storage
// for this page (IndexedDB through IDBFS), loaded before the first board.
// A test can fix the seed of every deal with the page address's "?seed=N".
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
});
