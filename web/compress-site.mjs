// node web/compress-site.mjs <site>: writes a gzip copy beside each file the page downloads (served by
// web/serve.mjs, or by any static host that serves precompressed files) and prints what a first visit
// downloads. Exits non-zero when that is over the 2 MiB budget (a phone on a slow network).
import { gzipSync } from 'node:zlib';
import { existsSync, readdirSync, readFileSync, writeFileSync, statSync, unlinkSync } from 'node:fs';
import { join } from 'node:path';

const site = process.argv[2];
if (!site) {
  console.error('usage: node web/compress-site.mjs <site folder>');
  process.exit(2);
}
const BUDGET = 2 * 1024 * 1024;
let raw = 0, packed = 0;
const rows = [];
for (const name of readdirSync(site).sort()) {
  const file = join(site, name);
  if (name.endsWith('.gz')) {
    // A copy whose file is gone (kept copies are rewritten below only when they changed).
    if (!existsSync(file.slice(0, -3))) unlinkSync(file);
    continue;
  }
  if (!statSync(file).isFile()) continue;
  const bytes = readFileSync(file);
  // PNG is compressed already; the browser gets it as it is.
  const gz = name.endsWith('.png') ? bytes : gzipSync(bytes, { level: 9 });
  if (gz !== bytes) {
    // Rewritten only when different, so an unchanged build keeps its files' times as well as their tags.
    let old = null;
    try { old = readFileSync(file + '.gz'); } catch {}
    if (!old || !old.equals(gz)) writeFileSync(file + '.gz', gz);
  }
  // The home screen's large icons are fetched when the game is installed, not on a visit.
  if (/^icon-.*512\.png$/.test(name)) continue;
  raw += bytes.length;
  packed += gz.length;
  rows.push(`  ${name.padEnd(22)} ${(bytes.length / 1048576).toFixed(2).padStart(6)} MB, ${(gz.length / 1048576).toFixed(2).padStart(6)} MB gzip`);
}
console.log(rows.join('\n'));
console.log(`first visit: ${(raw / 1048576).toFixed(2)} MB, ${(packed / 1048576).toFixed(2)} MB compressed (budget 2 MB)`);
if (packed > BUDGET) {
  console.error('web: the first visit is over the 2 MB budget');
  process.exit(1);
}
