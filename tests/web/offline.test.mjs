// The page as an installed app: its manifest as Chromium reads it (no errors, installable),
// the service worker active after the first visit, a reload with the server gone that still
// plays, and a new build taken up when it is served.
//
//   node --test tests/web/offline.test.mjs   (scripts/web.sh test builds first and runs it)
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { appendFileSync, cpSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";

import { clickElement, launch, newPage, pageDir, started, until } from "./chromium.mjs";
import { serve } from "./serve.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const finishPage = resolve(here, "../../platform/app/web/finish-page.mjs");

let browser, copy, server, url;

before(async () => {
  browser = await launch();
  // A copy of the page, so the test can serve a new build of it at the same address.
  copy = mkdtempSync(join(tmpdir(), "duohop-web-offline-"));
  cpSync(pageDir, copy, { recursive: true });
  server = await serve(copy, 0);
  url = `http://127.0.0.1:${server.address().port}/`;
});

after(async () => {
  await browser?.close();
  server?.close();
  if (copy) rmSync(copy, { recursive: true, force: true });
});

/** Width and height of a PNG, from its header. */
function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString("latin1"), "PNG", "a PNG file");
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

test("the manifest is valid and makes the page installable; the worker is active after the first visit", async (t) => {
  const page = await newPage(browser);
  t.after(() => page.close()); // an open page would keep the progress from the next one
  await page.goto(url);
  assert.equal(await started(page), "");
  const cdp = await page.createCDPSession();
  const { errors, data, url: manifestUrl } = await cdp.send("Page.getAppManifest");
  assert.ok(manifestUrl.endsWith("/duohop.webmanifest"), `the page links its manifest (${manifestUrl})`);
  assert.deepEqual(errors, [], "Chromium reads the manifest without errors");
  const manifest = JSON.parse(data);
  assert.equal(manifest.name, "Duo Hop");
  assert.equal(manifest.display, "fullscreen");
  assert.equal(manifest.orientation, "portrait");
  assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/i);
  assert.match(manifest.background_color, /^#[0-9a-f]{6}$/i);
  // The sizes browsers ask for, each as large as it says.
  const sizes = manifest.icons.map((i) => i.sizes);
  for (const want of ["192x192", "512x512"]) assert.ok(sizes.includes(want), `an icon of ${want}`);
  for (const icon of manifest.icons) {
    const bytes = readFileSync(join(copy, icon.src));
    assert.equal(pngSize(bytes).join("x"), icon.sizes, `${icon.src} is ${icon.sizes}`);
  }
  // The worker installs after the game started, then controls the page.
  await page.waitForFunction(() => navigator.serviceWorker.controller?.state === "activated", { timeout: 60_000 });
  const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
  assert.deepEqual(installabilityErrors, [], "Chromium can install the page");
  const cached = await page.evaluate(async () => {
    const names = await caches.keys();
    return { names, files: (await (await caches.open(names[0])).keys()).map((r) => new URL(r.url).pathname) };
  });
  assert.equal(cached.names.length, 1, "one cache, of this build");
  for (const f of ["/", "/duohop.js", "/duohop.wasm", "/duohop.data", "/duohop.webmanifest"]) {
    assert.ok(cached.files.includes(f), `${f} cached (${cached.files})`);
  }
  await cdp.detach();
  assert.deepEqual(page.problems, []);
});

test("with the server gone, a reload plays from the worker's cache", async (t) => {
  const page = await newPage(browser);
  t.after(() => page.close());
  await page.goto(url);
  assert.equal(await started(page), "");
  await page.waitForFunction(() => navigator.serviceWorker.controller?.state === "activated", { timeout: 60_000 });
  server.cut = true; // every connection is dropped, as with no network
  try {
    const failed = await page.evaluate(() => fetch("no-such-file").then(() => "", (e) => e.message));
    assert.ok(failed, "the server answers nothing now");
    await page.reload();
    assert.equal(await started(page), "", "the game starts offline");
    await clickElement(page, "PlayButton");
    await until(page, "the how-to-play screen", (s) => s.layers.How2PlayLayer);
    await clickElement(page, "How2PlayPlayButton");
    await until(page, "a run offline", (s) => s.gameState === "Playing" && s.time > 1);
  } finally {
    server.cut = false;
  }
  assert.deepEqual(page.problems.filter((p) => !/no-such-file|ERR_/.test(p)), []);
});

test("a new build on the server replaces the cached one", async (t) => {
  const page = await newPage(browser);
  t.after(() => page.close());
  await page.goto(url);
  assert.equal(await started(page), "");
  await page.waitForFunction(() => navigator.serviceWorker.controller?.state === "activated", { timeout: 60_000 });
  const before = await page.evaluate(() => caches.keys());
  // A new build: other bytes in the program, the worker written again with their hash.
  appendFileSync(join(copy, "duohop.js"), "\n// new build\n");
  for (const f of readdirSync(copy)) if (/\.(br|gz)$/.test(f)) rmSync(join(copy, f));
  execFileSync(process.execPath, [finishPage, copy], { stdio: "ignore" });
  await page.reload();
  await started(page);
  // The browser finds the new worker at the visit; it caches the build and takes over.
  await page.waitForFunction((old) => caches.keys().then((k) => k.length === 1 && k[0] !== old), { timeout: 60_000 }, before[0]);
  await page.reload();
  assert.equal(await started(page), "");
  const program = await page.evaluate(() => fetch("duohop.js").then((r) => r.text()));
  assert.ok(program.endsWith("// new build\n"), "the page runs the new build");
});
