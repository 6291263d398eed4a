// The game in a phone-shaped headless chromium (software WebGL 2), served on
// 127.0.0.1 only: the page loads and shows the menu, a touch on Play starts the
// level, a held touch and its release throw and kill, the coins and the level to
// resume survive a reload, a hidden page stops the game, and phone shapes from 9:16 to
// 9:21 are filled at their pixel density with the touches landing where they show;
// a second tab waits for the first; a browser without WebGL 2 is told so; a hidden page
// is silent and comes back on the pause panel; a phone held sideways is asked to turn
// upright; no interface text is under 11 CSS px; at ratio 3 the render scale keeps the
// frame time near ratio 1; the same touches win level 1 at ratios 1 and 3.
//
//   node browser_test.mjs WEB_BUILD_DIR REPO_DIR [SHOT_DIR]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { decodePng, colourStats } from './png.mjs';
import { at, browserOrSkip, checks, finish, frameMs, launch, openGame, phonePage, playAt, playTouchScript,
         report as reportOf, serve, settledCoins, sleep, started, throwOnce, timeFrames, untilPlayed, untilStored,
         waitOn } from './harness.mjs';

const [webDir, repo, shotDir = os.tmpdir()] = process.argv.slice(2);
const puppeteer = browserOrSkip(webDir, repo);
const { check, results } = checks();
const server = await serve(repo, webDir);
const url = server.url;
const chromium = await launch(puppeteer);
let exitCode = 1;
try {
  const page = await phonePage(chromium.browser);
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => logs.push(`page error: ${e.message}`));
  const report = () => reportOf(page);
  const waitFor = (fn, seconds) => waitOn(page, fn, seconds);

  // 1. The page loads and shows the menu.
  const first = await openGame(page, url);
  if (!check('the page loads and draws', !first.error, first.error || `first frame after ${Math.round(first.ms)} ms`)) {
    console.log(logs.join('\n'));
    throw new Error('no game to test');
  }
  await untilPlayed(page, 1.5);
  const shotPath = path.join(shotDir, 'blastline_web_menu.png');
  await page.screenshot({ path: shotPath });
  const stats = colourStats(decodePng(fs.readFileSync(shotPath)));
  check('the menu is on the screen', stats.colours >= 200 && stats.topShare < 0.6,
        `${stats.colours} colours, the commonest covers ${(stats.topShare * 100).toFixed(0)}%; ${shotPath}`);
  const menu = await report();
  check('the menu waits for a touch', menu.buildIndex === 0 && menu.levels.length === 0 && menu.page?.hidden === false);

  // 2. A touch on Play starts the level.
  const [px, py] = await playAt(page);
  await page.touchscreen.tap(px, py);
  const playing = await waitFor(started, 60);
  check('a touch on Play starts the level', started(playing), JSON.stringify(playing.analytics));
  await page.waitForFunction('window.blastline.audioState() === "running"', { timeout: 10000 }).catch(() => {});
  const soundAfter = await page.evaluate(() => window.blastline.audioState());
  // (Headless chromium lets sound start without a gesture: this shows the sound runs, not the unlock.)
  check('the sound plays once touched', soundAfter === 'running' && playing.audio.device !== 'null',
        `${soundAfter}, ${playing.audio.device}`);

  // 3. A held touch and its release throw; the blast kills.
  let killed = null;
  for (let i = 0; i < 6 && !(killed && killed.deadPuppets > 0); i++) {
    await throwOnce(page, 0.4);
    const thrown = (await report()).simSeconds;
    killed = await waitFor((r) => r.deadPuppets > 0 || r.simSeconds >= thrown + 3, 60);
  }
  check('a held touch and release throws and kills', killed.deadPuppets > 0 && killed.input.presses >= 2,
        `${killed.deadPuppets} killed after ${killed.input.presses} presses`);

  // 4. A reload keeps the coins and the level: the kills' coins, and a level chosen
  // by the address (stored as the level to resume), come back on a plain reload.
  const paid = await settledCoins(page);
  await untilStored(page);  // IndexedDB copies are asynchronous
  const chosen = await openGame(page, `${url}?level=2`);
  const there = await waitFor((r) => r.buildIndex === 2, 60);
  await untilPlayed(page, there.simSeconds + 0.5);  // the level to resume is stored as it starts
  await untilStored(page);
  const again = await openGame(page, url);
  const back = await waitFor((r) => r.buildIndex === 2, 60);
  check('a reload keeps the coins and the level',
        !chosen.error && !again.error && paid.coins > 0 && there.coins === paid.coins && there.buildIndex === 2 &&
        back.coins === paid.coins && back.buildIndex === 2,
        `coins ${paid.coins} -> ${there.coins} -> ${back.coins}; level ${there.buildIndex} -> ${back.buildIndex}`);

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
  const h3 = await waitFor((r) => r.frames > h2.frames, 30);
  check('a hidden page pauses', h1.page.hidden && h2.frames === h1.frames && h2.simSeconds === h1.simSeconds,
        `frames ${h1.frames} -> ${h2.frames} while hidden`);
  check('a shown page plays on', !h3.page.hidden && h3.frames > h2.frames && h3.page.hides === 1,
        `frames ${h2.frames} -> ${h3.frames} once shown`);
  // 6. Phone shapes: the picture fills a 9:16 and a 9:21 screen (inside its safe area) at the
  // screen's pixel density, and the interface answers where the picture shows it.
  await page.close();
  for (const [w, h, dpr] of [[360, 640, 2], [412, 961, 3]]) {
    const phone = await phonePage(chromium.browser, { width: w, height: h, deviceScaleFactor: dpr });
    const opened = await openGame(phone, url);
    const shape = await phone.evaluate(() => {
      const c = document.getElementById('canvas');
      const b = c.getBoundingClientRect();
      return { cssW: b.width, cssH: b.height, bufW: c.width, bufH: c.height };
    });
    const r = await reportOf(phone);
    check(`a ${w}x${h} screen at ${dpr}x is filled sharply`, !opened.error && shape.cssW === w && shape.cssH === h &&
          shape.bufW === w * dpr && shape.bufH === h * dpr && r.render.framebuffer[0] === w * dpr,
          `canvas ${shape.cssW}x${shape.cssH}, drawn at ${shape.bufW}x${shape.bufH}`);
    await untilPlayed(phone, 1.5);  // the menu takes touches once it has faded in
    const [tx, ty] = await playAt(phone);
    await phone.touchscreen.tap(tx, ty);
    const tapped = await waitOn(phone, started, 60);
    check(`Play answers its touch on the ${w}x${h} screen`, started(tapped),
          `${tapped.frames} frames, ${tapped.input.presses} presses, ${tapped.ui.clicks} clicks`);
    await phone.screenshot({ path: path.join(shotDir, `blastline_web_${w}x${h}.png`) });
    await phone.close();
  }
  // A desktop window: the picture stands in the middle at 9:16, and the mouse's
  // click (its release heard on the whole window) lands on Play.
  const desk = await phonePage(chromium.browser, { width: 1280, height: 720, isMobile: false, hasTouch: false });
  await openGame(desk, url);
  const box = await desk.evaluate(() => {
    const b = document.getElementById('canvas').getBoundingClientRect();
    return { x: b.left, w: b.width, h: b.height };
  });
  await untilPlayed(desk, 1.5);
  const [mx, my] = await playAt(desk);
  await desk.mouse.click(mx, my, { delay: 50 });
  const clicked = await waitOn(desk, started, 60);
  check('a mouse click on Play in a wide window starts the level',
        Math.abs(box.w / box.h - 9 / 16) < 0.01 && box.x > 0 && started(clicked),
        `picture ${Math.round(box.w)}x${Math.round(box.h)} at x ${Math.round(box.x)}`);
  await desk.close();

  // 7. A second tab on the same browser says the game is open elsewhere and waits;
  // the first plays on with everything it had, and once it is closed the second
  // starts by itself with the same coins. With Web Locks, and without them (a page
  // that is not a secure context, as on a phone over the local network).
  for (const how of ['Web Locks', 'a channel']) {
    const tab = async () => {
      const p = await phonePage(chromium.browser);
      if (how === 'a channel') await p.evaluateOnNewDocument(() => { delete Navigator.prototype.locks; });
      return p;
    };
    const tab1 = await tab();
    await openGame(tab1, url);
    const before = await waitOn(tab1, (r) => r.frames > 0, 30);
    const tab2 = await tab();
    await tab2.goto(url, { waitUntil: 'load' });
    await tab2.waitForFunction('window.blastline && window.blastline.elsewhere', { timeout: 30000 }).catch(() => {});
    const waiting = await tab2.evaluate(() => ({
      elsewhere: window.blastline.elsewhere,
      started: !!(window.Module && window.Module.calledRun),
      text: document.getElementById('message').textContent,
    }));
    const firstOn = await waitOn(tab1, (r) => r.frames > before.frames, 30);
    check(`a second tab says the game is open elsewhere and waits (${how})`,
          waiting.elsewhere && !waiting.started && /already open in another tab/.test(waiting.text) &&
          firstOn.coins === before.coins, `${waiting.text} (first tab: ${before.coins} -> ${firstOn.coins} coins)`);
    await untilStored(tab1);
    await tab1.close();
    await tab2.waitForFunction('window.blastline.ready || window.blastline.error', { timeout: 90000 }).catch(() => {});
    const took = await waitOn(tab2, (r) => r.frames > 0, 30);
    check(`once the first tab is closed the second starts with its coins (${how})`,
          !!took && took.coins === before.coins, `${took?.coins} coins, ${before.coins} before`);
    await tab2.close();
  }

  // 8. Without WebGL 2 the page says so instead of loading.
  const old = await phonePage(chromium.browser);
  await old.evaluateOnNewDocument(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
    };
  });
  const refused = await openGame(old, url);
  const shown = await old.evaluate(() => document.getElementById('message').textContent);
  check('a browser without WebGL 2 gets a clear message', /WebGL 2/.test(refused.error || '') && shown === refused.error, shown);
  await old.close();

  // 9. A hidden game is quiet and waits: an analyser on everything the page sends to
  // its speakers reads silence while hidden, and back in the middle of a level the
  // pause panel waits for Resume.
  const quiet = await phonePage(chromium.browser);
  await quiet.evaluateOnNewDocument(() => {
    const connect = AudioNode.prototype.connect;
    AudioNode.prototype.connect = function (target, ...rest) {
      if (target instanceof AudioDestinationNode) {
        window.blastlineAnalyser = window.blastlineAnalyser || this.context.createAnalyser();
        connect.call(this, window.blastlineAnalyser);
      }
      return connect.call(this, target, ...rest);
    };
    window.blastlinePeak = () => {
      const a = window.blastlineAnalyser;
      if (!a) return -1;
      const samples = new Float32Array(a.fftSize);
      a.getFloatTimeDomainData(samples);
      return samples.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
    };
  });
  // The loudest the page sent over `ms`.
  const peakOver = async (ms) => {
    let peak = 0;
    for (const end = Date.now() + ms; Date.now() < end; await sleep(50)) {
      peak = Math.max(peak, await quiet.evaluate(() => window.blastlinePeak()));
    }
    return peak;
  };
  const hide = (hidden) => quiet.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await openGame(quiet, `${url}?level=0`);
  await untilPlayed(quiet, 1.5);
  await quiet.touchscreen.tap(...(await playAt(quiet)));
  await waitOn(quiet, started, 60);
  await untilPlayed(quiet, (await reportOf(quiet)).simSeconds + 1);  // the runner runs, and is heard
  const heard = await peakOver(1000);
  await hide(true);
  await sleep(300);  // the sound falls silent, then the audio stops
  const away = await peakOver(1000);
  const awayState = await quiet.evaluate(() => window.blastline.audioState());
  await hide(false);
  const returned = await waitOn(quiet, (r) => r.pausePanel?.resume && !r.application.paused, 30);
  check('a hidden page is silent', heard > 0.01 && away === 0 && awayState === 'suspended',
        `peak ${heard.toFixed(3)} playing, ${away.toFixed(3)} hidden; audio ${awayState}`);
  check('back mid-level, the pause panel waits', returned.pausePanel?.shown === true && !!returned.pausePanel.resume,
        JSON.stringify(returned.pausePanel));
  if (returned.pausePanel?.resume) {
    await quiet.screenshot({ path: path.join(shotDir, 'blastline_web_paused_after_return.png') });
    await quiet.touchscreen.tap(...(await at(quiet, returned.pausePanel.resume)));
    const resumed = await waitOn(quiet, (r) => !r.pausePanel.shown && r.audio.listenerGain === 1, 30);
    const state = await quiet.evaluate(() => window.blastline.audioState());
    check('Resume plays on, with its sound', !resumed.pausePanel.shown && resumed.audio.listenerGain === 1 &&
          state === 'running', `panel ${resumed.pausePanel.shown}, gain ${resumed.audio.listenerGain}, audio ${state}, ` +
          `${resumed.ui.clicks} clicks`);
  }
  await quiet.close();

  // 10. A phone held sideways shows the turn-upright screen with the game waiting under
  // it; upright again, it plays on. A tablet held sideways keeps the portrait game in
  // the middle. No text of the interface is under 11 CSS pixels.
  const turnShown = (p) => p.evaluate(() => {
    const t = document.getElementById('turn');
    const h = t.querySelector('h2'), small = t.querySelector('p');
    return { shown: getComputedStyle(t).display !== 'none', text: h.textContent,
             smallest: Math.min(parseFloat(getComputedStyle(h).fontSize), parseFloat(getComputedStyle(small).fontSize)) };
  });
  const sideways = await phonePage(chromium.browser, { width: 844, height: 390, deviceScaleFactor: 3 });
  await openGame(sideways, url);
  const turned = await turnShown(sideways);
  const s1 = await reportOf(sideways);
  await sleep(800);
  const s2 = await reportOf(sideways);
  check('a phone held sideways shows the turn-upright screen over a waiting game',
        turned.shown && /upright/i.test(turned.text) && turned.smallest >= 11 && s2.page.covered &&
        s2.application.paused && s2.frames === s1.frames,
        `${turned.text}, ${turned.smallest} px; frames ${s1.frames} -> ${s2.frames}`);
  await sideways.screenshot({ path: path.join(shotDir, 'blastline_web_sideways.png') });
  await sideways.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const upright = await waitOn(sideways, (r) => !r.page.covered && r.frames > s2.frames + 10, 30);
  check('turned upright, it plays on', !(await turnShown(sideways)).shown && !upright.page.covered &&
        upright.frames > s2.frames, `frames ${s2.frames} -> ${upright.frames}`);
  await sideways.close();
  const tablet = await phonePage(chromium.browser, { width: 1024, height: 768, deviceScaleFactor: 2 });
  await openGame(tablet, url);
  const tab = await tablet.evaluate(() => {
    const b = document.getElementById('canvas').getBoundingClientRect();
    return { x: b.left, w: b.width, h: b.height };
  });
  await untilPlayed(tablet, 1.5);
  const tabReport = await reportOf(tablet);
  check('a tablet held sideways keeps the portrait game in the middle',
        !(await turnShown(tablet)).shown && !tabReport.page.covered && Math.abs(tab.w / tab.h - 9 / 16) < 0.01 &&
        tab.x > 0, `picture ${Math.round(tab.w)}x${Math.round(tab.h)} at x ${Math.round(tab.x)}`);
  await tablet.close();
  for (const [w, h] of [[360, 640], [1280, 720]]) {
    const shape = await phonePage(chromium.browser, { width: w, height: h });
    await openGame(shape, url);
    await untilPlayed(shape, 1.5);
    const menuText = (await reportOf(shape)).ui.smallestText;
    await shape.touchscreen.tap(...(await playAt(shape)));
    const playText = (await waitOn(shape, started, 60)).ui.smallestText;
    check(`no interface text under 11 CSS px at ${w}x${h}`, menuText >= 11 && playText >= 11,
          `smallest ${menuText} px on the menu, ${playText} px in play`);
    await shape.close();
  }

  // 11. At a pixel ratio of 3 the adaptive render scale holds the frame time near the
  // ratio-1 figure (the busiest level, the bot playing; software WebGL pays by the pixel):
  // the scene comes down to no more pixels than the ratio-1 screen has, and its frames
  // take a fraction of those of the whole ratio-3 picture (?scale=1). Two rounds, each
  // case's faster one counts: a shared machine's load comes and goes.
  const cases = [[1, ''], [3, ''], [3, '&scale=1']];
  const frameTimes = cases.map(() => Infinity);
  let r3 = null;
  for (let round = 0; round < 2; round++) {
    for (const [i, [dpr, pin]] of cases.entries()) {
      const busy = await phonePage(chromium.browser, { width: 390, height: 844, deviceScaleFactor: dpr });
      await openGame(busy, `${url}?level=14&autoplay&mute${pin}`);
      await sleep(4000);  // the scale settles
      frameTimes[i] = Math.min(frameTimes[i], await frameMs(busy, 3000));
      if (i === 1) {
        r3 = (await reportOf(busy)).render;
        if (round === 0) await busy.screenshot({ path: path.join(shotDir, 'blastline_web_busiest_ratio3.png') });
      }
      await busy.close();
    }
  }
  const [ms1, ms3, msWhole] = frameTimes;
  check('at ratio 3 the scene scale holds the frame time near ratio 1',
        r3.framebuffer[0] === 1170 && r3.scene[0] * r3.scene[1] <= 390 * 844 && ms3 <= 0.6 * msWhole,
        `${ms1.toFixed(1)} ms at ratio 1, ${ms3.toFixed(1)} ms at ratio 3 (${(ms3 / ms1).toFixed(2)}x) with the ` +
        `scene at ${r3.scene.join('x')} (scale ${r3.scale}, step ${r3.scaleStep} of ${r3.lowestStep}), ` +
        `${msWhole.toFixed(1)} ms with every pixel`);
  // 12. The same touches win level 1 at a pixel ratio of 1 and of 3: level 1's throw
  // script (the one the headless campaign test plays), given by the browser's own touches
  // at its times on the game's clock, in a fresh profile each (the first run of the game,
  // as a new player meets it).
  const script = JSON.parse(fs.readFileSync(path.join(repo, 'tests', 'fixtures', 'campaign', 'level_01.json'), 'utf8'));
  const played = [];
  for (const dpr of [1, 3]) {
    const fresh = await chromium.browser.createBrowserContext();
    const p = await phonePage(fresh, { width: 390, height: 844, deviceScaleFactor: dpr });
    await timeFrames(p);
    await openGame(p, `${url}?level=0`);
    const ended = (r) => !!r?.levels?.some((l) => l.buildIndex === 0);
    await playTouchScript(p, script.events, ended);
    const r = await waitOn(p, ended, 60);
    const level = r.levels?.find((l) => l.buildIndex === 0);
    played.push({
      won: level?.outcome === 'won',
      text: `ratio ${dpr}: ${level?.outcome ?? 'not over'} after ${level?.seconds.toFixed(1)} s, ` +
            `${r.input.presses} presses, ${(r.frames / r.wallSeconds).toFixed(0)} frames/s, scale ${r.render.scale.toFixed(2)}`,
    });
    await fresh.close();
  }
  check('the same touches win level 1 at pixel ratios 1 and 3', played.every((x) => x.won),
        played.map((x) => x.text).join('; '));

  exitCode = results.every(Boolean) ? 0 : 1;
  if (exitCode) console.log(`page log:\n${logs.join('\n')}`);
} catch (e) {
  check('the browser run', false, e.message);
} finally {
  await chromium.close();
  server.stop();
}
finish(results, exitCode);
