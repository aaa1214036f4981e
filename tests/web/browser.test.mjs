// Plays the browser build (build/web/) in headless Chromium as a person would: clicks the
// buttons where they are drawn, hops with taps, looks at the canvas's pixels, and reloads
// the page to see the best score kept. Then the built-in player plays for 30 seconds.
//
//   node --test tests/web/         (scripts/web.sh test builds first and runs this)
//
// DUOHOP_WEB_DIR: the page's folder (default build/web); CHROMIUM: the browser (default the
// `chromium` on PATH); DUOHOP_WEB_SHOTS: a folder to write screenshots of the home screen and
// a run into.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { after, afterEach, before, test } from "node:test";

import { launch, pageDir, sleep } from "./chromium.mjs";
import { serve } from "./serve.mjs";

const shots = process.env.DUOHOP_WEB_SHOTS ? resolve(process.env.DUOHOP_WEB_SHOTS) : "";

let server, browser, base;
let firstPages = []; // the browser's own, open from its start
let keptBest; // the best score the first test saved

before(async () => {
  assert.ok(existsSync(join(pageDir, "index.html")), `no page in ${pageDir}: run scripts/web.sh`);
  server = await serve(pageDir, 0);
  base = `http://127.0.0.1:${server.address().port}/`;
  if (shots) mkdirSync(shots, { recursive: true });
  browser = await launch();
  firstPages = await browser.pages();
});

// Pages a test left open (it failed half-way) would keep the saved progress's lock, and every
// later test's page would wait for it: each test ends with only the browser's first page.
afterEach(async () => {
  for (const p of await browser.pages()) if (!firstPages.includes(p)) await p.close().catch(() => {});
});

after(async () => {
  await browser?.close();
  server?.close();
});

/** Opens the page (the profile keeps IndexedDB across pages) and waits for the game. */
async function openGame(query = "") {
  const page = await browser.newPage();
  await page.setViewport({ width: 360, height: 640, hasTouch: true });
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  page.on("console", (m) => {
    if (m.type() === "error") problems.push(m.text());
  });
  await page.goto(base + query);
  await waitForGame(page, problems);
  return { page, problems };
}

async function waitForGame(page, problems) {
  // The game runs, or the page says why it cannot.
  await page.waitForFunction(
    () => (window.Module && Module.duohopDriver) || document.getElementById("splash").classList.contains("failed"),
    { timeout: 60_000 }
  );
  const failed = await page.evaluate(() =>
    document.getElementById("splash").classList.contains("failed") ? document.getElementById("message").textContent : ""
  );
  assert.equal(failed, "", `the game did not start (${problems.join("; ")})`);
}

const state = (page) => page.evaluate(() => Module.duohop.state());

async function canvasBox(page) {
  return page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
}

/** Waits until `check(state)` holds; returns that state. */
async function until(page, what, check, timeoutMs = 30_000) {
  const end = Date.now() + timeoutMs;
  let s;
  while (Date.now() < end) {
    s = await state(page);
    if (check(s)) return s;
    await sleep(50);
  }
  assert.fail(`${what}: not within ${timeoutMs / 1000} s (state ${s?.gameState}, layers ${JSON.stringify(s?.layers)})`);
}

/** Clicks the middle of the UI element NAME where the game draws it. */
async function clickElement(page, name) {
  const r = await page.evaluate((n) => Module.duohop.element(n), name);
  assert.ok(r, `${name} is not on the screen`);
  const box = await canvasBox(page);
  await page.mouse.click(box.x + r.x + r.width / 2, box.y + r.y + r.height / 2);
}

/** A one-finger tap (left or right half), or two fingers at once with "both". */
async function tap(page, where) {
  const box = await canvasBox(page);
  const y = box.y + box.height * 0.65;
  const left = { x: box.x + box.width * 0.25, y, id: 1 };
  const right = { x: box.x + box.width * 0.75, y, id: 2 };
  const points = where === "left" ? [left] : where === "right" ? [right] : [left, right];
  const cdp = await page.createCDPSession();
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: points });
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await cdp.detach();
}

