// The mouse and the keyboard in the PC's terms.

import { DOVRIN_TABLES } from '../page_tables.js';
import { buttons, dom, frame, pointer } from './state.js';
import { push } from './events.js';
import { drawPointer, toggleFullscreen } from './canvas.js';
import { startSound } from './audio.js';
import { showHelp } from './help.js';

// The browser's names of the keys that type no printable character, and the PC key each
// types.
var BROWSER_KEYS = {
  Escape: 'ESC', Tab: 'TAB', Enter: 'ENTER', Backspace: 'BACKSPACE',
  ArrowUp: 'UP', ArrowDown: 'DOWN', ArrowLeft: 'LEFT', ArrowRight: 'RIGHT',
  Home: 'HOME', End: 'END', PageUp: 'PGUP', PageDown: 'PGDN', Insert: 'INS', Delete: 'DEL',
  F2: 'F2', F3: 'F3', F4: 'F4', F5: 'F5', F6: 'F6', F7: 'F7', F8: 'F8', F9: 'F9', F10: 'F10',
};

// The screen pixel under a point of the page: floor((x - left) * width / shown width),
// the nearest edge pixel for points outside the picture.
function screenPoint(clientX, clientY) {
  var rect = dom.screen.getBoundingClientRect();
  var x = Math.floor((clientX - rect.left) * frame.width / rect.width);
  var y = Math.floor((clientY - rect.top) * frame.height / rect.height);
  return {
    x: Math.min(Math.max(x, 0), frame.width - 1),
    y: Math.min(Math.max(y, 0), frame.height - 1),
  };
}

export function movePointer(clientX, clientY) {
  var point = screenPoint(clientX, clientY);
  if (point.x === pointer.x && point.y === pointer.y) return;
  pointer.x = point.x;
  pointer.y = point.y;
  drawPointer();
  push({ kind: 1, a: point.x, b: point.y });
}

// Presses (down) or releases a button: 1 left, 2 right.
export function setButton(which, down) {
  if (down === ((buttons.held & which) !== 0)) return;
  buttons.held = down ? buttons.held | which : buttons.held & ~which;
  push({ kind: down ? 2 : 3, a: which, b: 0 });
}

export function mouseButton(event, down) {
  var which = event.button === 0 ? 1 : event.button === 2 ? 2 : 0;
  if (which === 0) return;
  movePointer(event.clientX, event.clientY);
  setButton(which, down);
}

export function releaseButtons() {
  setButton(1, false);
  setButton(2, false);
}

// Whether keys typed at the element are its own (a button, the file chooser, a link),
// not the shell's; the hidden field of the on-screen keyboard gives them to the shell.
function isControl(target) {
  if (!target || target === dom.typing) return false;
  return target.id === 'status' || /^(BUTTON|INPUT|LABEL|A)$/.test(target.tagName || '');
}

function keyCode(event) {
  var name = BROWSER_KEYS[event.key];
  if (name !== undefined) {
    var key = DOVRIN_TABLES.keys[name];
    return { code: key[0], scan: key[1] };
  }
  if (event.key.length === 1) {
    var c = event.key.charCodeAt(0);
    if (c >= 32 && c < 127) return { code: c, scan: 0 }; // the PC's keyboard gives ASCII only
  }
  return null;
}

export function keyDown(event) {
  if (event.altKey && event.key === 'Enter') {
    event.preventDefault();
    toggleFullscreen();
    return;
  }
  if (event.key === 'F1') {
    event.preventDefault();
    showHelp(dom.help.hidden);
    return;
  }
  if (!dom.help.hidden) {
    if (event.key === 'Escape') {
      event.preventDefault();
      showHelp(false);
    }
    return;
  }
  if (isControl(event.target) || dom.help.contains(event.target)) {
    // The controls keep their keys; Escape goes back to the picture.
    if (event.key === 'Escape') {
      event.preventDefault();
      dom.view.focus({ preventScroll: true });
    }
    return;
  }
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  if (event.key === 'Tab' && event.shiftKey) return; // to the controls
  var key = keyCode(event);
  if (key === null) return;
  event.preventDefault();
  startSound();
  push({ kind: 0, a: key.code, b: key.scan });
}

// Text from the on-screen keyboard, which gives no usable key events for letters. The
// field keeps one blank, so that its backspace has something to delete and is seen.
export var FIELD_TEXT = ' ';
export function typed(event) {
  if (event.inputType === 'deleteContentBackward') {
    push({ kind: 0, a: DOVRIN_TABLES.keys.BACKSPACE[0], b: 0 });
  } else {
    var text = event.data || dom.typing.value.slice(FIELD_TEXT.length);
    for (var i = 0; i < text.length; i++) {
      var c = text.charCodeAt(i);
      if (c >= 32 && c < 127) push({ kind: 0, a: c, b: 0 });
    }
  }
  dom.typing.value = FIELD_TEXT;
}
