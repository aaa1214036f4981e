// The page's services in headless Chromium: a phone's viewport keeping real time, sharing to
// the clipboard, the star's store page, the player's name, a lost WebGL context restored, the
// browser's back as the game's back, and a run played with real input events, recorded in the
// page and replayed by the headless game under node to the same state.
//
//   node --test tests/web/services.test.mjs   (scripts/web.sh test builds first and runs this)
//
// DUOHOP_WEB_DIR: the page's folder (default build/web); DUOHOP_NODE_GAME: the headless game
// built for node (default build/web-node/duohop.js) and DUOHOP_NODE_ASSETS its assets (default
// build/web-host/assets); CHROMIUM: the browser (default the `chromium` on PATH);
// DUOHOP_WEB_SHOTS: a folder to write a frame of the phone's viewport into (at CSS pixels).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";

import { launch, pageDir, sleep } from "./chromium.mjs";
import { serve } from "./serve.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const nodeGame = resolve(process.env.DUOHOP_NODE_GAME || join(here, "../../build/web-node/duohop.js"));
const nodeAssets = resolve(process.env.DUOHOP_NODE_ASSETS || join(here, "../../build/web-host/assets"));
const shots = process.env.DUOHOP_WEB_SHOTS ? resolve(process.env.DUOHOP_WEB_SHOTS) : "";

let server, browser, base, work;