/** Captures the next frame the game draws, kept in the page for `colourShares`, with the state
 * and the screen points (CSS pixels) of every ball's centre and every bar's top as that frame
 * drew them. A screenshot from outside takes a second or more on a software GPU, long enough
 * for the balls to miss their bars; this one holds the game up for a frame. */
async function captureFrame(page) {
  return page.evaluate(async () => {
    const frame = await Module.duohop.capture((game) => {
      const s = game.state();
      return {
        state: s,
        balls: s.balls.map((b) => {
          const c = game.screenPoint(b.position);
          // The drawn radius: the centre against a point on the ball's rim (radius 0.45).
          const rim = game.screenPoint([b.position[0] + 0.45, b.position[1], b.position[2]]);
          return { ...c, r: Math.hypot(rim.x - c.x, rim.y - c.y) };
        }),
        barTops: s.cubes.map((c) => game.screenPoint([c.position[0], c.position[1] + c.scale[1] / 2, c.position[2]])),
      };
    });
    window.duohopTestFrame = frame;
    return frame.seen;
  });
}

/** The captured frame as a PNG (base64). */
async function framePng(page) {
  return page.evaluate(() => {
    const f = window.duohopTestFrame;
    const c = document.createElement("canvas");
    c.width = f.width;
    c.height = f.height;
    const g = c.getContext("2d");
    const img = g.createImageData(f.width, f.height);
    img.data.set(f.pixels);
    for (let i = 3; i < img.data.length; i += 4) img.data[i] = 255; // as the page shows it
    g.putImageData(img, 0, 0);
    return c.toDataURL("image/png").split(",")[1];
  });
}

/** For each spot {x, y} (CSS pixels of the canvas), the share of the pixels of the captured
 * frame in the ring from `inner` to `outer` around it whose colour is bright and saturated
 * with a hue near the spot's `rgb`. (A lit ball's middle is a white highlight.) */
async function colourShares(page, spots, inner, outer) {
  return page.evaluate(
    (spots, inner, outer) => {
      const f = window.duohopTestFrame;
      const px = f.pixels;
      const k = f.width / document.getElementById("canvas").clientWidth; // CSS to buffer pixels
      const hsv = (r, gr, b) => {
        const max = Math.max(r, gr, b), min = Math.min(r, gr, b), d = max - min;
        let h = 0;
        if (d > 0) {
          if (max === r) h = ((gr - b) / d) % 6;
          else if (max === gr) h = (b - r) / d + 2;
          else h = (r - gr) / d + 4;
        }
        return [(h * 60 + 360) % 360, max === 0 ? 0 : d / max, max];
      };
      return spots.map((t) => {
        const [th] = hsv(t.rgb[0], t.rgb[1], t.rgb[2]);
        const cx = t.x * k, cy = t.y * k, ri = inner * k, ro = outer * k;
        let near = 0, all = 0;
        for (let y = Math.round(cy - ro); y <= cy + ro; y++) {
          for (let x = Math.round(cx - ro); x <= cx + ro; x++) {
            const d2 = (x - cx) ** 2 + (y - cy) ** 2;
            if (d2 > ro * ro || d2 < ri * ri) continue;
            if (x < 0 || y < 0 || x >= f.width || y >= f.height) continue;
            all++;
            const i = (y * f.width + x) * 4;
            const [h, s, v] = hsv(px[i] / 255, px[i + 1] / 255, px[i + 2] / 255);
            const dh = Math.min(Math.abs(h - th), 360 - Math.abs(h - th));
            if (dh < 40 && s > 0.35 && v > 0.3) near++;
          }
        }
        return all ? near / all : 0;
      });
    },
    spots,
    inner,
    outer
  );
}


/** The colour of a material packed into the page (`color R G B A`). */
async function materialColour(page, path) {
  const text = await page.evaluate((p) => Module.FS.readFile(p, { encoding: "utf8" }), path);
  const m = /^color\s+(\S+)\s+(\S+)\s+(\S+)/m.exec(text);
  assert.ok(m, `${path} has no colour`);
  return [Number(m[1]), Number(m[2]), Number(m[3])];
}

