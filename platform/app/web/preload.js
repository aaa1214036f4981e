// Runs inside the program's JavaScript, before main. Saved progress lives in IndexedDB, in a
// database of our own ("duohop", one record per file under /persist, keyed by its path): it is
// read into /persist (a memory file system) before the game starts, and written back by
// `check`, which the browser driver calls after every frame and when the page is hidden.
//
// A change counts as durable only once the transaction that started after it has completed:
// every file is written in that one transaction, so a page closed during it keeps the files as
// the previous one left them. A transaction that fails or is aborted (storage full, the site's
// data cleared, the database deleted under the page) is retried with every file, after a
// pause that grows to half a minute, and `failure()` gives the save notice its words until one
// completes. When the saved progress could not be read at start, nothing is ever written: the
// defaults the game then plays with must not replace progress that is still stored.
var duohopPersist = (Module["duohopPersist"] = {
  root: "/persist",
  dbName: "duohop",
  store: "files",
  db: null, // the open connection; null: open it at the next sync
  changes: 0, // changes seen in /persist
  durable: 0, // changes written to IndexedDB by a completed transaction
  syncing: false,
  failures: 0, // failed transactions in a row
  lastError: "",
  available: true, // false when the saved progress could not be read at start
  memoryOnly: false, // true when the browser has no IndexedDB: play from memory
  loaded: false, // true once /persist holds what was read
  stopped: false, // true once another tab owns the saved progress: nothing more is written
  stamps: {}, // path -> modification time when the last sync started
  lastStamp: 0,
  retryAt: 0,
});

// Opens the database (making its one store the first time); `done(err, db)` once.
function duohopOpen(done) {
  var p = duohopPersist;
  var answered = false;
  function answer(err, db) {
    if (answered) return;
    answered = true;
    done(err, db);
  }
  var request;
  try {
    request = indexedDB.open(p.dbName, 1);
  } catch (e) {
    return answer(e);
  }
  request.onupgradeneeded = function () {
    request.result.createObjectStore(p.store);
  };
  request.onsuccess = function () {
    var db = request.result;
    // Another page (or the user) deletes or upgrades the database: let go of it, and open it
    // afresh at the next sync.
    db.onversionchange = function () {
      db.close();
      if (p.db === db) p.db = null;
    };
    db.onclose = db.onversionchange;
    answer(null, db);
  };
  request.onerror = function () {
    answer(request.error || new Error("cannot open IndexedDB"));
  };
  request.onblocked = function () {
    answer(new Error("IndexedDB is held open by another page"));
  };
}

function duohopErrorText(err) {
  if (!err) return "aborted";
  return (err.name ? err.name + ": " : "") + (err.message || String(err));
}

Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  var p = duohopPersist;
  FS.mkdir(p.root);
  addRunDependency("duohop-persist");
  function loaded(err) {
    if (err) {
      // No IndexedDB (a private window, storage turned off, a broken profile): this page plays
      // from defaults and never writes them over what may still be stored.
      p.available = false;
      p.lastError = duohopErrorText(err);
      console.warn("duohop: saved progress cannot be read (" + p.lastError + "); nothing is saved on this page");
    }
    p.stamps = duohopFiles();
    p.loaded = true;
    removeRunDependency("duohop-persist");
  }
  // No IndexedDB at all (storage turned off, some private windows): the game plays from memory
  // and the save notice says that nothing will be kept.
  if (typeof indexedDB === "undefined" || !indexedDB) {
    p.memoryOnly = true;
    return loaded(new Error("this browser offers no IndexedDB"));
  }
  duohopOpen(function (err, db) {
    if (err) return loaded(err);
    p.db = db;
    var tx;
    try {
      tx = db.transaction(p.store, "readonly");
    } catch (e) {
      return loaded(e);
    }
    var files = [];
    var cursor = tx.objectStore(p.store).openCursor();
    cursor.onsuccess = function () {
      var c = cursor.result;
      if (!c) return;
      files.push([String(c.key), c.value]);
      c.continue();
    };
    tx.oncomplete = function () {
      try {
        files.forEach(function (f) {
          var path = f[0];
          if (path.indexOf(p.root + "/") !== 0 || !(f[1] instanceof Uint8Array)) return;
          var dir = path.substring(0, path.lastIndexOf("/"));
          FS.mkdirTree(dir);
          FS.writeFile(path, f[1]);
        });
      } catch (e) {
        return loaded(e);
      }
      loaded(null);
    };
    tx.onerror = function () {
      loaded(tx.error);
    };
    tx.onabort = function () {
      loaded(tx.error);
    };
  });
});

// path -> modification time of every file under /persist.
function duohopFiles() {
  var files = {};
  (function walk(dir) {
    FS.readdir(dir).forEach(function (name) {
      if (name === "." || name === "..") return;
      var path = dir + "/" + name;
      var node = FS.lookupPath(path).node;
      if (FS.isDir(node.mode)) walk(path);
      else if (FS.isFile(node.mode)) files[path] = node.timestamp;
    });
  })(duohopPersist.root);
  return files;
}

// Something changed since the last look: a file is new, gone, or has another time.
function duohopChanged(files) {
  var stamps = duohopPersist.stamps;
  var path;
  for (path in files) if (stamps[path] !== files[path]) return true;
  for (path in stamps) if (!(path in files)) return true;
  return false;
}

