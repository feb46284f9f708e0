// The browser build played in headless Chromium (WebGL 2 through SwiftShader), served from a
// loopback-only server this script starts and stops. Run by `make test-web`:
//   node tests/web/run.mjs BUILD_WEB_DIR SCREENSHOT_DIR
// Checks what the page reports (the game's state through its read-only page functions) and
// writes screenshots to look at. Exit status 0 when every check passed.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const [root, shots] = [path.resolve(process.argv[2] || 'build-web'), path.resolve(process.argv[3] || 'build-web/shots')];
const require = createRequire(path.join(root, 'node', 'package.json'));
const { chromium } = require('playwright-core');
fs.mkdirSync(shots, { recursive: true });

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.json': 'application/json' };
const served = new Set(['tidemaw.html', 'tidemaw.js', 'tidemaw.wasm', 'tidemaw.data']);
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '');
  if (!served.has(name)) { res.writeHead(404); res.end(); return; }
  const file = path.join(root, name);
  res.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream',
                       'Content-Length': fs.statSync(file).size });
  fs.createReadStream(file).pipe(res);
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
// No adverts: a run repeats exactly, as headless runs on the desktop do.
const url = `http://127.0.0.1:${server.address().port}/tidemaw.html?ads=none`;

let failures = 0;
const results = {};
function check(ok, what, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail !== undefined ? ': ' + JSON.stringify(detail) : ''}`);
  if (!ok) failures++;
}

const launch = { executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
                 args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
                        '--autoplay-policy=no-user-gesture-required'] };
const state = (page) => page.evaluate(() => JSON.parse(Module.ccall('tidemaw_state', 'string', [], [])));
const object = (page, p) => page.evaluate((q) => JSON.parse(Module.ccall('tidemaw_object', 'string', ['string'], [q])), p);
const rect = (page, p) => page.evaluate((q) => JSON.parse(Module.ccall('tidemaw_ui_rect', 'string', ['string'], [q])), p);
const firstFrame = (page) => page.waitForFunction(() => document.body.dataset.firstFrameMs !== undefined, null, { timeout: 60000 });
const sceneIs = (page, name) => page.waitForFunction((n) => {
  try { return JSON.parse(Module.ccall('tidemaw_state', 'string', [], [])).scene === n; } catch (e) { return false; }
}, name, { timeout: 30000 });
const frames = async (page, n) => {
  const start = (await state(page)).frames;
  await page.waitForFunction((t) => JSON.parse(Module.ccall('tidemaw_state', 'string', [], [])).frames >= t, start + n, { timeout: 60000 });
};
const distance = (a, b) => Math.hypot(a[0] - b[0], a[2] - b[2]);

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tidemaw-web-'));
try {
  // ---- desktop size: menu, play, walk by keys, progress kept over a reload ----
  const desk = await chromium.launchPersistentContext(profile, { ...launch, viewport: { width: 1280, height: 720 } });
  const page = desk.pages()[0] || await desk.newPage();
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => logs.push('page error: ' + e.message));
  await page.goto(url);
  await firstFrame(page);
  results.firstMenuFrameMs = Number(await page.evaluate(() => document.body.dataset.firstFrameMs));
  check(results.firstMenuFrameMs < 5000, 'first menu frame within 5 s', results.firstMenuFrameMs);
  let s = await state(page);
  check(s.scene === 'menu', 'the menu scene runs', s.scene);
  await frames(page, 30);
  await page.screenshot({ path: path.join(shots, 'web-menu.png') });

  // Return starts the highest open mission, as on the desktop.
  await page.keyboard.press('Enter');
  await sceneIs(page, 'Zividav Azorazi');
  check(true, 'Return starts the savanna');
  await frames(page, 20);
  // A fresh store shows the tutorial; Escape leaves it (and stores that it was seen).
  await page.keyboard.press('Escape');
  await frames(page, 20);
  s = await state(page);
  check(s.prefs.TutorialCompleted === 1, 'leaving the tutorial is stored', s.prefs.TutorialCompleted);
  // Then the controls, once: Enter puts them away.
  check((await rect(page, 'HUD/Controls/Panel/Card')) !== null, 'the controls card follows the tutorial');
  await page.keyboard.press('Enter');
  await frames(page, 10);
  s = await state(page);
  check((await rect(page, 'HUD/Controls/Panel/Card')) === null && s.prefs.ControlsShown === 1, 'Enter puts the card away for good', s.prefs);
  const before = s.player;
  await page.keyboard.down('KeyW');
  await frames(page, 150);
  await page.keyboard.up('KeyW');
  s = await state(page);
  results.walkedMetres = distance(before, s.player);
  check(results.walkedMetres > 3, 'W walks the crocodile', results.walkedMetres);
  await page.screenshot({ path: path.join(shots, 'web-play.png') });

  // Frame rate of the play scene at 1280x720 while standing.
  const f0 = await state(page), t0 = Date.now();
  await page.waitForTimeout(5000);
  const f1 = await state(page);
  results.playFps = (f1.frames - f0.frames) / ((Date.now() - t0) / 1000);
  console.log(`play scene in headless Chromium at 1280x720: ${results.playFps.toFixed(1)} fps`);

  // Saves reach IndexedDB; a reload reads them back.
  await page.waitForFunction(() => (Module.tidemawSyncs || 0) > 0, null, { timeout: 10000 });
  await page.reload();
  await firstFrame(page);
  s = await state(page);
  check(s.prefs.TutorialCompleted === 1, 'a reload keeps the progress', s.prefs);
  const bad = logs.filter((l) => /error|abort|exception/i.test(l) && !/dbus/i.test(l));
  check(bad.length === 0, 'no errors on the page console', bad.slice(0, 5));
  await desk.close();

  // ---- phone size, touch: the on-screen stick and buttons, a tap on bite bites ----
  const phone = await chromium.launch(launch);
  const ctx = await phone.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  const tap = async (p, what) => {
    const r = await rect(p, what);
    check(r !== null, `${what} is on screen`, r);
    if (r) await p.touchscreen.tap(r[0] + r[2] / 2, r[1] + r[3] / 2);
    return r;
  };
  const mobile = await ctx.newPage();
  await mobile.goto(url);
  await firstFrame(mobile);
  await frames(mobile, 10);
  await tap(mobile, 'Canvas/Buttons/Continue');
  await sceneIs(mobile, 'Zividav Azorazi');
  await frames(mobile, 20);
  await tap(mobile, 'HUD/Tutorial/Skip');
  await frames(mobile, 20);
  for (const what of ['HUD/Stick', 'HUD/Actions/Attack', 'HUD/Actions/Jump', 'HUD/Actions/Dash']) {
    const r = await rect(mobile, what);
    check(r && r[0] >= 0 && r[1] >= 0 && r[0] + r[2] <= 390 && r[1] + r[3] <= 844, `${what} shows on a 390x844 screen`, r);
  }
  await mobile.screenshot({ path: path.join(shots, 'web-phone.png') });
  const biteBefore = await object(mobile, 'HUD/Actions/Attack');
  await tap(mobile, 'HUD/Actions/Attack');
  await frames(mobile, 3);
  const biteAfter = await object(mobile, 'HUD/Actions/Attack');
  check(JSON.stringify(biteBefore) !== JSON.stringify(biteAfter), 'a tap on bite bites (its cooldown starts)');
  await mobile.screenshot({ path: path.join(shots, 'web-phone-bite.png') });
  await phone.close();
} catch (e) {
  check(false, 'the run', String(e && e.stack || e));
} finally {
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
fs.writeFileSync(path.join(shots, 'web-results.json'), JSON.stringify(results, null, 2) + '\n');
console.log(failures ? `${failures} check(s) failed` : 'all browser checks passed');
process.exit(failures ? 1 : 0);
