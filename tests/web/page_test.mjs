// The web page in the machine's own headless Chromium, checked against the headless host on
// the same drive: the boot ends on the same picture, a file dropped onto the page gets its
// icon after a restart, a click on it launches the script, keys reach its input, its faults
// reach the message panel, and an idle desktop leaves the page's main thread idle.
//
//   node tests/web/page_test.mjs --page build/web --drive examples --headless build/dovrin-headless
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

const pageFolder = path.resolve(option('--page', 'build/web'));
const driveFolder = path.resolve(option('--drive', 'examples'));
const headlessProgram = path.resolve(option('--headless', 'build/dovrin-headless'));
const browserProgram = option('--browser', process.env.CHROMIUM || '/usr/bin/chromium');

// The boot is over and the desktop has settled by then, on both clocks.
const SETTLED_SECONDS = 10;
// A script the visitor drops: its window, its input and a fault for the panel.
const ASK_SCRIPT = [
  "' Vyro_file ask",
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
const ASK_ICON = { x: 45, y: 12 }; // the first icon: ASK.BAS sorts before the sample's files
const DESKTOP = { x: 500, y: 400 }; // a bare spot of the desktop

const temporary = fs.mkdtempSync(path.join(os.tmpdir(), 'dovrin-web-'));
let server;
let browser;
let address;

function contentType(file) {
  return { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' }[
    path.extname(file)] || 'application/octet-stream';
}

before(async () => {
  server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://page').pathname);
    const file = path.join(pageFolder, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(pageFolder + path.sep)) {
      response.writeHead(403);
      response.end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { 'Content-Type': contentType(file) });
      response.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  address = `http://127.0.0.1:${server.address().port}/`;
  const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', '--autoplay-policy=no-user-gesture-required',
    `--user-data-dir=${path.join(temporary, 'profile')}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: browserProgram, headless: true, args });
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
  let messages = '';
  try {
    execFileSync(headlessProgram, ['--drive', drive, '--events', events],
                 { stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (error) {
    if (error.status !== 3) throw error; // 3: the timeline ended, as it should
    messages = error.stderr.toString();
  }
  return { png: fs.readFileSync(png).toString('base64'), messages };
}

async function openPage() {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 1100 });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(address);
  await page.waitForFunction(() => typeof dovrinPage === 'object' && dovrinPage.frames > 0);
  page.errors = errors;
  return page;
}

// Seconds since the page's shell started.
async function shellSeconds(page) {
  return page.evaluate(() => (performance.now() - dovrinPage.startedAt) / 1000);
}

async function waitUntilShellSeconds(page, seconds) {
  const left = seconds - await shellSeconds(page);
  if (left > 0) await new Promise((resolve) => setTimeout(resolve, left * 1000));
}

async function sleep(seconds) {
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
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

// Share of the main thread's time spent on tasks over the given seconds.
async function mainThreadBusy(page, seconds) {
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const taskSeconds = async () => {
    const { metrics } = await session.send('Performance.getMetrics');
    return metrics.find((metric) => metric.name === 'TaskDuration').value;
  };
  const before = await taskSeconds();
  await sleep(seconds);
  const busy = (await taskSeconds() - before) / seconds;
  await session.detach();
  return busy;
}

test('the page boots the drive to the headless host\'s picture and keeps still while idle',
     async () => {
  const page = await openPage();
  const expected = headlessRun(driveWith('boot', {}), [`wait ${SETTLED_SECONDS}`], 'boot');
  await waitUntilShellSeconds(page, SETTLED_SECONDS);
  assert.deepEqual(await differingPixels(page, expected.png), { differing: 0, size: '640x480' });

  const busy = await mainThreadBusy(page, 5);
  console.log(`idle desktop: main thread busy ${(busy * 100).toFixed(2)}% over 5 s`);
  assert.ok(busy < 0.05, `the idle page kept the main thread ${(busy * 100).toFixed(1)}% busy`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a dropped script gets an icon after a restart; a click runs it and keys reach its input',
     async () => {
  const page = await openPage();
  // A drop of a file the shell can use and of one it cannot.
  await page.evaluate((text) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([text], 'ask.bas'));
    transfer.items.add(new File(['x'], 'notes.txt'));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
  }, ASK_SCRIPT);
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('ASK.BAS'));
  const panel = await page.evaluate(() => document.getElementById('messages').textContent);
  assert.match(panel, /Added desk\\ASK\.BAS/);
  assert.match(panel, /Not added: notes\.txt/);

  const firstStart = await page.evaluate(() => dovrinPage.startedAt);
  await page.click('#restart');
  await page.waitForFunction((first) => dovrinPage.startedAt !== first, {}, firstStart);
  const drive = driveWith('ask', { 'ASK.BAS': ASK_SCRIPT });
  // The welcome window has the focus: a click on the bare desktop takes it, then the icon's.
  const click = [`wait ${SETTLED_SECONDS}`, `click left ${DESKTOP.x} ${DESKTOP.y}`, 'wait 2',
    `click left ${ASK_ICON.x} ${ASK_ICON.y}`, 'wait 2'];
  const launched = headlessRun(drive, click, 'launched');
  await waitUntilShellSeconds(page, SETTLED_SECONDS);
  for (const spot of [DESKTOP, ASK_ICON]) {
    const point = await pagePoint(page, spot.x, spot.y);
    await page.mouse.click(point.x, point.y, { delay: 60 });
    await sleep(2);
  }
  assert.deepEqual(await differingPixels(page, launched.png), { differing: 0, size: '640x480' });

  const typed = headlessRun(drive, [...click, 'type hi', 'key ENTER', 'wait 1'], 'typed');
  await page.keyboard.type('hi', { delay: 50 });
  await page.keyboard.press('Enter');
  await sleep(1);
  assert.deepEqual(await differingPixels(page, typed.png), { differing: 0, size: '640x480' });

  // The script's fault is in the panel as the headless host wrote it.
  const fault = typed.messages.split('\n').find((line) => line.startsWith('ASK.BAS:'));
  assert.ok(fault, `the headless host reported no fault: ${typed.messages}`);
  const lines = await page.evaluate(() =>
    [...document.querySelectorAll('#messages .script')].map((entry) => entry.textContent));
  assert.deepEqual(lines, [fault]);
  assert.deepEqual(page.errors, []);
  await page.close();
});
