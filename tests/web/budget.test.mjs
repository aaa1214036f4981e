// What a first visit transfers, measured at the server: a fresh browser profile opens the page
// from a server that sends the build's brotli files, the game starts and the service worker
// caches it; every byte the server sent counts (bodies, as compressed on the wire).
//
//   node --test tests/web/budget.test.mjs    (scripts/web.sh test builds first and runs it)
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { launch, newPage, pageDir, started, until } from "./chromium.mjs";
import { serve } from "./serve.mjs";

// The transfer a first visit may take, in bytes (README: "In a browser").
export const firstVisitBudget = 2_300_000;

let browser, server;

before(async () => {
  browser = await launch();
  server = await serve(pageDir, 0);
});

after(async () => {
  await browser?.close();
  server?.close();
});

test(`a first visit transfers at most ${firstVisitBudget / 1e6} MB with brotli`, async () => {
  const page = await newPage(browser);
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  assert.equal(await started(page), "");
  await until(page, "the home screen", (s) => s.layers.HomeLayer);
  await page.waitForFunction(() => navigator.serviceWorker.controller?.state === "activated", { timeout: 60_000 });
  const sent = server.requests;
  const total = sent.reduce((n, r) => n + r.bytes, 0);
  const lines = sent.map((r) => `${r.path} ${r.status} ${r.encoding || "-"} ${r.bytes}`);
  console.log(`# first visit: ${total} bytes in ${sent.length} answers\n# ${lines.join("\n# ")}`);
  for (const f of ["/duohop.wasm", "/duohop.data", "/duohop.js"]) {
    assert.ok(sent.some((r) => r.path === f && r.status === 200 && r.encoding === "br"), `${f} sent with brotli`);
  }
  assert.ok(total <= firstVisitBudget, `${total} bytes, over the budget of ${firstVisitBudget}`);
  await page.close();
});
