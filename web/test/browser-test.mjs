// The browser version in a real browser: serves build-web/site/, opens it in headless Chromium as a
// phone (390x844 at 3x, touch), turns the sound off, taps to start, releases to move the ball, takes a
// screenshot, plays until the level is over, reloads and checks that the progress and the sound switch
// survived in IndexedDB; checks the web app manifest and its icons, the service worker's copy of this
// version, the server's validators (304 on a revisit), the notice a damaged or unreadable save brings,
// and a reload with the server gone (offline); then shows the page's errors for a failed download, no
// WebGL 2 and refused storage. Prints the load time, the interactive time, the bytes of each visit and
// the frame rate.
//
//   node web/test/browser-test.mjs <site> [--screenshot file.png]
// Needs playwright-core (NB_PLAYWRIGHT_DIR: the node_modules folder it is installed in, see
// scripts/web.sh --test) and Chromium (NB_CHROMIUM, else `chromium` on PATH).
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { serveSite } from '../serve.mjs';

const args = process.argv.slice(2);
const site = args[0];
const opt = (name, def) => (args.includes(name) ? args[args.indexOf(name) + 1] : def);
const screenshot = opt('--screenshot', '');
if (!site || !existsSync(join(site, 'index.html'))) {
  console.error('usage: node web/test/browser-test.mjs <built site folder> [--screenshot file.png]');
  process.exit(2);
}

let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) {
    passed++;
    console.log(`ok   ${what}`);
  } else {
    failed++;
    console.log(`FAIL ${what}${detail ? ': ' + detail : ''}`);
  }
}

function findChromium() {
  if (process.env.NB_CHROMIUM) return process.env.NB_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  return '';
}

const require = createRequire(resolve(process.env.NB_PLAYWRIGHT_DIR || '.', 'x.js'));
const { chromium } = require('playwright-core');
const executablePath = findChromium();
if (!executablePath) {
  console.error('browser test: no chromium found (set NB_CHROMIUM)');
  process.exit(2);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// What a player meets when something is missing is said on the page, in words.
async function errorPages(context, address) {
  const cases = [
    { what: 'a failed download', route: true, shows: '#error', says: 'could not be downloaded' },
    { what: 'no WebGL 2', init: () => {
        const get = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
        };
      }, shows: '#error', says: 'WebGL 2' },
    { what: 'storage refused', init: () => {
        Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('denied', 'SecurityError'); } });
      }, shows: '#notice', says: 'cannot be saved', plays: true },
  ];
  for (const c of cases) {
    const page = await context.newPage();
    if (c.init) await page.addInitScript(c.init);
    if (c.route) await page.route('**/numberball.data*', (r) => r.fulfill({ status: 404, body: 'missing' }));
    await page.goto(address);
    let text = '';
    try {
      await page.waitForSelector(`${c.shows}.shown`, { timeout: 30000 });
      text = await page.textContent(c.shows);
    } catch {}
    check(text.includes(c.says), `${c.what}: the page says so`, text || 'nothing shown');
    if (c.plays) {
      const ready = await page.waitForFunction(() => window.nbInteractiveMs, null, { timeout: 30000 }).then(() => true, () => false);
      check(ready, `${c.what}: the game still starts`);
    }
    await page.close();
  }
}
// The version stamp the build wrote into the page (a hash of the files it serves).
const stamp = (/VERSION = '([0-9a-f]+)'/.exec(readFileSync(join(site, 'index.html'), 'utf8')) || [])[1] || '';

