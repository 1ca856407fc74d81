// Measures how busy the web page keeps the browser's main thread: an idle desktop, a script
// that sleeps, a script that polls inkey$ in a loop (the cases of idle_cpu.sh for the window
// host) and a script that draws without ever waiting. Each case drops its boot script onto
// the page, which restarts the desktop without the boot waits, and counts the main thread's task time over
// 10 s in Debian's headless Chromium. Then the time a boot script takes to draw 10,000
// circles and end the shell, less that of the same script drawing none (bench/circles.sh
// times the window host the same way). A measurement, not a test: it prints the figures.
//   node bench/web_cpu.mjs [--page build/web]      (after make web and npm ci in tests/web)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  dropAndRestart, launchBrowser, mainThreadBusy, openPage, option, servePage,
  waitUntilShellSeconds,
} from '../tests/web/page_support.mjs';

const SETTLE_SECONDS = 2; // a drop restarts the desktop without the boot waits
const MEASURE_SECONDS = 10;
const cases = [
  ['idle desktop', "' Vyro_file boot\r\nend\r\n"],
  ['sleeping script', "' Vyro_file boot\r\nidle\r\nsleep 5\r\ngoto idle\r\n"],
  ['inkey$ loop', "' Vyro_file boot\r\ndim k$\r\npoll\r\ninkey$ k$\r\ngoto poll\r\n"],
  ['drawing loop', "' Vyro_file boot\r\ndim r%\r\nnewwin 2 100 100 Busy\r\nlet r% = 1\r\ngrow\r\n" +
   'circle 160 100 r% 14 0\r\nlet r% inc 1\r\nif r% > 90\r\nlet r% = 1\r\nend_if\r\ngoto grow\r\n'],
];

// A boot script that draws `count` x 1000 circles and ends the shell.
export function circlesScript(count) {
  return ["' Vyro_file boot", 'dim i%', 'dim j%', 'newwin 2 100 100 Busy', 'let j% = 0', 'outer',
    'if j% = ' + count, 'goto done', 'end_if', 'let i% = 0', 'inner',
    'circle 160 100 40 14 0', 'let i% inc 1', 'if i% < 1000', 'goto inner', 'end_if',
    'let j% inc 1', 'goto outer', 'done', 'system', ''].join('\r\n');
}

// Seconds from the shell's start to its end on the page.
async function secondsToEnd(page) {
  await page.waitForFunction(() => dovrinPage.endedText !== null, { timeout: 300000 });
  return page.evaluate(() => (dovrinPage.endedAt - dovrinPage.startedAt) / 1000);
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'dovrin-web-bench-'));
const { server, address } = await servePage(option('--page', 'build/web'));
const browser = await launchBrowser(path.join(scratch, 'profile'), option('--browser', '/usr/bin/chromium'));
try {
  for (const [name, boot] of cases) {
    const page = await openPage(browser, address);
    await dropAndRestart(page, { 'BOOT.BAS': boot });
    await waitUntilShellSeconds(page, SETTLE_SECONDS);
    const busy = await mainThreadBusy(page, MEASURE_SECONDS);
    console.log(`${name.padEnd(16)} ${(busy * 100).toFixed(2).padStart(6)}% of the main thread`);
    await page.close();
  }
  const seconds = [];
  for (const count of [0, 100]) {
    const page = await openPage(browser, address);
    await dropAndRestart(page, { 'BOOT.BAS': circlesScript(count) });
    seconds.push(await secondsToEnd(page));
    await page.close();
  }
  console.log(`100,000 circles  ${(seconds[1] - seconds[0]).toFixed(2).padStart(6)} s`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
