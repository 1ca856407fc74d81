// Touch: a tap is a left click, a long press a right click, a drag moves with the left
// button down, and a two-finger tap is Escape.

import { DOVRIN_TABLES } from '../page_tables.js';
import { push } from './events.js';
import { movePointer, setButton } from './input.js';

// A press held this long is a right click; a finger moved this far (CSS pixels)
// before that drags with the left button; two fingers lifted within this time are Escape.
var LONG_PRESS_MS = 500;
var DRAG_DISTANCE = 8;
var TWO_FINGER_TAP_MS = 400;

// The finger that acts as the mouse: where it went down, and what it has become ('pending'
// until it moves, is held or lifts; then 'drag' with the left button or 'right').
var finger = null;
var fingersDown = 0;
var twoFingersAt = null; // when a second finger came down while the first was pending

export function fingerDown(event) {
  fingersDown++;
  if (fingersDown === 2 && finger !== null && finger.mode === 'pending') {
    clearTimeout(finger.timer);
    finger = null;
    twoFingersAt = performance.now();
    return;
  }
  if (fingersDown !== 1) return;
  movePointer(event.clientX, event.clientY);
  finger = {
    id: event.pointerId, x: event.clientX, y: event.clientY, mode: 'pending',
    timer: setTimeout(function () {
      if (finger !== null && finger.mode === 'pending') {
        finger.mode = 'right';
        setButton(2, true);
      }
    }, LONG_PRESS_MS),
  };
}

export function fingerMove(event) {
  if (finger === null || finger.id !== event.pointerId) return;
  if (finger.mode === 'pending') {
    if (Math.hypot(event.clientX - finger.x, event.clientY - finger.y) < DRAG_DISTANCE) return;
    clearTimeout(finger.timer);
    finger.mode = 'drag';
    setButton(1, true);
  }
  movePointer(event.clientX, event.clientY);
}

export function fingerUp(event) {
  fingersDown = Math.max(0, fingersDown - 1);
  if (twoFingersAt !== null && fingersDown === 0) {
    if (performance.now() - twoFingersAt < TWO_FINGER_TAP_MS) {
      push({ kind: 0, a: DOVRIN_TABLES.keys.ESC[0], b: 0 });
    }
    twoFingersAt = null;
  }
  if (finger === null || finger.id !== event.pointerId) return;
  clearTimeout(finger.timer);
  if (finger.mode === 'pending') {
    setButton(1, true);
    setButton(1, false);
  } else {
    setButton(finger.mode === 'right' ? 2 : 1, false);
  }
  finger = null;
}

// The browser took the finger away.
export function fingerCancel() {
  fingersDown = Math.max(0, fingersDown - 1);
  if (finger !== null) clearTimeout(finger.timer);
  finger = null;
}