// Writes every file under /persist (and removes the records of files that are gone) in one
// transaction; `done(err)` once it completed or failed.
function duohopWrite(files, done) {
  var p = duohopPersist;
  var answered = false;
  function answer(err) {
    if (answered) return;
    answered = true;
    done(err);
  }
  function write(db) {
    var tx;
    try {
      tx = db.transaction(p.store, "readwrite");
      var store = tx.objectStore(p.store);
      var keys = store.getAllKeys();
      keys.onsuccess = function () {
        keys.result.forEach(function (key) {
          if (!(key in files)) store.delete(key);
        });
      };
      for (var path in files) store.put(FS.readFile(path), path);
    } catch (e) {
      // A closed or deleted database throws here: open it again next time.
      if (p.db === db) p.db = null;
      return answer(e);
    }
    tx.oncomplete = function () {
      answer(null);
    };
    // A failed request aborts the transaction; a full disk aborts it with QuotaExceededError.
    tx.onerror = function () {
      answer(tx.error);
    };
    tx.onabort = function () {
      answer(tx.error);
    };
  }
  if (p.db) return write(p.db);
  duohopOpen(function (err, db) {
    if (err) return answer(err);
    p.db = db;
    write(db);
  });
}

duohopPersist.check = function () {
  var p = duohopPersist;
  if (!p.available || p.stopped) return;
  var files = duohopFiles();
  if (duohopChanged(files)) {
    p.changes++;
    // Every file gets a time ending in half a millisecond, which a write (whole milliseconds)
    // never gives, so a write in the same millisecond as this look is still seen as a change.
    var stamp = Math.max(Date.now(), Math.floor(p.lastStamp) + 1) + 0.5;
    p.lastStamp = stamp;
    for (var path in files) {
      FS.utime(path, stamp, stamp);
      files[path] = FS.lookupPath(path).node.timestamp;
    }
    p.stamps = files;
  }
  if (p.syncing || p.durable === p.changes || Date.now() < p.retryAt) return;
  var target = p.changes;
  p.syncing = true;
  duohopWrite(files, function (err) {
    p.syncing = false;
    if (err) {
      p.failures++;
      p.lastError = duohopErrorText(err);
      p.retryAt = Date.now() + Math.min(30000, 1000 * Math.pow(2, Math.min(p.failures - 1, 5)));
      if (p.failures === 1) console.warn("duohop: progress cannot be saved in this browser (" + p.lastError + "); will retry");
      return;
    }
    p.failures = 0;
    p.lastError = "";
    p.retryAt = 0;
    p.durable = Math.max(p.durable, target);
  });
};

// Writes what changed and resolves once it is durable (or after `ms`, with false): the page
// hands the saved progress to another tab only after this. Then nothing more is written.
duohopPersist.flushAndStop = function (ms) {
  var p = duohopPersist;
  var end = Date.now() + ms;
  return new Promise(function (resolve) {
    (function wait() {
      if (p.loaded && !p.stopped) p.check();
      var done = !p.available || (!p.syncing && p.durable === p.changes);
      if (done || Date.now() >= end) {
        p.stopped = true;
        return resolve(done);
      }
      setTimeout(wait, 20);
    })();
  });
};

// The save notice's words while progress does not reach IndexedDB; empty while it does.
duohopPersist.failure = function () {
  var p = duohopPersist;
  if (p.memoryOnly) return "no storage in this browser";
  if (!p.available) return "saved progress could not be read";
  if (p.failures === 0) return "";
  return /Quota/i.test(p.lastError) ? "browser storage is full" : "browser storage failed";
};

// Frames asked for with `capture`, answered after the next frame is drawn.
var duohopCaptures = [];

// What scripts on the page (and the browser test) may ask of the running game.
Module["duohop"] = {
  // The next frame drawn: resolves to {width, height, pixels} (RGBA bytes, top row first, in
  // the canvas's drawing-buffer pixels) and `seen`, what `inspect(Module.duohop)` returned
  // while that very frame was on the canvas, before the game moved on.
  capture: function (inspect) {
    return new Promise(function (resolve, reject) {
      duohopCaptures.push({ inspect: inspect, resolve: resolve, reject: reject });
    });
  },
  captureWanted: function () {
    return duohopCaptures.length > 0;
  },
  captured: function (view, width, height) {
    var pixels = new Uint8Array(view); // a copy: the program's memory is reused
    duohopCaptures.splice(0).forEach(function (c) {
      try {
        var seen = c.inspect ? c.inspect(Module["duohop"]) : undefined;
        c.resolve({ width: width, height: height, pixels: pixels, seen: seen });
      } catch (e) {
        c.reject(e);
      }
    });
  },
  // The state dump, as `duohop --dump` writes it.
  state: function () {
    return JSON.parse(Module["ccall"]("duohop_web_state", "string", ["number"], [Module["duohopDriver"]]));
  },
  // Where the visible UI element NAME is, in CSS pixels from the canvas's top-left; null if hidden.
  element: function (name) {
    return JSON.parse(
      Module["ccall"]("duohop_web_element", "string", ["number", "string"], [Module["duohopDriver"], name])
    );
  },
  // Where the world point [x, y, z] shows on the canvas: {x, y} in CSS pixels from the
  // top-left and `depth` in front of the camera; null without a camera.
  screenPoint: function (p) {
    return JSON.parse(
      Module["ccall"]("duohop_web_point", "string", ["number", "number", "number", "number"],
        [Module["duohopDriver"], p[0], p[1], p[2]])
    );
  },
  persist: duohopPersist,
};
