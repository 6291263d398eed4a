// What the web gets from the served folder, in headless chromium on 127.0.0.1:
// the folder holds only what the page loads and nothing of the machine that built
// it; the answers carry the encodings, types and cache lifetimes the page is built
// for; every sound the page makes is the desktop's baked sound, bit for bit; a first
// visit fills the service worker, so that offline a reload starts the game, keeps
// the coins and plays level 1; and a changed build replaces the kept one on the
// next visit. Serves a copy of the folder (the changed build is made in it).
//
//   node served_test.mjs WEB_BUILD_DIR REPO_DIR DESKTOP_BUILD_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { browserOrSkip, checks, finish, launch, openGame, phonePage, playAt, report, serve, settledCoins, started, throwOnce,
         untilPlayed, untilStored, waitOn } from './harness.mjs';

const [webDir, repo, desktopBuild] = process.argv.slice(2);
const puppeteer = browserOrSkip(webDir, repo);
const { check, results } = checks();

// 1. The folder: the page's files, their .br/.gz, nothing else; no path of the builder.
const NAMED = /^(page|blastline)\.[0-9a-f]{12}\.(js|wasm|data)$/;
const FIXED = ['index.html', 'sw.js', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];
const files = fs.readdirSync(webDir);
const strays = files.filter((f) => !FIXED.includes(f.replace(/\.(br|gz)$/, '')) && !NAMED.test(f.replace(/\.(br|gz)$/, '')));
check('the served folder holds only what the page loads', strays.length === 0 && files.filter((f) => NAMED.test(f)).length === 4,
      strays.length ? `also: ${strays.join(', ')}` : `${files.length} files`);
const builder = [path.resolve(repo), path.resolve(webDir, '..'), fs.realpathSync(repo), '/usr/include/']
  .map((p) => Buffer.from(p));
const leaks = files.filter((f) => !/\.(br|gz)$/.test(f))
  .filter((f) => { const b = fs.readFileSync(path.join(webDir, f)); return builder.some((p) => b.includes(p)); });
check('no path of the building machine is in the served files', leaks.length === 0, leaks.join(', '));

