// What the browser test and the web benchmark share: the page served on
// 127.0.0.1 (a free port), Debian's chromium headless on SwiftShader's WebGL 2
// through puppeteer-core, and a phone-shaped page that has drawn its first frame.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

export const BROWSER = process.env.BLASTLINE_CHROMIUM || '/usr/bin/chromium';

// puppeteer-core from tools/web-deps' cache, or null.
export function loadPuppeteer(repo) {
  const cache = path.resolve(process.env.BLASTLINE_WEB_CACHE || path.join(repo, '.cache', 'web'));
  try {
    return createRequire(path.join(cache, 'node_modules', '_'))('puppeteer-core');
  } catch {
    return null;
  }
}

// puppeteer-core for a browser test of the web build in `webDir`, or the test is
// skipped (exit 77; a failure where BLASTLINE_WEB_REQUIRED is set, as in CI).
export function browserOrSkip(webDir, repo) {
  const skip = (why) => {
    console.log(`skipped: ${why}`);
    process.exit(process.env.BLASTLINE_WEB_REQUIRED ? 1 : 77);
  };
  if (!fs.existsSync(path.join(webDir, 'index.html'))) skip(`no web build in ${webDir} (tools/web-build)`);
  if (!fs.existsSync(BROWSER)) skip(`no browser at ${BROWSER} (tools/web-deps installs Debian's chromium)`);
  const puppeteer = loadPuppeteer(repo);
  if (!puppeteer) skip('puppeteer-core is not installed (tools/web-deps)');
  return puppeteer;
}

