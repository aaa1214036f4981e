// Two tabs of the game at once: one owns the saved progress, the other says the game is open
// elsewhere and takes over on request, reading what the first one saved; taking back, closing
// the owner and opening a third tab lose nothing. Run with Web Locks and with the localStorage
// stand-in a browser without them gets.
//
//   node --test tests/web/tabs.test.mjs      (scripts/web.sh test builds first and runs it)
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { clickElement, launch, newPage, pageDir, sleep, started, state, until } from "./chromium.mjs";
import { serve } from "./serve.mjs";

let browser;
const servers = [];

before(async () => {
  browser = await launch();
});

after(async () => {
  await browser?.close();
  for (const s of servers) s.close();
});

const elsewhere = (page) =>
  page.evaluate(() => !document.getElementById("takeover").classList.contains("hidden"));

/** Waits until the page offers to take over (the game open in another tab). */
async function waitElsewhere(page, what) {
  await page.waitForFunction(() => !document.getElementById("takeover").classList.contains("hidden"), {
    timeout: 20_000,
  }).catch(() => assert.fail(`${what}: no offer to take over`));
  const text = await page.evaluate(() => document.getElementById("message").textContent);
  assert.match(text, /is open in another tab or window/, what);
}

/** Waits until the page's game runs (it owns the progress). */
async function waitOwner(page, what) {
  assert.equal(await started(page), "", `${what}: the game starts`);
  await page.waitForFunction(() => document.getElementById("splash").classList.contains("hidden"), { timeout: 20_000 });
  await until(page, `${what}: the home screen`, (s) => s.layers.HomeLayer);
}

async function open(url, setup) {
  const page = await newPage(browser, setup);
  await page.goto(url);
  return page;
}

/** Clicks "Play here" (a tab that played before reloads first). */
async function takeOver(page) {
  await page.bringToFront();
  await page.click("#takeover");
}

/** Waits until what the page changed is in IndexedDB. */
const durable = (page) =>
  page.waitForFunction(() => Module.duohop.persist.durable === Module.duohop.persist.changes && !Module.duohop.persist.syncing, {
    timeout: 20_000,
  });

/** The saved values `want` (a prefs object) all hold in `page`'s game. */
async function hasAll(page, want, what) {
  const now = (await state(page)).prefs;
  for (const [k, v] of Object.entries(want)) assert.deepEqual(now[k], v, `${what}: ${k}`);
}

const modes = [
  { what: "Web Locks", setup: undefined },
  {
    what: "no Web Locks (the localStorage stand-in)",
    setup: () => {
      delete Navigator.prototype.locks;
    },
  },
];

