// A static file server for the browser build, on 127.0.0.1 only. Used by the browser tests and
// by `scripts/web.sh serve`:  node serve.mjs FOLDER [PORT]   (PORT 0 picks a free one).
//
// As a well-set static host does: the pre-compressed `.br` / `.gz` beside a file are sent to a
// browser that accepts them, every answer carries validators (ETag, Last-Modified) so a later
// visit gets 304s instead of the bytes, and `no-cache` makes the browser ask each time (the file
// names carry no version). The tests can also make it behave like other hosts:
//   compress: "gzip" | "br"  compress every answer on the fly (no Content-Length, chunked)
//   chunked: true            send files whole but without Content-Length
//   precompressed: false     never send the `.br` / `.gz` files
// and `server.cut = true` drops every connection unanswered, as a network that is gone.
import { createReadStream } from "node:fs";
import { stat } from "node:fs/promises";
import { createServer } from "node:http";
import { extname, join, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { constants, createBrotliCompress, createGzip } from "node:zlib";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
  ".ico": "image/x-icon",
};

/** The encodings of an Accept-Encoding header that are not refused (q=0). */
function accepted(header) {
  const out = new Set();
  for (const part of String(header || "").split(",")) {
    const [name, ...params] = part.trim().toLowerCase().split(";");
    const q = params.map((p) => p.trim()).find((p) => p.startsWith("q="));
    if (name && !(q && Number(q.slice(2)) === 0)) out.add(name);
  }
  return out;
}

async function fileInfo(path) {
  try {
    const info = await stat(path);
    return info.isFile() ? info : null;
  } catch {
    return null;
  }
}

/** Serves `folder`; resolves to the listening server once it is bound. `server.requests` counts
 * the answers by status and path, for the tests. */
export function serve(folder, port = 0, host = "127.0.0.1", options = {}) {
  const { compress = "", chunked = false, precompressed = true } = options;
  const root = resolve(folder);
  const requests = []; // the last answers, for the tests
  const server = createServer(async (req, res) => {
    if (server.cut) {
      req.socket.destroy();
      return;
    }
    let entry;
    const answer = (status, headers, body) => {
      entry = {
        status,
        path: req.url,
        encoding: headers?.["Content-Encoding"] || "",
        accepted: req.headers["accept-encoding"] || "",
        bytes: 0, // of the body, as sent
      };
      requests.push(entry);
      if (requests.length > 2000) requests.shift();
      res.writeHead(status, headers);
      return body;
    };
    if (req.method !== "GET" && req.method !== "HEAD") {
      answer(405, { Allow: "GET, HEAD" });
      res.end();
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, "http://localhost").pathname);
    } catch {
      answer(400, {});
      res.end();
      return;
    }
    if (path.endsWith("/")) path += "index.html";
    const file = resolve(join(root, path));
    // Nothing outside the folder, whatever the path says.
    if (file !== root && !file.startsWith(root + sep)) {
      answer(403, {});
      res.end();
      return;
    }
    const info = await fileInfo(file);
    if (!info) {
      answer(404, { "Content-Type": "text/plain" });
      entry.bytes = 10;
      res.end("not found\n");
      return;
    }
    const encodings = accepted(req.headers["accept-encoding"]);
    // The variant sent: a pre-compressed file when the browser takes it, else the file.
    let send = file, sendInfo = info, encoding = "";
    if (precompressed && !compress) {
      for (const [name, suffix] of [["br", ".br"], ["gzip", ".gz"]]) {
        if (!encodings.has(name)) continue;
        const variant = await fileInfo(file + suffix);
        // A stale variant (older than its file, to the second) is never sent in its place.
        if (variant && Math.floor(variant.mtimeMs / 1000) >= Math.floor(info.mtimeMs / 1000)) {
          send = file + suffix;
          sendInfo = variant;
          encoding = name;
          break;
        }
      }
    }
    const onTheFly = compress && encodings.has(compress) ? compress : "";
    const tag = `"${info.size.toString(36)}-${Math.floor(info.mtimeMs).toString(36)}${encoding || onTheFly ? "-" + (encoding || onTheFly) : ""}"`;
    const modified = new Date(Math.floor(info.mtimeMs / 1000) * 1000);
    const headers = {
      "Content-Type": types[extname(file)] || "application/octet-stream",
      "Cache-Control": "no-cache",
      ETag: tag,
      "Last-Modified": modified.toUTCString(),
      Vary: "Accept-Encoding",
    };
    const ifNoneMatch = req.headers["if-none-match"];
    const ifModifiedSince = Date.parse(req.headers["if-modified-since"] || "");
    const fresh = ifNoneMatch
      ? ifNoneMatch.split(",").some((t) => t.trim().replace(/^W\//, "") === tag || t.trim() === "*")
      : Number.isFinite(ifModifiedSince) && modified.getTime() <= ifModifiedSince;
    if (fresh) {
      answer(304, headers);
      res.end();
      return;
    }
    if (encoding || onTheFly) headers["Content-Encoding"] = encoding || onTheFly;
    if (!onTheFly && !chunked) headers["Content-Length"] = sendInfo.size;
    answer(200, headers);
    if (req.method === "HEAD") {
      res.end();
      return;
    }
    let stream = createReadStream(send);
    if (onTheFly === "gzip") stream = stream.pipe(createGzip());
    if (onTheFly === "br") stream = stream.pipe(createBrotliCompress({ params: { [constants.BROTLI_PARAM_QUALITY]: 5 } }));
    stream.on("data", (chunk) => (entry.bytes += chunk.length));
    stream.pipe(res);
  });
  server.requests = requests;
  return new Promise((done, failed) => {
    server.once("error", failed);
    server.listen(port, host, () => done(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [folder, port = "8080"] = process.argv.slice(2);
  if (!folder) {
    console.error("usage: node serve.mjs FOLDER [PORT]");
    process.exit(2);
  }
  const server = await serve(folder, Number(port));
  const { address, port: bound } = server.address();
  console.log(`serving ${resolve(folder)} on http://${address}:${bound}/ (Ctrl-C stops)`);
}