// A test's named checks, one line each: check(name, ok, detail) gives ok.
export function checks() {
  const results = [];
  const check = (name, ok, detail = '') => {
    results.push(ok);
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ` (${detail})` : ''}`);
    return ok;
  };
  return { check, results };
}
export function finish(results, exitCode) {
  const passed = results.filter(Boolean).length;
  console.log(`${passed} passed, ${results.length - passed} failed`);
  process.exit(exitCode);
}

// tools/serve-web on loopback; resolves to { url, stop }.
export function serve(repo, webDir) {
  const server = spawn(path.join(repo, 'tools', 'serve-web'), [webDir, '--host', '127.0.0.1', '--port', '0'],
                       { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (d) => {
      text += d;
      const m = /serving (http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
      if (m) resolve({ url: m[1], stop: () => server.kill() });
    });
    server.on('exit', (code) => reject(new Error(`the server stopped (${code})`)));
    setTimeout(() => reject(new Error('the server did not start')), 15000);
  });
}

// A headless chromium with a profile of its own (removed by close()).
export async function launch(puppeteer) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'blastline-browser-'));
  const browser = await puppeteer.launch({
    executablePath: BROWSER,
    headless: 'new',
    userDataDir: profile,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
           '--window-size=540,960'],
  });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A phone-shaped page (540x960 CSS pixels unless told) with touch.
export async function phonePage(browser, viewport = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 1, isMobile: true, hasTouch: true, ...viewport });
  return page;
}

// Opens the page and waits for its first frame (or its error): { error, ms }.
export async function openGame(page, url) {
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction('window.blastline && (window.blastline.ready || window.blastline.error)', { timeout: 90000 });
  return page.evaluate(() => ({ error: window.blastline.error, ms: window.blastline.firstFrameMs }));
}

export const report = (page) => page.evaluate(() => window.blastline.report());
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Page coordinates of a point given as fractions of the game's picture.
export async function at(page, [fx, fy]) {
  const r = await page.evaluate(() => {
    const b = document.getElementById('canvas').getBoundingClientRect();
    return { x: b.left, y: b.top, w: b.width, h: b.height };
  });
  return [r.x + fx * r.w, r.y + fy * r.h];
}

// The start menu's Play button: centred, anchored to the bottom of the picture and
// sized by its width (at 540x960 it is at 0.828 of the height).
const PLAY_ABOVE_BOTTOM = ((1 - 0.828) * 960) / 540;  // in picture widths
export async function playAt(page) {
  const { w, h } = await page.evaluate(() => {
    const b = document.getElementById('canvas').getBoundingClientRect();
    return { w: b.width, h: b.height };
  });
  return at(page, [0.5, 1 - (PLAY_ABOVE_BOTTOM * w) / h]);
}
export const AIM = [0.5, 0.5];

// Waits until the game has run `seconds` of its own time (slow software frames count less).
export async function untilPlayed(page, seconds) {
  for (let i = 0; i < 600; i++) {
    const r = await report(page);
    if (r && r.simSeconds >= seconds) return;
    await sleep(100);
  }
}
// Waits (wall time, for a loaded machine) until `fn` holds for a page's report; gives the last report.
export async function waitOn(page, fn, seconds) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const r = await report(page);
    if (r && fn(r)) return r;
    if (Date.now() > end) return r;
    await sleep(200);
  }
}
// Waits until the page has copied everything the game stored into IndexedDB.
export const untilStored = (page) =>
  page.waitForFunction('window.blastline.savesStored()', { timeout: 60000, polling: 100 }).catch(() => {});
// The level has started (its analytics event is in).
export const started = (r) => !!r?.analytics.some(([status]) => status === 'start');
// Blasts still in flight keep paying coins: the total counts once it has stood
// still for 1.5 s of game time.
export async function settledCoins(page) {
  let last = await report(page);
  for (let i = 0; i < 20; i++) {
    await untilPlayed(page, last.simSeconds + 1.5);
    const r = await report(page);
    if (r.coins === last.coins) return r;
    last = r;
  }
  return last;
}
// Holds and charges for `holdSeconds` of game time, lets go, and waits as long again
// (game time, so that a slow software frame rate throws as far as a fast one).
export async function throwOnce(page, holdSeconds) {
  const [x, y] = await at(page, AIM);
  await page.touchscreen.touchStart(x, y);
  await untilPlayed(page, (await report(page)).simSeconds + holdSeconds);
  await page.touchscreen.touchEnd();
  await untilPlayed(page, (await report(page)).simSeconds + 0.8);
}

// The mean time between the game's frames over `ms` of wall time.
export async function frameMs(page, ms) {
  const a = await report(page);
  const t0 = Date.now();
  await sleep(ms);
  const b = await report(page);
  return (Date.now() - t0) / Math.max(1, b.frames - a.frames);
}

// Notes when each of the page's animation frames begins (the game runs one frame in
// each, reading its clock as it starts): for playTouchScript, before the page opens.
export const timeFrames = (page) => page.evaluateOnNewDocument(() => {
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (run) => request((t) => {
    window.blastlineFrameAt = performance.now();
    run(t);
  });
});

// Plays a touch script (the game's --input format: {t, tap | down | up}, `t` in seconds
// of play from the game's start, standing still through hit pauses, positions as
// fractions of the picture) with the browser's own touches, each sent at its time as
// closely as the game's clock can be read: a person's touch, not one that waits for a
// frame. The clock runs on from the last frame's reading by the time since that frame
// began (timeFrames), read again close to each touch. Stops early once `done(report)`
// holds; gives the last report.
export async function playTouchScript(page, events, done = () => false) {
  const look = () => page.evaluate(() => {
    const r = JSON.parse(Module.ccall('blastline_report', 'string', [], []));
    const since = window.blastlineFrameAt === undefined ? 0 : (performance.now() - window.blastlineFrameAt) / 1000;
    return { r, clock: r.simSeconds - (r.juice?.hitPauseSeconds || 0) + since };
  });
  const now = () => performance.now() / 1000;
  // Where the touches land, found before the clock is watched (asking the page costs
  // as long as a busy frame).
  const places = await Promise.all(events.map((e) => (e.tap || e.down ? at(page, e.tap || e.down) : null)));
  let last = null;
  for (const [i, e] of events.entries()) {
    for (;;) {
      const seen = await look();
      const seenAt = now();
      last = seen.r;
      if (done(last)) return last;
      const left = e.t - seen.clock;
      if (left > 0.2) {
        await sleep((left - 0.15) * 1000);  // closer, then read the clock again
        continue;
      }
      if (left > 0) await sleep(Math.max(0, (left - (now() - seenAt)) * 1000));
      break;
    }
    if (e.tap) await page.touchscreen.tap(...places[i]);
    else if (e.down) await page.touchscreen.touchStart(...places[i]);
    else if (e.up) await page.touchscreen.touchEnd();
  }
  return last;
}
