// The browser version in a real browser: serves build-web/site/, opens it in headless Chromium as a
// phone (390x844 at 3x, touch), turns the sound off, taps to start, releases to move the ball, takes a
// screenshot, plays until the level is over, reloads and checks that the progress and the sound switch
// survived in IndexedDB; then shows the page's errors for a failed download, no WebGL 2 and refused
// storage. Prints the load time, the interactive time and the frame rate.
//
//   node web/test/browser-test.mjs <site> [--screenshot file.png]
// Needs playwright-core (NB_PLAYWRIGHT_DIR: the node_modules folder it is installed in, see
// scripts/web.sh --test) and Chromium (NB_CHROMIUM, else `chromium` on PATH).
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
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
const { server, address } = await serveSite(site, { port: 0, quiet: true });
const profile = mkdtempSync(join(tmpdir(), 'numberball-browser-'));
let context;
try {
  // Chromium's own network chatter is refused on closed machines; SwiftShader gives WebGL 2 without a GPU.
  context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
      '--disable-quic', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'],
    viewport: { width: 390, height: 844 },
    deviceScaleFactor: 3,
    isMobile: true,
    hasTouch: true,
  });
  // Headless Chromium lets sound start at once; a phone's browser holds it until the first touch.
  await context.addInitScript(() => {
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(...a) {
        super(...a);
        this.suspend();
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
  check(first.interactiveMs > 0, 'the game starts and hides its loading screen');
  let s = await state();
  check(s && s.panels.m_InGamePanel.shown && !s.director.m_IS_GAME_PLAYING, 'the start screen waits for a tap',
    JSON.stringify(s && s.panels));
  const canvas = await page.evaluate(() => { const c = document.getElementById('canvas'); return [c.width, c.height, c.clientWidth, c.clientHeight]; });
  check(canvas[0] === 390 * 3 && canvas[1] === 844 * 3, 'the canvas fills the phone screen at its pixel ratio', canvas.join('x'));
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
  console.log(`timing: first visit interactive ${(first.interactiveMs - first.loadMs).toFixed(0)} ms after load, ` +
    `reload ${(again.interactiveMs - again.loadMs).toFixed(0)} ms after load`);
  // The hardest level in play, measured (not judged: this machine's browser draws without a GPU).
  await page.goto(address + '?level=8', { waitUntil: 'load' });
  await page.waitForFunction(() => window.nbInteractiveMs, null, { timeout: 60000 });
  await press(195, 560, 120);
  await sleep(1000);
  const f0 = (await state()).web.frames;
  await press(195, 560, 150);
  await sleep(3000);
  const hard = await state();
  console.log(`hardest level (${hard.director.m_LEVEL_INDEX}): ${((hard.web.frames - f0) / 3).toFixed(1)} frames/s, ` +
    `the game loop ${hard.web.stepMs.toFixed(1)} ms a frame`);

  await errorPages(context, address);
  if (failed) console.log(consoleLines.slice(-40).join('\n'));
} catch (e) {
  failed++;
  console.log(`FAIL ${e.message}`);
} finally {
  if (context) await context.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
