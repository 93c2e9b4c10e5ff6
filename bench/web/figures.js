// The browser build's figures beside their goals, in Debian's headless chromium (SwiftShader WebGL 2)
// on this machine: node bench/web/figures.js WEB MINIMAL NATIVE_BINARY [DISPLAY]
//   WEB            build/web (the game's page)
//   MINIMAL        the minimal SDL2 + WebGL 2 page built with the same toolchain (the load yardstick)
//   NATIVE_BINARY  the release build's pocketrace, for the native side of the comparisons
//   DISPLAY        an X display for the native window's frame figure (skipped without one)
// Run by scripts/web-bench.sh. Prints figures; judges nothing.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawn } = require('child_process');
const h = require('../../tests/web/harness');

const [webFolder, minimalFolder, nativeBinary, display] = process.argv.slice(2);
const track = 'Track_Meadow';
// Both sides of the frame figure step the game by the same fixed time each frame, so a frame holds the
// same simulation work however fast each draws.
const kFrameTime = '0.016667';
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const row = (name, value, goal, ok) => console.log(`${name.padEnd(44)} ${value.padEnd(30)} goal ${goal.padEnd(14)} ${ok ? 'met' : 'NOT met'}`);

function sizes() {
  let total = 0;
  const parts = [];
  for (const f of ['pocketrace.wasm', 'pocketrace.js', 'pocketrace.data', 'index.html']) {
    const bytes = fs.statSync(path.join(webFolder, f)).size;
    total += bytes;
    parts.push(`${f} ${(bytes / 1e6).toFixed(2)} MB`);
  }
  console.log('download: ' + parts.join(', '));
  row('download (wasm + js + data + page)', `${(total / 1e6).toFixed(2)} MB`, '<= 20 MB', total <= 20e6);
}

// Milliseconds from navigation to the moment `readyInPage` (checked in the page each animation frame)
// sets window.readyAt; window.firstFrameAt, where it sets one, is kept in loadTimes.firstFrames.
async function loadTimes(browser, url, readyInPage, runs) {
  const times = [];
  loadTimes.firstFrames = [];
  for (let i = 0; i < runs; ++i) {
    const context = await browser.createBrowserContext();  // nothing cached from the run before
    const page = await context.newPage();
    await page.setViewport({ width: 1280, height: 720 });
    await page.evaluateOnNewDocument(readyInPage);
    await page.goto(url);
    await page.waitForFunction(() => window.readyAt !== undefined, { timeout: 120000, polling: 50 });
    times.push(await page.evaluate(() => window.readyAt));
    const first = await page.evaluate(() => window.firstFrameAt);
    if (first !== undefined) loadTimes.firstFrames.push(first);
    await context.close();
  }
  return times;
}

// loadTimes of two pages taken in turns, one load of each at a time, so that a change in the shared
// machine's load falls on both sides of the ratio alike.
async function loadTimesInTurns(browser, a, b, runs) {
  const ta = [], tb = [];
  for (let i = 0; i < runs; ++i) {
    ta.push(...(await loadTimes(browser, a.url, a.ready, 1)));
    tb.push(...(await loadTimes(browser, b.url, b.ready, 1)));
  }
  return [ta, tb];
}

// In the page: firstFrameAt once the game has run its first frame, readyAt once it has run a frame of
// the menu (the scene the native start-up figure opens; through the boot screen it is the first frame
// after the boot screen's hold).
function gameMenuShown() {
  let menuFrom = -1;  // the frame count when the menu scene was first seen
  const check = () => {
    try {
      if (window.Module && Module.calledRun) {
        const frames = Module.ccall('pocketrace_frames', 'number', [], []);
        if (window.firstFrameAt === undefined && frames >= 1) window.firstFrameAt = performance.now();
        if (menuFrom < 0 && Module.ccall('pocketrace_scene', 'string', [], []) === 'Menu') menuFrom = frames;
        // A frame run after the menu was seen has drawn it (a run of ?scene=Menu sees it before frame 1).
        if (menuFrom >= 0 && frames > menuFrom) {
          window.readyAt = performance.now();
          return;
        }
      }
    } catch (e) { /* not running yet */ }
    requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
}

function minimalFirstFrame() {
  const log = console.log.bind(console);
  console.log = (...a) => {
    if (String(a[0]).includes('minimal: first frame') && window.readyAt === undefined) window.readyAt = performance.now();
    log(...a);
  };
}

function nativeRace() {
  const prefs = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'pocketrace-bench-')), 'prefs.sqlite');
  const out = execFileSync(nativeBinary, ['--headless', '--race', '--track', track, '--laps', '1', '--seed', '7',
    '--json', '--prefs', prefs], { encoding: 'utf8' });
  return JSON.parse(out);
}

async function webRace(browser, url) {
  const page = await h.openGame(browser, url, `headless=1&race=${track}&laps=1&seed=7`, { width: 640, height: 360 });
  const until = Date.now() + 600000;
  for (;;) {
    const all = page.lines.join('\n');
    const start = all.indexOf('{\n'), end = all.lastIndexOf('\n}');
    if (start >= 0 && end > start) {
      try {
        const r = JSON.parse(all.slice(start, end + 2));
        await page.close();
        return r;
      } catch { /* not whole yet */ }
    }
    if (Date.now() > until) throw new Error('the headless race in the page gave no result');
    await h.sleep(500);
  }
}

