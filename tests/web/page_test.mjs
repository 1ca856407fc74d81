// The web page in the machine's own headless Chromium, checked against the headless host on
// the same drive: the boot ends on the same picture; a file dropped onto the page is checked
// and gets its icon at once, a click on it launches the script, keys reach its input and its
// faults reach the message panel; the waits inside statements and a window's drag resume on
// the page as in the headless host; the picture fills screens of several sizes and pixel
// ratios in whole multiples with even pixels, and a phone's width at the largest size until
// Fit; touch clicks; on a phone the help opens at its top and tells the README's clicks;
// the drive outlives a reload, travels as a zip and a script as a link; the drive keeps to its bound, reads a failed file
// once more and lists every file it did not add; and the page stays idle, rests when hidden and
// counts nearly as fast as the headless host.
//
//   node tests/web/page_test.mjs --page build/web --drive build/sample-drive --headless build/dovrin-headless
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  dropAndRestart, dropFiles, launchBrowser, longestTimerGap, mainThreadBusy,
  openPage as openTab, option, restart, restarted, servePage, sleep, waitForPicture,
  waitUntilShellSeconds,
} from './page_support.mjs';

const pageFolder = path.resolve(option('--page', 'build/web'));
const driveFolder = path.resolve(option('--drive', 'build/sample-drive'));
const headlessProgram = path.resolve(option('--headless', 'build/dovrin-headless'));
const browserProgram = option('--browser', process.env.CHROMIUM || '/usr/bin/chromium');

// The boot is over and the desktop has settled by then, on both clocks.
const SETTLED_SECONDS = 10;
// A script the visitor drops: its window, its input and a fault for the panel.
const ASK_SCRIPT = [
  "' Vyro_file a",
  'dim a$',
  'newwin 0 300 240 Ask',
  'input "Name" a$',
  'print a$',
  'goto nowhere',
  'idle',
  'sleep 1',
  'goto idle',
  '',
].join('\r\n');
// A boot script that draws for ever and never waits, in colours that change with every
// round, so that every picture differs from the last.
const BUSY_SCRIPT = [
  "' Vyro_file boot", 'dim r%', 'dim c%', 'newwin 2 100 100 Busy', 'let r% = 1', 'let c% = 9',
  'grow', 'circle 160 100 r% c% 0', 'let r% inc 1', 'if r% > 90', 'let r% = 1', 'let c% inc 1',
  'end_if', 'if c% > 15', 'let c% = 9', 'end_if', 'goto grow', '',
].join('\r\n');
// A boot script that draws one-pixel stripes in a window at (100,100): columns in its upper
// half, rows in its lower half.
const STRIPES_SCRIPT = [
  "' Vyro_file boot", 'dim x%', 'dim y%', 'newwin 2 100 100 Stripes', 'let x% = 0', 'columns',
  'line x% 0 x% 99 15 l', 'let x% inc 2', 'if x% < 320', 'goto columns', 'end_if',
  'let y% = 100', 'rows', 'line 0 y% 319 y% 15 l', 'let y% inc 2', 'if y% < 200', 'goto rows',
  'end_if', 'idle', 'sleep 5', 'goto idle', '',
].join('\r\n');
// A boot script that counts 3000 x `outer` rounds of a four-line loop and ends the shell.
function countingScript(outer) {
  return ["' Vyro_file boot", 'dim i%', 'dim j%', 'let j% = 0', 'outer', `if j% = ${outer}`,
    'goto done', 'end_if', 'let i% = 0', 'inner', 'let i% inc 1', 'if i% < 3000', 'goto inner',
    'end_if', 'let j% inc 1', 'goto outer', 'done', 'system', ''].join('\r\n');
}
const ASK_ICON = { x: 45, y: 12 }; // the first icon: A.BAS sorts before the sample's files
// On the sample drive alone: MUSIC.BAS keeps its picture from 1 s to 4 s after its start.
const MUSIC_ICON = { x: 45, y: 252 };
const README_ICON = { x: 45, y: 312 };
const DESKTOP = { x: 500, y: 100 }; // a bare spot of the desktop

const temporary = fs.mkdtempSync(path.join(os.tmpdir(), 'dovrin-web-'));
let server;
let browser;
let address;

before(async () => {
  ({ server, address } = await servePage(pageFolder));
  browser = await launchBrowser(path.join(temporary, 'profile'), browserProgram);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  fs.rmSync(temporary, { recursive: true, force: true });
});

// A copy of the drive with the given extra files in desk, for the headless host.
function driveWith(name, extra, from = driveFolder) {
  const folder = path.join(temporary, name);
  fs.cpSync(from, folder, { recursive: true });
  fs.rmSync(path.join(folder, 'tmp'), { recursive: true, force: true });
  fs.mkdirSync(path.join(folder, 'tmp'));
  for (const [file, text] of Object.entries(extra)) {
    fs.writeFileSync(path.join(folder, 'desk', file), text);
  }
  return folder;
}

// Runs the headless host on the drive with the timeline; its picture as base64 PNG, the
// messages it wrote and its state.
function headlessRun(drive, timeline, name, extraArguments = []) {
  const events = path.join(temporary, `${name}.events`);
  const png = path.join(temporary, `${name}.png`);
  const state = path.join(temporary, `${name}.json`);
  fs.writeFileSync(events, timeline.join('\n') + `\npng ${name}.png\n`);
  const run = spawnSync(headlessProgram,
                        ['--drive', drive, '--dump-dir', temporary, '--events', events,
                         '--state', state, ...extraArguments],
                        { stdio: ['ignore', 'ignore', 'pipe'] });
  assert.ok(run.status === 0 || run.status === 3, // the timeline ended, as it should
            `dovrin-headless ended with ${run.status}: ${run.stderr}`);
  const messages = run.stderr.toString();
  return {
    png: fs.readFileSync(png).toString('base64'), messages,
    state: JSON.parse(fs.readFileSync(state, 'utf8')),
  };
}

function openPage(options) {
  return openTab(browser, address, options);
}

async function panelText(page) {
  return page.evaluate(() => document.getElementById('messages').textContent);
}

// Gives the page a decoder of base64 PNGs for the test: window.testPngPixels(png) resolves to
// { data (RGBA), width, height }.
function addPngDecoder(page) {
  return page.evaluate(() => {
    window.testPngPixels = async (png) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + png;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const { data } = context.getImageData(0, 0, image.width, image.height);
      return { data, width: image.width, height: image.height };
    };
  });
}