// The changed build is made in a copy (same times, so its compressed files are reused).
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'blastline-served-'));
const served = path.join(tmp, 'web');
fs.cpSync(webDir, served, { recursive: true, preserveTimestamps: true });
const server = await serve(repo, served);
const chromium = await launch(puppeteer);
let exitCode = 1;
try {
  const page = await phonePage(chromium.browser);
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  const answers = new Map();  // file name -> response headers
  page.on('response', (r) => answers.set(new URL(r.url()).pathname.slice(1) || 'index.html', r.headers()));

  // 2. A first visit: the answers' headers.
  const first = await openGame(page, server.url);
  if (!check('the page loads and draws', !first.error, first.error || `first frame after ${Math.round(first.ms)} ms`)) {
    throw new Error(logs.join('\n'));
  }
  const named = files.filter((f) => NAMED.test(f));
  const headerProblems = [];
  for (const f of ['index.html', ...named]) {
    const h = answers.get(f);
    if (!h) { headerProblems.push(`${f}: not asked for`); continue; }
    const forever = NAMED.test(f);
    if (h['cache-control'] !== (forever ? 'public, max-age=31536000, immutable' : 'no-cache')) headerProblems.push(`${f}: cache-control ${h['cache-control']}`);
    if (!['br', 'gzip'].includes(h['content-encoding'])) headerProblems.push(`${f}: content-encoding ${h['content-encoding']}`);
    if (f.endsWith('.wasm') && h['content-type'] !== 'application/wasm') headerProblems.push(`${f}: content-type ${h['content-type']}`);
  }
  check('the answers are compressed, typed and cached as built', headerProblems.length === 0,
        headerProblems.join('; ') || `${answers.get('index.html')['content-encoding']}; ${named.join(', ')}`);
  check('the cut fonts draw every sign', !logs.some((l) => /has no glyph/.test(l)), logs.filter((l) => /glyph/.test(l)).join('; '));

  // 3. Sounds: what the page made from the recipes is what the desktop baked.
  const digests = JSON.parse(await page.evaluate(() => Module.ccall('blastline_sound_digests', 'string', [], [])));
  const bakedDir = path.join(desktopBuild, 'sounds');
  const soundProblems = [];
  const recipes = fs.readdirSync(path.join(repo, 'assets', 'sounds')).filter((f) => f.endsWith('.json'));
  for (const recipe of recipes) {
    const stem = recipe.slice(0, -5);
    const baked = fs.existsSync(bakedDir) ? fs.readdirSync(bakedDir).filter((f) => f.startsWith(stem + '-') && f.endsWith('.pcm')) : [];
    if (baked.length !== 1) { soundProblems.push(`${stem}: ${baked.length} baked files in ${bakedDir}`); continue; }
    const bytes = fs.readFileSync(path.join(bakedDir, baked[0]));
    let h = 0x811c9dc5;
    for (let i = 32; i < bytes.length; i++) h = Math.imul(h ^ bytes[i], 16777619) >>> 0;
    const want = `${bytes.readUInt32LE(16)} ${(bytes.length - 32) / 4} ${h.toString(16).padStart(8, '0')}`;
    if (digests[stem] !== want) soundProblems.push(`${stem}: page ${digests[stem]}, desktop ${want}`);
  }
  check('every sound the page makes is the desktop\'s baked sound', recipes.length > 0 && soundProblems.length === 0,
        soundProblems.join('; ') || `${recipes.length} sounds`);

  // 4. The service worker keeps this version; the game earns coins online.
  const kept = async (p) => p.evaluate(async () => {
    const names = (await caches.keys()).filter((n) => n.startsWith('blastline-'));
    const urls = names.length === 1 ? (await (await caches.open(names[0])).keys()).map((r) => new URL(r.url).pathname) : [];
    return { names, urls };
  });
  await page.waitForFunction('window.blastline.offline === "ready"', { timeout: 60000 }).catch(() => {});
  const filled = await kept(page);
  check('a first visit fills the service worker', filled.names.length === 1 &&
        named.every((f) => filled.urls.includes('/' + f)) && filled.urls.includes('/'),
        `${filled.names.join(', ')}: ${filled.urls.length} files`);
  await untilPlayed(page, 1.5);
  const askedBefore = await page.evaluate(() => window.blastline.persisted);
  await page.touchscreen.tap(...(await playAt(page)));
  await waitOn(page, started, 60);
  const full = await page.evaluate(() => document.fullscreenElement === document.documentElement);
  check('the first tap takes the whole screen', full);
  let killed = null;
  for (let i = 0; i < 6 && !(killed && killed.deadPuppets > 0); i++) {
    await throwOnce(page, 0.4);
    const thrown = (await report(page)).simSeconds;
    killed = await waitOn(page, (r) => r.deadPuppets > 0 || r.simSeconds >= thrown + 3, 60);
  }
  const paid = await settledCoins(page);
  await untilStored(page);
  const askedAfter = await page.evaluate(() => window.blastline.persisted);
  check('the browser is asked to keep the saves once there are coins', askedBefore === null && askedAfter !== null,
        `before: ${askedBefore}, with ${paid.coins} coins: ${askedAfter}`);

  // 5. Offline: a reload starts the game from the kept files, with the coins, and plays level 1.
  await page.setOfflineMode(true);
  const offline = await openGame(page, server.url);
  const back = await waitOn(page, (r) => r.frames > 10, 30);
  await untilPlayed(page, 1.5);  // the menu takes touches once it has faded in
  await page.touchscreen.tap(...(await playAt(page)));
  const playing = await waitOn(page, started, 60);
  await throwOnce(page, 0.4);
  const thrown = await waitOn(page, (r) => r.input.presses >= 2, 20);
  check('offline, a reload starts the game, keeps the coins and plays level 1',
        !offline.error && paid.coins > 0 && back.coins === paid.coins && started(playing) && playing.buildIndex === 0 &&
        thrown.input.presses >= 2,
        offline.error || `coins ${paid.coins} -> ${back.coins}, level ${playing.buildIndex + 1} ${started(playing) ? 'started' : 'not started'}, ${thrown.input.presses} presses`);

  // 6. A changed build replaces the kept one on the next visit (online again).
  await page.setOfflineMode(false);
  const made = spawnSync(path.join(repo, 'tools', 'web_dist'), [path.resolve(webDir, '..'), '--out', served, '--note', 'a changed build'],
                         { encoding: 'utf8' });
  const newPage = fs.readdirSync(served).find((f) => /^page\.[0-9a-f]{12}\.js$/.test(f));
  const oldPage = named.find((f) => f.startsWith('page.'));
  await openGame(page, server.url);
  await page.waitForFunction(async (old) => {
    const names = (await caches.keys()).filter((n) => n.startsWith('blastline-'));
    return names.length === 1 && names[0] !== old;
  }, { timeout: 60000, polling: 250 }, filled.names[0]).catch(() => {});
  const renewed = await kept(page);
  const running = await page.evaluate(() => [...document.scripts].map((s) => s.getAttribute('src')).filter(Boolean));
  check('a changed build replaces the kept one on the next visit',
        made.status === 0 && newPage && newPage !== oldPage && running.includes(newPage) && renewed.names.length === 1 &&
        renewed.names[0] !== filled.names[0] && renewed.urls.includes('/' + newPage) && !renewed.urls.includes('/' + oldPage),
        `${made.stderr || ''}${oldPage} -> ${newPage}; kept ${renewed.names.join(', ')}`);
  await page.setOfflineMode(true);
  const again = await openGame(page, server.url);
  const againScripts = await page.evaluate(() => [...document.scripts].map((s) => s.getAttribute('src')).filter(Boolean));
  check('offline, the new build starts', !again.error && againScripts.includes(newPage), again.error || newPage);
  exitCode = results.every(Boolean) ? 0 : 1;
  if (exitCode) console.log(`page log:\n${logs.join('\n')}`);
} catch (e) {
  check('the browser run', false, e.message);
} finally {
  await chromium.close();
  server.stop();
  fs.rmSync(tmp, { recursive: true, force: true });
}
finish(results, exitCode);
