// The speaker through WebAudio, once the first click or key allows it.

import { page } from './state.js';

var RAMP_SECONDS = 0.002;   // the speaker's level ramps this long at a note's edges
var LATENCY_SECONDS = 0.03; // tones are scheduled this far ahead of the page's clock

var master = null;

export function startSound() {
  if (page.audio !== null) {
    if (page.audio.state === 'suspended') page.audio.resume();
    return;
  }
  var AudioContextClass = window.AudioContext || window.webkitAudioContext;
  if (!AudioContextClass) return;
  page.audio = new AudioContextClass();
  master = page.audio.createGain();
  master.gain.value = page.muted ? 0 : 1;
  master.connect(page.audio.destination);
}

// The sounding note, so that the next one can join it: its oscillator, its level and the
// audio time at which it ends.
var note = null;
var LEVEL = 0.25;
// The notes scheduled and not yet over, so that silence can stop them; the shell queues
// only a few dozen ahead, so the list stays short.
var scheduled = [];

// A note of the speaker. The oscillator's square wave is band-limited; the level ramps up
// at a note's start and down after its end, so neither clicks, and a note that starts where
// the last one ends takes over its oscillator, phase and level without a ramp.
page.tone = function (startPageSeconds, frequency, duration) {
  var audio = page.audio;
  if (audio === null || audio.state !== 'running') return;
  var now = audio.currentTime;
  var start = now + LATENCY_SECONDS + (startPageSeconds - performance.now() / 1000);
  var end = start + duration;
  if (end <= now) return;
  start = Math.max(start, now);
  end = Math.max(end, start + RAMP_SECONDS);
  var hz = Math.min(frequency, audio.sampleRate / 2);
  if (note !== null && Math.abs(start - note.end) < 0.001 && note.end > now) {
    start = note.end;
    note.level.gain.cancelScheduledValues(start);
    note.level.gain.setValueAtTime(LEVEL, start);
    note.oscillator.frequency.setValueAtTime(hz, start);
  } else {
    var oscillator = audio.createOscillator();
    oscillator.type = 'square';
    oscillator.frequency.setValueAtTime(hz, start);
    var level = audio.createGain();
    level.gain.setValueAtTime(0, start);
    level.gain.linearRampToValueAtTime(LEVEL, start + RAMP_SECONDS);
    oscillator.connect(level);
    level.connect(master);
    oscillator.start(start);
    note = { oscillator: oscillator, level: level, end: end };
    scheduled = scheduled.filter(function (n) { return n.end + RAMP_SECONDS > now; });
    scheduled.push(note);
  }
  note.level.gain.setValueAtTime(LEVEL, end);
  note.level.gain.linearRampToValueAtTime(0, end + RAMP_SECONDS);
  note.oscillator.stop(end + RAMP_SECONDS);
  note.end = end;
  page.tones++;
};

// The speaker falls silent from a time of the page's clock on: every note still to sound is
// ramped down there and stopped.
page.silence = function (fromPageSeconds) {
  var audio = page.audio;
  if (audio === null) return;
  var now = audio.currentTime;
  var from = Math.max(now, now + LATENCY_SECONDS + (fromPageSeconds - performance.now() / 1000));
  scheduled.forEach(function (n) {
    if (n.end + RAMP_SECONDS <= now) return;
    n.level.gain.cancelScheduledValues(from);
    n.level.gain.setValueAtTime(n.level.gain.value, from);
    n.level.gain.linearRampToValueAtTime(0, from + RAMP_SECONDS);
    n.oscillator.stop(from + RAMP_SECONDS);
    n.end = Math.min(n.end, from);
  });
  scheduled = [];
  note = null;
};

export function toggleMute(buttonElement) {
  page.muted = !page.muted;
  if (master !== null) master.gain.value = page.muted ? 0 : 1;
  buttonElement.textContent = page.muted ? 'Sound on' : 'Mute';
  buttonElement.setAttribute('aria-pressed', String(page.muted));
}
