// node web/serve.mjs <site> [--port N] [--host H]: serves the built site on 127.0.0.1 (port 0: any free
// one) and prints its address. Sends the gzip copy of a file when the browser accepts it. Only files
// inside the site folder are served.
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { resolve, join, extname, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.json': 'application/json', '.css': 'text/css',
};

export function serveSite(site, { port = 8080, host = '127.0.0.1', quiet = false } = {}) {
  const root = resolve(site);
  const server = createServer((req, res) => {
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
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
    const headers = { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' };
    let body = file;
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      try {
        statSync(file + '.gz');
        body = file + '.gz';
        headers['Content-Encoding'] = 'gzip';
        headers['Vary'] = 'Accept-Encoding';
      } catch {}
    }
    headers['Content-Length'] = statSync(body).size;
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