// How many pixels of the page's picture differ from the PNG (in the region, if given), and
// the picture's size.
async function differingPixels(page, pngBase64, region) {
  await addPngDecoder(page);
  return page.evaluate(async (png, region) => {
    const image = await window.testPngPixels(png);
    const screen = document.getElementById('screen');
    const want = image.data;
    if (screen.width !== image.width || screen.height !== image.height) {
      return { differing: -1, size: `${screen.width}x${screen.height}` };
    }
    const have = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
    const area = region || { x: 0, y: 0, width: screen.width, height: screen.height };
    let differing = 0;
    for (let y = area.y; y < area.y + area.height; y++) {
      for (let x = area.x; x < area.x + area.width; x++) {
        const i = (y * screen.width + x) * 4;
        if (want[i] !== have[i] || want[i + 1] !== have[i + 1] || want[i + 2] !== have[i + 2]) {
          differing++;
        }
      }
    }
    return { differing, size: `${screen.width}x${screen.height}` };
  }, pngBase64, region || null);
}

// The page point over the centre of a screen pixel.
async function pagePoint(page, x, y) {
  const rect = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  return { x: rect.left + (x + 0.5) * rect.width / 640, y: rect.top + (y + 0.5) * rect.height / 480 };
}

test('the page boots the drive to the headless host\'s picture, keeps still while idle and boots again after a shutdown',
     async () => {
  const page = await openPage();
  const expected = headlessRun(driveWith('boot', {}), [`wait ${SETTLED_SECONDS}`], 'boot');
  await waitUntilShellSeconds(page, SETTLED_SECONDS);
  assert.deepEqual(await differingPixels(page, expected.png), { differing: 0, size: '640x480' });

  const busy = await mainThreadBusy(page, 5);
  console.log(`idle desktop: main thread busy ${(busy * 100).toFixed(2)}% over 5 s`);
  assert.ok(busy < 0.05, `the idle page kept the main thread ${(busy * 100).toFixed(1)}% busy`);

  // The desktop has the focus after the boot: Escape shuts the shell down; restart boots it
  // again.
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => dovrinPage.endedText !== null, { timeout: 20000 });
  assert.match(await page.evaluate(() => document.getElementById('messages').textContent),
               /The shell has shut down\./);
  await restart(page);
  await waitUntilShellSeconds(page, SETTLED_SECONDS);
  assert.deepEqual(await differingPixels(page, expected.png), { differing: 0, size: '640x480' });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a dropped script is checked and gets its icon at once; a click runs it and keys reach its input',
     async () => {
  const page = await openPage();
  await waitUntilShellSeconds(page, SETTLED_SECONDS);
  const drive = driveWith('ask', { 'A.BAS': ASK_SCRIPT });
  const withIcon = headlessRun(drive, [`wait ${SETTLED_SECONDS}`], 'with-icon');
  // A drop of a file the shell can use and of one it cannot: the desktop restarts by itself,
  // without its boot waits, and the new icon is there within 2 s.
  const dropped = performance.now();
  await dropAndRestart(page, { 'a.bas': ASK_SCRIPT, 'notes.txt': 'x' });
  const iconRegion = { x: 0, y: 0, width: 100, height: 60 };
  await page.waitForFunction(() => dovrinPage.frames > 0);
  let iconSeconds = Infinity;
  while (performance.now() - dropped < 5000) {
    if ((await differingPixels(page, withIcon.png, iconRegion)).differing === 0) {
      iconSeconds = (performance.now() - dropped) / 1000;
      break;
    }
    await sleep(0.05);
  }
  console.log(`a dropped script's icon shows after ${iconSeconds.toFixed(2)} s`);
  assert.ok(iconSeconds < 2, `the dropped script's icon took ${iconSeconds} s`);
  const panel = await panelText(page);
  assert.match(panel, /Added desk\\A\.BAS; the desktop restarts with it\./);
  assert.match(panel, /Not added: notes\.txt/);
  // The checker's word on the script, as dovrin-check says it.
  assert.match(panel, /A\.BAS:6:6: error: /);

  // The desktop has the focus after the boot, so one click on the icon runs it.
  const click = [`wait ${SETTLED_SECONDS}`, `click left ${ASK_ICON.x} ${ASK_ICON.y}`, 'wait 2'];
  const launched = headlessRun(drive, click, 'launched');
  await sleep(1);
  const point = await pagePoint(page, ASK_ICON.x, ASK_ICON.y);
  await page.mouse.click(point.x, point.y, { delay: 60 });
  await sleep(2);
  assert.deepEqual(await differingPixels(page, launched.png), { differing: 0, size: '640x480' });

  const typed = headlessRun(drive, [...click, 'type hi', 'key ENTER', 'wait 1'], 'typed');
  await page.keyboard.type('hi', { delay: 50 });
  await page.keyboard.press('Enter');
  await sleep(1);
  assert.deepEqual(await differingPixels(page, typed.png), { differing: 0, size: '640x480' });

  // The script's fault is in the panel as the headless host wrote it.
  const fault = typed.messages.split('\n').find((line) => line.startsWith('A.BAS:'));
  assert.ok(fault, `the headless host reported no fault: ${typed.messages}`);
  const lines = await page.evaluate(() =>
    [...document.querySelectorAll('#messages .script')].map((entry) => entry.textContent));
  assert.deepEqual(lines, [fault]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a busy script leaves the page responsive, and clicks sound the speaker', async () => {
  const page = await openPage();
  // The dropped boot script replaces the sample's: it draws without ever waiting.
  await dropAndRestart(page, { 'BOOT.BAS': BUSY_SCRIPT });
  assert.match(await panelText(page), /Replaced desk\\BOOT\.BAS/);
  await sleep(1);
  const framesBefore = await page.evaluate(() => dovrinPage.frames);
  const gap = await longestTimerGap(page, 3);
  const frames = await page.evaluate(() => dovrinPage.frames) - framesBefore;
  console.log(`busy script: ${frames} pictures in 3 s, the page's longest wait ${gap.toFixed(0)} ms`);
  assert.ok(frames >= 30, `only ${frames} pictures in 3 s of drawing`);
  assert.ok(gap < 100, `the busy page kept a timer waiting ${gap.toFixed(0)} ms`);

  // The first click also starts the sound, which browsers allow only after a gesture.
  const point = await pagePoint(page, DESKTOP.x, DESKTOP.y);
  await page.mouse.click(point.x, point.y, { delay: 60 });
  await page.waitForFunction(() => dovrinPage.tones > 0, { timeout: 3000 });
  assert.deepEqual(page.errors, []);
  await page.close();
});

// A boot script whose statements wait inside themselves: foreground music, then an `inkey$`
// loop paced by the display's retrace that prints each key in its window.
const WAITING_SCRIPT = [
  "' Vyro_file boot", 'dim k$', 'newwin 0 100 100 Keys', 'play MF T240 L16 C D E', 'next',
  'wait &h3da 8', 'inkey$ k$', 'if k$ = ""', 'goto next', 'end_if', 'print k$', 'goto next', '',
].join('\r\n');

test('the waits inside statements and a window\'s drag resume where they were', async () => {
  const page = await openPage();
  await dropAndRestart(page, { 'BOOT.BAS': WAITING_SCRIPT });
  const title = { x: 200, y: 104 };
  const dropped = { x: 300, y: 204 };
  const expected = headlessRun(driveWith('waiting', { 'BOOT.BAS': WAITING_SCRIPT }), [
    `wait ${SETTLED_SECONDS}`, 'type abc', 'wait 1', `move ${title.x} ${title.y}`, 'press left',
    'wait 0.1', `move ${dropped.x} ${dropped.y}`, 'wait 1', 'release left', 'wait 1'], 'waiting');
  await sleep(2);
  await page.keyboard.type('abc', { delay: 100 });
  await sleep(1);
  const from = await pagePoint(page, title.x, title.y);
  const to = await pagePoint(page, dropped.x, dropped.y);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await sleep(0.1);
  await page.mouse.move(to.x, to.y);
  await sleep(1);
  await page.mouse.up();
  await sleep(1);
  assert.deepEqual(await differingPixels(page, expected.png), { differing: 0, size: '640x480' });
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The runs of equal colour along a line of the page's screenshot (device pixels), from
// (x, y) in steps of (dx, dy) for `count` pixels, without the first and last (cut) runs.
async function screenshotRuns(page, line) {
  const shot = await page.screenshot({ encoding: 'base64', captureBeyondViewport: false });
  await addPngDecoder(page);
  return page.evaluate(async (png, line) => {
    const { data, width } = await window.testPngPixels(png);
    const image = { width };
    const runs = [];
    let previous = null;
    for (let n = 0; n < line.count; n++) {
      const i = ((line.y + n * line.dy) * image.width + line.x + n * line.dx) * 4;
      const colour = data[i] * 65536 + data[i + 1] * 256 + data[i + 2];
      if (colour === previous) runs[runs.length - 1]++;
      else runs.push(1);
      previous = colour;
    }
    return runs.slice(1, -1);
  }, shot, line);
}

// The runs of one colour, in device pixels, along the stripes' columns (in the window's upper
// half) and rows (in its lower half), for a picture of `across` x `down` device pixels a pixel.
async function stripeRuns(page, picture, across, down) {
  return {
    columns: await screenshotRuns(page, {
      x: picture.left + Math.round(110 * across), y: picture.top + Math.round(150 * down),
      dx: 1, dy: 0, count: Math.floor(300 * across),
    }),
    rows: await screenshotRuns(page, {
      x: picture.left + Math.round(260 * across), y: picture.top + Math.round(210 * down),
      dx: 0, dy: 1, count: Math.floor(80 * down),
    }),
  };
}

test('the picture fills the screen in whole multiples, is never cut off and keeps its pixels even',
     async () => {
  const screens = [
    { width: 800, height: 600, deviceScaleFactor: 1 },
    { width: 800, height: 600, deviceScaleFactor: 1.25 },
    { width: 1280, height: 800, deviceScaleFactor: 1 },
    { width: 1280, height: 800, deviceScaleFactor: 1.25 },
    { width: 1920, height: 1080, deviceScaleFactor: 1 },
    { width: 1920, height: 1080, deviceScaleFactor: 1.25 },
    // One multiple would leave a phone's picture 213 CSS pixels wide: it fills the width
    // instead, until Fit asks for whole multiples.
    { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
      fills: true },
  ];
  for (const viewport of screens) {
    const name = `${viewport.width}x${viewport.height} at ${viewport.deviceScaleFactor}`;
    const page = await openPage({ viewport });
    await dropAndRestart(page, { 'BOOT.BAS': STRIPES_SCRIPT });
    await sleep(1);
    let { picture, bar } = await page.evaluate(() => ({
      picture: dovrinPage.picture,
      bar: document.getElementById('bar').getBoundingClientRect().bottom,
    }));
    const ratio = viewport.deviceScaleFactor;
    const spaceWidth = Math.floor(viewport.width * ratio);
    const spaceHeight = Math.floor(viewport.height * ratio) - Math.ceil(bar * ratio);
    const whole = Math.floor(Math.min(spaceWidth / 640, spaceHeight / 480));
    console.log(`${name}: the picture is ${picture.width}x${picture.height} device pixels`);
    const fitPressed = () => page.$eval('#fit', (button) => button.getAttribute('aria-pressed'));
    if (viewport.fills) {
      // The largest 4:3 size, each frame pixel one run of the two sizes nearest the scale.
      const unit = Math.floor(Math.min(spaceWidth / 4, spaceHeight / 3));
      assert.deepEqual([picture.width, picture.height, picture.scale], [4 * unit, 3 * unit, 0],
                       name);
      assert.ok(picture.width / ratio >= 380, `${name}: ${picture.width / ratio} CSS pixels`);
      assert.ok(picture.left >= 0 && picture.left + picture.width <= spaceWidth, name);
      assert.ok(picture.top >= bar * ratio - 1 &&
                picture.top + picture.height <= viewport.height * ratio, name);
      const size = picture.width / 640;
      const runs = await stripeRuns(page, picture, size, size);
      for (const [what, found, pixels] of [['columns', runs.columns, 300],
        ['rows', runs.rows, 80]]) {
        assert.ok(Math.abs(found.length - (pixels - 2)) <= 2,
                  `${name}: ${found.length} ${what} for ${pixels} pixels`);
        assert.ok(found.every((run) => run === Math.floor(size) || run === Math.ceil(size)),
                  `${name}: ${what} of ${found}`);
      }
      assert.equal(await fitPressed(), 'true', name);
      await page.click('#fit');
      picture = await page.evaluate(() => dovrinPage.picture);
      console.log(`${name} with Fit: the picture is ${picture.width}x${picture.height} device pixels`);
    }
    assert.equal(await fitPressed(), 'false', name);
    assert.ok(whole >= 1, `${name}: no whole multiple fits`);
    assert.equal(picture.scale, whole, name);
    assert.deepEqual([picture.width, picture.height], [640 * whole, 480 * whole], name);
    assert.ok(picture.left >= 0 && picture.left + picture.width <= spaceWidth, name);
    assert.ok(picture.top >= bar * ratio - 1 &&
              picture.top + picture.height <= viewport.height * ratio, name);
    // Columns in the window's upper half, rows in its lower half: every stripe as wide as
    // the scale.
    const columns = await screenshotRuns(page, {
      x: picture.left + 110 * whole, y: picture.top + 150 * whole, dx: 1, dy: 0,
      count: 300 * whole,
    });
    const rows = await screenshotRuns(page, {
      x: picture.left + 260 * whole, y: picture.top + 210 * whole, dx: 0, dy: 1,
      count: 80 * whole,
    });
    for (const [what, runs] of [['columns', columns], ['rows', rows]]) {
      assert.ok(runs.length > 50, `${name}: only ${runs.length} ${what}`);
      assert.deepEqual([...new Set(runs)], [whole], `${name}: ${what} of ${runs}`);
    }
    if (viewport.width === 1920 && ratio === 1.25) {
      // Tab shows the window alone in a 320x200 mode: 4:3 at 5x6 device pixels a pixel.
      await page.keyboard.press('Tab');
      await page.waitForFunction(() => document.getElementById('screen').width === 320);
      const wide = await page.evaluate(() => dovrinPage.picture);
      assert.deepEqual([wide.width, wide.height, wide.scale], [1600, 1200, 1], name);
      const across = await screenshotRuns(page, {
        x: wide.left + 10 * 5, y: wide.top + 50 * 6, dx: 1, dy: 0, count: 300 * 5 });
      const down = await screenshotRuns(page, {
        x: wide.left + 160 * 5, y: wide.top + 110 * 6, dx: 0, dy: 1, count: 80 * 6 });
      assert.deepEqual([...new Set(across)], [5], `${name} in 320x200: ${across}`);
      assert.deepEqual([...new Set(down)], [6], `${name} in 320x200: ${down}`);
    }
    if (viewport.width === 1280 && ratio === 1) {
      // Fit fills the space, and gives the whole multiple back.
      const unit = Math.floor(Math.min(spaceWidth / 4, spaceHeight / 3));
      await page.click('#fit');
      const filled = await page.evaluate(() => dovrinPage.picture);
      assert.deepEqual([filled.width, filled.height, filled.scale, await fitPressed()],
                       [4 * unit, 3 * unit, 0, 'true'], name);
      await page.click('#fit');
      const back = await page.evaluate(() => dovrinPage.picture);
      assert.deepEqual([back.width, back.scale, await fitPressed()], [640, 1, 'false'], name);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test('on a touch screen a tap is a left click and a long press a right click', async () => {
  const viewport = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true,
    hasTouch: true };
  const page = await openPage({ viewport });
  assert.equal(await page.evaluate(() => document.getElementById('keyboard').hidden), false);
  const drive = driveWith('touch', {});
  const taps = [`wait ${SETTLED_SECONDS}`, `click left ${DESKTOP.x} ${DESKTOP.y}`, 'wait 2',
    `click left ${MUSIC_ICON.x} ${MUSIC_ICON.y}`, 'wait 2'];
  const launched = headlessRun(drive, taps, 'tapped');
  await waitUntilShellSeconds(page, SETTLED_SECONDS);
  for (const spot of [DESKTOP, MUSIC_ICON]) {
    const point = await pagePoint(page, spot.x, spot.y);
    await page.touchscreen.tap(point.x, point.y);
    await sleep(2);
  }
  assert.deepEqual(await differingPixels(page, launched.png), { differing: 0, size: '640x480' });

  // Two fingers are Escape, which closes the launched window; a long press on README.TXT
  // shows it in the viewer.
  const pressed = headlessRun(drive, [...taps, 'key ESC', 'wait 2',
    `click right ${README_ICON.x} ${README_ICON.y}`, 'wait 2'], 'pressed');
  const point = await pagePoint(page, README_ICON.x, README_ICON.y);
  const session = await page.createCDPSession();
  const touch = (type, points) => session.send('Input.dispatchTouchEvent',
    { type, touchPoints: points });
  await touch('touchStart', [{ x: point.x, y: point.y, id: 1 }]);
  await touch('touchStart', [{ x: point.x, y: point.y, id: 1 }, { x: point.x + 40, y: point.y, id: 2 }]);
  await sleep(0.1);
  await touch('touchEnd', []);
  await sleep(2);
  await touch('touchStart', [{ x: point.x, y: point.y, id: 3 }]);
  await sleep(0.8);
  await touch('touchEnd', []);
  await sleep(2);
  assert.deepEqual(await differingPixels(page, pressed.png), { differing: 0, size: '640x480' });

  // The keyboard button focuses the hidden field, whose text (as an on-screen keyboard gives
  // it, without key codes) goes to the shell as keys.
  await page.tap('#keyboard');
  const typedKeys = await page.evaluate(() => {
    const field = document.getElementById('typing');
    const focused = document.activeElement === field;
    const before = dovrinPage.keys;
    field.value = ' ok';
    field.dispatchEvent(new InputEvent('input', { data: 'ok', inputType: 'insertText' }));
    field.value = '';
    field.dispatchEvent(new InputEvent('input', { inputType: 'deleteContentBackward' }));
    return { focused, keys: dovrinPage.keys - before, left: field.value };
  });
  assert.deepEqual(typedKeys, { focused: true, keys: 3, left: ' ' });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('on a phone the help opens at its top and tells how clicks work as the README does',
     async () => {
  const viewport = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true,
    hasTouch: true };
  const page = await openPage({ viewport });
  await page.tap('#help-button');
  const help = await page.evaluate(() => {
    const box = document.getElementById('help');
    // Whether the element lies wholly inside the help's visible part and the screen, and is
    // what shows at its middle.
    const inSight = (element) => {
      const place = element.getBoundingClientRect();
      const frame = box.getBoundingClientRect();
      const middle = document.elementFromPoint((place.left + place.right) / 2,
                                               (place.top + place.bottom) / 2);
      return place.top >= Math.max(0, frame.top) && place.left >= 0 &&
        place.bottom <= Math.min(window.innerHeight, frame.bottom) &&
        place.right <= window.innerWidth && element.contains(middle);
    };
    return {
      shown: !box.hidden,
      longer: box.scrollHeight > box.clientHeight,
      title: inSight(document.getElementById('help-title')),
      first: inSight(box.querySelector('p')),
      keys: document.activeElement.id,
      text: box.textContent.replace(/\s+/g, ' ').toLowerCase(),
    };
  });
  const { text, ...place } = help;
  // On a phone the help is longer than the screen, which is what makes its top matter.
  assert.deepEqual(place, { shown: true, longer: true, title: true, first: true,
    keys: 'help-close' });
  const readme = fs.readFileSync(new URL('../../README.md', import.meta.url), 'utf8')
    .replace(/\s+/g, ' ');
  for (const opening of ['How clicks work, in two lines:', 'A window moves in three steps:']) {
    const said = readme.match(new RegExp(opening + ' \\*\\*([^*]+)\\*\\*'));
    assert.ok(said, `the README lacks "${opening}"`);
    assert.ok(text.includes(said[1].toLowerCase()), `the help lacks "${said[1]}"`);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The page's drive file at `file` (under /drive), as text.
function pageFile(page, file) {
  return page.evaluate((name) => new TextDecoder().decode(FS.readFile('/drive/' + name)), file);
}

test('the page keeps the main thread idle, rests while hidden and counts nearly as fast as the headless host',
     async () => {
  const page = await openPage();
  const shares = {};
  for (const [name, boot] of [['idle desktop', "' Vyro_file boot\r\nend\r\n"],
    ['sleeping script', "' Vyro_file boot\r\nidle\r\nsleep 5\r\ngoto idle\r\n"]]) {
    await dropAndRestart(page, { 'BOOT.BAS': boot });
    await sleep(1);
    shares[name] = await mainThreadBusy(page, 5);
  }
  // The screensaver after 3 s without input (0.05 idle minutes).
  const ini = await pageFile(page, 'dovrin.ini');
  const quickSaver = ini.replace(/^3$/m, '0.05');
  assert.notEqual(quickSaver, ini);
  await page.evaluate((text) => FS.writeFile('/drive/dovrin.ini', text), quickSaver);
  await restarted(page, () => page.evaluate(() => dovrinPage.restart(true)));
  await sleep(4);
  // The least of three spells, as the machine's other work only ever adds to a share.
  shares.screensaver = Infinity;
  for (let spell = 0; spell < 3; spell++) {
    shares.screensaver = Math.min(shares.screensaver, await mainThreadBusy(page, 3));
  }
  for (const [name, share] of Object.entries(shares)) {
    console.log(`${name}: main thread busy ${(share * 100).toFixed(2)}%`);
  }
  assert.ok(shares['idle desktop'] < 0.01 && shares['sleeping script'] < 0.01,
            `idle ${shares['idle desktop']}, sleeping ${shares['sleeping script']}`);
  // The screensaver draws 20,000 points a second and shows them 30 times a second; in the
  // software rendering of the test's browser that costs 2 to 3 percent, on 2 cores as on 15.
  assert.ok(shares.screensaver < 0.05, `the screensaver ${shares.screensaver}`);

  // Out of sight, a busy script costs next to nothing and no picture is shown; seen again,
  // the page shows the shell's latest picture at once.
  await page.evaluate((text) => FS.writeFile('/drive/dovrin.ini', text), ini);
  await dropAndRestart(page, { 'BOOT.BAS': BUSY_SCRIPT });
  await sleep(1);
  const other = await page.browserContext().newPage();
  await other.bringToFront();
  assert.equal(await page.evaluate(() => document.hidden), true);
  await sleep(0.5);
  const framesBefore = await page.evaluate(() => dovrinPage.frames);
  const hidden = await mainThreadBusy(page, 5);
  const hiddenFrames = await page.evaluate(() => dovrinPage.frames) - framesBefore;
  console.log(`hidden busy script: main thread busy ${(hidden * 100).toFixed(2)}%, ` +
              `${hiddenFrames} pictures`);
  assert.ok(hidden < 0.05, `the hidden page kept the main thread ${hidden} busy`);
  assert.equal(hiddenFrames, 0);
  await other.close();
  await page.bringToFront();
  assert.equal(await page.evaluate(() => document.hidden), false);
  await page.waitForFunction((before) => dovrinPage.frames > before, { timeout: 1000 },
                             framesBefore);

  // 240 million passes of a counting loop, less the same script counting none, on the page
  // and in the headless host, with the same settings but for the screensaver's 600 idle
  // minutes instead of 3 (the host's virtual clock runs faster: 30 microseconds a pass, and
  // the run may take a day): the fastest of six rounds each, the page's and the host's runs
  // taking turns, so that the machine's other work weighs on both alike (it slows single runs
  // of either by up to half). The page's end is looked for four times a second, not at every
  // picture, which would keep its browser drawing meanwhile.
  const countingDrives = [0, 20000].map((outer) => {
    const drive = driveWith(`count-${outer}`, { 'BOOT.BAS': countingScript(outer) });
    fs.writeFileSync(path.join(drive, 'dovrin.ini'), ini.replace(/^3$/m, '600'));
    return { outer, drive };
  });
  const pageSeconds = [Infinity, Infinity];
  const headlessSeconds = [Infinity, Infinity];
  for (let round = 0; round < 6; round++) {
    for (const [at, { outer, drive }] of countingDrives.entries()) {
      await dropAndRestart(page, { 'BOOT.BAS': countingScript(outer) + `' round ${round}\r\n` });
      await page.waitForFunction(() => dovrinPage.endedText !== null,
                                 { timeout: 60000, polling: 250 });
      pageSeconds[at] = Math.min(pageSeconds[at], await page.evaluate(() =>
        (dovrinPage.endedAt - dovrinPage.startedAt) / 1000));
      const state = path.join(temporary, `count-${outer}.json`);
      const started = performance.now();
      const ended = spawnSync(headlessProgram,
                              ['--drive', drive, '--max-time', '86400', '--state', state],
                              { stdio: 'ignore' });
      headlessSeconds[at] = Math.min(headlessSeconds[at], (performance.now() - started) / 1000);
      assert.equal(ended.status, 0);
      // The script's "system" ended the run, not the time limit.
      assert.equal(JSON.parse(fs.readFileSync(state, 'utf8')).exitReason, 'shutdown');
    }
  }
  const onPage = pageSeconds[1] - pageSeconds[0];
  const headless = headlessSeconds[1] - headlessSeconds[0];
  console.log(`counting script: ${onPage.toFixed(2)} s on the page, ${headless.toFixed(2)} s ` +
              `in dovrin-headless (${(onPage / headless).toFixed(2)} times)`);
  // About 1.5 to 1.8 times, on 2 cores as on 15; a hot loop that Asyncify rewrote takes 6 to
  // 10 times.
  assert.ok(onPage <= 2 * headless, `the page took ${onPage} s against ${headless} s`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the drive outlives a reload, resets to the sample, goes out as a zip that runs, and a link boots its script',
     async () => {
  const context = await browser.createBrowserContext();
  const page = await openPage({ context });
  await dropAndRestart(page, { 'A.BAS': ASK_SCRIPT });
  await page.reload();
  await waitForPicture(page);
  assert.equal(await pageFile(page, 'desk/A.BAS'), ASK_SCRIPT);
  assert.match(await panelText(page), /The drive keeps 1 added file from before\./);

  // The zip holds the drive with its added file and an empty tmp; unpacked, it runs in the
  // headless host to the page's picture.
  const zip = Buffer.from(await page.evaluate(() => Array.from(dovrinPage.driveZip())));
  const zipPath = path.join(temporary, 'drive.zip');
  fs.writeFileSync(zipPath, zip);
  const unpacked = path.join(temporary, 'unpacked', 'dovrin-drive');
  const unzip = spawnSync('unzip', ['-q', zipPath, '-d', path.dirname(unpacked)],
                          { stdio: 'pipe' });
  assert.equal(unzip.status, 0, `unzip: ${unzip.stderr}`);
  assert.equal(fs.readFileSync(path.join(unpacked, 'desk', 'A.BAS'), 'utf8'), ASK_SCRIPT);
  assert.deepEqual(fs.readdirSync(path.join(unpacked, 'tmp')), []);
  const fromZip = headlessRun(unpacked, [`wait ${SETTLED_SECONDS}`], 'from-zip');
  assert.ok(fromZip.state.listing.some((line) => line.startsWith('A        BAS')));
  await waitUntilShellSeconds(page, SETTLED_SECONDS);
  assert.deepEqual(await differingPixels(page, fromZip.png), { differing: 0, size: '640x480' });

  // A link carries the script; a page opened at it boots the script as the headless host
  // boots it with --boot.
  const link = await page.evaluate(() => dovrinPage.scriptLink('A.BAS'));
  assert.match(link, /#script=[A-Za-z0-9_-]+&name=A\.BAS$/);
  // Waiting for the reload from before the click, which a quick reload would otherwise beat.
  await Promise.all([page.waitForNavigation(), page.click('#reset-drive')]);
  await waitForPicture(page);
  assert.equal(await page.evaluate(() => FS.analyzePath('/drive/desk/A.BAS').exists), false);
  await page.close();

  const linked = await openTab(browser, link);
  const bootFile = path.join(temporary, 'A.BAS');
  fs.writeFileSync(bootFile, ASK_SCRIPT);
  const booted = headlessRun(driveWith('linked', {}), [`wait ${SETTLED_SECONDS}`], 'linked',
                             ['--boot', bootFile]);
  await waitUntilShellSeconds(linked, SETTLED_SECONDS);
  assert.deepEqual(await differingPixels(linked, booted.png), { differing: 0, size: '640x480' });
  assert.match(await panelText(linked), /The link brought desk\\A\.BAS; the shell boots it\./);
  assert.match(await panelText(linked), /A\.BAS:6:6: error: /);
  assert.deepEqual(linked.errors, []);
  await linked.close();
  await context.close();
});

// Download drive saves dovrin-drive.zip, which unzips into the one folder dovrin-drive, not
// into the folder it is unzipped in; the headless host runs that folder to the end of a
// script added on the page.
test('the downloaded drive unpacks into one folder that the headless host runs to its end',
     async () => {
  const downloads = fs.mkdtempSync(path.join(temporary, 'downloads-'));
  const context = await browser.createBrowserContext({
    downloadBehavior: { policy: 'allow', downloadPath: downloads },
  });
  const page = await openPage({ context });
  const BYE_SCRIPT = "' Vyro_file bye\r\nsystem\r\n";
  await dropAndRestart(page, { 'BYE.BAS': BYE_SCRIPT });
  await page.click('#download-drive');
  const zipPath = path.join(downloads, 'dovrin-drive.zip');
  for (let i = 0; i < 100 && !fs.existsSync(zipPath); i++) await sleep(0.1);
  assert.ok(fs.existsSync(zipPath), `no download: ${fs.readdirSync(downloads)}`);

  const into = fs.mkdtempSync(path.join(temporary, 'unzipped-'));
  const unzip = spawnSync('unzip', ['-q', zipPath, '-d', into], { stdio: 'pipe' });
  assert.equal(unzip.status, 0, `unzip: ${unzip.stderr}`);
  assert.deepEqual(fs.readdirSync(into), ['dovrin-drive']);
  const drive = path.join(into, 'dovrin-drive');
  assert.deepEqual(fs.readdirSync(drive).sort(), ['desk', 'dovrin.ini', 'gfx', 'tmp']);
  assert.equal(fs.readFileSync(path.join(drive, 'desk', 'BYE.BAS'), 'utf8'), BYE_SCRIPT);
  assert.deepEqual(fs.readdirSync(path.join(drive, 'tmp')), []);

  const state = path.join(temporary, 'bye.json');
  const run = spawnSync(headlessProgram,
                        ['--drive', drive, '--boot', path.join(drive, 'desk', 'BYE.BAS'),
                         '--max-time', '60', '--state', state],
                        { stdio: ['ignore', 'ignore', 'pipe'] });
  assert.equal(run.status, 0, `dovrin-headless: ${run.stderr}`);
  assert.equal(JSON.parse(fs.readFileSync(state, 'utf8')).exitReason, 'shutdown');
  assert.deepEqual(page.errors, []);
  await context.close();
});

// The bytes of the page's drive but for tmp, and the paths and bytes the browser keeps of it.
function pageDrive(page) {
  return page.evaluate(async () => {
    let bytes = 0;
    (function walk(folder, top) {
      for (const name of FS.readdir(folder)) {
        if (name === '.' || name === '..' || (top && name === 'tmp')) continue;
        const stat = FS.stat(`${folder}/${name}`);
        if (FS.isDir(stat.mode)) walk(`${folder}/${name}`, false);
        else bytes += stat.size;
      }
    })('/drive', true);
    const kept = await new Promise((resolve, reject) => {
      const open = indexedDB.open('dovrin-drive');
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const store = open.result.transaction('files').objectStore('files');
        const found = {};
        const cursor = store.openCursor();
        cursor.onsuccess = () => {
          if (!cursor.result) {
            open.result.close();
            resolve(found);
            return;
          }
          found[cursor.result.key] = cursor.result.value.length;
          cursor.result.continue();
        };
      };
    });
    return { bytes, kept };
  });
}

// The list of the files not added: its title, its lines, and whether it is in sight.
function notAddedList(page) {
  return page.evaluate(() => {
    const box = document.getElementById('not-added');
    const rect = box.getBoundingClientRect();
    return {
      shown: !box.hidden && rect.width > 0 && rect.top >= 0 && rect.bottom <= innerHeight,
      title: document.getElementById('not-added-title').textContent,
      lines: [...document.querySelectorAll('#not-added-list li')].map((line) => line.textContent),
    };
  });
}

test('the drive takes files of up to 16 MB and 64 MB in all, reads a failed file once more, and lists every file not added',
     async () => {
  const context = await browser.createBrowserContext();
  const page = await openPage({ context });
  const MB = 1 << 20;
  const sample = (await pageDrive(page)).bytes;
  // The first read of FLAKY.BAS fails, as reads of a large drop do; every read of BROKEN.BAS
  // fails. The page's reads are counted by name.
  await page.evaluate(() => {
    const read = File.prototype.arrayBuffer;
    window.testReads = {};
    File.prototype.arrayBuffer = function () {
      const reads = window.testReads[this.name] = (window.testReads[this.name] || 0) + 1;
      if (this.name === 'BROKEN.BAS' || (this.name === 'FLAKY.BAS' && reads === 1)) {
        return Promise.reject(new DOMException('The file could not be read.', 'NotReadableError'));
      }
      return read.call(this);
    };
  });
  // Drops files given as text or as a size (of zero bytes) and waits for the restart.
  const drop = (files) => restarted(page, () => page.evaluate((entries) => {
    const transfer = new DataTransfer();
    for (const [name, content] of entries) {
      transfer.items.add(new File([typeof content === 'number' ? new Uint8Array(content) : content],
                                  name));
    }
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
  }, files));
  // Three files of 16 MB and one that fills the drive to 64 MB exactly fit; a file one byte
  // larger than 16 MB, and one byte more once the drive is full, do not.
  const fill = 64 * MB - sample - 3 * 16 * MB - ASK_SCRIPT.length;
  await drop([['FLAKY.BAS', ASK_SCRIPT], ['BROKEN.BAS', ASK_SCRIPT], ['notes.txt', 'x'],
    ['BIG1.BMP', 16 * MB], ['HUGE.BMP', 16 * MB + 1], ['BIG2.BMP', 16 * MB],
    ['BIG3.BMP', 16 * MB], ['FILL.BMP', fill], ['OVER.BMP', 1]]);
  const panel = await panelText(page);
  for (const line of [/Reading FLAKY\.BAS again \(NotReadableError: The file could not be read\.\)/,
    /Added desk\\FLAKY\.BAS; /, /Added gfx\\FILL\.BMP; /, /Not added: HUGE\.BMP \(larger than 16 MB\)/,
    /5 of 9 files added; the list at the top right names the 4 not added\./]) {
    assert.match(panel, line);
  }
  // A file refused for its name or size is never read; a failed read is tried once more.
  assert.deepEqual(await page.evaluate(() => window.testReads), {
    'FLAKY.BAS': 2, 'BROKEN.BAS': 2, 'BIG1.BMP': 1, 'BIG2.BMP': 1, 'BIG3.BMP': 1, 'FILL.BMP': 1,
  });
  const notAdded = [
    'BROKEN.BAS: not read, twice: NotReadableError: The file could not be read.',
    'notes.txt: only .BAS files, and .BMP and .ICO into gfx, with names of up to 8 letters and digits',
    'HUGE.BMP: larger than 16 MB',
    'OVER.BMP: no room: the drive holds 64 MB of its 64 MB, the file has 1 byte',
  ];
  // The list stays in sight as 600 more lines push the earlier ones out of the panel.
  await page.evaluate(() => {
    for (let i = 0; i < 600; i++) dovrinPage.message(`line ${i}`, false);
  });
  assert.doesNotMatch(await panelText(page), /Not added/);
  assert.deepEqual(await notAddedList(page),
                   { shown: true, title: '4 files not added', lines: notAdded });
  const kept = {
    '/drive/desk/FLAKY.BAS': ASK_SCRIPT.length, '/drive/gfx/BIG1.BMP': 16 * MB,
    '/drive/gfx/BIG2.BMP': 16 * MB, '/drive/gfx/BIG3.BMP': 16 * MB, '/drive/gfx/FILL.BMP': fill,
  };
  assert.deepEqual(await pageDrive(page), { bytes: 64 * MB, kept });

  // A full drive still takes a file in the place of one as large; the next drop adds to the
  // list, which Dismiss empties.
  await drop([['BIG1.BMP', 16 * MB], ['BIG4.BMP', 16 * MB]]);
  assert.match(await panelText(page), /Replaced gfx\\BIG1\.BMP; /);
  const full = 'no room: the drive holds 64 MB of its 64 MB, the file has 16 MB';
  assert.deepEqual(await notAddedList(page), {
    shown: true, title: '5 files not added', lines: [...notAdded, `BIG4.BMP: ${full}`],
  });
  await page.click('#not-added-close');
  assert.deepEqual(await notAddedList(page), { shown: false, title: '5 files not added', lines: [] });

  // What the browser keeps is held to the same bound when it comes back: kept files the page
  // would not add, too large or with no room, are listed and forgotten.
  await page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('dovrin-drive');
    open.onsuccess = () => {
      const transaction = open.result.transaction('files', 'readwrite');
      const store = transaction.objectStore('files');
      store.put(new Uint8Array(1), '/drive/../OUT.BAS');
      store.put(new Uint8Array((16 << 20) + 1), '/drive/gfx/OLD1.BMP');
      store.put(new Uint8Array(1), '/drive/gfx/OLD2.BMP');
      transaction.oncomplete = () => {
        open.result.close();
        resolve();
      };
      transaction.onerror = () => reject(transaction.error);
    };
  }));
  await page.reload();
  await waitForPicture(page);
  assert.match(await panelText(page), /The drive keeps 5 added files from before\./);
  const forgotten = ' (kept from before, now forgotten)';
  assert.deepEqual(await notAddedList(page), {
    shown: true, title: '3 files not added', lines: [
      `/drive/../OUT.BAS: not a file the page adds${forgotten}`,
      `/drive/gfx/OLD1.BMP: larger than 16 MB${forgotten}`,
      `/drive/gfx/OLD2.BMP: no room: the drive holds 64 MB of its 64 MB, the file has 1 byte${forgotten}`,
    ],
  });
  assert.deepEqual(await pageDrive(page), { bytes: 64 * MB, kept });
  assert.deepEqual(page.errors, []);
  await page.close();
  await context.close();
});

test('F1 and ? open the help, and the controls are reached by keyboard with a visible focus',
     async () => {
  const page = await openPage();
  const helpShown = () => page.evaluate(() => !document.getElementById('help').hidden);
  await page.keyboard.press('F1');
  assert.equal(await helpShown(), true);
  const help = await page.evaluate(() => document.getElementById('help').textContent);
  for (const words of [/first click/, /any key skips its waits/, /long press/, /Escape/]) {
    assert.match(help, words);
  }
  const reference = await page.evaluate(async () => {
    const link = document.querySelector('#help a');
    const response = await fetch(link.href);
    return { text: link.textContent, status: response.status, body: await response.text() };
  });
  assert.equal(reference.text, 'language reference');
  assert.equal(reference.status, 200);
  assert.match(reference.body, /^# The script language/);
  await page.keyboard.press('Escape');
  assert.equal(await helpShown(), false);
  await page.click('#help-button');
  assert.equal(await helpShown(), true);
  await page.keyboard.press('Escape');

  // Shift+Tab leaves the picture for the controls, Tab goes on among them, each with an
  // outline; Escape gives the keys back to the picture.
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  const focused = await page.evaluate(() => {
    const element = document.activeElement;
    return { inBar: document.getElementById('bar').contains(element),
      outline: getComputedStyle(element).outlineStyle };
  });
  assert.deepEqual(focused, { inBar: true, outline: 'solid' });
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'view');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The headless host's recording of BOUNCE, whose ball moves after every retrace (more often
// than a GIF's hundredths), from a moment of the run as Shift+F12 would start it: Chromium
// plays it round in the 3 s it was recorded. The browser's own screencast gives the moments at
// which it painted its pictures (a canvas would only ever draw an animation's first frame);
// a picture painted again after others is mostly the same frame a round later (the ball's
// wiped window recurs within a round too). Not every frame is caught in every round, so the
// time of a round is where most returns fall.
test('a GIF recording of a moving picture plays in Chromium in the time it was recorded',
     async (t) => {
  const drive = driveWith('gif-drive', {});
  const events = path.join(temporary, 'gif.events');
  fs.writeFileSync(events, ['wait 13', 'click left 45 135', 'wait 4', ''].join('\n'));
  const recording = path.join(temporary, 'bounce.gif');
  const run = spawnSync(headlessProgram,
                        ['--drive', drive, '--events', events, '--gif', recording,
                         '--gif-interval', '0.01', '--gif-from', '14.05'],
                        { stdio: ['ignore', 'ignore', 'pipe'] });
  assert.ok(run.status === 0 || run.status === 3, `dovrin-headless ended with ${run.status}`);
  const recordedSeconds = 17.05 - 14.05;

  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 640, height: 480 });
  await page.goto(`${address}recording`); // an empty page of the server's own
  await page.evaluate(() => { document.body.style.margin = '0'; });
  const session = await page.createCDPSession();
  const painted = []; // { picture, seconds }
  session.on('Page.screencastFrame', ({ data, metadata, sessionId }) => {
    painted.push({ picture: data, seconds: metadata.timestamp });
    session.send('Page.screencastFrameAck', { sessionId }).catch(() => {});
  });
  // Small pictures, cheap to make, so that the screencast keeps up.
  await session.send('Page.startScreencast',
                     { format: 'jpeg', quality: 50, maxWidth: 320, maxHeight: 240 });
  await page.evaluate((gif) => {
    const image = new Image();
    image.src = `data:image/gif;base64,${gif}`;
    document.body.appendChild(image);
  }, fs.readFileSync(recording).toString('base64'));
  // Two rounds and some: a round much longer than the recording shows no return at all.
  await sleep(2 * (recordedSeconds + 0.2) + 1);
  await session.send('Page.stopScreencast');
  await context.close();

  const returns = [];
  const lastSeen = new Map(); // picture -> index of its last painting
  painted.forEach(({ picture, seconds }, index) => {
    const before = lastSeen.get(picture);
    if (before !== undefined && before < index - 1) {
      returns.push(seconds - painted[before].seconds);
    }
    lastSeen.set(picture, index);
  });
  assert.ok(lastSeen.size > 20, `only ${lastSeen.size} pictures were painted`);
  assert.ok(returns.length > 0, 'no picture was painted again: the recording did not come round');
  const near = (seconds) => returns.filter((other) => Math.abs(other - seconds) <= 0.05);
  const most = returns.reduce((best, seconds) =>
    (near(seconds).length > near(best).length ? seconds : best));
  const round = near(most).sort((a, b) => a - b);
  const seconds = round[Math.floor(round.length / 2)];
  assert.ok(round.length >= 5, `only ${round.length} returns near ${seconds} s`);
  assert.ok(Math.abs(seconds - recordedSeconds) <= 0.2,
            `it played round in ${seconds} s, recorded in ${recordedSeconds} s`);
  t.diagnostic(`played round in ${seconds.toFixed(3)} s (${round.length} returns), ` +
               `recorded in ${recordedSeconds} s`);
});