// The server's validators: what a returning browser asks again is answered with 304 and no body.
async function validators(address) {
  const cases = [
    { path: 'index.html', cache: 'no-cache' },
    { path: 'sw.js', cache: 'no-cache' },
    { path: `numberball.wasm?v=${stamp}`, cache: 'immutable', gzip: true },
    { path: `numberball.data?v=${stamp}`, cache: 'immutable', gzip: true },
  ];
  for (const c of cases) {
    const base = c.gzip ? { 'Accept-Encoding': 'gzip' } : {};
    const r = await fetch(address + c.path, { headers: base });
    await r.arrayBuffer();
    const etag = r.headers.get('etag'), modified = r.headers.get('last-modified');
    check(r.status === 200 && etag && modified && (r.headers.get('cache-control') || '').includes(c.cache),
      `${c.path}: validators and ${c.cache}`, `${r.status} etag ${etag} last-modified ${modified} ${r.headers.get('cache-control')}`);
    const byTag = await fetch(address + c.path, { headers: { ...base, 'If-None-Match': etag } });
    const byTime = await fetch(address + c.path, { headers: { ...base, 'If-Modified-Since': modified } });
    const other = await fetch(address + c.path, { headers: { ...base, 'If-None-Match': '"something-else"' } });
    const bodyBytes = (await byTag.arrayBuffer()).byteLength + (await byTime.arrayBuffer()).byteLength;
    await other.arrayBuffer();
    check(byTag.status === 304 && byTime.status === 304 && bodyBytes === 0 && other.status === 200,
      `${c.path}: a revisit with the same copy gets 304`, `${byTag.status} ${byTime.status} ${other.status}`);
  }
}

// The web app manifest, as a browser reads it to install the game: fields, and icons that are what they say.
async function manifest(page) {
  const m = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    if (!link) return { error: 'no <link rel=manifest>' };
    const r = await fetch(link.href);
    const json = await r.json();
    const icons = [];
    for (const icon of json.icons || []) {
      const img = new Image();
      img.src = new URL(icon.src, link.href).href;
      const ok = await img.decode().then(() => true, () => false);
      icons.push({ ...icon, ok, got: `${img.naturalWidth}x${img.naturalHeight}` });
    }
    return { type: r.headers.get('content-type'), json, icons };
  });
  const j = m.json || {};
  check(m.type && m.type.includes('manifest+json') && j.name === 'Number Ball' && j.short_name && j.start_url &&
        ['standalone', 'fullscreen'].includes(j.display) && j.orientation === 'portrait' &&
        /^#[0-9a-f]{6}$/i.test(j.theme_color) && /^#[0-9a-f]{6}$/i.test(j.background_color),
    'the manifest names the game, its start, an app-like display, portrait and colours', JSON.stringify(m).slice(0, 300));
  const icons = m.icons || [];
  check(icons.length > 0 && icons.every((i) => i.ok && i.got === i.sizes && i.type === 'image/png') &&
        icons.some((i) => i.sizes === '512x512' && (i.purpose || 'any').includes('any')) &&
        icons.some((i) => (i.purpose || '').includes('maskable')),
    'the manifest\'s icons load and are the sizes they claim (192, 512, maskable)', JSON.stringify(icons));
}

