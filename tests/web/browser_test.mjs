// The game in a phone-shaped headless chromium (software WebGL 2), served on
// 127.0.0.1 only: the page loads and shows the menu, a touch on Play starts the
// level, a held touch and its release throw and kill, the coins and the level
// survive a reload, and a hidden page stops the game.
//
//   node browser_test.mjs WEB_BUILD_DIR REPO_DIR [SHOT_DIR]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { decodePng, colourStats } from './png.mjs';

const [webDir, repo, shotDir = os.tmpdir()] = process.argv.slice(2);
const required = !!process.env.BLASTLINE_WEB_REQUIRED;
function skip(why) {
  console.log(`skipped: ${why}`);
  process.exit(required ? 1 : 77);
}
if (!fs.existsSync(path.join(webDir, 'blastline.wasm'))) skip(`no web build in ${webDir} (tools/web-build)`);
const browserPath = process.env.BLASTLINE_CHROMIUM || '/usr/bin/chromium';
if (!fs.existsSync(browserPath)) skip(`no browser at ${browserPath} (tools/web-deps installs Debian's chromium)`);
const require = createRequire(path.resolve(process.env.BLASTLINE_WEB_CACHE || path.join(repo, '.cache', 'web'), 'node_modules', '_'));
let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch {
  skip('puppeteer-core is not installed (tools/web-deps)');
}

const PLAY = [0.5, 0.828];   // the start menu's Play button, as fractions of the picture
const AIM = [0.5, 0.5];
const results = [];
function check(name, ok, detail = '') {
  results.push(ok);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ` (${detail})` : ''}`);
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The server: loopback only, on a free port.
const server = spawn('python3',
  [path.join(repo, 'tools', 'serve-web'), webDir, '--host', '127.0.0.1', '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const url = await new Promise((resolve, reject) => {
  let text = '';
  server.stdout.on('data', (d) => {
    text += d;
    const m = /serving (http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
    if (m) resolve(m[1]);
  });
  server.on('exit', (code) => reject(new Error(`the server stopped (${code})`)));
  setTimeout(() => reject(new Error('the server did not start')), 15000);
});

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'blastline-browser-'));
const browser = await puppeteer.launch({
  executablePath: browserPath,
  headless: 'new',
  userDataDir: profile,
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
         '--autoplay-policy=no-user-gesture-required', '--window-size=540,960'],
});
let exitCode = 1;
try {
  const page = await browser.newPage();
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => logs.push(`page error: ${e.message}`));
  await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 1, isMobile: true, hasTouch: true });

  const report = () => page.evaluate(() => window.blastline.report());
  async function waitFor(what, fn, seconds) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      const r = await report();
      if (r && fn(r)) return r;
      if (Date.now() > end) return r;
      await sleep(200);
    }
  }
  async function loadPage() {
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction('window.blastline && (window.blastline.ready || window.blastline.error)', { timeout: 90000 });
    return page.evaluate(() => ({ error: window.blastline.error, ms: window.blastline.firstFrameMs }));
  }
  async function at([fx, fy]) {
    const r = await page.evaluate(() => {
      const b = document.getElementById('canvas').getBoundingClientRect();
      return { x: b.left, y: b.top, w: b.width, h: b.height };
    });
    return [r.x + fx * r.w, r.y + fy * r.h];
  }
  async function throwOnce(holdMs) {
    const [x, y] = await at(AIM);
    await page.touchscreen.touchStart(x, y);
    await sleep(holdMs);
    await page.touchscreen.touchEnd();
  }

  // 1. The page loads and shows the menu.
  const first = await loadPage();
  if (!check('the page loads and draws', !first.error, first.error || `first frame after ${Math.round(first.ms)} ms`)) {
    console.log(logs.join('\n'));
    throw new Error('no game to test');
  }
  await sleep(1500);
  const shotPath = path.join(shotDir, 'blastline_web_menu.png');
  await page.screenshot({ path: shotPath });
  const stats = colourStats(decodePng(fs.readFileSync(shotPath)));
  check('the menu is on the screen', stats.colours >= 200 && stats.topShare < 0.6,
        `${stats.colours} colours, the commonest covers ${(stats.topShare * 100).toFixed(0)}%; ${shotPath}`);
  const menu = await report();
  check('the menu waits for a touch', menu.buildIndex === 0 && menu.levels.length === 0 && menu.page?.hidden === false);

  // 2. A touch on Play starts the level.
  const [px, py] = await at(PLAY);
  await page.touchscreen.tap(px, py);
  const playing = await waitFor('the level', (r) => r.analytics.some(([status]) => status === 'start'), 10);
  check('a touch on Play starts the level', playing.analytics.some(([status]) => status === 'start'),
        JSON.stringify(playing.analytics));

  // 3. A held touch and its release throw; the blast kills.
  let killed = null;
  for (let i = 0; i < 6 && !(killed && killed.deadPuppets > 0); i++) {
    await sleep(900);
    await throwOnce(400);
    killed = await waitFor('a kill', (r) => r.deadPuppets > 0, 4);
  }
  check('a held touch and release throws and kills', killed.deadPuppets > 0 && killed.input.presses >= 2,
        `${killed.deadPuppets} killed after ${killed.input.presses} presses`);

  // Play the level out (more throws until it is won), so the game stores coins and the next level.
  let won = killed;
  for (let i = 0; i < 12 && !won.levels.some((l) => l.outcome === 'won'); i++) {
    await throwOnce(350);
    won = await waitFor('the win', (r) => r.levels.some((l) => l.outcome === 'won'), 1.5);
  }
  const next = await waitFor('the next level', (r) => r.buildIndex === 1, 15);
  check('the level is won and the next one loads', next.buildIndex === 1 && next.coins > 0,
        `level ${next.buildIndex}, ${next.coins} coins`);

  // 4. A reload keeps the coins and the level.
  await sleep(1000);  // IndexedDB copies are asynchronous
  const again = await loadPage();
  const back = await waitFor('the stored level', (r) => r.buildIndex === 1, 10);
  check('a reload keeps the coins and the level', !again.error && back.coins === next.coins && back.buildIndex === 1,
        `before: level ${next.buildIndex}, ${next.coins} coins; after: level ${back.buildIndex}, ${back.coins} coins`);

  // 5. A hidden page stops the game; shown again it goes on.
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  const h1 = await report();
  await sleep(800);
  const h2 = await report();
  await setHidden(false);
  await sleep(800);
  const h3 = await report();
  check('a hidden page pauses', h1.page.hidden && h2.frames === h1.frames && h2.simSeconds === h1.simSeconds,
        `frames ${h1.frames} -> ${h2.frames} while hidden`);
  check('a shown page plays on', !h3.page.hidden && h3.frames > h2.frames && h3.page.hides === 1,
        `frames ${h2.frames} -> ${h3.frames} once shown`);
  exitCode = results.every(Boolean) ? 0 : 1;
  if (exitCode) console.log(`page log:\n${logs.join('\n')}`);
} catch (e) {
  check('the browser run', false, e.message);
} finally {
  await browser.close();
  server.kill();
  fs.rmSync(profile, { recursive: true, force: true });
}
const passed = results.filter(Boolean).length;
console.log(`${passed} passed, ${results.length - passed} failed`);
process.exit(exitCode);
