// The web page in the machine's own headless Chromium, checked against the headless host on
// the same drive: the boot ends on the same picture, a file dropped onto the page gets its
// icon after a restart, a click on it launches the script, keys reach its input, its faults
// reach the message panel, and an idle desktop leaves the page's main thread idle.
//
//   node tests/web/page_test.mjs --page build/web --drive build/sample-drive --headless build/dovrin-headless
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  dropFiles, launchBrowser, longestTimerGap, mainThreadBusy, openPage as openTab, option,
  restart, servePage, sleep, waitUntilShellSeconds,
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
// A boot script that draws for ever and never waits.
const BUSY_SCRIPT = [
  "' Vyro_file boot",
  'dim r%',
  'newwin 2 100 100 Busy',
  'let r% = 1',
  'grow',
  'circle 160 100 r% 14 0',
  'let r% inc 1',
  'if r% > 90',
  'let r% = 1',
  'end_if',
  'goto grow',
  '',
].join('\r\n');
const ASK_ICON = { x: 45, y: 12 }; // the first icon: A.BAS sorts before the sample's files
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
function driveWith(name, extra) {
  const folder = path.join(temporary, name);
  fs.cpSync(driveFolder, folder, { recursive: true });
  fs.rmSync(path.join(folder, 'tmp'), { recursive: true, force: true });
  fs.mkdirSync(path.join(folder, 'tmp'));
  for (const [file, text] of Object.entries(extra)) {
    fs.writeFileSync(path.join(folder, 'desk', file), text);
  }
  return folder;
}

// Runs the headless host on the drive with the timeline; its picture as base64 PNG and the
// messages it wrote.
function headlessRun(drive, timeline, name) {
  const events = path.join(temporary, `${name}.events`);
  const png = path.join(temporary, `${name}.png`);
  fs.writeFileSync(events, timeline.join('\n') + `\npng ${png}\n`);
  const run = spawnSync(headlessProgram, ['--drive', drive, '--events', events],
                        { stdio: ['ignore', 'ignore', 'pipe'] });
  assert.ok(run.status === 0 || run.status === 3, // the timeline ended, as it should
            `dovrin-headless ended with ${run.status}: ${run.stderr}`);
  const messages = run.stderr.toString();
  return { png: fs.readFileSync(png).toString('base64'), messages };
}

function openPage() {
  return openTab(browser, address);
}

// How many pixels of the page's picture differ from the PNG, and the picture's size.
async function differingPixels(page, pngBase64) {
  return page.evaluate(async (png) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + png;
    await image.decode();
    const screen = document.getElementById('screen');
    const expected = document.createElement('canvas');
    expected.width = image.width;
    expected.height = image.height;
    const context = expected.getContext('2d');
    context.drawImage(image, 0, 0);
    const want = context.getImageData(0, 0, image.width, image.height).data;
    if (screen.width !== image.width || screen.height !== image.height) {
      return { differing: -1, size: `${screen.width}x${screen.height}` };
    }
    const have = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
    let differing = 0;
    for (let i = 0; i < want.length; i += 4) {
      if (want[i] !== have[i] || want[i + 1] !== have[i + 1] || want[i + 2] !== have[i + 2]) {
        differing++;
      }
    }
    return { differing, size: `${screen.width}x${screen.height}` };
  }, pngBase64);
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

test('a dropped script gets an icon after a restart; a click runs it and keys reach its input',
     async () => {
  const page = await openPage();
  // A drop of a file the shell can use and of one it cannot.
  await dropFiles(page, { 'a.bas': ASK_SCRIPT, 'notes.txt': 'x' });
  const panel = await page.evaluate(() => document.getElementById('messages').textContent);
  assert.match(panel, /Added desk\\A\.BAS/);
  assert.match(panel, /Not added: notes\.txt/);

  await restart(page);
  const drive = driveWith('ask', { 'A.BAS': ASK_SCRIPT });
  // The desktop has the focus after the boot, so one click on the icon runs it.
  const click = [`wait ${SETTLED_SECONDS}`, `click left ${ASK_ICON.x} ${ASK_ICON.y}`, 'wait 2'];
  const launched = headlessRun(drive, click, 'launched');
  await waitUntilShellSeconds(page, SETTLED_SECONDS);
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
  await dropFiles(page, { 'BOOT.BAS': BUSY_SCRIPT });
  assert.match(await page.evaluate(() => document.getElementById('messages').textContent),
               /Replaced desk\\BOOT\.BAS/);
  await restart(page);
  await waitUntilShellSeconds(page, SETTLED_SECONDS);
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
