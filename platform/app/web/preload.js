// Runs inside the program's JavaScript, before main. Saved progress lives in IndexedDB: it is
// loaded into /persist (IDBFS) before the game starts, and written back by `check`, which the
// browser driver calls after every frame and when the page is hidden.
//
// A change counts as durable only once the sync that started after it has completed. IDBFS
// writes all changed files in one IndexedDB transaction, so a page closed during a sync keeps
// the files as the previous sync left them.
var duohopPersist = (Module["duohopPersist"] = {
  root: "/persist",
  changes: 0, // changes seen in /persist
  durable: 0, // changes written to IndexedDB by a completed sync
  syncing: false,
  failures: 0,
  lastError: "",
  available: true, // false when IndexedDB could not be read at start
  stamps: {}, // path -> time given to that file when the last sync started
  lastStamp: 0,
  retryAt: 0,
});

Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  FS.mkdir(duohopPersist.root);
  FS.mount(IDBFS, {}, duohopPersist.root);
  addRunDependency("duohop-persist");
  FS.syncfs(true, function (err) {
    if (err) {
      // No IndexedDB (a private window, storage turned off): progress lasts for this page.
      duohopPersist.available = false;
      duohopPersist.lastError = String(err);
      console.warn("duohop: saved progress cannot be read (" + err + "); it lasts for this page only");
    }
    duohopPersist.stamps = duohopFiles();
    removeRunDependency("duohop-persist");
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

// Something changed since the last sync started: a file is new, gone, or has another time.
// Syncs stamp every file with a time that ends in half a millisecond, which a write (whole
// milliseconds) never produces, so even a write within the same millisecond is seen.
function duohopChanged(files) {
  var stamps = duohopPersist.stamps;
  var path;
  for (path in files) if (stamps[path] !== files[path]) return true;
  for (path in stamps) if (!(path in files)) return true;
  return false;
}

duohopPersist.check = function () {
  var p = duohopPersist;
  var files = duohopFiles();
  if (duohopChanged(files)) {
    p.changes++;
    p.retryAt = 0;
    // Each stamp is a new whole millisecond for IDBFS, which compares times in milliseconds
    // and stores only files whose time differs from its copy.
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
  FS.syncfs(false, function (err) {
    p.syncing = false;
    if (err) {
      p.failures++;
      p.lastError = String(err);
      p.retryAt = Date.now() + 5000;
      if (p.failures === 1) console.warn("duohop: progress cannot be saved in this browser (" + err + ")");
      return;
    }
    p.durable = Math.max(p.durable, target);
  });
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
