// The shell's input and waits: the events it has not taken, its word of news, its sleeps
// and turns, and the restart and the end.

import { buttons, dom, page, pointer } from './state.js';
import { drawPointer } from './canvas.js';

// A button is down for the shell at least this long, so that a quick click is not pressed
// and released between two looks at the mouse.
var SHORTEST_PRESS_MS = 50;

var wakeUp = null;     // resumes the shell's wait
var waitTimer = null;
var endedWakeUp = null;
var releaseNotBefore = { 1: 0, 2: 0 }; // page milliseconds, per button

// Writes the shell's word of news, or null while no shell runs.
var writeNews = null;

// The shell asks the page about its input and a restart only while its word of news says
// there is some, which spares a busy shell a call out of its module at every poll.
function tellNews() {
  if (writeNews !== null) writeNews(page.events.length > 0 || page.restartAsked ? 1 : 0);
}

page.tellNewsTo = function (write) {
  writeNews = write;
  tellNews();
};

var turnChannel = new MessageChannel();
var turnWaiting = [];
turnChannel.port1.onmessage = function () {
  var resume = turnWaiting.shift();
  if (resume) resume();
};

export function resumeShell() {
  if (waitTimer !== null) {
    clearTimeout(waitTimer);
    waitTimer = null;
  }
  var resume = wakeUp;
  wakeUp = null;
  if (resume) resume();
}

// Milliseconds until the oldest event may be taken: 0 for now, Infinity without one.
function heldFor() {
  var event = page.events[0];
  if (event === undefined) return Infinity;
  if (event.kind !== 3) return 0;
  return Math.max(0, releaseNotBefore[event.a] - performance.now());
}

page.inputWaiting = function () {
  return heldFor() === 0;
};

// The oldest event that may be taken now, or undefined.
page.takeEvent = function () {
  if (heldFor() !== 0) return undefined;
  var event = page.events.shift();
  if (event.kind === 2) releaseNotBefore[event.a] = performance.now() + SHORTEST_PRESS_MS;
  tellNews();
  return event;
};

// The shell sleeps until the time is up or input or a restart arrives.
page.sleep = function (milliseconds, resume) {
  var held = heldFor();
  if (held === 0 || page.restartAsked) {
    setTimeout(resume, 0);
    return;
  }
  wakeUp = resume;
  waitTimer = setTimeout(resumeShell, Math.min(milliseconds, held));
};

// One turn of the browser's event loop, without the clamping of chained timers.
page.yieldTurn = function (resume) {
  turnWaiting.push(resume);
  turnChannel.port2.postMessage(0);
};

export function push(event) {
  if (event.kind === 0) page.keys++;
  var last = page.events[page.events.length - 1];
  if (event.kind === 1 && last !== undefined && last.kind === 1) {
    page.events[page.events.length - 1] = event; // only the newest position counts
  } else {
    page.events.push(event);
  }
  tellNews();
  if (wakeUp !== null && heldFor() === 0) resumeShell();
}

// --- restart and the end ---

page.ended = function (text, resume) {
  page.endedText = text;
  page.endedAt = performance.now();
  if (text) page.message(text + ' Restart starts it again.', false);
  endedWakeUp = resume;
  if (page.restartAsked) restart(page.skipBootWaits);
};

page.restarting = function () {
  page.restartAsked = false;
  page.skipBootWaits = false;
  page.endedText = null;
  page.events.length = 0;
  // The new shell starts with the pointer and the buttons where they are.
  push({ kind: 1, a: pointer.x, b: pointer.y });
  [1, 2].forEach(function (which) {
    if ((buttons.held & which) !== 0) push({ kind: 2, a: which, b: 0 });
  });
  page.startedAt = performance.now();
  pointer.visible = false;
  if (dom.arrowContext) drawPointer();
};

// Starts the shell again on the drive as it is now; `skipBootWaits` as a key during the
// boot does, for a restart that only brings new files to the desktop.
export function restart(skipBootWaits) {
  page.restartAsked = true;
  page.skipBootWaits = skipBootWaits === true;
  tellNews();
  if (endedWakeUp !== null) {
    var resume = endedWakeUp;
    endedWakeUp = null;
    resume();
  } else {
    resumeShell();
  }
}
page.restart = restart;
