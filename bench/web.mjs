// The web build's figures (bench/web builds both builds and runs this):
//   web_download_mb     what a player downloads, gzip -9: the page, blastline.js, .wasm and .data
//   web_first_frame_ms  from the page's start to its first drawn frame, headless chromium on
//                       127.0.0.1 with a fresh profile (median of 3 loads)
//   web_frame_ms        mean frame time while the autoplay bot plays the busiest crowd level
//                       (build index 14), 540x960, chromium's software WebGL 2, 6 s from 2 s in
//   web_vs_native_sim   the headless simulation's speed under node ÷ the desktop build's, for
//                       1200 frames of the bot playing the same level (one run each)
//   node --no-experimental-fetch bench/web.mjs NATIVE_EXE WEB_BUILD_DIR REPO_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { launch, loadPuppeteer, openGame, phonePage, report, serve, sleep } from '../tests/web/harness.mjs';

const [nativeExe, webDir, repo] = process.argv.slice(2);
const CROWD_LEVEL = 14;
const figure = (name, value, unit) => console.log(`figure: ${name} ${value} ${unit}`);

// Download.
let bytes = 0;
for (const f of ['index.html', 'page.js', 'blastline.js', 'blastline.wasm', 'blastline.data']) {
  bytes += zlib.gzipSync(fs.readFileSync(path.join(webDir, f)), { level: 9 }).length;
}
figure('web_download_mb', (bytes / 1e6).toFixed(2), 'MB');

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
const nativeWall = simWall(nativeExe, []);
const nodeWall = simWall(process.execPath, ['--no-experimental-fetch', path.join(webDir, 'blastline_node.js')]);
console.log(`1200 frames of level ${CROWD_LEVEL}: desktop ${nativeWall.toFixed(3)} s, node ${nodeWall.toFixed(3)} s`);
figure('web_vs_native_sim', (nativeWall / nodeWall).toFixed(2), 'x');

// The browser.
const puppeteer = loadPuppeteer(repo);
if (!puppeteer) {
  console.log('no puppeteer-core (tools/web-deps): no browser figures');
  process.exit(1);
}
const server = await serve(repo, webDir);
try {
  const firsts = [];
  for (let i = 0; i < 3; i++) {
    const chromium = await launch(puppeteer);
    const page = await phonePage(chromium.browser);
    const r = await openGame(page, server.url);
    await chromium.close();
    if (r.error) throw new Error(r.error);
    firsts.push(r.ms);
  }
  firsts.sort((a, b) => a - b);
  console.log(`first frames: ${firsts.map((m) => m.toFixed(0)).join(', ')} ms`);
  figure('web_first_frame_ms', firsts[1].toFixed(0), 'ms');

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
} finally {
  server.stop();
}
