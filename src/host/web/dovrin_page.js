// The page around the shell: the picture at a whole scale that fits, the pointer drawn over
// it, the mouse and keyboard in the PC's terms, the speaker through WebAudio, the message
// panel, files dropped onto the page and the restart and mute buttons. Nothing leaves the
// page: dropped files go only into the page's own file system.
'use strict';

var dovrinPage = (function () {
  var BASE_WIDTH = 640;
  var BASE_HEIGHT = 480;
  var RAMP_SECONDS = 0.002;   // the speaker's level ramps this long at a note's edges
  var LATENCY_SECONDS = 0.03; // tones are scheduled this far ahead of the page's clock
  var MAX_PANEL_LINES = 500;
  var MAX_DROPPED_BYTES = 1 << 20;
  // A button is down for the shell at least this long, so that a quick click is not pressed
  // and released between two looks at the mouse.
  var SHORTEST_PRESS_MS = 50;

  // The arrow: 'X' outline (black), '.' fill (white); its hot spot is the top-left pixel.
  var ARROW = [
    'X          ', 'XX         ', 'X.X        ', 'X..X       ', 'X...X      ',
    'X....X     ', 'X.....X    ', 'X......X   ', 'X.......X  ', 'X........X ',
    'X.....XXXXX', 'X..X..X    ', 'X.X X..X   ', 'XX  X..X   ', 'X    X..X  ',
    '     X..X  ', '      X..X ', '      X..X ', '       XX  ',
  ];

  // Extended keys: NUL and the scan code.
  var SCAN_CODES = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
    PageUp: 73, PageDown: 81, Insert: 82, Delete: 83,
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
  };
  var CONTROL_CODES = { Escape: 27, Tab: 9, Enter: 13, Backspace: 8 };

  var page = {
    events: [],          // input the shell has not taken: {kind, a, b}
    restartAsked: false,
    frames: 0,           // pictures shown
    tones: 0,            // speaker notes sent to the sound device
    endedText: null,     // why the shell ended, while it waits for a restart
    startedAt: performance.now(), // when the running shell started, page milliseconds
    audio: null,
    muted: false,
  };

  var wakeUp = null;     // resumes the shell's wait
  var waitTimer = null;
  var endedWakeUp = null;
  var frameWidth = BASE_WIDTH;
  var frameHeight = BASE_HEIGHT;
  var pointer = { x: 0, y: 0, visible: false };
  var buttonsHeld = 0;
  var releaseNotBefore = { 1: 0, 2: 0 }; // page milliseconds, per button
  var screen, screenContext, arrow, arrowContext, view, panel;
  var master = null;

  var turnChannel = new MessageChannel();
  var turnWaiting = [];
  turnChannel.port1.onmessage = function () {
    var resume = turnWaiting.shift();
    if (resume) resume();
  };

  function resumeShell() {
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

  function push(event) {
    var last = page.events[page.events.length - 1];
    if (event.kind === 1 && last !== undefined && last.kind === 1) {
      page.events[page.events.length - 1] = event; // only the newest position counts
    } else {
      page.events.push(event);
    }
    if (wakeUp !== null && heldFor() === 0) resumeShell();
  }

  page.show = function (rgba, width, height) {
    if (width !== frameWidth || height !== frameHeight) {
      // A new mode: the pointer stays over the same spot, in the new mode's pixels.
      pointer.x = Math.floor(pointer.x * width / frameWidth);
      pointer.y = Math.floor(pointer.y * height / frameHeight);
      frameWidth = width;
      frameHeight = height;
      push({ kind: 1, a: pointer.x, b: pointer.y });
    }
    if (screen.width !== width || screen.height !== height) {
      screen.width = width;
      screen.height = height;
      arrow.width = width;
      arrow.height = height;
    }
    screenContext.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
    page.frames++;
    drawPointer();
  };

  page.setPointerVisible = function (visible) {
    pointer.visible = visible;
    drawPointer();
  };

  function drawPointer() {
    arrowContext.clearRect(0, 0, arrow.width, arrow.height);
    if (!pointer.visible) return;
    for (var row = 0; row < ARROW.length; row++) {
      for (var column = 0; column < ARROW[row].length; column++) {
        var mark = ARROW[row][column];
        if (mark === ' ') continue;
        arrowContext.fillStyle = mark === 'X' ? '#000' : '#fff';
        arrowContext.fillRect(pointer.x + column, pointer.y + row, 1, 1);
      }
    }
  }

  // The screen pixel under a point of the page: floor((x - left) * width / shown width),
  // the nearest edge pixel for points outside the picture.
  function screenPoint(clientX, clientY) {
    var rect = screen.getBoundingClientRect();
    var x = Math.floor((clientX - rect.left) * frameWidth / rect.width);
    var y = Math.floor((clientY - rect.top) * frameHeight / rect.height);
    return {
      x: Math.min(Math.max(x, 0), frameWidth - 1),
      y: Math.min(Math.max(y, 0), frameHeight - 1),
    };
  }

  function movePointer(clientX, clientY) {
    var point = screenPoint(clientX, clientY);
    if (point.x === pointer.x && point.y === pointer.y) return;
    pointer.x = point.x;
    pointer.y = point.y;
    drawPointer();
    push({ kind: 1, a: point.x, b: point.y });
  }

  function button(event, down) {
    var which = event.button === 0 ? 1 : event.button === 2 ? 2 : 0;
    if (which === 0) return;
    movePointer(event.clientX, event.clientY);
    if (down === ((buttonsHeld & which) !== 0)) return;
    buttonsHeld = down ? buttonsHeld | which : buttonsHeld & ~which;
    push({ kind: down ? 2 : 3, a: which, b: 0 });
  }

  function releaseButtons() {
    [1, 2].forEach(function (which) {
      if ((buttonsHeld & which) !== 0) {
        buttonsHeld &= ~which;
        push({ kind: 3, a: which, b: 0 });
      }
    });
  }

  function keyDown(event) {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    var target = event.target;
    if (target && (target.tagName === 'BUTTON' || target.tagName === 'INPUT') &&
        (event.key === 'Enter' || event.key === ' ')) {
      return;
    }
    var code = null;
    var scan = 0;
    if (CONTROL_CODES[event.key] !== undefined) {
      code = CONTROL_CODES[event.key];
    } else if (SCAN_CODES[event.key] !== undefined) {
      code = 0;
      scan = SCAN_CODES[event.key];
    } else if (event.key.length === 1) {
      var c = event.key.charCodeAt(0);
      if (c >= 32 && c < 127) code = c; // the PC's keyboard gives ASCII only
    }
    if (code === null) return;
    event.preventDefault();
    startSound();
    push({ kind: 0, a: code, b: scan });
  }

  // --- the speaker ---

  function startSound() {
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

  function toggleMute(buttonElement) {
    page.muted = !page.muted;
    if (master !== null) master.gain.value = page.muted ? 0 : 1;
    buttonElement.textContent = page.muted ? 'Sound on' : 'Mute';
  }

  // --- the panel ---

  page.message = function (line, fromScript) {
    var entry = document.createElement('div');
    entry.className = fromScript ? 'script' : 'shell';
    entry.textContent = line;
    panel.appendChild(entry);
    while (panel.childNodes.length > MAX_PANEL_LINES) panel.removeChild(panel.firstChild);
    panel.scrollTop = panel.scrollHeight;
  };

  // --- restart and the end ---

  page.ended = function (text, resume) {
    page.endedText = text;
    page.endedAt = performance.now();
    if (text) page.message(text + ' Restart starts it again.', false);
    endedWakeUp = resume;
    if (page.restartAsked) restart();
  };

  page.restarting = function () {
    page.restartAsked = false;
    page.endedText = null;
    page.events.length = 0;
    page.startedAt = performance.now();
    buttonsHeld = 0;
    pointer.visible = false;
    if (arrowContext) drawPointer();
  };

  function restart() {
    page.restartAsked = true;
    if (endedWakeUp !== null) {
      var resume = endedWakeUp;
      endedWakeUp = null;
      resume();
    } else {
      resumeShell();
    }
  }
  page.restart = restart;

  // --- dropped files ---

  // A DOS name: up to eight letters, digits or _ - before the dot, up to three after.
  function dosName(name) {
    var upper = name.toUpperCase();
    return /^[A-Z0-9_\-]{1,8}\.[A-Z0-9]{1,3}$/.test(upper) ? upper : null;
  }

  function addFile(file) {
    var name = dosName(file.name);
    var extension = name ? name.slice(name.lastIndexOf('.') + 1) : '';
    var folder = extension === 'BAS' ? 'desk' : extension === 'BMP' || extension === 'ICO' ?
        'gfx' : null;
    if (name === null || folder === null) {
      page.message('Not added: ' + file.name + ' (only .BAS files, and .BMP and .ICO ' +
                   'into gfx, with names of up to 8 letters and digits)', false);
      return Promise.resolve();
    }
    if (file.size > MAX_DROPPED_BYTES) {
      page.message('Not added: ' + file.name + ' (larger than 1 MB)', false);
      return Promise.resolve();
    }
    return file.arrayBuffer().then(function (bytes) {
      var target = '/drive/' + folder + '/' + name;
      try {
        var replaced = FS.analyzePath(target).exists;
        FS.writeFile(target, new Uint8Array(bytes));
        page.message((replaced ? 'Replaced ' : 'Added ') + folder + '\\' + name +
                     (folder === 'desk' ? '; its icon shows after a restart.' :
                      '; the desktop uses it after a restart.'), false);
      } catch (error) {
        page.message('Not added: ' + file.name + ' (' + error + ')', false);
      }
    }, function (error) {
      page.message('Not added: ' + file.name + ' (' + error + ')', false);
    });
  }

  page.addFiles = function (files) {
    var all = [];
    for (var i = 0; i < files.length; i++) all.push(addFile(files[i]));
    return Promise.all(all);
  };

  // --- layout ---

  // The largest whole scale at which a 640x480 picture fits beside the page's other parts.
  function layout() {
    var reserved = document.getElementById('controls').offsetHeight + 140;
    var scale = Math.max(1, Math.floor(Math.min(window.innerWidth / BASE_WIDTH,
                                                (window.innerHeight - reserved) / BASE_HEIGHT)));
    view.style.width = BASE_WIDTH * scale + 'px';
    view.style.height = BASE_HEIGHT * scale + 'px';
    panel.style.width = BASE_WIDTH * scale + 'px';
  }

  page.start = function () {
    screen = document.getElementById('screen');
    arrow = document.getElementById('pointer');
    view = document.getElementById('view');
    panel = document.getElementById('messages');
    screenContext = screen.getContext('2d');
    arrowContext = arrow.getContext('2d');
    layout();
    window.addEventListener('resize', layout);

    view.addEventListener('pointermove', function (event) {
      movePointer(event.clientX, event.clientY);
    });
    view.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      startSound();
      view.setPointerCapture(event.pointerId);
      button(event, true);
    });
    view.addEventListener('pointerup', function (event) { button(event, false); });
    view.addEventListener('pointercancel', releaseButtons);
    view.addEventListener('contextmenu', function (event) { event.preventDefault(); });
    window.addEventListener('blur', releaseButtons);
    document.addEventListener('keydown', keyDown);

    // The buttons give the keyboard back at once, so that Enter typed for the shell does not
    // press them again.
    var restartButton = document.getElementById('restart');
    restartButton.addEventListener('click', function () { restartButton.blur(); restart(); });
    var mute = document.getElementById('mute');
    mute.addEventListener('click', function () {
      mute.blur();
      startSound();
      toggleMute(mute);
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
  };

  return page;
})();

var Module = {
  arguments: ['/drive'],
  preRun: [function () {
    // The drive's tmp folder is the shell's own and starts empty.
    ['/drive', '/drive/desk', '/drive/gfx', '/drive/tmp'].forEach(function (path) {
      try { FS.mkdir(path); } catch (error) { /* already there */ }
    });
  }],
  print: function (text) { dovrinPage.message(text, false); },
  printErr: function (text) { dovrinPage.message(text, false); },
  onAbort: function (what) { dovrinPage.message('The shell stopped: ' + what, false); },
};

dovrinPage.start();
