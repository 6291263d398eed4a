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

// tools/serve-web on loopback; resolves to { url, stop }.
export function serve(repo, webDir) {
  const server = spawn('python3', [path.join(repo, 'tools', 'serve-web'), webDir, '--host', '127.0.0.1', '--port', '0'],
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
