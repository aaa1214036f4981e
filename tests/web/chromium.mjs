// Headless Chromium for the page's tests: one browser with a profile of its own (removed at
// close), the page's state dump, and waiting for the game to start.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import puppeteer from "puppeteer-core";

const here = dirname(fileURLToPath(import.meta.url));
export const pageDir = resolve(process.env.DUOHOP_WEB_DIR || join(here, "../../build/web"));
export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
  } catch {
    return "/usr/bin/chromium";
  }
}

/** A headless Chromium on a fresh profile; `close()` also removes the profile. */
export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), "duohop-web-test-"));
  const args = [
    // WebGL 2 without a GPU: ANGLE on SwiftShader (--use-gl=swiftshader turns WebGL off).
    "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader",
    // Nothing but the page: this machine's network is closed.
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-quic",
    // Frames keep coming in headless windows that are never in front.
    "--disable-renderer-backgrounding",
    "--disable-background-timer-throttling",
    "--disable-backgrounding-occluded-windows",
  ];
  // Chromium refuses to start as root with its sandbox on; only then is it turned off.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    userDataDir: profile,
    args,
    protocolTimeout: 120_000,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

/** A new page of `browser` that collects its errors in `page.problems`. */
export async function newPage(browser, setup) {
  const page = await browser.newPage();
  await page.setViewport({ width: 360, height: 640, hasTouch: true });
  page.problems = [];
  page.on("pageerror", (e) => page.problems.push(e.message));
  page.on("console", (m) => {
    if (m.type() === "error") page.problems.push(m.text());
  });
  if (setup) await page.evaluateOnNewDocument(setup);
  return page;
}

/** Waits until the game runs or the page shows why it cannot; returns the page's error text. */
export async function started(page, timeout = 60_000) {
  await page.waitForFunction(
    () => (window.Module && Module.duohopDriver) || document.getElementById("splash").classList.contains("failed"),
    { timeout }
  );
  return page.evaluate(() =>
    document.getElementById("splash").classList.contains("failed") ? document.getElementById("message").textContent : ""
  );
}

/** Opens `url` and asserts the game starts. */
export async function openGame(browser, url, setup) {
  const page = await newPage(browser, setup);
  await page.goto(url);
  const failed = await started(page);
  assert.equal(failed, "", `the game did not start (${page.problems.join("; ")})`);
  return page;
}

export const state = (page) => page.evaluate(() => Module.duohop.state());

/** Waits until `check(state)` holds; returns that state. */
export async function until(page, what, check, timeoutMs = 30_000) {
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
export async function clickElement(page, name) {
  const r = await page.evaluate((n) => Module.duohop.element(n), name);
  assert.ok(r, `${name} is not on the screen`);
  const box = await page.evaluate(() => {
    const b = document.getElementById("canvas").getBoundingClientRect();
    return { x: b.left, y: b.top };
  });
  await page.mouse.click(box.x + r.x + r.width / 2, box.y + r.y + r.height / 2);
}