before(async () => {
  assert.ok(existsSync(join(pageDir, "index.html")), `no page in ${pageDir}: run scripts/web.sh`);
  server = await serve(pageDir, 0);
  base = `http://127.0.0.1:${server.address().port}/`;
  work = mkdtempSync(join(tmpdir(), "duohop-web-replays-"));
  browser = await launch();
  // The clipboard is read back by the test; a page may write it only with the permission.
  await browser.defaultBrowserContext().overridePermissions(base.slice(0, -1), ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
});

after(async () => {
  await browser?.close();
  server?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

/** Opens the page at `viewport` and waits for the game; `problems` collects page errors. */
async function openGame(query = "", viewport = { width: 360, height: 640, hasTouch: true }, from = "") {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  if (from) await page.goto(from);
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  page.on("console", (m) => {
    if (m.type() === "error") problems.push(m.text());
  });
  await page.goto(base + query);
  await page.waitForFunction(
    () => (window.Module && Module.duohopDriver) || document.getElementById("splash").classList.contains("failed"),
    { timeout: 60_000 }
  );
  const failed = await page.evaluate(() => (window.Module && Module.duohopDriver ? "" : document.getElementById("message").textContent));
  assert.equal(failed, "", `the game did not start (${problems.join("; ")})`);
  return { page, problems };
}

const state = (page) => page.evaluate(() => Module.duohop.state());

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

async function canvasBox(page) {
  return page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
}

/** A finger's tap on the middle of the UI element NAME where the game draws it. */
async function touchElement(page, name) {
  // A screen that just came up may still be on its way in.
  let r = null;
  for (const end = Date.now() + 5000; !r && Date.now() < end; await sleep(50)) r = await page.evaluate((n) => Module.duohop.element(n), name);
  assert.ok(r, `${name} is not on the screen`);
  const box = await canvasBox(page);
  await page.touchscreen.tap(box.x + r.x + r.width / 2, box.y + r.y + r.height / 2);
}

/** A one-finger tap on the left or right half of the canvas. */
async function tapSide(page, side) {
  const box = await canvasBox(page);
  await page.touchscreen.tap(box.x + box.width * (side === "left" ? 0.25 : 0.75), box.y + box.height * 0.65);
}

/** From home into a run with taps on the buttons. */
async function startRun(page) {
  await until(page, "the home screen", (s) => s.layers.HomeLayer && s.gameState === "Start");
  await touchElement(page, "PlayButton");
  await until(page, "the how-to-play screen", (s) => s.layers.How2PlayLayer);
  await touchElement(page, "How2PlayPlayButton");
  await until(page, "a run", (s) => s.gameState === "Playing");
}

/** Share of the captured frame's pixels that are neither black nor near it. */
async function litShare(page) {
  return page.evaluate(async () => {
    const f = await Module.duohop.capture();
    let lit = 0;
    for (let i = 0; i < f.pixels.length; i += 4) if (f.pixels[i] + f.pixels[i + 1] + f.pixels[i + 2] > 60) lit++;
    return lit / (f.pixels.length / 4);
  });
}

test("a phone's viewport (390 × 844 at ratio 3, touch): game time keeps real time, and the frame rate", async (t) => {
  const { page, problems } = await openGame("?autoplay=perfect", PHONE);
  await until(page, "the built-in player's run", (s) => s.gameState === "Playing", 30_000);
  const sample = () =>
    page.evaluate(() => {
      const s = Module.duohop.state();
      const c = document.getElementById("canvas");
      return { page: performance.now() / 1000, game: s.unscaledTime, frame: s.frame, quality: s.prefs["duohop.renderQuality"] ?? 0, drawn: [c.width, c.height], css: [c.clientWidth, c.clientHeight], gameState: s.gameState };
    });
  // A first stretch lets the quality settle (it drops after a few slow seconds of play); the
  // measured one is long enough that the time a slow frame owes the next ones (at most 0.25 s)
  // moves the ratio by little more than 1 %.
  const spans = [];
  let from = await sample();
  for (const seconds of [10, 20]) {
    await sleep(seconds * 1000);
    const to = await sample();
    assert.equal(to.gameState, "Playing", "the built-in player still plays");
    spans.push({ ratio: (to.game - from.game) / (to.page - from.page), fps: (to.frame - from.frame) / (to.page - from.page), quality: to.quality, drawn: to.drawn, css: to.css });
    from = to;
  }
  for (const [i, s] of spans.entries())
    console.log(`# phone viewport, ${i ? "the next 20 s" : "first 10 s"}: game time ${s.ratio.toFixed(3)}x real time, ${s.fps.toFixed(1)} frames/s, canvas ${s.drawn.join("x")} for ${s.css.join("x")} CSS px, quality ${["unjudged", "low", "high"][s.quality] ?? s.quality}`);
  const settled = spans.at(-1);
  if (shots) {
    // A frame as the game drew it, scaled to the page's CSS pixels.
    const png = await page.evaluate(async () => {
      const f = await Module.duohop.capture();
      const full = document.createElement("canvas");
      full.width = f.width;
      full.height = f.height;
      const img = full.getContext("2d").createImageData(f.width, f.height);
      img.data.set(f.pixels);
      for (let i = 3; i < img.data.length; i += 4) img.data[i] = 255; // as the page shows it
      full.getContext("2d").putImageData(img, 0, 0);
      const css = document.getElementById("canvas");
      const out = document.createElement("canvas");
      out.width = css.clientWidth;
      out.height = css.clientHeight;
      out.getContext("2d").drawImage(full, 0, 0, out.width, out.height);
      return out.toDataURL("image/png").split(",")[1];
    });
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, "web-phone.png"), Buffer.from(png, "base64"));
  }
  assert.deepEqual(settled.drawn, [PHONE.width * 3, PHONE.height * 3], "the canvas has the device's pixels (the 3D scene is drawn at a capped ratio inside it)");
  assert.deepEqual(problems, []);
  await page.close();
  // Frames longer than a tenth of a second on end lose time by design (a stalling page slows
  // the game down rather than skip it ahead): at such rates there is no real time to keep, and
  // the test says so instead of failing on a machine busy with other work.
  if (settled.fps < 15) {
    t.skip(`the page drew ${settled.fps.toFixed(1)} frames a second here (game time ${settled.ratio.toFixed(3)}x): too few to judge real time`);
    return;
  }
  assert.ok(Math.abs(settled.ratio - 1) < 0.02, `game time keeps real time (${settled.ratio.toFixed(3)}x at ${settled.fps.toFixed(1)} frames/s)`);
});

test("Share puts the score on the clipboard, the star opens the https store page, the player is no environment variable", async () => {
  const { page, problems } = await openGame();
  await startRun(page);
  const over = await until(page, "the run's end (nobody taps)", (s) => s.gameState === "GameOver" && s.layers.GameOverLayer, 60_000);
  await page.evaluate(() => navigator.clipboard.writeText("nothing yet"));
  await touchElement(page, "GameOverShareButton");
  await page.waitForFunction(() => Module.duohopPage.shares.length > 0, { timeout: 10_000 });
  const shares = await page.evaluate(() => Module.duohopPage.shares);
  assert.deepEqual(shares, [{ text: `I scored ${over.score} in Duo Hop`, how: "clipboard" }]);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `I scored ${over.score} in Duo Hop`);
  await until(page, "the toast saying so", (s) => Object.values(s.texts).includes("Score copied to the clipboard"), 5000);
  // Where the browser has the Web Share API (phones; not headless Chromium on Linux, so the test
  // stands one in), the sheet takes the line and the clipboard is left alone.
  await page.evaluate(() => {
    navigator.share = (data) => {
      window.duohopTestShared = data;
      return Promise.resolve();
    };
    return navigator.clipboard.writeText("left alone");
  });
  await touchElement(page, "GameOverShareButton");
  await page.waitForFunction(() => Module.duohopPage.shares.length > 1, { timeout: 10_000 });
  assert.deepEqual(await page.evaluate(() => [Module.duohopPage.shares[1], window.duohopTestShared]), [
    { text: `I scored ${over.score} in Duo Hop`, how: "sheet" },
    { text: `I scored ${over.score} in Duo Hop` },
  ]);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), "left alone");

  // The star: a new tab with the store's https page (this machine has no network: its address
  // is what counts).
  const opened = new Promise((done) => browser.once("targetcreated", (t) => done(t)));
  await touchElement(page, "GameOverRateButton");
  const target = await Promise.race([opened, sleep(10_000).then(() => null)]);
  assert.ok(target, "the star opened a page");
  const s = await state(page);
  assert.equal(s.device.openedUrls.length, 1);
  assert.match(s.device.openedUrls[0], /^https:\/\//);
  // The new tab may still be on its way to the address.
  const end = Date.now() + 5000;
  while (target.url() === "about:blank" && Date.now() < end) await sleep(100);
  assert.equal(target.url(), s.device.openedUrls[0], "the new tab's address");
  console.log(`# the star opened ${target.url()}`);
  (await target.page())?.close();

  assert.equal(s.gamesService.player, "Player", "a neutral name, not the page's environment");
  assert.deepEqual(problems, []);
  await page.close();
});

