// The browser build in a real browser: node tests/web/browser_test.js WEB_FOLDER [PORT] [SHOT_FOLDER].
// Each test drives the built page in Debian's headless chromium and checks what the page shows (the
// display's text boxes and the screenshot's pixels). Run by scripts/test-web.sh. Exit status 0 when
// every test passed.
'use strict';
const fs = require('fs');
const path = require('path');
const h = require('./harness');

const webFolder = process.argv[2] || 'build/web';
const port = Number(process.argv[3] || 0);
const shots = process.argv[4] || 'build/web-test/shots';
fs.mkdirSync(shots, { recursive: true });

class Failure extends Error {}
function expect(ok, message) {
  if (!ok) throw new Failure(message);
}

// The selected button's frame: a yellow ring just outside its box.
const isYellow = (r, g, b) => r > 200 && g > 160 && b < 120;
const frameOf = (box) => [box[0] + 10, box[1] - 4, box[2] - 20, 4];
const speedOf = (ui, player) => {
  const t = ui.texts.find((x) => x.name === `Player${player}Speed`);
  const m = t && /(-?\d+)/.exec(t.text);
  return m ? Number(m[1]) : NaN;
};
const raceRunning = (ui) => {
  const timer = h.text(ui, 'Txt_Timer');
  return timer !== undefined && !/^0+:0+$/.test(timer);
};

// Waits until the button `name` is drawn with the selection frame: keys pressed before the page has
// its selection (a slow frame just after the page opens) would act on another button.
async function waitUntilSelected(page, name, timeoutMs = 20000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const p = h.panel(await h.uiBoxes(page), name);
    if (p && h.share(await h.shot(page), isYellow, frameOf(p.box)) > 0.5) return;
    if (Date.now() > until) throw new Failure(`"${name}" was never drawn selected`);
    await h.sleep(250);
  }
}

// State one test leaves for a later one (they run in order, in one browser profile).
const shared = { coinsAtBoot: null, coinsWon: null };