/** The bar under a rolling ball and the next one in its other sub-lane, or null. */
function barsOf(s, ball) {
  const side = ball.name === "BallLeft" ? "left" : "right";
  const [bx, , bz] = ball.position;
  const bars = s.cubes
    .filter((c) => c.side === side)
    .map((c) => ({ x: c.position[0], start: c.position[2] - c.scale[2] / 2, end: c.position[2] + c.scale[2] / 2 }))
    .sort((a, b) => a.start - b.start);
  const under = bars.find((b) => b.start <= bz && bz <= b.end && Math.abs(b.x - bx) < 0.5);
  const next = bars.find((b) => b.start > bz - 1 && Math.abs(b.x - bx) >= 0.5);
  return under && next ? { side, bz, under, next } : null;
}

/** Where a ball should take off for its next bar: a hop covers about 2.9 units ahead at the
 * starting speed, so it lands just past the next bar's start, and a tap that comes late still
 * has until the end of the bar under the ball. */
const hopPoint = (bars) => bars.next.start - 2.6;

/** Both balls roll with about half a second before either must hop. */
function calm(s) {
  return s.balls.every((ball) => {
    const bars = !ball.isJumping && barsOf(s, ball);
    return bars && hopPoint(bars) - bars.bz > 4;
  });
}

/** Taps for a ball when its next bar lies in the other sub-lane and its own bar is ending. */
function hopsDue(s, tapped) {
  const due = [];
  for (const ball of s.balls) {
    if (!ball.isRunning || ball.isJumping) continue;
    const bars = barsOf(s, ball);
    if (!bars) continue;
    const { side, bz, under } = bars;
    if (bz >= hopPoint(bars) && bz < under.end && !(tapped[side] > bz - 2)) {
      due.push(side);
      tapped[side] = bz;
    }
  }
  return due;
}