test("a lost WebGL context is restored and the game draws again, without missing a frame of play", async () => {
  const { page, problems } = await openGame("?autoplay=perfect");
  await until(page, "the built-in player's run", (s) => s.gameState === "Playing", 30_000);
  const before = await litShare(page);
  assert.ok(before > 0.05, `the run is drawn (${(100 * before).toFixed(1)} % lit)`);
  await page.evaluate(() => {
    window.duohopTestLose = document.getElementById("canvas").getContext("webgl2").getExtension("WEBGL_lose_context");
    window.duohopTestLose.loseContext();
  });
  await page.waitForFunction(() => Module.duohopPage.contextLosses === 1, { timeout: 10_000 });
  const lost = await state(page);
  await sleep(500);
  const blind = await state(page);
  assert.ok(blind.frame > lost.frame, "the game runs on while the context is away");
  await page.evaluate(() => window.duohopTestLose.restoreContext());
  await page.waitForFunction(() => Module.duohopPage.contextRestores === 1, { timeout: 10_000 });
  const again = await litShare(page);
  assert.ok(again > 0.5 * before, `drawn again after the restore (${(100 * again).toFixed(1)} % lit, ${(100 * before).toFixed(1)} % before)`);
  const s = await state(page);
  assert.equal(s.gameState, "Playing", "the run went on");
  assert.deepEqual(problems, []);
  await page.close();
});