const tests = [
  ['boots to the menu and a keyboard-only trip reaches a race', async (browser, url) => {
    const page = await h.openGame(browser, url);
    const hub = await h.waitForUi(page, 'the hub page', (ui) => h.hasText(ui, 'One player') && Number(h.text(ui, 'txt_Coins')) > 0, 90000);
    shared.coinsAtBoot = Number(h.text(hub, 'txt_Coins'));
    const png = await h.shot(page, path.join(shots, 'menu-1280x720.png'));
    const one = h.panel(hub, 'btn_OnePlayer');
    expect(one, 'the hub has no "One player" button box');
    expect(h.colourCount(png) > 12, 'the menu frame is blank');
    expect(h.share(png, isYellow, frameOf(one.box)) > 0.5, 'the selected "One player" button is not drawn framed');
    expect(!h.hasText(hub, 'Online race') && h.hasText(hub, 'Online: not in browser yet'),
      'the online button does not say that online is not in the browser version');

    const steps = [
      ['the mode page', (ui) => h.hasText(ui, 'Choose a mode')],
      ['Arcade chosen', (ui) => h.text(ui, 'btn_ValidateArcadeTrial_Text') === 'Continue'],
      ['the car page', (ui) => h.hasText(ui, 'Choose your car')],
      ['the track page', (ui) => h.hasText(ui, 'Choose a track')],
      ['a race', (ui, scene) => scene.startsWith('Track_') && ui.texts.some((t) => t.name === 'Player1LapCounter')],
    ];
    for (const [what, test] of steps) {
      await page.keyboard.press('Enter');
      await h.waitForUi(page, what, test, 60000);
    }
    await h.waitForUi(page, 'the race clock', raceRunning, 30000);
    const race = await h.shot(page, path.join(shots, 'race-1280x720.png'));
    expect(h.colourCount(race) > 60, 'the race frame shows too little (a blank or flat picture)');
    expect(h.share(race, (r, g, b) => g > r + 20 && g > b + 20) > 0.05, 'no grass in the race picture');
    await page.close();
  }],

  ['a race driven to the finish writes its result line', async (browser, url) => {
    const page = await h.openGame(browser, url, 'race=Track_Meadow&laps=1&autodrive=1&seed=7',
      { width: 640, height: 360 });
    const until = Date.now() + 300000;
    while (!h.raceResult(page)) {
      expect(Date.now() < until, 'no race result within five minutes');
      expect(page.errors.length === 0, 'page error: ' + page.errors.join('; '));
      await h.sleep(500);
    }
    const r = h.raceResult(page);
    expect(r.finished === true && r.track === 'Track_Meadow' && r.laps === 1, 'result: ' + JSON.stringify(r).slice(0, 300));
    const places = r.slots.filter((s) => s.driver !== 'none').map((s) => s.position).sort((a, b) => a - b);
    expect(places.length >= 2 && places.every((p, i) => p === i + 1), 'positions are not a permutation: ' + places);
    expect(r.slots[0].driver === 'player' && r.slots[0].finished, 'player 1 did not finish');
    shared.coinsWon = r.coins;
    const ui = await h.waitForUi(page, 'the results page', (u) => h.hasText(u, 'RACE RESULT'), 20000);
    const png = await h.shot(page, path.join(shots, 'finish-640x360.png'));
    expect(h.colourCount(png) > 12, 'the results frame is blank');
    expect(h.hasText(ui, String(r.coins)) || ui.texts.some((t) => t.text.includes(String(r.coins))),
      `the results page does not show the ${r.coins} coins of the result line`);
    await page.close();
  }],

  ['touch shows the touch controls and drives the car, alone and in a split race', async (browser, url) => {
    for (const players of [1, 2]) {
      const page = await h.openGame(browser, url, `race=Track_Meadow&laps=3&players=${players}`,
        { width: 844, height: 390, hasTouch: true, isMobile: true, deviceScaleFactor: 1 });
      const cdp = await page.target().createCDPSession();
      const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
      const ready = await h.waitForUi(page, 'the race clock', raceRunning, 90000);
      expect(!ready.texts.some((t) => t.name.startsWith('Btn_Mobile_')), 'touch controls show before any touch');
      const before = await h.shot(page);
      await touch('touchStart', [{ x: 422, y: 120, id: 1 }]);
      await touch('touchEnd', []);
      const ui = await h.waitForUi(page, 'the touch controls',
        (u) => Array.from({ length: players }, (_, k) => h.panel(u, `Btn_Mobile_Accelerate_P${k + 1}`)).every(Boolean), 10000);
      const after = await h.shot(page, path.join(shots, `touch-${players}p-844x390.png`));
      const gasBox = h.panel(ui, 'Btn_Mobile_Accelerate_P1').box;
      const [a, b] = [h.meanColour(before, gasBox), h.meanColour(after, gasBox)];
      expect(Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]) > 30,
        'the accelerate button is not visible where its box is');
      // The last player's accelerate button, held: that player's car speeds up, the other's does not.
      const driver = players;
      const gas = h.panel(ui, `Btn_Mobile_Accelerate_P${driver}`).box;
      const at = { x: gas[0] + gas[2] / 2, y: gas[1] + gas[3] / 2, id: 2 };
      await touch('touchStart', [at]);
      let fastest = 0;
      for (let i = 0; i < 24 && fastest < 90; ++i) {
        await h.sleep(250);
        await touch('touchMove', [at]);
        fastest = Math.max(fastest, speedOf(await h.uiBoxes(page), driver));
      }
      const end = await h.uiBoxes(page);
      await touch('touchEnd', []);
      expect(fastest >= 90, `player ${driver}'s car reached only ${fastest} km/h with the accelerator held`);
      if (players === 2) expect(speedOf(end, 1) < 60, `player 1's car drove (${speedOf(end, 1)} km/h) on player 2's touch`);
      await page.close();
    }
  }],

  ['coins won and a remapped key are there after a reload', async (browser, url) => {
    expect(shared.coinsAtBoot !== null && shared.coinsWon !== null, 'needs the boot and race tests first');
    let page = await h.openGame(browser, url);
    await h.waitForUi(page, 'the hub page', (ui) => h.hasText(ui, 'One player'), 90000);
    const expected = String(shared.coinsAtBoot + shared.coinsWon);
    await h.waitForUi(page, `${expected} coins on the hub (${shared.coinsAtBoot} + ${shared.coinsWon} won)`,
      (ui) => h.text(ui, 'txt_Coins') === expected, 10000);
    const leftKey = (ui) => {
      const i = ui.texts.findIndex((t) => t.name === 'txt_Left_J1');
      return i >= 0 && ui.texts[i + 1] ? ui.texts[i + 1].text : undefined;
    };
    await waitUntilSelected(page, 'btn_OnePlayer');
    await page.keyboard.press('ArrowRight');
    await waitUntilSelected(page, 'btn_Controls');
    await page.keyboard.press('Enter');
    await h.waitForUi(page, 'the controls page', (ui) => leftKey(ui) === 'LeftArrow', 20000);
    await page.keyboard.press('Enter');
    await h.waitForUi(page, 'the key prompt', (ui) => leftKey(ui) === 'press key', 10000);
    await page.keyboard.press('KeyJ');
    await h.waitForUi(page, 'the new key', (ui) => leftKey(ui) === 'J', 10000);
    // A renderer that dies gets no pagehide: only the timed copy (within a second) can have kept it.
    await h.sleep(1500);
    const cdp = await page.target().createCDPSession();
    cdp.send('Page.crash').catch(() => {});  // never answers: the page is gone
    await h.sleep(1000);
    page.close().catch(() => {});
    page = await h.openGame(browser, url);
    await h.waitForUi(page, 'the hub page', (ui) => h.hasText(ui, 'One player'), 90000);
    await waitUntilSelected(page, 'btn_OnePlayer');
    await page.keyboard.press('ArrowRight');
    await waitUntilSelected(page, 'btn_Controls');
    await page.keyboard.press('Enter');
    const controls = await h.waitForUi(page, 'the controls page', (ui) => leftKey(ui) !== undefined, 20000);
    expect(leftKey(controls) === 'J', `player 1 steers left with ${leftKey(controls)} after the reload, not J`);
    await page.close();
  }],

  ['a browser that refuses storage plays on in memory and says so once', async (browser, url) => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    page.lines = [];
    page.errors = [];
    page.on('pageerror', (e) => page.errors.push(e.message));
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('refused', 'SecurityError'); } });
    });
    await page.setViewport({ width: 1280, height: 720 });
    await page.goto(url);
    const hub = await h.waitForUi(page, 'the hub page', (ui) => h.hasText(ui, 'One player'), 90000);
    const told = await h.waitForUi(page, 'the word that progress cannot be saved',
      (ui) => ui.texts.some((t) => t.text.startsWith('Progress cannot be saved')), 20000);
    const line = told.texts.find((t) => t.text.startsWith('Progress cannot be saved')).text;
    expect(/browser does not keep saves/.test(line), `the notice gives another reason: ${line}`);
    const pageNotice = await page.evaluate(() => getComputedStyle(document.getElementById('notice')).display !== 'none');
    expect(!pageNotice, 'the page says it as well: the player hears it twice');
    // It plays: the menu answers the keyboard.
    await page.keyboard.press('Enter');
    await h.waitForUi(page, 'the mode page', (ui) => h.hasText(ui, 'Choose a mode'), 20000);
    expect(Number(h.text(hub, 'txt_Coins')) > 0, 'the in-memory store did not start the wallet');
    expect(page.errors.length === 0, 'page errors: ' + page.errors.join('; '));
    await context.close();
  }],

  ['a gamepad moves the menu selection', async (browser, url) => {
    const page = await browser.newPage();
    page.lines = [];
    page.errors = [];
    // A standard-mapping pad, as the Gamepad API would report it.
    await page.evaluateOnNewDocument(() => {
      const button = () => ({ pressed: false, touched: false, value: 0 });
      const pad = {
        id: 'Test pad (STANDARD GAMEPAD Vendor: 045e Product: 028e)', index: 0, connected: true,
        mapping: 'standard', timestamp: 1, axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, button),
      };
      window.testPad = pad;
      navigator.getGamepads = () => [pad, null, null, null];
      window.pressPad = (index, down) => {
        pad.buttons[index] = { pressed: down, touched: down, value: down ? 1 : 0 };
        pad.timestamp += 1;
      };
      window.connectPad = () => {
        const e = new Event('gamepadconnected');
        e.gamepad = pad;
        window.dispatchEvent(e);
      };
    });
    await page.setViewport({ width: 1280, height: 720 });
    await page.goto(url);
    const hub = await h.waitForUi(page, 'the hub page', (ui) => h.hasText(ui, 'One player'), 90000);
    await page.evaluate(() => window.connectPad());
    await h.sleep(500);
    const two = h.panel(hub, 'btn_TwoPlayers').box;
    const before = await h.shot(page);
    expect(h.share(before, isYellow, frameOf(two)) < 0.1, '"Two players" is selected before the pad moved');
    await page.evaluate(() => window.pressPad(13, true));  // d-pad down
    await h.sleep(400);
    await page.evaluate(() => window.pressPad(13, false));
    await h.sleep(600);
    const after = await h.shot(page, path.join(shots, 'pad-1280x720.png'));
    expect(h.share(after, isYellow, frameOf(two)) > 0.5, 'the pad\'s d-pad did not move the selection to "Two players"');
    await page.close();
  }],
];

(async () => {
  const server = await h.startServer(webFolder, port);
  const browser = await h.launchBrowser();
  let failed = 0;
  try {
    for (const [name, run] of tests) {
      const started = Date.now();
      try {
        await run(browser, server.url);
        console.log(`ok   ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
      } catch (e) {
        ++failed;
        console.log(`FAIL ${name}: ${e instanceof Failure ? e.message : e.stack}`);
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
  console.log(failed ? `${failed} of ${tests.length} browser tests failed` : `all ${tests.length} browser tests passed`);
  process.exit(failed ? 1 : 0);
})();
