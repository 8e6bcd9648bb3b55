// The data folder lives in IndexedDB: loaded before the game starts, and written back as soon as
// the main thread is free after a write (a SQLite transaction's writes, a file's close), so what
// the game wrote is there after a reload.
var twinpixSync = { dirty: false, busy: false, again: false, count: 0 };

function twinpixFlush() {
  if (twinpixSync.busy) { twinpixSync.again = true; return; }
  twinpixSync.busy = true;
  twinpixSync.dirty = false;
  FS.syncfs(false, function (err) {
    twinpixSync.busy = false;
    twinpixSync.count++;
    if (err) {
      // A file that went while it was being saved (a journal, a temporary file) fails the pass:
      // the next one, a moment later, saves what is there then.
      twinpixSync.failures = (twinpixSync.failures || 0) + 1;
      twinpixSync.again = false;
      twinpixSync.dirty = true;
      setTimeout(twinpixFlush, 50);
      return;
    }
    if (twinpixSync.again || twinpixSync.dirty) { twinpixSync.again = false; twinpixFlush(); }
  });
}

function twinpixMarkDirty(path) {
  if (typeof path !== 'string' || path.indexOf('/data/') !== 0) return;
  // The log file takes a line at a time: it goes with the next save, and starts none of its own.
  if (/\.log(\.\d+)?$/.test(path)) return;
  if (twinpixSync.dirty) return;
  twinpixSync.dirty = true;
  setTimeout(twinpixFlush, 0);
}

function twinpixWatchWrites() {
  var wrap = function (name, pathOf) {
    var orig = FS[name];
    FS[name] = function () {
      var r = orig.apply(this, arguments);
      twinpixMarkDirty(pathOf.apply(null, arguments));
      return r;
    };
  };
  var streamPath = function (s) { return s && s.path; };
  var first = function (p) { return p; };
  wrap('write', streamPath);
  wrap('ftruncate', function (fd) { var s = FS.getStream(fd); return s && s.path; });
  wrap('truncate', first);
  wrap('rename', function (a, b) { return b; });
  wrap('unlink', first);
  wrap('rmdir', first);
  wrap('mkdir', first);
}

function twinpixMountData() {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  FS.syncfs(true, function (err) {
    if (err) console.error('twinpix: loading the data folder failed: ' + err);
    twinpixWatchWrites();
    Module['_twinpix_web_fs_ready']();
  });
}

Module['twinpixSync'] = twinpixSync;