// Bytes over the network for the page's last navigation (0 for what the service worker answered).
const transferred = (page) => page.evaluate(() =>
  [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
    .reduce((n, e) => n + (e.transferSize || 0), 0));

const chromiumArgs = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--disable-quic', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--ignore-gpu-blocklist'];
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// Served from a copy, which the update check below turns into a new version.
const served = mkdtempSync(join(tmpdir(), 'numberball-site-'));
cpSync(site, served, { recursive: true });
let { server, address } = await serveSite(served, { port: 0, quiet: true });
const port = server.address().port;
const profile = mkdtempSync(join(tmpdir(), 'numberball-browser-'));
const profile2 = mkdtempSync(join(tmpdir(), 'numberball-browser-'));
let context, context2;
try {
  // Chromium's own network chatter is refused on closed machines; SwiftShader gives WebGL 2 without a GPU.
  context = await chromium.launchPersistentContext(profile, {
    executablePath, headless: true, args: chromiumArgs, ...phone,
  });
  // A phone's browser holds sound until the first touch, and refuses to resume it outside one.
  await context.addInitScript(() => {
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(...a) {
        super(...a);
        this.suspend();
      }
      resume() {
        if (navigator.userActivation && !navigator.userActivation.isActive) {
          return Promise.reject(new DOMException('resume() outside a touch', 'NotAllowedError'));
        }
        return super.resume();
      }
    };
  });
  const page = context.pages()[0] || (await context.newPage());
  const consoleLines = [];
  page.on('console', (m) => consoleLines.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => consoleLines.push(`pageerror: ${e.message}`));

  const state = () => page.evaluate(() => window.nbState && window.nbState());
  async function waitFor(test, ms) {
    const end = Date.now() + ms;
    let st = await state();
    while (!test(st) && Date.now() < end) {
      await sleep(200);
      st = await state();
    }
    return st;
  }
  const stored = () => page.evaluate(() => {
    try { return JSON.parse(Module.FS.readFile('/data/settings.json', { encoding: 'utf8' })).values; } catch { return null; }
  });
  async function open(what) {
    await page.goto(address, { waitUntil: 'load' });
    const loadMs = await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd);
    await page.waitForFunction(() => window.nbInteractiveMs || window.nbFatal, null, { timeout: 60000 });
    const fatal = await page.evaluate(() => window.nbFatal);
    if (fatal) {
      console.log(consoleLines.join('\n'));
      throw new Error(`${what}: the page shows an error: ${fatal.title} ${fatal.detail}`);
    }
    const interactiveMs = await page.evaluate(() => window.nbInteractiveMs);
    const m = await page.evaluate(() => window.nbMarks);
    console.log(`${what}: load event ${loadMs.toFixed(0)} ms, interactive ${interactiveMs.toFixed(0)} ms ` +
      `(${(interactiveMs - loadMs).toFixed(0)} ms after load; downloaded ${m.downloaded.toFixed(0)}, ` +
      `compiled ${m.compiled.toFixed(0)}, runtime up ${m.runtime.toFixed(0)}, first frame ${interactiveMs.toFixed(0)})`);
    return { loadMs, interactiveMs };
  }
  // A finger press held for a while, then lifted: the game's one gesture.
  const cdp = await context.newCDPSession(page);
  async function press(x, y, holdMs) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await sleep(holdMs);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }
  async function frameRate(ms) {
    return page.evaluate((ms) => new Promise((done) => {
      let frames = 0;
      const t0 = performance.now();
      const tick = () => { frames++; if (performance.now() - t0 < ms) requestAnimationFrame(tick); else done(frames * 1000 / (performance.now() - t0)); };
      requestAnimationFrame(tick);
    }), ms);
  }

  const first = await open('first visit');
  const firstBytes = await transferred(page);
  check(first.interactiveMs > 0, 'the game starts and hides its loading screen');
  await manifest(page);
  await validators(address);
  // The service worker keeps this version's files once the game runs.
  const kept = await page.evaluate(async (stamp) => {
    await navigator.serviceWorker.ready;
    const names = await caches.keys();
    const cache = await caches.open('numberball-' + stamp);
    return { names, files: (await cache.keys()).map((r) => new URL(r.url).pathname + new URL(r.url).search) };
  }, stamp);
  check(stamp.length >= 12 && kept.names.length === 1 && kept.names[0] === 'numberball-' + stamp &&
        ['numberball.wasm', 'numberball.data', 'numberball.js'].every((f) => kept.files.includes(`/${f}?v=${stamp}`)) &&
        kept.files.includes('/'),
    'the service worker keeps this version\'s files, under its content stamp', JSON.stringify({ stamp, ...kept }));
  let s = await state();
  check(s && s.panels.m_InGamePanel.shown && !s.director.m_IS_GAME_PLAYING, 'the start screen waits for a tap',
    JSON.stringify(s && s.panels));
  const canvas = await page.evaluate(() => { const c = document.getElementById('canvas'); return [c.width, c.height, nbPixelRatio(devicePixelRatio)]; });
  check(canvas[2] >= 1 && canvas[2] <= 2 && canvas[0] === Math.round(390 * canvas[2]) && canvas[1] === Math.round(844 * canvas[2]),
    'the canvas fills the phone screen at a capped pixel ratio (at most 2, at least 1)', canvas.join('x'));
  check(s.soundOn === true, 'sound is on at first', String(s.soundOn));

  const audioState = () => page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none');
  check(await audioState() === 'suspended', 'before the first touch the sound waits', await audioState());
  // The sound switch, top left of the menu.
  await page.touchscreen.tap(34, 54);
  await sleep(300);
  s = await state();
  check(s.soundOn === false, 'a tap on the sound button turns the sound off', String(s.soundOn));
  check(await audioState() === 'running', 'after the first touch the sound plays', await audioState());

  // Tap to start, then lift the finger: each release sends the ball on to the next path point.
  await press(195, 560, 120);
  s = await waitFor((st) => st.director.m_IS_GAME_PLAYING, 10000);
  check(s.director.m_IS_GAME_PLAYING === true, 'a tap starts the run');
  const levelBefore = s.director.m_LEVEL_INDEX;
  const runOver = (st) => !st.director.m_IS_GAME_PLAYING || st.director.m_LEVEL_INDEX !== levelBefore;
  let moved = false, shot = false, fps = 0;
  const t0 = Date.now();
  for (let release = 0; release < 12 && !runOver(s); release++) {
    const from = s.director.m_CurrentLevelProgress;
    await press(195, 560, 150);
    s = await waitFor((st) => runOver(st) || st.director.m_CurrentLevelProgress > from, 20000);
    if (s.director.m_CurrentLevelProgress > from) moved = true;
    if (!shot && moved) {
      fps = await frameRate(2000);
      if (screenshot) await page.screenshot({ path: screenshot });
      shot = true;
    }
    s = await waitFor((st) => runOver(st) || !(st.ball && st.ball.locked), 20000);
  }
  check(moved, 'released, the ball moves along the path');
  // The level's end (cleared, or lost on a post and back at the menu) is where the game saves the run.
  s = await waitFor((st) => st.director.m_LEVEL_INDEX !== levelBefore || (runOver(st) && st.panels.m_MainMenuPanel.shown), 60000);
  if (process.env.NB_DEBUG) console.log(JSON.stringify({ d: s.director, p: s.panels, set: s.settings, ball: s.ball }));
  console.log(`the run ended after ${((Date.now() - t0) / 1000).toFixed(1)} s: ` +
    `${s.director.m_IS_GAME_PLAYING ? 'playing' : 'over'}, now at level ${s.director.m_LEVEL_INDEX}`);
  console.log(`frame rate while playing: ${fps.toFixed(1)} frames/s; the game loop (its GL calls included) ${s.web.stepMs.toFixed(1)} ms a frame`);
  if (screenshot) console.log(`screenshot: ${screenshot}`);
  await page.waitForFunction(() => (window.nbSaves || 0) > 0, null, { timeout: 10000 }).catch(() => {});
  await sleep(500);  // the last save's copy to IndexedDB
  const saved = await stored();
  const beforeReload = await state();
  check(saved && Object.keys(saved).some((k) => k.startsWith('LAST_PLAYED_LEVEL_LENGTH_') || k === 'LEVEL_INDEX'),
    'the run\'s progress is in the settings file', JSON.stringify(saved));
  const notice = await page.evaluate(() => window.nbNotice || '');
  check(!notice, 'no storage warning on the page', notice);

  // Hidden (another tab, the phone locked): no frames run until it is shown again.
  const paused = await page.evaluate(() => new Promise((done) => {
    const hidden = Object.getOwnPropertyDescriptor(Document.prototype, 'hidden');
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    document.dispatchEvent(new Event('visibilitychange'));
    const f0 = nbState().web.frames;
    setTimeout(() => {
      const f1 = nbState().web.frames;
      delete document.hidden;
      Object.defineProperty(Document.prototype, 'hidden', hidden);
      document.dispatchEvent(new Event('visibilitychange'));
      setTimeout(() => done({ hiddenFrames: f1 - f0, shownFrames: nbState().web.frames - f1 }), 1500);
    }, 1500);
  }));
  check(paused.hiddenFrames <= 1 && paused.shownFrames > 0, 'the game pauses while the page is hidden and goes on after',
    JSON.stringify(paused));

  // A phone on its side: a clear "turn your phone" screen, the game paused under it; upright, it goes on.
  const framesNow = async () => (await state()).web.frames;
  await page.setViewportSize({ width: 844, height: 390 });
  await sleep(300);
  const sideways = { shown: await page.isVisible('#turn'), text: await page.textContent('#turn'), f0: await framesNow() };
  await sleep(1000);
  sideways.f1 = await framesNow();
  if (screenshot) await page.screenshot({ path: screenshot.replace(/\.png$/, '-landscape.png') });
  await page.setViewportSize({ width: 390, height: 844 });
  await sleep(1000);
  sideways.upright = !(await page.isVisible('#turn'));
  sideways.f2 = await framesNow();
  check(sideways.shown && /turn your phone/i.test(sideways.text) && sideways.f1 - sideways.f0 <= 1 && sideways.upright &&
        sideways.f2 > sideways.f1, 'landscape shows "turn your phone" and pauses; upright the game goes on', JSON.stringify(sideways));
  const small = await page.evaluate(() => {
    const b = document.getElementById('notice-close').getBoundingClientRect();
    const st = getComputedStyle(document.getElementById('notice-close'));
    return [parseFloat(st.minWidth), parseFloat(st.minHeight)];
  });
  check(small[0] >= 44 && small[1] >= 44, 'the page\'s own buttons are at least 44 CSS px', small.join('x'));

  const again = await open('reload');
  const reloaded = await state();
  check(reloaded.settings.loadResult === 'loaded', 'after a reload the settings file is read back',
    reloaded.settings.loadResult);
  check(JSON.stringify(await stored()) === JSON.stringify(saved), 'after a reload the stored values are the same',
    JSON.stringify(await stored()));
  check(reloaded.soundOn === false, 'after a reload the sound stays off', String(reloaded.soundOn));
  check(reloaded.director.m_LEVEL_INDEX === beforeReload.director.m_LEVEL_INDEX &&
        reloaded.settings.COIN_SCORE === beforeReload.settings.COIN_SCORE,
    'after a reload the level and the coins are kept',
    `level ${beforeReload.director.m_LEVEL_INDEX} -> ${reloaded.director.m_LEVEL_INDEX}, coins ` +
    `${beforeReload.settings.COIN_SCORE} -> ${reloaded.settings.COIN_SCORE}`);
  const againBytes = await transferred(page);
  check(againBytes < 64 * 1024, 'a second visit downloads next to nothing', `${againBytes} bytes`);
  console.log(`timing: first visit interactive ${(first.interactiveMs - first.loadMs).toFixed(0)} ms after load, ` +
    `reload ${(again.interactiveMs - again.loadMs).toFixed(0)} ms after load`);
  console.log(`bytes: first visit ${(firstBytes / 1048576).toFixed(2)} MiB over the network, second visit ` +
    `${(againBytes / 1024).toFixed(1)} KiB`);

  // A damaged or unreadable save: the game plays on, and the page says what happened and what it did.
  // Each case writes the files it needs from the good save read back above ('cut': its first half).
  const good = await page.evaluate(() => Module.FS.readFile('/data/settings.json', { encoding: 'utf8' }));
  const saveCases = [
    { what: 'the save cut short', files: { 'settings.json': 'cut', 'settings.json.bak': 'good' }, says: 'last good copy',
      result: 'recovered from backup' },
    { what: 'the save and its backup cut short', files: { 'settings.json': 'cut', 'settings.json.bak': 'cut' },
      says: 'starts fresh', result: 'corrupt, fell back to defaults' },
    { what: 'the save unreadable (a folder)', folder: true, says: 'could not be read', result: 'unreadable, running in memory' },
  ];
  for (const c of saveCases) {
    const prepared = await page.evaluate(({ c, good }) => new Promise((done) => {
      const FS = Module.FS;
      try {
        for (const name of ['settings.json', 'settings.json.bak']) {
          const path = '/data/' + name;
          if (FS.analyzePath(path).exists) FS.isDir(FS.stat(path).mode) ? FS.rmdir(path) : FS.unlink(path);
        }
        if (c.folder) FS.mkdir('/data/settings.json');
        for (const [name, how] of Object.entries(c.files || {})) {
          FS.writeFile('/data/' + name, how === 'cut' ? good.slice(0, Math.floor(good.length / 2)) : good);
        }
      } catch (e) {
        done(String(e));
        return;
      }
      FS.syncfs(false, (err) => done(err ? String(err) : ''));
    }), { c, good });
    if (prepared) {
      check(false, `${c.what}: prepared`, prepared);
      continue;
    }
    await open(c.what);
    const text = await page.evaluate(() => window.nbNotice || '');
    const shown = await page.isVisible('#notice');
    const result = (await state()).settings.loadResult;
    check(shown && text.includes(c.says) && result === c.result, `${c.what}: the game plays and the page says so`,
      `${result}; ${shown ? 'shown' : 'not shown'}: ${text}`);
    if (c.folder) {
      await page.evaluate(() => new Promise((done) => {
        Module.FS.rmdir('/data/settings.json');
        Module.FS.syncfs(false, () => done());
      }));
    }
  }
  // The game's log lines reach the console at their own level.
  check(consoleLines.some((l) => l.startsWith('info: [info]')) && consoleLines.some((l) => l.startsWith('warning: [warn]')) &&
        !consoleLines.some((l) => /^(warning|error): \[info\]/.test(l)),
    'log lines keep their level ([info] is console.info, [warn] console.warn)');
  // The hardest level in play, measured (not judged: this machine's browser draws without a GPU).
  await page.goto(address + '?level=30', { waitUntil: 'load' });
  await page.waitForFunction(() => window.nbInteractiveMs, null, { timeout: 60000 });
  await press(195, 560, 120);
  await sleep(1000);
  const f0 = (await state()).web.frames;
  await press(195, 560, 150);
  await sleep(3000);
  const hard = await state();
  const ratio = await page.evaluate(() => [nbPixelRatio(devicePixelRatio), window.nbPixelRatioChanges || 0]);
  console.log(`hardest level (${hard.director.m_LEVEL_INDEX}): ${((hard.web.frames - f0) / 3).toFixed(1)} frames/s, ` +
    `the game loop ${hard.web.stepMs.toFixed(1)} ms a frame, pixel ratio ${ratio[0]} after ${ratio[1]} changes`);
  const canvasNow = await page.evaluate(() => [document.getElementById('canvas').width, nbPixelRatio(devicePixelRatio)]);
  check(canvasNow[1] >= 1 && canvasNow[0] === Math.round(390 * canvasNow[1]),
    'the drawing resolution follows the frame time and stays at or above its floor', canvasNow.join(' at '));

  // An update: a new version's page and service worker replace the old copy whole.
  const newStamp = 'f'.repeat(stamp.length);
  for (const name of ['index.html', 'sw.js']) {
    const file = join(served, name);
    writeFileSync(file, readFileSync(file, 'utf8').replaceAll(stamp, newStamp));
    rmSync(file + '.gz', { force: true });
  }
  await open('a new version');
  const updated = await page.evaluate(async (newStamp) => {
    // The page asks for an update once it runs; asked again here, so a slow machine's timing cannot hide it.
    const reg = await navigator.serviceWorker.getRegistration();
    if (reg) await reg.update().catch(() => {});
    const end = Date.now() + 30000;
    let names = await caches.keys();
    while (!(names.length === 1 && names[0] === 'numberball-' + newStamp) && Date.now() < end) {
      await new Promise((r) => setTimeout(r, 200));
      names = await caches.keys();
    }
    const files = (await (await caches.open('numberball-' + newStamp)).keys()).length;
    const r = await navigator.serviceWorker.getRegistration();
    const sw = r && { installing: r.installing && r.installing.state, waiting: r.waiting && r.waiting.state,
      active: r.active && r.active.state };
    return { names, files, sw, page: document.querySelector('script[src*="numberball.js"]').src };
  }, newStamp);
  check(updated.names.length === 1 && updated.names[0] === 'numberball-' + newStamp && updated.files >= 6,
    'a new version replaces the kept copy whole (the old one is removed)', JSON.stringify(updated));

  // Offline: with the server gone, the second visit starts from the service worker's copy.
  server.closeAllConnections();
  await new Promise((r) => server.close(r));
  const offline = await open('offline reload').then(() => 'started', (e) => e.message);
  check(offline === 'started', 'offline, a reload after the first visit starts the game', offline);
  await context.close();
  context = null;
  ({ server, address } = await serveSite(served, { port, quiet: true }));

  // The error pages in a browser without service workers: a kept copy would answer instead of the failure.
  context2 = await chromium.launchPersistentContext(profile2, {
    executablePath, headless: true, args: chromiumArgs, ...phone, serviceWorkers: 'block',
  });
  await errorPages(context2, address);
  if (failed) console.log(consoleLines.slice(-40).join('\n'));
} catch (e) {
  failed++;
  console.log(`FAIL ${e.message}`);
} finally {
  if (context) await context.close();
  if (context2) await context2.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
  rmSync(profile2, { recursive: true, force: true });
  rmSync(served, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