test("a run in the browser: Play, hops with taps, the run on the canvas, the best score kept on reload", async () => {
  const { page, problems } = await openGame();
  const home = await until(page, "the home screen", (s) => s.layers.HomeLayer && s.gameState === "Start");
  assert.equal(home.prefs.best_score1 ?? 0, 0, "a fresh profile has no best score");
  await sleep(500);
  if (shots) await (await page.$("#canvas")).screenshot({ path: join(shots, "web-home.png") });

  // A phone's browser keeps a page's sound locked until the first tap; headless Chromium lets
  // it play, so lock it here and let the first tap unlock it.
  await page.evaluate(() => Module.SDL2.audioContext.suspend());
  assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), "suspended");
  await clickElement(page, "PlayButton");
  await until(page, "the how-to-play screen", (s) => s.layers.How2PlayLayer);
  await page.waitForFunction(() => Module.SDL2.audioContext.state === "running", { timeout: 5000 });
  await clickElement(page, "How2PlayPlayButton");
  await until(page, "a run", (s) => s.gameState === "Playing");

  // Another tab in front hides this one: the run pauses at once and stays paused on return.
  const other = await browser.newPage();
  await other.bringToFront();
  assert.equal(await page.evaluate(() => document.visibilityState), "hidden");
  const hidden = await until(page, "the pause screen of a hidden tab", (t) => t.layers.PauseLayer && t.timeScale === 0, 5000);
  const actions = (t) => t.music.changes.map((c) => c.action);
  assert.equal(actions(hidden).at(-1), "suspend", "nothing sounds from a hidden tab");
  await page.bringToFront();
  await other.close();
  await sleep(300);
  const back = await state(page);
  assert.ok(back.layers.PauseLayer && back.timeScale === 0, "still paused when the tab is back");
  assert.ok(actions(back).lastIndexOf("wake") > actions(back).lastIndexOf("suspend"), "the sound is back with the tab");
  await clickElement(page, "ResumeButton");
  let s = await until(page, "the run resumed", (t) => t.gameState === "Playing" && t.timeScale > 0);

  // Hop at each bar's end, by one-finger taps on the side of the ball that must move.
  const tapped = {};
  let hops = 0, twoFingers = 0;
  let shot = false;
  const runEnd = Date.now() + 25_000;
  while (Date.now() < runEnd && s.gameState === "Playing" && hops < 10) {
    // Balls due at once get one tap of two fingers, as a person would do it.
    const due = hopsDue(s, tapped);
    if (due.length) {
      const names = due.map((side) => (side === "left" ? "BallLeft" : "BallRight"));
      const before = s.balls.filter((b) => names.includes(b.name));
      await tap(page, due.length === 2 ? "both" : due[0]);
      if (due.length === 2) twoFingers++;
      const after = await until(page, `the ${due.join(" and ")} ball hopping`, (t) =>
        t.gameState !== "Playing" || before.every((was) => {
          const b = t.balls.find((x) => x.name === was.name);
          return b.isJumping || b.atleftPosition !== was.atleftPosition;
        }), 2000);
      if (after.gameState === "Playing") hops += due.length;
    }
    // Looked at while both balls roll: the camera follows them, so they hold still on screen.
    if (!shot && s.score >= 2 && calm(s)) {
      // The run on the canvas: both balls in their colours and the track's bars in theirs.
      const kit = s.prefs.current_ball_kit5 ?? 0;
      const left = await materialColour(page, `/assets/Materials/Balls/Left/left_${kit}.mat`);
      const right = await materialColour(page, `/assets/Materials/Balls/Right/right_${kit}.mat`);
      const seen = await captureFrame(page);
      const f = seen.state;
      if (f.gameState === "Playing" && f.balls.every((b) => b.isRunning && !b.isJumping)) {
        // Where the game drew them: the balls' centres, and the top of a bar that no ball is
        // on (the nearest one ahead on the right track).
        const at = (name) => f.balls.findIndex((b) => b.name === name);
        const rightBall = f.balls[at("BallRight")];
        const ahead = f.cubes
          .map((c, i) => ({ c, i }))
          .filter(({ c }) => c.side === "right" && c.position[2] - c.scale[2] / 2 > rightBall.position[2] + 2)
          .sort((a, b) => a.c.position[2] - b.c.position[2])[0];
        assert.ok(ahead, "a bar ahead of the right ball");
        const spots = [
          { what: "the left ball", rgb: left, ...seen.balls[at("BallLeft")] },
          { what: "the right ball", rgb: right, ...seen.balls[at("BallRight")] },
          { what: "a bar", rgb: ahead.c.color, ...seen.barTops[ahead.i] },
        ];
        if (shots) writeFileSync(join(shots, "web-run.png"), Buffer.from(await framePng(page), "base64"));
        // A ball's body lies between its hot core and its dark rim, at its drawn size; a bar's
        // top is one colour.
        const shares = [];
        for (const ball of spots.slice(0, 2)) shares.push(...(await colourShares(page, [ball], 0.4 * ball.r, 0.8 * ball.r)));
        shares.push(...(await colourShares(page, spots.slice(2), 4, 9)));
        spots.forEach((spot, i) =>
          assert.ok(shares[i] > 0.6, `${spot.what} in its colour ${spot.rgb} at ${spot.x.toFixed(0)},${spot.y.toFixed(0)}: ${(100 * shares[i]).toFixed(0)} % of the pixels`)
        );
        // And the same test finds no ball where there is none: the sky above the track.
        const [sky] = await colourShares(page, [{ rgb: left, x: spots[0].x, y: 120 }], 4, 9);
        assert.ok(sky < 0.1, `no ball colour in the sky (${(100 * sky).toFixed(0)} %)`);
        shot = true;
      }
    }
    s = await state(page);
  }
  assert.ok(hops >= 2, `at least two hops made by taps (made ${hops})`);
  assert.ok(shot, "the run was on the canvas long enough to look at it");
  assert.ok(twoFingers >= 1, "the balls due together (the first bars) hopped on one two-finger tap");
  // Nobody taps any more: the run ends.
  const over = await until(page, "the run's end", (t) => t.gameState === "GameOver", 60_000);
  assert.ok(over.score >= 2, `the run scored (${over.score})`);
  assert.equal(over.prefs.best_score1, over.score, "the score is the new best");

  // Durable only once IndexedDB has it: wait for the sync, then reload.
  await page.waitForFunction(
    () => Module.duohop.persist.changes > 0 && Module.duohop.persist.durable === Module.duohop.persist.changes,
    { timeout: 20_000 }
  );
  await page.reload();
  await waitForGame(page, problems);
  const again = await until(page, "the home screen after a reload", (t) => t.layers.HomeLayer);
  assert.equal(again.prefs.best_score1, over.score, "the best score is kept across the reload");
  keptBest = over.score;
  assert.deepEqual(problems, []);
  await page.close();
});

