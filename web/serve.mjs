// node web/serve.mjs <site> [--port N] [--host H]: serves the built site on 127.0.0.1 (port 0: any free
// one) and prints its address. Sends the gzip copy of a file when the browser accepts it. Only files
// inside the site folder are served.
// Every answer carries validators (an ETag from the file's content, Last-Modified), and a browser that
// holds the same bytes gets 304 with no body. The page asks for the game's files with the version stamp
// in the address (?v=, a hash of the build), so those may be kept for a year; the page itself, the
// service worker and the manifest are checked on every visit.
import { createServer } from 'node:http';
import { createHash } from 'node:crypto';
import { createReadStream, readFileSync, statSync } from 'node:fs';
import { resolve, join, extname, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.json': 'application/json', '.css': 'text/css',
  '.webmanifest': 'application/manifest+json',
};

// Content hashes by file, kept while the file's size and time are the same.
const etags = new Map();
function etagOf(file, stat) {
  const key = `${stat.size}:${stat.mtimeMs}`;
  const known = etags.get(file);
  if (known && known.key === key) return known.etag;
  const etag = '"' + createHash('sha256').update(readFileSync(file)).digest('base64url').slice(0, 27) + '"';
  etags.set(file, { key, etag });
  return etag;
}

// Whether the browser's copy (If-None-Match, else If-Modified-Since) is the one we would send.
function fresh(req, etag, mtime) {
  const match = req.headers['if-none-match'];
  if (match !== undefined) return match.split(',').some((t) => t.trim().replace(/^W\//, '') === etag || t.trim() === '*');
  const since = Date.parse(req.headers['if-modified-since'] || '');
  return !Number.isNaN(since) && Math.floor(mtime / 1000) * 1000 <= since;
}

export function serveSite(site, { port = 8080, host = '127.0.0.1', quiet = false } = {}) {
  const root = resolve(site);
  const server = createServer((req, res) => {
    let path, versioned;
    try {
      const url = new URL(req.url, 'http://localhost');
      path = decodeURIComponent(url.pathname);
      versioned = url.searchParams.has('v');
    } catch {
      res.writeHead(400).end('bad request');
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = resolve(join(root, path));
    if (file !== root && !file.startsWith(root + sep)) {
      res.writeHead(403).end('forbidden');
      return;
    }
    let stat;
    try {
      stat = statSync(file);
    } catch {
      stat = null;
    }
    if (!stat || !stat.isFile()) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    const headers = {
      'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
      'Cache-Control': versioned ? 'public, max-age=31536000, immutable' : 'no-cache',
    };
    let body = file;
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      try {
        statSync(file + '.gz');
        body = file + '.gz';
        headers['Content-Encoding'] = 'gzip';
        headers['Vary'] = 'Accept-Encoding';
      } catch {}
    }
    const bodyStat = statSync(body);
    // The gzip copy is other bytes than the file: it has a tag of its own.
    headers['ETag'] = etagOf(body, bodyStat);
    headers['Last-Modified'] = new Date(bodyStat.mtimeMs).toUTCString();
    if (fresh(req, headers['ETag'], bodyStat.mtimeMs)) {
      delete headers['Content-Type'];
      res.writeHead(304, headers);
      return res.end();
    }
    headers['Content-Length'] = bodyStat.size;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') return res.end();
    createReadStream(body).pipe(res);
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => {
      const address = `http://${host}:${server.address().port}/`;
      if (!quiet) console.log(`Number Ball is served at ${address}  (Ctrl+C stops)`);
      ok({ server, address });
    });
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  const site = args.find((a, i) => !a.startsWith('--') && !(i > 0 && args[i - 1].startsWith('--')));
  const opt = (name, def) => (args.includes(name) ? args[args.indexOf(name) + 1] : def);
  if (!site) {
    console.error('usage: node web/serve.mjs <site folder> [--port N] [--host 127.0.0.1]');
    process.exit(2);
  }
  serveSite(site, { port: Number(opt('--port', 8080)), host: opt('--host', '127.0.0.1') }).catch((e) => {
    console.error(`web: cannot serve on port ${opt('--port', 8080)}: ${e.message}`);
    process.exit(1);
  });
}
