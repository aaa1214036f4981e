// The page's services to the game (linked with --js-library): sharing a text, the browser's
// back (its history), the WebGL context coming back after a loss, and handing a recording to
// scripts on the page. Nothing here shapes a run: the game reads the back presses at the start
// of a frame, as it reads any other input, and they are recorded with it.
mergeInto(LibraryManager.library, {
  $duohopPage__postset: "duohopPage.init();",
  $duohopPage: {
    backs: 0, // history back presses not yet taken by the game
    viaHistory: false, // the last back press came from the history, not from Escape
    leaving: false,
    recording: null, // the last recording handed over (bytes of a replay file)
    shares: [], // what was shared and how, newest last (for scripts on the page)
    init: function () {
      if (typeof window === "undefined" || !window.history || !history.pushState) return;
      // One entry of our own above the page's: the browser's back (a phone's back gesture)
      // takes it away, which the game sees as its back key; then it is put back.
      var guard = function () {
        history.pushState({ duohopGuard: true }, "");
      };
      if (!(history.state && history.state.duohopGuard)) guard();
      window.addEventListener("popstate", function () {
        if (duohopPage.leaving) return;
        duohopPage.backs++;
        duohopPage.viaHistory = true;
        guard();
      });
      window.addEventListener(
        "keydown",
        function (e) {
          if (e.key === "Escape") duohopPage.viaHistory = false;
        },
        true
      );
      Module["duohopPage"] = {
        // The replay of everything played since the page opened, as a replay file's bytes
        // (`duohop --headless --replay FILE` plays it again).
        recording: function () {
          duohopPage.recording = null;
          Module["_duohop_web_recording"](Module["duohopDriver"]);
          return duohopPage.recording;
        },
        // Kept run INDEX (0 the newest) of the score file: {score, replay} (the replay file's
        // bytes), or null.
        keptRun: function (index) {
          duohopPage.recording = null;
          var score = Module["_duohop_web_kept_run"](Module["duohopDriver"], index);
          return score < 0 ? null : { score: score, replay: duohopPage.recording };
        },
        shares: duohopPage.shares,
        contextLosses: 0,
        contextRestores: 0,
      };
    },
  },

  // 1: a share sheet took it; 2: it goes to the clipboard (the game says so); 0: nothing can
  // take it. The sheet and the clipboard answer later; a refusal is written to the console.
  duohop_page_share__deps: ["$duohopPage"],
  duohop_page_share: function (textPtr) {
    var text = UTF8ToString(textPtr);
    var note = function (how) {
      duohopPage.shares.push({ text: text, how: how });
    };
    if (navigator.share && (!navigator.canShare || navigator.canShare({ text: text }))) {
      navigator.share({ text: text }).then(
        function () {
          note("sheet");
        },
        function (e) {
          // The player closing the sheet is an answer, not a fault.
          if (e && e.name !== "AbortError") console.warn("duohop: the share sheet failed: " + e);
          note(e && e.name === "AbortError" ? "dismissed" : "failed");
        }
      );
      return 1;
    }
    // The old way, for pages without the asynchronous clipboard (plain http but localhost).
    var copyByCommand = function () {
      var area = document.createElement("textarea");
      area.value = text;
      area.setAttribute("readonly", "");
      area.style.position = "fixed";
      area.style.opacity = "0";
      document.body.appendChild(area);
      area.select();
      var ok = false;
      try {
        ok = document.execCommand("copy");
      } catch (e) {}
      document.body.removeChild(area);
      return ok;
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(text).then(
        function () {
          note("clipboard");
        },
        function (e) {
          if (copyByCommand()) return note("clipboard");
          console.warn("duohop: cannot put the score on the clipboard: " + e);
          note("failed");
        }
      );
      return 2;
    }
    if (copyByCommand()) {
      note("clipboard");
      return 2;
    }
    console.warn("duohop: cannot put the score on the clipboard: this browser has no clipboard for pages");
    note("failed");
    return 0;
  },

  // History back presses since the last call.
  duohop_page_take_backs__deps: ["$duohopPage"],
  duohop_page_take_backs: function () {
    var n = duohopPage.backs;
    duohopPage.backs = 0;
    return n;
  },

  // The game sends itself to the back (a second back soon after the first). A page cannot
  // hide its browser; when the back came from the history it goes back past the game's page,
  // as a phone's back leaves an app. From Escape it stays.
  duohop_page_leave__deps: ["$duohopPage"],
  duohop_page_leave: function () {
    if (!duohopPage.viaHistory || duohopPage.leaving) return 0;
    duohopPage.leaving = true;
    history.go(-2);
    // Nothing before the game's page (a tab opened on it): the page stays and backs count again.
    setTimeout(function () {
      duohopPage.leaving = false;
    }, 1000);
    return 1;
  },

  duohop_page_hand_recording__deps: ["$duohopPage"],
  duohop_page_hand_recording: function (bytes, size) {
    duohopPage.recording = HEAPU8.slice(bytes, bytes + size);
  },

  // The context came back: its extensions are enabled again (the old context's went with it),
  // before the renderer is made anew.
  duohop_page_context_restored__deps: ["$duohopPage", "$GL"],
  duohop_page_context_restored: function () {
    var c = GL.currentContext;
    if (c) {
      c.initExtensionsDone = false;
      GL.initExtensions(c);
    }
    Module["duohopPage"].contextRestores++;
  },
  duohop_page_context_lost__deps: ["$duohopPage"],
  duohop_page_context_lost: function () {
    Module["duohopPage"].contextLosses++;
  },
});
