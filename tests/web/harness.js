// The browser tests' and figures' common ground: a local server for build/web, Debian's chromium
// through puppeteer-core (WebGL 2 on SwiftShader, no network, no browser download), the game page's
// tester hooks, and reading screenshots by their content.
'use strict';
const http = require('http');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { PNG } = require('pngjs');
const { serve } = require('../../web/serve.js');

const chromium = process.env.POCKETRACE_CHROMIUM || '/usr/bin/chromium';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Serves `folder` on 127.0.0.1:`port` (0: any free port); resolves to { url, close }. */
function startServer(folder, port) {
  const root = path.resolve(folder);
  return new Promise((resolve, reject) => {
    const server = http.createServer((req, res) => serve(req, res, root));
    server.on('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() });
    });
  });
}

/** Debian's chromium, headless, with the flags a closed network and a software GPU need. */
function launchBrowser(extraArgs = []) {
  const args = [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-default-apps', '--disable-extensions', '--autoplay-policy=no-user-gesture-required',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    ...extraArgs,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // chromium refuses root otherwise
  return puppeteer.launch({ executablePath: chromium, headless: true, args });
}

/** The game's page in a new tab: console lines are collected in page.lines. */
async function openGame(browser, baseUrl, query = '', viewport = { width: 1280, height: 720 }) {
  const page = await browser.newPage();
  page.lines = [];
  page.errors = [];
  page.on('console', (m) => page.lines.push(m.text()));
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.setViewport(viewport);
  await page.goto(baseUrl + (query ? '?' + query : ''));
  return page;
}

/** The active scene's name ('' before the game runs). */
function scene(page) {
  return page.evaluate(() => (window.Module && Module.calledRun ? Module.ccall('pocketrace_scene', 'string', [], []) : ''));
}

/** What the display shows: { width, height, texts: [{name, text, box}], panels: [{name, box, alpha}] }. */
async function uiBoxes(page) {
  const json = await page.evaluate(() => Module.ccall('pocketrace_ui_boxes', 'string', [], []));
  return json ? JSON.parse(json) : { texts: [], panels: [] };
}

/** Waits until `test(ui, sceneName)` holds; throws with `what` after `timeoutMs`. */
async function waitForUi(page, what, test, timeoutMs = 60000) {
  const until = Date.now() + timeoutMs;
  let last = null;
  for (;;) {
    const name = await scene(page).catch(() => '');
    if (name) {
      last = await uiBoxes(page);
      if (test(last, name)) return last;
    }
    if (Date.now() > until) {
      const seen = last ? last.texts.map((t) => t.text).join(' | ').slice(0, 400) : '(no game yet)';
      throw new Error(`timed out waiting for ${what}; scene "${name}", texts: ${seen}`);
    }
    await sleep(250);
  }
}

const text = (ui, name) => (ui.texts.find((t) => t.name === name) || {}).text;
const hasText = (ui, value) => ui.texts.some((t) => t.text === value);
const panel = (ui, name) => ui.panels.find((p) => p.name === name);

/** A screenshot of the page as { width, height, data (RGBA) }, also written to `file` when given. */
async function shot(page, file) {
  const buffer = await page.screenshot(file ? { path: file } : {});
  return PNG.sync.read(Buffer.from(buffer));
}

/** The share (0..1) of pixels in `box` (x, y, w, h; whole image when omitted) for which `test(r, g, b)` holds. */
function share(png, test, box) {
  const [x0, y0, w, h] = box || [0, 0, png.width, png.height];
  let hits = 0, all = 0;
  for (let y = Math.max(0, Math.floor(y0)); y < Math.min(png.height, y0 + h); ++y) {
    for (let x = Math.max(0, Math.floor(x0)); x < Math.min(png.width, x0 + w); ++x) {
      const i = (y * png.width + x) * 4;
      ++all;
      if (test(png.data[i], png.data[i + 1], png.data[i + 2])) ++hits;
    }
  }
  return all ? hits / all : 0;
}

/** The mean colour of `box`. */
function meanColour(png, box) {
  const sum = [0, 0, 0];
  let n = 0;
  share(png, (r, g, b) => { sum[0] += r; sum[1] += g; sum[2] += b; ++n; return true; }, box);
  return sum.map((v) => v / Math.max(1, n));
}

/** How many distinct colours (quantised to 4 bits a channel) the image has: a blank frame has one or two. */
function colourCount(png) {
  const seen = new Set();
  for (let i = 0; i < png.data.length; i += 4 * 7)
    seen.add(((png.data[i] >> 4) << 8) | ((png.data[i + 1] >> 4) << 4) | (png.data[i + 2] >> 4));
  return seen.size;
}

/** The race result line (the JSON object the page writes to the console), or null. */
function raceResult(page) {
  for (const line of page.lines) {
    if (!line.startsWith('{') || !line.includes('"slots"')) continue;
    try {
      return JSON.parse(line);
    } catch { /* not the result */ }
  }
  return null;
}

module.exports = {
  sleep, startServer, launchBrowser, openGame, scene, uiBoxes, waitForUi, text, hasText, panel, shot, share,
  meanColour, colourCount, raceResult,
};