test("the browser's back is the game's back key, and a second back soon after leaves the page", async () => {
  const before = "data:text/html,<title>before</title>";
  const { page, problems } = await openGame("", undefined, before);
  await until(page, "the home screen", (s) => s.layers.HomeLayer);
  await page.keyboard.press("Escape");
  const escaped = await until(page, "Escape counted as back", (s) => s.backKey?.presses === 1, 5000);
  assert.equal(escaped.backKey.sentToBack, 0);
  await sleep(4500); // long enough that the next back is a first one again
  await page.evaluate(() => history.back());
  const first = await until(page, "the history's back counted as back", (s) => s.backKey?.presses === 2, 5000);
  assert.equal(first.backKey.sentToBack, 0, "one back keeps the game");
  assert.equal(page.url(), base, "still on the game's page");
  // The second back soon after: the game goes to the background, which a page does by leaving.
  await page.evaluate(() => history.back());
  const end = Date.now() + 10_000;
  while (page.url() !== before && Date.now() < end) await sleep(100);
  assert.equal(page.url(), before, "back where the tab was before the game");
  assert.deepEqual(problems, []);
  await page.close();
});

test("a run played in the page with real touches is recorded; the headless game under node replays it to the same state", async () => {
  assert.ok(existsSync(nodeGame), `no headless game for node at ${nodeGame} (scripts/web.sh test builds it)`);
  const { page, problems } = await openGame("", PHONE);
  await startRun(page);
  const taps = async (n) => {
    for (let i = 0; i < n; i++) {
      await sleep(300);
      await tapSide(page, i % 2 ? "right" : "left");
    }
  };
  await taps(4);
  // Another tab in front pauses the run between two frames; the recording must say so.
  const other = await browser.newPage();
  await other.bringToFront();
  await until(page, "the pause of a hidden tab", (s) => s.layers.PauseLayer && s.timeScale === 0, 5000);
  await page.bringToFront();
  await other.close();
  await touchElement(page, "ResumeButton");
  await until(page, "the run resumed", (s) => s.gameState === "Playing" && s.timeScale > 0);
  await taps(6);
  await until(page, "the run's end", (s) => s.gameState === "GameOver", 60_000);
  await sleep(500);
  // The recording and the state at the same moment, between two frames.
  const { bytes, live } = await page.evaluate(() => {
    const r = Module.duohopPage.recording();
    return { bytes: Array.from(r), live: Module.duohop.state() };
  });
  const file = join(work, "browser-run.dhr");
  writeFileSync(file, Buffer.from(bytes));
  const out = join(work, "replayed.json");
  const printed = execFileSync("node", ["--no-experimental-fetch", nodeGame, "--headless", "--assets", nodeAssets, "--replay", file, "--dump", out], { encoding: "utf8", timeout: 120_000 });
  const replayed = JSON.parse(readFileSync(out, "utf8"));
  assert.ok(live.frame > 60, `frames were played (${live.frame})`);
  assert.equal(live.gameState, "GameOver");
  for (const key of ["frame", "time", "gameState", "score", "bonusScore", "level", "balls", "cubes", "bonuses", "layers"])
    assert.deepEqual(replayed[key], live[key], key);
  assert.match(printed, new RegExp(`"score":\\s*${live.score}\\b`));
  console.log(`# a page's run of ${live.frame} frames (${bytes.length} bytes recorded, score ${live.score}) replayed under node to the same state`);

  // The run is kept in the score file with the progress: a reload reads it back from
  // IndexedDB, and its replay plays to its score.
  await page.waitForFunction(() => Module.duohop.persist.changes > 0 && Module.duohop.persist.durable === Module.duohop.persist.changes, { timeout: 20_000 });
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.duohopDriver, { timeout: 60_000 });
  const kept = await page.evaluate(() => {
    const run = Module.duohopPage.keptRun(0);
    return run && { score: run.score, replay: Array.from(run.replay) };
  });
  assert.ok(kept, "the page's run is kept across a reload");
  assert.equal(kept.score, live.score);
  writeFileSync(join(work, "kept-run.dhr"), Buffer.from(kept.replay));
  const keptOut = execFileSync("node", ["--no-experimental-fetch", nodeGame, "--headless", "--assets", nodeAssets, "--replay", join(work, "kept-run.dhr")], { encoding: "utf8", timeout: 120_000 });
  assert.match(keptOut, new RegExp(`"score":\\s*${live.score}\\b`));
  assert.deepEqual(problems, []);
  await page.close();
});