for (const mode of modes) {
  test(`two tabs, ${mode.what}: one owner at a time, and no change is lost`, async () => {
    // A server of its own: a fresh origin, so a fresh IndexedDB and localStorage.
    const server = await serve(pageDir, 0);
    servers.push(server);
    const url = `http://127.0.0.1:${server.address().port}/`;

    const a = await open(url, mode.setup);
    await waitOwner(a, "the first tab");
    if (mode.setup) assert.equal(await a.evaluate(() => navigator.locks), undefined, "no Web Locks in this mode");
    const fresh = (await state(a)).prefs;

    // A second tab while the first one plays: it offers to take over and runs no game.
    const b = await open(url, mode.setup);
    await waitElsewhere(b, "the second tab");
    assert.equal(await b.evaluate(() => Boolean(window.Module && Module.duohopDriver)), false, "no game in the second tab");

    // The first tab plays a run to its end, then changes a setting while its storage fails
    // for a moment: that change is not saved yet when the second tab asks to take over.
    await a.bringToFront();
    await clickElement(a, "PlayButton");
    await until(a, "the how-to-play screen", (s) => s.layers.How2PlayLayer);
    await clickElement(a, "How2PlayPlayButton");
    await until(a, "a run", (s) => s.gameState === "Playing");
    await until(a, "the run's end", (s) => s.gameState === "GameOver" && s.layers.GameOverLayer, 60_000);
    await sleep(1000);
    await clickElement(a, "GameOverHomeButton");
    await until(a, "the home screen", (s) => s.layers.HomeLayer && !s.layers.GameOverLayer, 10_000);
    await a.evaluate(() => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (...args) {
        IDBObjectStore.prototype.put = put; // once
        const request = put.apply(this, args);
        this.transaction.abort();
        return request;
      };
    });
    await clickElement(a, "SoundEffectButton");
    await until(a, "the sound switch turned", (s) => s.prefs.sound_effect_flag !== fresh.sound_effect_flag, 5000);
    await a.waitForFunction(() => Module.duohop.persist.failures > 0 && !Module.duohop.persist.syncing, { timeout: 10_000 });
    assert.ok(await a.evaluate(() => Module.duohop.persist.durable < Module.duohop.persist.changes), "the change is not saved yet");
    const played = (await state(a)).prefs;
    const changedByA = Object.fromEntries(Object.entries(played).filter(([k, v]) => JSON.stringify(fresh[k]) !== JSON.stringify(v)));
    assert.ok(Object.keys(changedByA).length >= 2, `the first tab changed the setting and what a run keeps (${Object.keys(changedByA)})`);

    // The second tab takes over: the first one writes what it has before it lets go, and stops.
    await takeOver(b);
    await waitOwner(b, "the second tab after taking over");
    await hasAll(b, changedByA, "the second tab reads what the first one played");
    await waitElsewhere(a, "the first tab, taken over");
    assert.equal(await a.evaluate(() => Module.duohop.persist.stopped), true, "the first tab writes no more");

    // The second tab changes another setting; the first takes it back (it reloads to read it).
    await clickElement(b, "SoundBackgroundButton");
    await until(b, "the music switch turned", (s) => s.prefs.sound_bg_flag !== fresh.sound_bg_flag, 5000);
    const changedByB = { ...changedByA, sound_bg_flag: (await state(b)).prefs.sound_bg_flag };
    const reloaded = a.waitForNavigation({ timeout: 30_000 });
    await takeOver(a);
    await reloaded;
    await waitOwner(a, "the first tab, taking it back");
    await hasAll(a, changedByB, "the first tab reads what the second one changed");
    await waitElsewhere(b, "the second tab, taken over");

    // The owner closes; the other tab then takes over without waiting for anyone.
    await a.bringToFront();
    const before = (await state(a)).prefs.sound_effect_flag;
    await clickElement(a, "SoundEffectButton");
    await until(a, "the sound switch back", (s) => s.prefs.sound_effect_flag !== before, 5000);
    const changedAgain = { ...changedByB, sound_effect_flag: (await state(a)).prefs.sound_effect_flag };
    await durable(a);
    await a.close();
    const bReloaded = b.waitForNavigation({ timeout: 30_000 });
    await takeOver(b);
    await bReloaded;
    await waitOwner(b, "the second tab after the owner closed");
    await hasAll(b, changedAgain, "the second tab has everything the closed tab saved");

    // A third tab waits while the second owns the progress, and has everything once it closes.
    const c = await open(url, mode.setup);
    await waitElsewhere(c, "a third tab");
    await durable(b);
    await b.close();
    await takeOver(c);
    await waitOwner(c, "the third tab");
    await hasAll(c, changedAgain, "the third tab has everything");
    for (const p of [a, b, c]) assert.deepEqual(p.problems, []);
    await c.close();
  });
}

test("an owner that does not answer (a frozen tab) has the progress taken after a few seconds", async () => {
  const server = await serve(pageDir, 0);
  servers.push(server);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const a = await open(url);
  await waitOwner(a, "the first tab");
  const b = await open(url);
  await waitElsewhere(b, "the second tab");
  // The first tab's page is busy for 9 s and answers nothing.
  const busy = a.evaluate(() => {
    const end = Date.now() + 9000;
    while (Date.now() < end);
  });
  await sleep(200);
  const asked = Date.now();
  await takeOver(b);
  await waitOwner(b, "the second tab");
  const waited = Date.now() - asked;
  assert.ok(waited >= 4500, `the second tab waited for an answer first (${waited} ms)`);
  await busy;
  // Once it runs again, the first tab knows it lost the progress and writes no more.
  await waitElsewhere(a, "the first tab, taken from");
  assert.equal(await a.evaluate(() => Module.duohop.persist.stopped), true);
  assert.equal(await elsewhere(b), false);
  await a.close();
  await b.close();
});
