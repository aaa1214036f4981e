// The page's last build step (scripts/web.sh runs it on build/web/): writes the service worker
// (sw.js, versioned by a hash of the page's files), then the pre-compressed `.br` and `.gz`
// beside each file, for hosts that send them as they are, and prints what a first visit
// transfers with brotli.
//
//   node finish-page.mjs FOLDER
import { readdirSync, readFileSync, statSync, unlinkSync, utimesSync, writeFileSync } from "node:fs";
import { createHash } from "node:crypto";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

const folder = process.argv[2];
if (!folder) {
  console.error("usage: node finish-page.mjs FOLDER");
  process.exit(2);
}

const compressed = /\.(br|gz)$/;
// Stale variants of files that are gone go first.
for (const name of readdirSync(folder)) {
  if (compressed.test(name) && !statSync(join(folder, name.replace(compressed, "")), { throwIfNoEntry: false })) {
    unlinkSync(join(folder, name));
  }
}

// Every file of the page goes into the worker's cache; its version is their content's hash.
const worker = "sw.js";
const pageFiles = readdirSync(folder)
  .filter((n) => !compressed.test(n) && n !== worker && statSync(join(folder, n)).isFile())
  .sort();
for (const needed of ["index.html", "duohop.js", "duohop.wasm", "duohop.data"]) {
  if (!pageFiles.includes(needed)) {
    console.error(`finish-page: no ${needed} in ${folder}`);
    process.exit(1);
  }
}
const hash = createHash("sha256");
for (const name of pageFiles) hash.update(name + "\0").update(readFileSync(join(folder, name)));
const version = hash.digest("hex").slice(0, 16);
const template = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "sw.js.in"), "utf8");
writeFileSync(
  join(folder, worker),
  // The icons stay out: the browser keeps its own copy of an installed app's icon.
  template.replace("@VERSION@", version).replace("@FILES@", JSON.stringify(pageFiles.filter((n) => !/^icon-/.test(n))))
);
console.log(`service worker: version ${version}`);

let raw = 0, brotli = 0;
for (const name of readdirSync(folder).sort()) {
  const path = join(folder, name);
  const info = statSync(path);
  if (!info.isFile() || compressed.test(name)) continue;
  const bytes = readFileSync(path);
  const br = brotliCompressSync(bytes, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
  });
  const gz = gzipSync(bytes, { level: 9 });
  // The file and its variants get one time, in whole seconds (exact in every file system): a
  // server sends a variant only while it is not older than its file.
  const time = Math.floor(info.mtimeMs / 1000);
  for (const [suffix, data] of [[".br", br], [".gz", gz]]) {
    writeFileSync(path + suffix, data);
    utimesSync(path + suffix, time, time);
  }
  utimesSync(path, time, time);
  raw += bytes.length;
  brotli += br.length;
  console.log(`  ${name}: ${bytes.length} bytes, ${br.length} with brotli, ${gz.length} with gzip`);
}
console.log(`page: ${raw} bytes, ${brotli} with brotli`);
