// The web build under node plays like the desktop build: the same level, seed and
// scripted input give the same --report json (all but the wall-clock time), and
// a corrupt save store falls back to the defaults and is kept aside on both.
//
//   node --no-experimental-fetch node_report.mjs NATIVE_EXE NODE_JS FIXTURE_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const [nativeExe, nodeJs, fixtures] = process.argv.slice(2);
if (!fs.existsSync(nodeJs)) {
  console.log(`skipped: no web build at ${nodeJs} (tools/web-deps, then cmake --preset web && cmake --build build-web)`);
  process.exit(process.env.BLASTLINE_WEB_REQUIRED ? 1 : 77);
}

function run(cmd, args, dataDir) {
  const r = spawnSync(cmd, [...args, '--headless', '--data-dir', dataDir, '--report', 'json'], { encoding: 'utf8', timeout: 120000 });
  const lines = (r.stdout || '').trim().split('\n');
  let report = null;
  try { report = JSON.parse(lines[lines.length - 1]); } catch { /* reported below */ }
  if (report) delete report.wallSeconds;
  return { code: r.status, report, out: (r.stdout || '') + (r.stderr || '') };
}
const native = (args, dir) => run(nativeExe, args, dir);
const web = (args, dir) => run(process.execPath, ['--no-experimental-fetch', nodeJs, ...args], dir);

function diff(a, b) {
  const keys = new Set([...Object.keys(a || {}), ...Object.keys(b || {})]);
  return [...keys].filter((k) => JSON.stringify(a?.[k]) !== JSON.stringify(b?.[k]))
    .map((k) => `  ${k}: desktop ${JSON.stringify(a?.[k])}, web ${JSON.stringify(b?.[k])}`);
}

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'blastline-web-'));
const cases = [
  { name: 'level 1, seed 1, throws', args: ['--level', '0', '--seed', '1', '--frames', '900', '--input', path.join(fixtures, 'level_01_throws.json')],
    check: (r) => r.levels?.length === 1 && r.levels[0].outcome === 'won' && r.coins > 0 },
  { name: 'menu, seed 7, untouched', args: ['--level', '0', '--seed', '7', '--frames', '300'], check: (r) => r.frames === 300 },
  { name: 'corrupt save store', args: ['--level', '0', '--seed', '1', '--frames', '120'], corrupt: true,
    check: (r, dir) => r.coins === 0 && r.buildIndex === 0 && fs.readdirSync(dir).some((f) => f.startsWith('save.db.corrupt-')) },
];
let passed = 0, failed = 0;
for (const c of cases) {
  const dirs = ['desktop', 'web'].map((k) => {
    const d = path.join(tmp, `${c.name.replace(/\W+/g, '_')}_${k}`);
    fs.mkdirSync(d, { recursive: true });
    if (c.corrupt) fs.writeFileSync(path.join(d, 'save.db'), 'this is not a save store\n'.repeat(40));
    return d;
  });
  const a = native(c.args, dirs[0]);
  const b = web(c.args, dirs[1]);
  const problems = [];
  if (a.code !== 0 || !a.report) problems.push(`  desktop run failed (exit ${a.code}):\n${a.out}`);
  if (b.code !== 0 || !b.report) problems.push(`  web run failed (exit ${b.code}):\n${b.out}`);
  if (!problems.length) {
    problems.push(...diff(a.report, b.report));
    if (!c.check(a.report, dirs[0])) problems.push(`  desktop report is not what the case expects: ${JSON.stringify(a.report)}`);
    if (!c.check(b.report, dirs[1])) problems.push(`  web report is not what the case expects: ${JSON.stringify(b.report)}`);
  }
  if (problems.length) {
    failed++;
    console.log(`FAIL ${c.name}\n${problems.join('\n')}`);
  } else {
    passed++;
    console.log(`ok   ${c.name}`);
  }
}
fs.rmSync(tmp, { recursive: true, force: true });
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
