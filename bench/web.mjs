// The web build's figures (bench/web builds both builds and runs this):
//   web_download_mb     what a fresh browser profile receives from tools/serve-web on a first
//                       visit, as sent (compressed, headers included), counted by the browser: the
//                       page's own requests and its service worker's, once the worker is ready
//   web_first_frame_ms  from the page's start to its first drawn frame, headless chromium on
//                       127.0.0.1 with a fresh profile (median of 3 loads)
//   web_first_frame_10mbps_ms  the same over chromium's network emulation: 10 Mbps down, 5 up,
//                       70 ms round trip (median of 3 loads)
//   web_frame_ms        mean frame time while the autoplay bot plays the busiest crowd level
//                       (build index 14), 540x960, chromium's software WebGL 2, 6 s from 2 s in
//   web_frame_ms_dpr3   the same level and bot on a 390x844 phone at a device pixel ratio of 3
//                       (1170x2532 drawing buffer, the render scale adapting), 6 s from 4 s in;
//                       web_frame_dpr3_vs_dpr1 is it ÷ web_frame_ms (the goal: at most 1.25)
//   web_vs_native_sim   the headless simulation's speed under node ÷ the desktop build's, for
//                       1200 frames of the bot playing the same level (the median of 5 pairs
//                       of runs, desktop and node in turn, so that a drift of the machine's
//                       speed moves both sides of a pair)
//   node --no-experimental-fetch bench/web.mjs NATIVE_EXE WEB_BUILD_DIR REPO_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { frameMs, launch, loadPuppeteer, openGame, phonePage, report, serve, sleep } from '../tests/web/harness.mjs';

const [nativeExe, webDir, repo] = process.argv.slice(2);
const CROWD_LEVEL = 14;
const figure = (name, value, unit) => console.log(`figure: ${name} ${value} ${unit}`);

// Simulation speed: wall seconds inside the run (start-up not counted).
function simWall(cmd, args) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'blastline-bench-'));
  const r = spawnSync(cmd, [...args, '--headless', '--level', String(CROWD_LEVEL), '--autoplay', '--frames', '1200',
                            '--seed', '1', '--data-dir', dir, '--report', 'json'], { encoding: 'utf8' });
  fs.rmSync(dir, { recursive: true, force: true });
  const lines = r.stdout.trim().split('\n');
  const rep = JSON.parse(lines[lines.length - 1]);
  return rep.wallSeconds;
}
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const pairs = [];
for (let i = 0; i < 5; i++) {
  const nativeWall = simWall(nativeExe, []);
  const nodeWall = simWall(process.execPath, ['--no-experimental-fetch', path.join(webDir, '..', 'node', 'blastline_node.js')]);
  pairs.push({ nativeWall, nodeWall, ratio: nativeWall / nodeWall });
}
console.log(`1200 frames of level ${CROWD_LEVEL}: desktop ${median(pairs.map((p) => p.nativeWall)).toFixed(3)} s, ` +
            `node ${median(pairs.map((p) => p.nodeWall)).toFixed(3)} s (medians of 5; ratios ` +
            `${pairs.map((p) => p.ratio.toFixed(2)).join(', ')})`);
figure('web_vs_native_sim', median(pairs.map((p) => p.ratio)).toFixed(2), 'x');

// The browser.
const puppeteer = loadPuppeteer(repo);
if (!puppeteer) {
  console.log('no puppeteer-core (tools/web-deps): no browser figures');
  process.exit(1);
}
// Bytes received, as the browser counts them (transfer sizes of every request).
async function receivedBytes(browser, page) {
  const sum = () => [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
    .reduce((n, e) => n + (e.transferSize || 0), 0);
  let bytes = await page.evaluate(sum);
  for (const t of browser.targets()) {
    if (t.type() === 'service_worker') bytes += await (await t.worker()).evaluate(sum);
  }
  return bytes;
}
// First frames of 3 fresh profiles (and what the first received); `network` emulated if given.
async function firstFrames(network) {
  const firsts = [];
  let received = 0;
  for (let i = 0; i < 3; i++) {
    const chromium = await launch(puppeteer);
    const page = await phonePage(chromium.browser);
    if (network) await page.emulateNetworkConditions(network);
    const r = await openGame(page, server.url);
    r.times = await page.evaluate(() => window.blastline.times);
    if (!r.error && i === 0 && !network) {
      await page.waitForFunction('window.blastline.offline === "ready"', { timeout: 30000 }).catch(() => {});
      received = await receivedBytes(chromium.browser, page);
    }
    await chromium.close();
    if (r.error) throw new Error(r.error);
    firsts.push(r);
  }
  firsts.sort((a, b) => a.ms - b.ms);
  return { ms: firsts[1].ms, all: firsts.map((f) => f.ms), times: firsts[1].times, received };
}

const server = await serve(repo, webDir);
try {
  const loopback = await firstFrames(null);
  figure('web_download_mb', (loopback.received / 1e6).toFixed(2), 'MB');
  console.log(`first frames: ${loopback.all.map((m) => m.toFixed(0)).join(', ')} ms; the median's steps (ms from the ` +
              `page's start): ${JSON.stringify(loopback.times)}`);
  figure('web_first_frame_ms', loopback.ms.toFixed(0), 'ms');
  const slow = await firstFrames({ download: 10e6 / 8, upload: 5e6 / 8, latency: 70 });
  console.log(`first frames at 10 Mbps, 70 ms: ${slow.all.map((m) => m.toFixed(0)).join(', ')} ms; ` +
              `the median's steps: ${JSON.stringify(slow.times)}`);
  figure('web_first_frame_10mbps_ms', slow.ms.toFixed(0), 'ms');

  const chromium = await launch(puppeteer);
  const page = await phonePage(chromium.browser);
  const r = await openGame(page, `${server.url}?level=${CROWD_LEVEL}&autoplay&mute`);
  if (r.error) throw new Error(r.error);
  await sleep(2000);
  const a = await report(page);
  const t0 = Date.now();
  await sleep(6000);
  const b = await report(page);
  const ms = (Date.now() - t0) / Math.max(1, b.frames - a.frames);
  await chromium.close();
  console.log(`level ${CROWD_LEVEL}: ${b.frames - a.frames} frames in 6 s, ${b.render.drawCalls} draw calls`);
  figure('web_frame_ms', ms.toFixed(1), 'ms');

  // A ratio-3 phone: the scene's render scale settles, then the frames are timed.
  const dense = await launch(puppeteer);
  const phone = await phonePage(dense.browser, { width: 390, height: 844, deviceScaleFactor: 3 });
  const opened = await openGame(phone, `${server.url}?level=${CROWD_LEVEL}&autoplay&mute`);
  if (opened.error) throw new Error(opened.error);
  await sleep(4000);
  const msDense = await frameMs(phone, 6000);
  const drawn = (await report(phone)).render;
  await dense.close();
  console.log(`ratio 3: scene ${drawn.scene.join('x')} of ${drawn.framebuffer.join('x')} (scale ${drawn.scale}, ` +
              `${drawn.scaleChanges} changes)`);
  figure('web_frame_ms_dpr3', msDense.toFixed(1), 'ms');
  figure('web_frame_dpr3_vs_dpr1', (msDense / ms).toFixed(2), 'ratio');
} finally {
  server.stop();
}