test("a page closed while a save is on its way to IndexedDB keeps the last completed save", async () => {
  const { page, problems } = await openGame();
  const before = await until(page, "the home screen", (t) => t.layers.HomeLayer);
  // A tap on the sound switch saves a change; the reload is asked for in the frame that starts
  // writing it to IndexedDB, so the page goes while that write may still be under way.
  const caught = page.evaluate(
    () =>
      new Promise((resolve) => {
        const p = Module.duohop.persist, from = p.changes, check = p.check;
        p.check = function () {
          check();
          if (p.changes > from && p.syncing) {
            p.check = check;
            resolve(true);
            location.reload();
          }
        };
      })
  );
  const reloaded = page.waitForNavigation({ timeout: 60_000 });
  await clickElement(page, "SoundEffectButton");
  await caught.catch(() => true); // the reload may take the answer with it
  await reloaded;
  await waitForGame(page, problems);
  const after = await until(page, "the home screen after the cut", (t) => t.layers.HomeLayer);
  // The file is whole: it opened as the game's database, every other value as it was, and the
  // change in flight is there or not, never half.
  assert.equal(after.prefsSaveFailure ?? null, null, "the reopened database is fine");
  const changed = Object.keys({ ...before.prefs, ...after.prefs }).filter((k) => before.prefs[k] !== after.prefs[k]);
  assert.ok(changed.length <= 1, `at most the one change was kept (changed: ${changed.join(", ")})`);
  if (keptBest !== undefined) assert.equal(after.prefs.best_score1, keptBest, "the best score is kept");
  // Which way the race went is the browser's: the test holds for both.
  console.log(`# the reload during a save kept ${changed.length ? `the change (${changed[0]})` : "the save before it"}`);
  assert.deepEqual(problems, []);
  await page.close();
});

test("a save that IndexedDB refuses shows the save notice, and the next good save keeps the progress", async () => {
  const { page, problems } = await openGame();
  const before = await until(page, "the home screen", (t) => t.layers.HomeLayer);
  // Every write transaction aborts, as one does when the storage is full.
  await page.evaluate(() => {
    const put = IDBObjectStore.prototype.put;
    window.duohopTestPut = put;
    IDBObjectStore.prototype.put = function (...args) {
      const request = put.apply(this, args);
      this.transaction.abort();
      return request;
    };
  });
  await clickElement(page, "SoundEffectButton");
  const failing = await until(
    page,
    "the save notice",
    (t) => t.layers.SaveNoticeLayer && /could not be saved: browser storage failed/.test(t.texts.SaveNoticeText ?? ""),
    20_000
  );
  const persist = await page.evaluate(() => ({ ...Module.duohop.persist, db: null }));
  assert.ok(persist.failures >= 1 && !persist.syncing, "the aborted save is over and counted");
  assert.ok(persist.durable < persist.changes, "the change is not taken for saved");
  // The storage comes back: the retry stores the change and the notice goes.
  await page.evaluate(() => {
    IDBObjectStore.prototype.put = window.duohopTestPut;
  });
  await page.waitForFunction(() => Module.duohop.persist.durable === Module.duohop.persist.changes, { timeout: 60_000 });
  await until(page, "the notice gone", (t) => !t.layers.SaveNoticeLayer, 10_000);
  // The database deleted under the page (the site's data cleared): the next save makes it again.
  await page.evaluate(
    () => new Promise((done, fail) => {
      const r = indexedDB.deleteDatabase("duohop");
      r.onsuccess = done;
      r.onerror = () => fail(r.error);
    })
  );
  const seen = await page.evaluate(() => Module.duohop.persist.changes);
  await clickElement(page, "SoundEffectButton");
  await until(page, "the switch off again", (t) => t.prefs.sound_effect_flag !== failing.prefs.sound_effect_flag);
  await clickElement(page, "SoundEffectButton");
  await until(page, "the switch back", (t) => t.prefs.sound_effect_flag === failing.prefs.sound_effect_flag);
  await page.waitForFunction(
    (from) => Module.duohop.persist.changes > from && Module.duohop.persist.durable === Module.duohop.persist.changes,
    { timeout: 60_000 },
    seen
  );
  await page.reload();
  await waitForGame(page, problems);
  const after = await until(page, "the home screen after a reload", (t) => t.layers.HomeLayer);
  assert.equal(after.prefs.sound_effect_flag ?? null, failing.prefs.sound_effect_flag ?? null, "the switch as it was last set");
  if (keptBest !== undefined) assert.equal(after.prefs.best_score1, keptBest, "the best score is kept");
  assert.deepEqual(problems, []);
  await page.close();
});

