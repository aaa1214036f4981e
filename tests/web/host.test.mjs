// The page on the hosts it meets: servers that compress on the fly or stream without a length,
// the pre-compressed files and validators of our own server, a revisit served from the
// browser's cache, and the failures a player must be told about (in words that say what to
// do), and a browser without IndexedDB.
//
//   node --test tests/web/host.test.mjs      (scripts/web.sh test builds first and runs it)
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, symlinkSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { clickElement, launch, newPage, openGame, pageDir, sleep, started, until } from "./chromium.mjs";
import { serve } from "./serve.mjs";

const files = ["duohop.wasm", "duohop.data", "duohop.js"];
let browser;
const servers = [];

async function host(folder, options) {
  const server = await serve(folder, 0, "127.0.0.1", options);
  servers.push(server);
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

before(async () => {
  browser = await launch();
});

after(async () => {
  await browser?.close();
  for (const s of servers) s.close();
});

/** No service worker: these tests are of the host and the browser's HTTP cache. */
function noWorker() {
  if (navigator.serviceWorker) navigator.serviceWorker.register = () => Promise.reject(new Error("no worker in this test"));
}

/** Records every text the loading message shows (and keeps the service worker away). */
function watchMessages() {
  if (navigator.serviceWorker) navigator.serviceWorker.register = () => Promise.reject(new Error("no worker in this test"));
  window.duohopTestMessages = [];
  document.addEventListener("DOMContentLoaded", () => {
    const m = document.getElementById("message");
    new MutationObserver(() => window.duohopTestMessages.push(m.textContent)).observe(m, {
      childList: true,
      characterData: true,
      subtree: true,
    });
  });
}

test("the page loads from hosts that compress, stream without a length, or send pre-compressed files", async () => {
  // `accept`: the Accept-Encoding the page's requests carry instead of the browser's own.
  const hosts = [
    { what: "gzip on the fly, chunked", options: { compress: "gzip" }, encoding: "gzip", total: false },
    { what: "brotli on the fly, chunked", options: { compress: "br" }, encoding: "br", total: false },
    { what: "no compression, no Content-Length", options: { chunked: true, precompressed: false }, encoding: "", total: false },
    { what: "no compression, with Content-Length", options: { precompressed: false }, encoding: "", total: true },
    { what: "the build's .br files", options: {}, encoding: "br", total: false },
    { what: "the build's .gz files", options: {}, encoding: "gzip", total: false, accept: "gzip, deflate" },
  ];
  for (const h of hosts) {
    const { server, url } = await host(pageDir, h.options);
    const page = await newPage(browser, watchMessages);
    if (h.accept) await page.setExtraHTTPHeaders({ "Accept-Encoding": h.accept });
    await page.goto(url);
    assert.equal(await started(page), "", `${h.what}: the game starts (${page.problems.join("; ")})`);
    await until(page, `the home screen (${h.what})`, (s) => s.layers.HomeLayer);
    const sent = server.requests.filter((r) => files.some((f) => r.path === "/" + f));
    assert.deepEqual(sent.map((r) => r.path).sort(), files.map((f) => "/" + f).sort(), `${h.what}: each file fetched once`);
    for (const r of sent) {
      assert.equal(r.encoding, h.encoding, `${h.what}: ${r.path} sent with '${h.encoding}' (asked for '${r.accepted}')`);
    }
    const messages = await page.evaluate(() => window.duohopTestMessages);
    const counted = messages.filter((m) => /^Loading… [0-9.]+ of [0-9.]+ MB$/.test(m));
    const open = messages.filter((m) => /^Loading… [0-9.]+ MB$/.test(m));
    if (h.total) assert.ok(counted.length > 0, `${h.what}: progress against the total (${messages.join(" | ")})`);
    else {
      // The total is known only once every file is in.
      const early = counted.filter((m) => !/ ([0-9.]+) of \1 MB$/.test(m));
      assert.ok(open.length > 0 && early.length === 0, `${h.what}: progress without a total (${messages.join(" | ")})`);
    }
    assert.deepEqual(page.problems, [], h.what);
    await page.close();
  }
});

test("a second visit is answered from the browser's cache, with 304s for the game's files", async () => {
  const { server, url } = await host(pageDir, {});
  // The HTTP cache alone, as a browser without service workers has it.
  const visit = async () => {
    const page = await newPage(browser, noWorker);
    await page.goto(url);
    assert.equal(await started(page), "");
    return page;
  };
  const first = await visit();
  await first.close();
  const from = server.requests.length;
  const second = await visit();
  await until(second, "the home screen", (s) => s.layers.HomeLayer);
  const again = server.requests.slice(from).filter((r) => files.some((f) => r.path === "/" + f));
  assert.deepEqual(
    again.map((r) => `${r.path} ${r.status}`).sort(),
    files.map((f) => `/${f} 304`).sort(),
    "each file revalidated, none sent again"
  );
  assert.deepEqual(second.problems, []);
  await second.close();
});

test("a failure stays on the screen and says what to do", async () => {
  // A folder without duohop.data: the server answers 404 for it.
  const partial = mkdtempSync(join(tmpdir(), "duohop-web-partial-"));
  for (const f of ["index.html", "duohop.wasm", "duohop.js"]) symlinkSync(join(pageDir, f), join(partial, f));
  const { url: partialUrl } = await host(partial, { precompressed: false });
  const { url } = await host(pageDir, {});
  const cases = [
    { what: "a file missing on the server", url: partialUrl, says: /duohop\.data was not found.*one folder/ },
    {
      what: "the network failing",
      url,
      intercept: (r) => (r.url().endsWith("/duohop.wasm") ? r.abort("internetdisconnected") : r.continue()),
      says: /duohop\.wasm: the network failed\)\. Check the connection, then reload the page\./,
    },
    {
      what: "no WebGL 2",
      url,
      setup: () => {
        const get = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return kind === "webgl2" ? null : get.call(this, kind, ...rest);
        };
      },
      says: /WebGL 2.*Try an up-to-date browser, or turn on hardware acceleration/,
    },
    { what: "no WebAssembly", url, setup: () => delete window.WebAssembly, says: /needs WebAssembly.*Try an up-to-date browser/ },
  ];
  try {
    for (const c of cases) {
      const page = await newPage(browser, c.setup);
      if (c.intercept) {
        await page.setRequestInterception(true);
        page.on("request", c.intercept);
      }
      await page.goto(c.url);
      const shown = await started(page);
      assert.match(shown, c.says, c.what);
      // The other downloads go on and end; the first reason is what stays.
      await sleep(3000);
      const still = await page.evaluate(() => document.getElementById("message").textContent);
      assert.equal(still, shown, `${c.what}: the message stays`);
      await page.close();
    }
  } finally {
    rmSync(partial, { recursive: true, force: true });
  }
});

test("without IndexedDB the game plays from memory and says progress is not saved", async () => {
  const { url } = await host(pageDir, {});
  const page = await openGame(browser, url, () => {
    Object.defineProperty(window, "indexedDB", { value: undefined, configurable: true });
  });
  const home = await until(
    page,
    "the notice that nothing is kept",
    (s) => s.layers.HomeLayer && s.texts.SaveNoticeText === "Progress could not be saved: no storage in this browser",
    20_000
  );
  if (process.env.DUOHOP_WEB_SHOTS) await page.screenshot({ path: join(process.env.DUOHOP_WEB_SHOTS, "web-no-storage.png") });
  // Settings still change, in memory.
  await clickElement(page, "SoundEffectButton");
  await until(page, "the sound switch turned", (s) => s.prefs.sound_effect_flag !== home.prefs.sound_effect_flag, 5000);
  await clickElement(page, "PlayButton");
  await until(page, "the how-to-play screen", (s) => s.layers.How2PlayLayer);
  await clickElement(page, "How2PlayPlayButton");
  await until(page, "a run", (s) => s.gameState === "Playing");
  assert.deepEqual(page.problems, []);
  await page.close();
});
