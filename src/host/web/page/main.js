// The page around the shell: the picture at the largest whole multiple that fits in device
// pixels (or, where that leaves much of the space empty, as on a phone, at the largest 4:3
// size), the pointer drawn over it, the mouse, touch and keyboard in the PC's terms, the
// speaker through WebAudio, the message panel, the help, files dropped onto the page (checked
// at once and kept in the browser), the drive as a zip, and links that carry a script. Nothing
// leaves the page: the drive lives in the page's file system and the browser's IndexedDB.
// This module starts the page and ties its controls to the parts in the modules beside it;
// Emscripten's index.js, a deferred script after it, finds its settings in window.Module.

import { dom, page } from './state.js';
import { restart, resumeShell } from './events.js';
import { layout, toggleFullscreen } from './canvas.js';
import { FIELD_TEXT, keyDown, mouseButton, movePointer, releaseButtons, typed } from './input.js';
import { fingerCancel, fingerDown, fingerMove, fingerUp } from './touch.js';
import { startSound, toggleMute } from './audio.js';
import { dismissNotAdded, notAdded, showHelp, showPanel } from './help.js';
import { restoreKeptFiles } from './drive_store.js';
import { DRIVE_FOLDER, save, takeLinkedScript } from './zip_links.js';
import { checkPending } from './files.js';

function onClick(id, action) {
  var element = document.getElementById(id);
  element.addEventListener('click', function (event) { action(element, event); });
}

page.start = function () {
  dom.screen = document.getElementById('screen');
  dom.arrow = document.getElementById('pointer');
  dom.view = document.getElementById('view');
  dom.panel = document.getElementById('messages');
  dom.bar = document.getElementById('bar');
  dom.status = document.getElementById('status');
  dom.help = document.getElementById('help');
  dom.typing = document.getElementById('typing');
  dom.fitButton = document.getElementById('fit');
  notAdded.box = document.getElementById('not-added');
  notAdded.list = document.getElementById('not-added-list');
  notAdded.title = document.getElementById('not-added-title');
  notAdded.more = document.getElementById('not-added-more');
  // An opaque canvas that is shown as it is drawn, without waiting for the page's next
  // composited frame: each picture then costs the main thread its pixels alone, which
  // keeps a screen that changes all over (the screensaver) cheap to show 60 times a second.
  dom.screenContext = dom.screen.getContext('2d', { alpha: false, desynchronized: true });
  dom.arrowContext = dom.arrow.getContext('2d');
  layout();
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  if (window.ResizeObserver) new ResizeObserver(layout).observe(dom.bar);
  // A page seen again shows the shell's latest picture at once.
  document.addEventListener('visibilitychange', function () {
    if (!document.hidden) resumeShell();
  });

  dom.view.addEventListener('pointerdown', function (event) {
    event.preventDefault();
    startSound();
    dom.view.focus({ preventScroll: true });
    dom.view.setPointerCapture(event.pointerId);
    if (event.pointerType === 'touch') fingerDown(event);
    else mouseButton(event, true);
  });
  dom.view.addEventListener('pointermove', function (event) {
    if (event.pointerType === 'touch') fingerMove(event);
    else movePointer(event.clientX, event.clientY);
  });
  dom.view.addEventListener('pointerup', function (event) {
    if (event.pointerType === 'touch') fingerUp(event);
    else mouseButton(event, false);
  });
  dom.view.addEventListener('pointercancel', function (event) {
    if (event.pointerType === 'touch') {
      fingerCancel();
    }
    releaseButtons();
  });
  dom.view.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  window.addEventListener('blur', releaseButtons);
  document.addEventListener('keydown', keyDown);
  dom.typing.addEventListener('input', typed);

  // The buttons give the keyboard back to the picture once pressed, so that Enter typed
  // for the shell does not press them again.
  function andBack(action) {
    return function (element, event) {
      action(element, event);
      if (event.detail > 0) dom.view.focus({ preventScroll: true });
    };
  }
  onClick('restart', andBack(function () { restart(false); }));
  onClick('mute', andBack(function (element) {
    startSound();
    toggleMute(element);
  }));
  if (navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches) {
    document.getElementById('keyboard').hidden = false;
  }
  onClick('keyboard', function () {
    dom.typing.value = FIELD_TEXT;
    dom.typing.focus({ preventScroll: true });
  });
  // Fit turns to whichever of the two sizes the picture does not have.
  onClick('fit', andBack(function () {
    page.fit = page.picture.scale !== 0;
    layout();
  }));
  onClick('fullscreen', andBack(toggleFullscreen));
  onClick('download-drive', function () {
    save(page.driveZip(), DRIVE_FOLDER + '.zip', 'application/zip');
  });
  onClick('download-script', function () {
    if (page.currentScript === null) return;
    save(FS.readFile('/drive/desk/' + page.currentScript), page.currentScript,
         'text/plain');
  });
  onClick('copy-link', function () {
    if (page.currentScript === null) return;
    var name = page.currentScript;
    page.scriptLink(name).then(function (link) {
      page.lastLink = link;
      return navigator.clipboard.writeText(link).then(function () {
        page.message('The link to ' + name + ' is copied (' + link.length + ' characters).',
                     false);
      }, function () {
        page.message('The link to ' + name + ': ' + link, false);
        showPanel(true);
      });
    });
  });
  onClick('reset-drive', function () {
    if (window.confirm('Forget every added file and bring back the sample drive?')) {
      page.resetDrive();
    }
  });
  onClick('not-added-close', function () {
    dismissNotAdded();
    dom.view.focus({ preventScroll: true });
  });
  onClick('help-button', function () { showHelp(dom.help.hidden); });
  onClick('help-close', function () { showHelp(false); });
  onClick('status', function () { showPanel(dom.panel.hidden); });
  dom.status.addEventListener('keydown', function (event) {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      showPanel(dom.panel.hidden);
    }
  });

  var chooser = document.getElementById('add');
  chooser.addEventListener('change', function () {
    page.addFiles(chooser.files);
    chooser.value = '';
  });
  document.addEventListener('dragover', function (event) { event.preventDefault(); });
  document.addEventListener('drop', function (event) {
    event.preventDefault();
    if (event.dataTransfer) page.addFiles(event.dataTransfer.files);
  });
  window.addEventListener('hashchange', function () {
    if (new URLSearchParams(location.hash.slice(1)).get('script') !== null) {
      takeLinkedScript().then(function () { restart(true); });
    }
  });
};

// Before the shell starts: the folders, the files kept from before and a linked script.
page.prepareDrive = function () {
  // The drive's tmp folder is the shell's own and starts empty.
  ['/drive', '/drive/desk', '/drive/gfx', '/drive/tmp'].forEach(function (path) {
    try { FS.mkdir(path); } catch (error) { /* already there */ }
  });
  addRunDependency('dovrin-drive');
  restoreKeptFiles().then(takeLinkedScript).then(function () {
    removeRunDependency('dovrin-drive');
  });
};

// The module is ready: a linked script brought before it can be checked now.
page.moduleReady = function () {
  checkPending();
};

window.dovrinPage = page;
window.Module = {
  arguments: ['/drive'],
  preRun: [function () { page.prepareDrive(); }],
  onRuntimeInitialized: function () { page.moduleReady(); },
  print: function (text) { page.message(text, false); },
  printErr: function (text) { page.message(text, false); },
  onAbort: function (what) { page.message('The shell stopped: ' + what, false); },
};

page.start();