test("when saved progress cannot be read, the page never writes its defaults over it", async () => {
  const page = await browser.newPage();
  await page.setViewport({ width: 360, height: 640, hasTouch: true });
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  // The first open of the game's database fails, as in a broken profile.
  await page.evaluateOnNewDocument(() => {
    const open = indexedDB.open.bind(indexedDB);
    let first = true;
    indexedDB.open = function (...args) {
      if (!first) return open(...args);
      first = false;
      const fake = {};
      setTimeout(() => {
        fake.error = new DOMException("the test broke it", "UnknownError");
        fake.onerror?.();
      }, 0);
      return fake;
    };
  });
  await page.goto(base);
  await waitForGame(page, problems);
  const fresh = await until(
    page,
    "the notice that nothing is saved",
    (t) => t.layers.HomeLayer && /saved progress could not be read/.test(t.texts.SaveNoticeText ?? ""),
    20_000
  );
  assert.equal(fresh.prefs.best_score1 ?? 0, 0, "this page plays from the defaults");
  await clickElement(page, "SoundEffectButton");
  await sleep(1500);
  await page.close();
  // A page that reads the database again finds the progress as it was.
  const { page: next, problems: nextProblems } = await openGame();
  const kept = await until(next, "the home screen", (t) => t.layers.HomeLayer);
  if (keptBest !== undefined) assert.equal(kept.prefs.best_score1, keptBest, "the stored best score is still there");
  assert.equal(kept.prefsSaveFailure ?? null, null);
  assert.deepEqual(nextProblems, []);
  await next.close();
});

test("the built-in player plays 30 seconds in the browser without falling", async () => {
  const { page, problems } = await openGame("?autoplay=perfect");
  let s = await until(page, "the built-in player's run", (t) => t.gameState === "Playing", 30_000);
  const start = s.time;
  const end = Date.now() + 30_000;
  let minFps = Infinity, lastFrame = s.frame, lastAt = Date.now();
  while (Date.now() < end) {
    await sleep(1000);
    s = await state(page);
    assert.equal(s.gameState, "Playing", `still playing after ${(s.time - start).toFixed(1)} s (score ${s.score})`);
    minFps = Math.min(minFps, (s.frame - lastFrame) / ((Date.now() - lastAt) / 1000));
    lastFrame = s.frame;
    lastAt = Date.now();
  }
  assert.ok(s.time - start >= 20, `game time went on (${(s.time - start).toFixed(1)} s)`);
  assert.ok(s.score > 20, `the built-in player scored (${s.score})`);
  assert.ok(s.balls.every((b) => b.isRunning), "both balls still run");
  console.log(`# built-in player: score ${s.score}, level ${s.level}, ${(s.time - start).toFixed(1)} s of game time, slowest second ${minFps.toFixed(0)} frames`);
  assert.deepEqual(problems, []);

  // It played on progress of its own: the player's best score is as the first test left it.
  if (keptBest !== undefined) {
    await page.goto(base);
    await waitForGame(page, problems);
    const own = await until(page, "the home screen", (t) => t.layers.HomeLayer);
    assert.equal(own.prefs.best_score1, keptBest, "the built-in player left the saved best score alone");
  }
  await page.close();
});
