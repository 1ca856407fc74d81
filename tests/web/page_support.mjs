// What the page's test and its measurement share: a local server for the built page, the
// machine's own headless Chromium, and the page's clock, picture, drops and main thread.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

export function sleep(seconds) {
  return new Promise((resolve) => setTimeout(resolve, seconds * 1000));
}

function contentType(file) {
  return { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' }[
    path.extname(file)] || 'application/octet-stream';
}

// Serves the folder on a free port of 127.0.0.1; resolves to { server, address }.
export async function servePage(folder) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://page').pathname);
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(root + path.sep)) {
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
  return { server, address: `http://127.0.0.1:${server.address().port}/` };
}

// Debian's Chromium, headless, with a fresh profile in the given folder; never a browser of
// its own download.
export function launchBrowser(profileFolder, program = '/usr/bin/chromium') {
  const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', '--autoplay-policy=no-user-gesture-required',
    `--user-data-dir=${profileFolder}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: program, headless: true, args });
}

// A new tab with the page, once it has shown its first picture, in a browser context of its
// own (so with a drive kept in the browser of its own) unless one is given; its script
// errors collect in page.errors. The viewport is 1400x1100 at one device pixel a CSS pixel
// unless `viewport` says otherwise.
export async function openPage(browser, address, { viewport, context } = {}) {
  const owner = context || await browser.createBrowserContext();
  const page = await owner.newPage();
  await page.setViewport(viewport || { width: 1400, height: 1100 });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('dialog', (dialog) => dialog.accept());
  await page.goto(address);
  await waitForPicture(page);
  page.errors = errors;
  return page;
}

// Waits until the page (after a load or a reload) shows its first picture.
export function waitForPicture(page) {
  return page.waitForFunction(() => typeof dovrinPage === 'object' && dovrinPage.frames > 0);
}

// Seconds since the page's shell started.
export function shellSeconds(page) {
  return page.evaluate(() => (performance.now() - dovrinPage.startedAt) / 1000);
}

export async function waitUntilShellSeconds(page, seconds) {
  const left = seconds - await shellSeconds(page);
  if (left > 0) await sleep(left);
}

// Drops files ({ name: text }) onto the page, as a visitor's drag from the desktop does, and
// waits until the panel has answered for each.
export async function dropFiles(page, files) {
  const before = await page.evaluate(() => document.getElementById('messages').childNodes.length);
  await page.evaluate((entries) => {
    const transfer = new DataTransfer();
    for (const [name, text] of entries) transfer.items.add(new File([text], name));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
  }, Object.entries(files));
  await page.waitForFunction((count) =>
    document.getElementById('messages').childNodes.length >= count, {},
  before + Object.keys(files).length);
}

// Presses the restart button and waits until the new shell has started.
export async function restart(page) {
  await restarted(page, () => page.click('#restart'));
}

// Does `action` and waits until the shell has started again because of it.
export async function restarted(page, action) {
  const first = await page.evaluate(() => dovrinPage.startedAt);
  await action();
  await page.waitForFunction((previous) => dovrinPage.startedAt !== previous, {}, first);
}

// Drops files onto the page and waits until the desktop has restarted with them.
export function dropAndRestart(page, files) {
  return restarted(page, () => dropFiles(page, files));
}

// Share of the main thread's time spent on tasks over the given seconds.
export async function mainThreadBusy(page, seconds) {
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

// The longest the page's main thread left a 5 ms timer waiting over the given seconds, in
// milliseconds: how long the page stays unresponsive at worst.
export function longestTimerGap(page, seconds) {
  return page.evaluate((milliseconds) => new Promise((resolve) => {
    let last = performance.now();
    let longest = 0;
    const timer = setInterval(() => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
    }, 5);
    setTimeout(() => {
      clearInterval(timer);
      resolve(longest);
    }, milliseconds);
  }), seconds * 1000);
}