// The mean CPU ms of a frame, from the second window of `frames` frames of a driven race (the first
// holds the loading and the shader builds).
function statsFrom(lines) {
  const seen = lines.filter((l) => l.startsWith('frame-stats:'));
  if (seen.length < 2) return null;
  const m = /cpu_ms_mean=([\d.]+) cpu_ms_p50=([\d.]+) cpu_ms_p90=([\d.]+)/.exec(seen[1]);
  return m ? { mean: Number(m[1]), p50: Number(m[2]), p90: Number(m[3]), line: seen[1] } : null;
}

async function webFrame(browser, url, frames) {
  const page = await h.openGame(browser, url, `race=${track}&laps=3&autodrive=1&frameStats=${frames}&frameTime=${kFrameTime}`);
  const until = Date.now() + 600000;
  let stats = null;
  while (!(stats = statsFrom(page.lines))) {
    if (Date.now() > until) throw new Error('no frame figures from the page');
    await h.sleep(500);
  }
  await page.close();
  return stats;
}

function nativeFrame(frames) {
  return new Promise((resolve, reject) => {
    const prefs = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'pocketrace-bench-')), 'prefs.sqlite');
    const child = spawn(nativeBinary, ['--race', '--track', track, '--laps', '3', '--autodrive', '--size', '1280x720',
      '--frame-stats', String(frames), '--frame-time', kFrameTime, '--prefs', prefs], { env: { ...process.env, DISPLAY: display } });
    const lines = [];
    let buffer = '';
    child.stdout.on('data', (d) => {
      buffer += d;
      const parts = buffer.split('\n');
      buffer = parts.pop();
      lines.push(...parts);
      const stats = statsFrom(lines);
      if (stats) {
        child.kill();
        resolve(stats);
      }
    });
    child.on('exit', () => reject(new Error('the native window ended before its frame figures')));
  });
}

(async () => {
  sizes();
  const server = await h.startServer(webFolder, 0);
  const minimal = await h.startServer(minimalFolder, 0);
  const browser = await h.launchBrowser();
  try {
    // Like the native start-up figure: the menu scene opened directly (?scene=Menu), and the boot screen.
    const [base, menu] = await loadTimesInTurns(browser, { url: minimal.url + 'minimal.html', ready: minimalFirstFrame },
      { url: server.url + '?scene=Menu', ready: gameMenuShown }, 7);
    const boot = await loadTimes(browser, server.url, gameMenuShown, 3);
    const bootFirst = loadTimes.firstFrames;
    const ms = (xs) => xs.map((t) => t.toFixed(0)).join(', ');
    console.log(`load: minimal page ${ms(base)} ms; the menu's first frame (?scene=Menu) ${ms(menu)} ms; ` +
      `the boot screen's first frame ${ms(bootFirst)} ms, the menu after it ${ms(boot)} ms`);
    const m = median(base);
    const menuRatio = median(menu) / m;
    row('page load to first menu frame / minimal', `${menuRatio.toFixed(2)}x (${median(menu).toFixed(0)} vs ${m.toFixed(0)} ms)`, '<= 3x', menuRatio <= 3);
    row('page load to the boot screen / minimal', `${(median(bootFirst) / m).toFixed(2)}x (${median(bootFirst).toFixed(0)} ms)`, '(for reference)', true);
    row('page load through the boot screen to the menu', `${(median(boot) / m).toFixed(2)}x (${median(boot).toFixed(0)} ms)`, '(includes the boot screen\'s designed 2 s hold)', true);

    const n = nativeRace();
    const w = await webRace(browser, server.url);
    const nativeRate = n.simulatedSeconds / n.wallSeconds, webRate = w.simulatedSeconds / w.wallSeconds;
    console.log(`race: native ${n.simulatedSeconds.toFixed(1)} s simulated in ${n.wallSeconds.toFixed(2)} s (${nativeRate.toFixed(1)}x real time); ` +
      `page ${w.simulatedSeconds.toFixed(1)} s in ${w.wallSeconds.toFixed(2)} s (${webRate.toFixed(1)}x)`);
    row('headless race speed, page / native', `${(webRate / nativeRate).toFixed(2)}x`, '>= 0.5x', webRate / nativeRate >= 0.5);

    const frames = 300;
    const wf = await webFrame(browser, server.url, frames);
    console.log(`frame (page, 1280x720, one player): ${wf.line}`);
    if (display) {
      const nf = await nativeFrame(frames);
      console.log(`frame (native window, 1280x720, one player): ${nf.line}`);
      row('frame CPU at 1280x720, page / native', `${(wf.mean / nf.mean).toFixed(2)}x (${wf.mean.toFixed(2)} vs ${nf.mean.toFixed(2)} ms)`, '<= 2x', wf.mean / nf.mean <= 2);
    } else {
      console.log('frame CPU, page / native: no X display for the native window (run under scripts/web-bench.sh)');
    }
  } finally {
    await browser.close();
    server.close();
    minimal.close();
  }
})().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
