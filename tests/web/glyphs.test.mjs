// The page ships a subset of its font (scripts/web.sh makes it with pyftsubset): every character
// of every string in the game's code must be in it, and so must the scripts players' names
// are written in that the subset keeps (Latin, Greek, Cyrillic). The font is read out of the
// built duohop.data, as the page gets it.
//
//   node --test tests/web/glyphs.test.mjs    (scripts/web.sh test builds first and runs it)
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import { pageDir } from "./chromium.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

/** The code points the packed font maps, read with fontTools. */
function packedFontCodePoints() {
  const program = readFileSync(join(pageDir, "duohop.js"), "latin1");
  const entry = new RegExp(`"filename":"${fontPath}","start":(\\d+),"end":(\\d+)`).exec(program);
  assert.ok(entry, "the page packs the font");
  const data = readFileSync(join(pageDir, "duohop.data"));
  const font = data.subarray(Number(entry[1]), Number(entry[2]));
  const dir = mkdtempSync(join(tmpdir(), "duohop-glyphs-"));
  try {
    writeFileSync(join(dir, "font.ttf"), font);
    const out = execFileSync(
      "/usr/bin/python3",
      ["-c", "import sys, json; from fontTools.ttLib import TTFont; print(json.dumps(sorted(TTFont(sys.argv[1]).getBestCmap())))", join(dir, "font.ttf")],
      { encoding: "utf8" }
    );
    return { bytes: font.length, points: new Set(JSON.parse(out)) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

function sources(dir, out = []) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) sources(path, out);
    else if (/\.(cpp|h)$/.test(name)) out.push(path);
  }
  return out;
}

/** The characters of C++ string literal bodies (escapes decoded; \x and octal as UTF-8 bytes). */
function literalCharacters(text) {
  const chars = new Map(); // character -> a place it is used
  const literal = /(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"/g;
  // Comments and character literals go first: an apostrophe or a quote in them is no string.
  const code = text.replace(/\/\*[\s\S]*?\*\//g, " ").replace(/\/\/[^\n]*/g, "").replace(/'(?:[^'\\\n]|\\.)+'/g, "' '");
  for (const m of code.matchAll(literal)) {
    const bytes = [];
    const body = m[1];
    for (let i = 0; i < body.length; i++) {
      if (body[i] !== "\\") {
        bytes.push(...Buffer.from(body[i], "utf8"));
        continue;
      }
      const e = body[++i];
      const simple = { n: 10, t: 9, r: 13, 0: 0, "\\": 92, '"': 34, "'": 39, a: 7, b: 8, f: 12, v: 11, "?": 63 };
      if (e === "x") {
        const hex = /^[0-9a-fA-F]+/.exec(body.slice(i + 1))[0];
        bytes.push(parseInt(hex, 16));
        i += hex.length;
      } else if (e === "u" || e === "U") {
        const n = e === "u" ? 4 : 8;
        bytes.push(...Buffer.from(String.fromCodePoint(parseInt(body.slice(i + 1, i + 1 + n), 16)), "utf8"));
        i += n;
      } else if (/[0-7]/.test(e)) {
        const oct = /^[0-7]{1,3}/.exec(body.slice(i))[0];
        bytes.push(parseInt(oct, 8));
        i += oct.length - 1;
      } else bytes.push(simple[e] ?? e.charCodeAt(0));
    }
    for (const ch of Buffer.from(bytes).toString("utf8")) {
      // Controls and the byte order mark (which the script reader skips) are never drawn.
      if (ch >= " " && ch !== "\uFEFF" && !chars.has(ch)) chars.set(ch, m[0].slice(0, 60));
    }
  }
  return chars;
}

test("the packed font has every character the game's strings use, and the names' scripts", () => {
  const { bytes, points } = packedFontCodePoints();
  const missing = [];
  let count = 0;
  for (const dir of ["game", "platform/app", "platform/services"]) {
    for (const file of sources(join(root, dir))) {
      for (const [ch, where] of literalCharacters(readFileSync(file, "utf8"))) {
        count++;
        if (!points.has(ch.codePointAt(0))) missing.push(`U+${ch.codePointAt(0).toString(16).toUpperCase()} '${ch}' in ${file.slice(root.length + 1)}: ${where}`);
      }
    }
  }
  assert.ok(count > 0, "string literals were read");
  assert.deepEqual(missing, [], "characters of the game's strings missing from the font");
  // What players type as names: the letters of Latin (with its accented forms), Greek and
  // Cyrillic, and the replacement character for anything else.
  const ranges = [[0x20, 0x7e], [0xa0, 0x17f], [0x391, 0x3a1], [0x3a3, 0x3c9], [0x410, 0x44f], [0xfffd, 0xfffd]];
  for (const [from, to] of ranges) {
    for (let cp = from; cp <= to; cp++) assert.ok(points.has(cp), `U+${cp.toString(16).toUpperCase()} is in the font`);
  }
  // And it is a subset: the whole font maps several thousand characters.
  assert.ok(points.size < 1500, `the font is cut down (${points.size} characters, ${bytes} bytes)`);
  console.log(`# packed font: ${points.size} characters, ${bytes} bytes`);
});
