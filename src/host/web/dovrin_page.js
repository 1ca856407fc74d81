// The page around the shell: the picture at the largest whole multiple that fits in device
// pixels (or, where that leaves much of the space empty, as on a phone, at the largest 4:3
// size), the pointer drawn over it, the mouse, touch and keyboard in the PC's terms, the
// speaker through WebAudio, the message panel, the help, files dropped onto the page (checked
// at once and kept in the browser), the drive as a zip, and links that carry a script. Nothing
// leaves the page: the drive lives in the page's file system and the browser's IndexedDB.
'use strict';

var dovrinPage = (function () {
  var RAMP_SECONDS = 0.002;   // the speaker's level ramps this long at a note's edges
  var LATENCY_SECONDS = 0.03; // tones are scheduled this far ahead of the page's clock
  var MAX_PANEL_LINES = 500;
  // The drive's bound: a file at most this large, and its files (but for the shell's tmp) at
  // most this much in all; the files kept in IndexedDB are some of them, so bounded alike.
  var MAX_FILE_BYTES = 16 << 20;
  var MAX_DRIVE_BYTES = 64 << 20;
  var READ_AGAIN_MS = 250;       // a file whose read failed is read once more this much later
  var MAX_NOT_ADDED_SHOWN = 10000; // names in the list of files not added; beyond, a count
  var MAX_LINK_BYTES = 32768;  // a script carried by a link, before and after compression
  // A button is down for the shell at least this long, so that a quick click is not pressed
  // and released between two looks at the mouse.
  var SHORTEST_PRESS_MS = 50;
  // Touch: a press held this long is a right click; a finger moved this far (CSS pixels)
  // before that drags with the left button; two fingers lifted within this time are Escape.
  var LONG_PRESS_MS = 500;
  var DRAG_DISTANCE = 8;
  var TWO_FINGER_TAP_MS = 400;
  var STORE_NAME = 'dovrin-drive';  // the IndexedDB database of the files added to the drive

  // The pointer's arrow, as the native hosts draw it (page_tables.js): 'X' outline (black),
  // '.' fill (white); its hot spot is the top-left pixel.
  var ARROW = DOVRIN_TABLES.arrow;
  // The browser's names of the keys that type no printable character, and the PC key each
  // types.
  var BROWSER_KEYS = {
    Escape: 'ESC', Tab: 'TAB', Enter: 'ENTER', Backspace: 'BACKSPACE',
    ArrowUp: 'UP', ArrowDown: 'DOWN', ArrowLeft: 'LEFT', ArrowRight: 'RIGHT',
    Home: 'HOME', End: 'END', PageUp: 'PGUP', PageDown: 'PGDN', Insert: 'INS', Delete: 'DEL',
    F2: 'F2', F3: 'F3', F4: 'F4', F5: 'F5', F6: 'F6', F7: 'F7', F8: 'F8', F9: 'F9', F10: 'F10',
  };

  var page = {
    events: [],          // input the shell has not taken: {kind, a, b}
    restartAsked: false,
    skipBootWaits: false, // the next start skips the boot waits
    bootScript: null,    // the script of desk the shell boots instead of the drive's own
    currentScript: null, // the script last added or linked: its DOS name
    frames: 0,           // pictures shown
    tones: 0,            // speaker notes sent to the sound device
    keys: 0,             // keys given to the shell
    endedText: null,     // why the shell ended, while it waits for a restart
    startedAt: performance.now(), // when the running shell started, page milliseconds
    clock: performance,  // the page's clock, which the shell reads
    audio: null,
    muted: false,
    // The picture fills the space (true) or keeps whole multiples (false), as Fit chose;
    // null until then, when the space decides.
    fit: null,
    picture: null,       // the picture's place in device pixels: {left, top, width, height, scale}
    lastLink: null,      // the link "Copy link" made last
  };

  var wakeUp = null;     // resumes the shell's wait
  var waitTimer = null;
  var endedWakeUp = null;
  var frameWidth = 640;
  var frameHeight = 480;
  var pointer = { x: 0, y: 0, visible: false };
  var buttonsHeld = 0;
  var releaseNotBefore = { 1: 0, 2: 0 }; // page milliseconds, per button
  var screen, screenContext, arrow, arrowContext, view, panel, bar, status, help, typing;
  var fitButton;
  var master = null;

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

  function push(event) {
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

  // The picture's pixels as an image over the module's memory, made anew only when the memory
  // has grown or the picture moved or changed its size.
  var picture = { buffer: null, address: 0, image: null };

  // The picture (RGBA at `address` in the module's memory `buffer`, read at once) of which
  // rows from firstRow on changed since the last.
  page.show = function (buffer, address, width, height, firstRow, rows) {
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
      layout();
      drawPointer(); // a resized canvas starts empty
    }
    if (picture.buffer !== buffer || picture.address !== address ||
        picture.image.width !== width || picture.image.height !== height) {
      picture.buffer = buffer;
      picture.address = address;
      picture.image = new ImageData(new Uint8ClampedArray(buffer, address, width * height * 4),
                                    width, height);
    }
    screenContext.putImageData(picture.image, 0, 0, 0, firstRow, width, rows);
    page.frames++;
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

  // --- the mouse and touch ---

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

  // Presses (down) or releases a button: 1 left, 2 right.
  function setButton(which, down) {
    if (down === ((buttonsHeld & which) !== 0)) return;
    buttonsHeld = down ? buttonsHeld | which : buttonsHeld & ~which;
    push({ kind: down ? 2 : 3, a: which, b: 0 });
  }

  function mouseButton(event, down) {
    var which = event.button === 0 ? 1 : event.button === 2 ? 2 : 0;
    if (which === 0) return;
    movePointer(event.clientX, event.clientY);
    setButton(which, down);
  }

  function releaseButtons() {
    setButton(1, false);
    setButton(2, false);
  }

  // The finger that acts as the mouse: where it went down, and what it has become ('pending'
  // until it moves, is held or lifts; then 'drag' with the left button or 'right').
  var finger = null;
  var fingersDown = 0;
  var twoFingersAt = null; // when a second finger came down while the first was pending

  function fingerDown(event) {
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

  function fingerMove(event) {
    if (finger === null || finger.id !== event.pointerId) return;
    if (finger.mode === 'pending') {
      if (Math.hypot(event.clientX - finger.x, event.clientY - finger.y) < DRAG_DISTANCE) return;
      clearTimeout(finger.timer);
      finger.mode = 'drag';
      setButton(1, true);
    }
    movePointer(event.clientX, event.clientY);
  }

  function fingerUp(event) {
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

  // --- the keyboard ---

  // Whether keys typed at the element are its own (a button, the file chooser, a link),
  // not the shell's; the hidden field of the on-screen keyboard gives them to the shell.
  function isControl(target) {
    if (!target || target === typing) return false;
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

  function keyDown(event) {
    if (event.altKey && event.key === 'Enter') {
      event.preventDefault();
      toggleFullscreen();
      return;
    }
    if (event.key === 'F1') {
      event.preventDefault();
      showHelp(help.hidden);
      return;
    }
    if (!help.hidden) {
      if (event.key === 'Escape') {
        event.preventDefault();
        showHelp(false);
      }
      return;
    }
    if (isControl(event.target) || help.contains(event.target)) {
      // The controls keep their keys; Escape goes back to the picture.
      if (event.key === 'Escape') {
        event.preventDefault();
        view.focus({ preventScroll: true });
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
  var FIELD_TEXT = ' ';
  function typed(event) {
    if (event.inputType === 'deleteContentBackward') {
      push({ kind: 0, a: DOVRIN_TABLES.keys.BACKSPACE[0], b: 0 });
    } else {
      var text = event.data || typing.value.slice(FIELD_TEXT.length);
      for (var i = 0; i < text.length; i++) {
        var c = text.charCodeAt(i);
        if (c >= 32 && c < 127) push({ kind: 0, a: c, b: 0 });
      }
    }
    typing.value = FIELD_TEXT;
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
    buttonElement.setAttribute('aria-pressed', String(page.muted));
  }

  // --- the panel ---

  // A line for the panel; its newest line also shows in the bar. `kind` is 'shell', 'script'
  // (a script's fault) or 'check' (what the checker says of an added script).
  page.message = function (line, fromScript, kind) {
    var entry = document.createElement('div');
    entry.className = kind || (fromScript ? 'script' : 'shell');
    entry.textContent = line;
    panel.appendChild(entry);
    while (panel.childNodes.length > MAX_PANEL_LINES) panel.removeChild(panel.firstChild);
    panel.scrollTop = panel.scrollHeight;
    status.textContent = line;
    status.className = entry.className === 'shell' ? '' : 'script';
  };

  function showPanel(shown) {
    panel.hidden = !shown;
    if (shown) panel.scrollTop = panel.scrollHeight;
  }

  // The help opens at its top, its title and first lines in sight also where it is taller
  // than the screen (on a phone), with the keys on its Close button at its end.
  function showHelp(shown) {
    help.hidden = !shown;
    if (shown) {
      help.scrollTop = 0;
      document.getElementById('help-close').focus({ preventScroll: true });
    } else {
      view.focus({ preventScroll: true });
    }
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
      if ((buttonsHeld & which) !== 0) push({ kind: 2, a: which, b: 0 });
    });
    page.startedAt = performance.now();
    pointer.visible = false;
    if (arrowContext) drawPointer();
  };

  // Starts the shell again on the drive as it is now; `skipBootWaits` as a key during the
  // boot does, for a restart that only brings new files to the desktop.
  function restart(skipBootWaits) {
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

  // --- the drive kept in the browser ---

  function openStore() {
    return new Promise(function (resolve, reject) {
      if (!window.indexedDB) {
        reject(new Error('this browser keeps no IndexedDB'));
        return;
      }
      var request = indexedDB.open(STORE_NAME, 1);
      request.onupgradeneeded = function () { request.result.createObjectStore('files'); };
      request.onsuccess = function () { resolve(request.result); };
      request.onerror = function () { reject(request.error); };
    });
  }

  // Runs `work(store)` in one transaction of the kept files; resolves, once the transaction
  // is complete, with the result of the function `work` returned, if any.
  function withStore(mode, work) {
    return openStore().then(function (db) {
      return new Promise(function (resolve, reject) {
        var transaction = db.transaction('files', mode);
        var result = work(transaction.objectStore('files'));
        transaction.oncomplete = function () {
          db.close();
          resolve(result ? result() : undefined);
        };
        transaction.onerror = function () {
          db.close();
          reject(transaction.error);
        };
      });
    });
  }

  function keepFile(path, bytes) {
    return withStore('readwrite', function (store) { store.put(bytes, path); })
      .catch(function (error) {
        page.message('The browser does not keep ' + path + ' (' + error + ')', false);
      });
  }

  // Why the drive does not take a kept file back (null when it does): a path that is not
  // one the page adds files at, or bytes that are too many or do not fit.
  function notRestoredReason(path, bytes, drive) {
    var match = /^\/drive\/(desk|gfx)\/([^/]+)$/.exec(path);
    var place = match ? drivePath(match[2]) : null;
    if (place === null || place.folder !== match[1] || place.name !== match[2]) {
      return 'not a file the page adds';
    }
    if (!(bytes instanceof Uint8Array)) return 'not a file';
    return noRoom(drive.bytes, sizeOf(path), bytes.length);
  }

  // Writes the kept files over the packed drive before the shell starts, one at a time and
  // as far as the drive's bound allows; a kept file the drive does not take is listed as not
  // added and forgotten, so that what the browser keeps stays within the bound too.
  function restoreKeptFiles() {
    var drive = { bytes: driveBytes() };
    var restored = 0;
    var refused = [];
    return withStore('readwrite', function (store) {
      var request = store.openCursor();
      request.onsuccess = function () {
        var cursor = request.result;
        if (!cursor) return;
        var path = String(cursor.key);
        var bytes = cursor.value;
        var reason = notRestoredReason(path, bytes, drive);
        if (reason === null) {
          try {
            var before = sizeOf(path);
            FS.writeFile(path, bytes);
            drive.bytes += bytes.length - before;
            restored++;
          } catch (error) {
            page.message('Not restored: ' + path + ' (' + error + ')', false);
            listNotAdded(path, String(error) + ' (kept from before)');
          }
        } else {
          refused.push([path, reason]);
          cursor.delete();
        }
        cursor.continue();
      };
    }).then(function () {
      refused.forEach(function (entry) {
        page.message('Not restored: ' + entry[0] + ' (' + entry[1] + '); the browser no ' +
                     'longer keeps it.', false);
        listNotAdded(entry[0], entry[1] + ' (kept from before, now forgotten)');
      });
      if (restored > 0) {
        page.message('The drive keeps ' + restored + ' added file' +
                     (restored === 1 ? '' : 's') + ' from before.', false);
      }
    }).catch(function (error) {
      page.message('The drive kept in the browser cannot be read (' + error + ')', false);
    });
  }

  page.resetDrive = function () {
    return withStore('readwrite', function (store) { store.clear(); })
      .catch(function () { /* nothing was kept */ })
      .then(function () {
        history.replaceState(null, '', location.pathname + location.search);
        location.reload();
      });
  };

  // --- the drive as a zip, a script as a file ---

  var crcTable = null;
  function crc32(bytes) {
    if (crcTable === null) {
      crcTable = new Uint32Array(256);
      for (var n = 0; n < 256; n++) {
        var c = n;
        for (var k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
        crcTable[n] = c >>> 0;
      }
    }
    var crc = 0xFFFFFFFF;
    for (var i = 0; i < bytes.length; i++) crc = crcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >>> 8);
    return (crc ^ 0xFFFFFFFF) >>> 0;
  }

  // A zip file of the given entries ([name, bytes], names in ASCII), stored without
  // compression: a local header before each file, then the central directory and its end.
  function zipFile(entries) {
    var parts = [];
    var central = [];
    var offset = 0;
    var now = new Date();
    var time = (now.getHours() << 11) | (now.getMinutes() << 5) | (now.getSeconds() >> 1);
    var date = ((now.getFullYear() - 1980) << 9) | ((now.getMonth() + 1) << 5) | now.getDate();
    function header(size) {
      return new DataView(new ArrayBuffer(size));
    }
    entries.forEach(function (entry) {
      var name = new TextEncoder().encode(entry[0]);
      var bytes = entry[1];
      var crc = crc32(bytes);
      // The fields both headers share, in the same order: time, date, CRC, the stored and
      // the unpacked size, the name's length.
      function fileFields(view, at) {
        view.setUint16(at, time, true);
        view.setUint16(at + 2, date, true);
        view.setUint32(at + 4, crc, true);
        view.setUint32(at + 8, bytes.length, true);
        view.setUint32(at + 12, bytes.length, true);
        view.setUint16(at + 16, name.length, true);
      }
      var local = header(30);
      local.setUint32(0, 0x04034B50, true);
      local.setUint16(4, 10, true);      // version needed: 1.0
      fileFields(local, 10);
      var record = header(46);
      record.setUint32(0, 0x02014B50, true);
      record.setUint16(4, 20, true);     // made by: 2.0
      record.setUint16(6, 10, true);
      fileFields(record, 12);
      record.setUint32(42, offset, true);
      parts.push(new Uint8Array(local.buffer), name, bytes);
      central.push(new Uint8Array(record.buffer), name);
      offset += 30 + name.length + bytes.length;
    });
    var centralSize = central.reduce(function (sum, part) { return sum + part.length; }, 0);
    var end = header(22);
    end.setUint32(0, 0x06054B50, true);
    end.setUint16(8, entries.length, true);
    end.setUint16(10, entries.length, true);
    end.setUint32(12, centralSize, true);
    end.setUint32(16, offset, true);
    var all = parts.concat(central, [new Uint8Array(end.buffer)]);
    var zip = new Uint8Array(offset + centralSize + 22);
    var at = 0;
    all.forEach(function (part) {
      zip.set(part, at);
      at += part.length;
    });
    return zip;
  }

  // Every file of the drive but those of tmp, the shell's own: [path under the drive, bytes].
  function driveFiles() {
    var files = [];
    (function walk(folder, prefix) {
      FS.readdir(folder).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var path = folder + '/' + name;
        if (FS.isDir(FS.stat(path).mode)) {
          if (prefix === '' && name === 'tmp') files.push(['tmp/', new Uint8Array(0)]);
          else walk(path, prefix + name + '/');
        } else {
          files.push([prefix + name, FS.readFile(path)]);
        }
      });
    })('/drive', '');
    return files;
  }

  // The drive as a zip, everything in one folder named as the zip is (with an empty tmp
  // folder, so that it runs as it is unpacked): unzipping dovrin-drive.zip anywhere makes
  // dovrin-drive/, which dovrin --drive takes.
  var DRIVE_FOLDER = 'dovrin-drive';
  page.driveZip = function () {
    var entries = driveFiles().map(function (entry) {
      return [DRIVE_FOLDER + '/' + entry[0], entry[1]];
    });
    return zipFile([[DRIVE_FOLDER + '/', new Uint8Array(0)]].concat(entries));
  };

  function save(bytes, name, type) {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: type }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 1000);
  }

  // --- links that carry a script ---

  function base64url(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i++) text += String.fromCharCode(bytes[i]);
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64url(text) {
    var plain = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    var bytes = new Uint8Array(plain.length);
    for (var i = 0; i < plain.length; i++) bytes[i] = plain.charCodeAt(i);
    return bytes;
  }

  function throughStream(bytes, stream) {
    return new Response(new Blob([bytes]).stream().pipeThrough(stream)).arrayBuffer()
      .then(function (buffer) { return new Uint8Array(buffer); });
  }

  // The link to this page that carries the script (its name and its deflated bytes).
  page.scriptLink = function (name) {
    var bytes = FS.readFile('/drive/desk/' + name);
    return throughStream(bytes, new CompressionStream('deflate-raw')).then(function (packed) {
      return location.origin + location.pathname + '#script=' + base64url(packed) +
          '&name=' + name;
    });
  };

  // Puts the script of the page's link into desk and has the shell boot it.
  function takeLinkedScript() {
    var fields = new URLSearchParams(location.hash.slice(1));
    var data = fields.get('script');
    if (data === null) return Promise.resolve();
    var name = dosName(fields.get('name') || 'LINKED.BAS');
    if (name === null || !/\.BAS$/.test(name)) name = 'LINKED.BAS';
    return Promise.resolve().then(function () {
      var packed = fromBase64url(data);
      if (packed.length > MAX_LINK_BYTES) throw new Error('longer than 32 KB');
      return throughStream(packed, new DecompressionStream('deflate-raw'));
    }).then(function (bytes) {
      if (bytes.length > MAX_LINK_BYTES) throw new Error('longer than 32 KB');
      FS.writeFile('/drive/desk/' + name, bytes);
      page.bootScript = name;
      setCurrentScript(name);
      page.message('The link brought desk\\' + name + '; the shell boots it.', false);
      uncheckedScript = name; // checked once the module runs
    }).catch(function (error) {
      page.message('The link\'s script cannot be read (' + error.message + ')', false);
    });
  }

  // --- added files ---

  // A DOS name: up to eight letters, digits or _ - before the dot, up to three after.
  function dosName(name) {
    var upper = name.toUpperCase();
    return /^[A-Z0-9_\-]{1,8}\.[A-Z0-9]{1,3}$/.test(upper) ? upper : null;
  }

  function setCurrentScript(name) {
    page.currentScript = name;
    document.getElementById('download-script').disabled = false;
    document.getElementById('copy-link').disabled = false;
  }

  var uncheckedScript = null;

  // A copy of the text in the module's memory, for the caller to free.
  function moduleString(text) {
    var size = Module.lengthBytesUTF8(text) + 1;
    var pointer = Module._malloc(size);
    Module.stringToUTF8(text, pointer, size);
    return pointer;
  }

  // What the checker says of a script of desk, each line in the panel; the panel opens when
  // there is something to say. Returns the lines.
  function checkScript(name) {
    // Called directly, not through ccall, which takes any call made while the shell sleeps
    // for one that went to sleep itself.
    var path = moduleString('/drive/desk/' + name);
    var shown = moduleString(name);
    var report = Module._dovrin_check_file(path, shown);
    var text = report === 0 ? name + ':1:1: error: no memory to check it' :
        Module.UTF8ToString(report);
    [path, shown, report].forEach(function (pointer) { Module._free(pointer); });
    var lines = text.split('\n').filter(function (line) { return line !== ''; });
    lines.forEach(function (line) { page.message(line, false, 'check'); });
    if (lines.length > 0) showPanel(true);
    return lines;
  }

  // A size as the page says it: bytes, or KB and MB of 2^10 and 2^20 bytes to one decimal.
  function sizeText(bytes) {
    if (bytes < 1024) return bytes + (bytes === 1 ? ' byte' : ' bytes');
    var kb = bytes < 1 << 20;
    return Math.round(bytes / (kb ? 1 << 10 : 1 << 20) * 10) / 10 + (kb ? ' KB' : ' MB');
  }

  // Why the drive holding `bytes` now has no room for a file of `size` bytes that takes the
  // place of one of `replaced` bytes; null when it has.
  function noRoom(bytes, replaced, size) {
    if (size > MAX_FILE_BYTES) return 'larger than ' + sizeText(MAX_FILE_BYTES);
    if (bytes - replaced + size <= MAX_DRIVE_BYTES) return null;
    return 'no room: the drive holds ' + sizeText(bytes) + ' of its ' +
        sizeText(MAX_DRIVE_BYTES) + ', the file has ' + sizeText(size);
  }

  // The bytes of the drive's files, but for those of tmp, the shell's own.
  function driveBytes() {
    var total = 0;
    (function walk(folder, top) {
      FS.readdir(folder).forEach(function (name) {
        if (name === '.' || name === '..' || (top && name === 'tmp')) return;
        var path = folder + '/' + name;
        var stat = FS.stat(path);
        if (FS.isDir(stat.mode)) walk(path, false);
        else total += stat.size;
      });
    })('/drive', true);
    return total;
  }

  function sizeOf(path) {
    var found = FS.analyzePath(path);
    return found.exists ? FS.stat(path).size : 0;
  }

  // Where the drive takes a file: /drive/desk/NAME.BAS or /drive/gfx/NAME.BMP (or .ICO); null
  // for any other name.
  function drivePath(fileName) {
    var name = dosName(fileName);
    var extension = name ? name.slice(name.lastIndexOf('.') + 1) : '';
    var folder = extension === 'BAS' ? 'desk' : extension === 'BMP' || extension === 'ICO' ?
        'gfx' : null;
    return folder === null ? null : { folder: folder, name: name };
  }

  // The list of the files not added (or not restored) and why, above the picture until it is
  // dismissed: the panel's lines scroll away, these do not.
  var notAdded = { count: 0, list: null, title: null, box: null, more: null };

  function listNotAdded(name, reason) {
    notAdded.count++;
    if (notAdded.list.childNodes.length < MAX_NOT_ADDED_SHOWN) {
      var item = document.createElement('li');
      item.textContent = name + ': ' + reason;
      notAdded.list.appendChild(item);
    } else {
      notAdded.more.hidden = false;
      notAdded.more.textContent = 'and ' + (notAdded.count - MAX_NOT_ADDED_SHOWN) + ' more';
    }
    notAdded.title.textContent = notAdded.count + (notAdded.count === 1 ? ' file' : ' files') +
        ' not added';
    notAdded.box.hidden = false;
  }

  function dismissNotAdded() {
    notAdded.count = 0;
    notAdded.list.textContent = '';
    notAdded.more.hidden = true;
    notAdded.box.hidden = true;
  }

  function refuse(name, reason) {
    page.message('Not added: ' + name + ' (' + reason + ')', false);
    listNotAdded(name, reason);
    return false;
  }

  // The file's bytes, read once more a moment later when the first read fails (a browser
  // given many files at once may fail some reads for a while).
  function readFile(file) {
    return file.arrayBuffer().catch(function (error) {
      page.message('Reading ' + file.name + ' again (' + error + ')', false);
      return new Promise(function (resolve) { setTimeout(resolve, READ_AGAIN_MS); })
        .then(function () { return file.arrayBuffer(); });
    });
  }

  // Puts one file into the drive if it fits, `drive.bytes` being what the drive holds;
  // resolves to whether the drive changed.
  function addFile(file, drive) {
    var place = drivePath(file.name);
    if (place === null) {
      return Promise.resolve(refuse(file.name, 'only .BAS files, and .BMP and .ICO into gfx, ' +
                                    'with names of up to 8 letters and digits'));
    }
    var target = '/drive/' + place.folder + '/' + place.name;
    // Whether the drive has room is asked before the read, so that a file refused is never
    // read, and after it, as the file may have changed meanwhile.
    var full = noRoom(drive.bytes, sizeOf(target), file.size);
    if (full !== null) return Promise.resolve(refuse(file.name, full));
    return readFile(file).then(function (buffer) {
      var bytes = new Uint8Array(buffer);
      var fullNow = noRoom(drive.bytes, sizeOf(target), bytes.length);
      if (fullNow !== null) return refuse(file.name, fullNow);
      try {
        var before = sizeOf(target);
        var replaced = FS.analyzePath(target).exists;
        FS.writeFile(target, bytes);
        drive.bytes += bytes.length - before;
        page.message((replaced ? 'Replaced ' : 'Added ') + place.folder + '\\' + place.name +
                     '; the desktop restarts with it.', false);
      } catch (error) {
        return refuse(file.name, String(error));
      }
      if (place.folder === 'desk') {
        setCurrentScript(place.name);
        checkScript(place.name);
      }
      return keepFile(target, bytes).then(function () { return true; });
    }, function (error) {
      return refuse(file.name, 'not read, twice: ' + error);
    });
  }

  // Adds the files one after another (so that the drive's bound holds and the browser reads
  // one at a time), after those of an earlier drop; then restarts the desktop with the boot
  // waits skipped when one changed the drive.
  var adding = Promise.resolve();
  page.addFiles = function (fileList) {
    var files = Array.prototype.slice.call(fileList);
    adding = adding.then(function () {
      var drive = { bytes: driveBytes() };
      var changed = false;
      var refused = 0;
      var next = Promise.resolve();
      files.forEach(function (file) {
        next = next.then(function () { return addFile(file, drive); }).then(function (added) {
          if (added) changed = true;
          else refused++;
        });
      });
      return next.then(function () {
        if (refused > 0 && files.length > 1) {
          page.message((files.length - refused) + ' of ' + files.length + ' files added; ' +
                       'the list at the top right names the ' + refused + ' not added.', false);
        }
        if (changed) restart(true);
      });
    }).catch(function (error) {
      page.message('The files could not be added (' + error + ')', false);
    });
    return adding;
  };

  // --- layout ---

  function greatestDivisor(a, b) {
    return b === 0 ? a : greatestDivisor(b, a % b);
  }

  // The picture's size in device pixels for a frame in a space: the frame's pixels in
  // whole multiples that make a 4:3 picture (1x1 for 640x480, 5x6 for 320x200), as many as
  // fit; or the largest 4:3 size, with pixels of uneven size, when `fit` says so, where not
  // even one multiple fits, or, when `fit` is null, where the whole multiples would be less
  // than 3/5 as wide as the largest size: a phone's 390 CSS pixels at 3 device pixels each
  // hold 1170, of which one multiple would take 640 (213 CSS pixels) and the largest 1168,
  // while 640x480 in 1280x800 (1032 at the largest) keeps its even pixels.
  function pictureSize(width, height, spaceWidth, spaceHeight, fit) {
    var divisor = greatestDivisor(4 * height, 3 * width);
    var across = 4 * height / divisor; // device pixels a frame pixel takes, across and down
    var down = 3 * width / divisor;
    var whole = Math.floor(Math.min(spaceWidth / (width * across),
                                    spaceHeight / (height * down)));
    var unit = Math.max(1, Math.floor(Math.min(spaceWidth / 4, spaceHeight / 3)));
    var wholeWidth = width * across * whole;
    var enough = fit === null ? 5 * wholeWidth >= 3 * 4 * unit : !fit;
    if (enough && whole >= 1 && across <= 8) {
      return { width: wholeWidth, height: height * down * whole, scale: whole };
    }
    return { width: 4 * unit, height: 3 * unit, scale: 0 };
  }

  // The picture's place: the view is as large as the frame in CSS pixels and a transform
  // moves and scales it, because a transform's matrix holds any size exactly where the
  // layout's sizes (in 1/64 CSS pixels) cannot hold 640 device pixels at 3 a CSS pixel.
  function layout() {
    var ratio = window.devicePixelRatio || 1;
    var full = document.fullscreenElement !== null && document.fullscreenElement !== undefined;
    document.body.classList.toggle('full', full);
    var barBottom = full ? 0 : Math.ceil(bar.getBoundingClientRect().bottom * ratio);
    notAdded.box.style.top = barBottom / ratio + 4 + 'px';
    var spaceWidth = Math.floor(document.documentElement.clientWidth * ratio);
    var spaceHeight = Math.floor(window.innerHeight * ratio) - barBottom;
    var size = pictureSize(screen.width, screen.height, spaceWidth, spaceHeight, page.fit);
    var left = Math.max(0, Math.floor((spaceWidth - size.width) / 2));
    var top = barBottom + Math.max(0, Math.floor((spaceHeight - size.height) / 2));
    view.style.width = screen.width + 'px';
    view.style.height = screen.height + 'px';
    view.style.transform = 'translate(' + left / ratio + 'px, ' + top / ratio + 'px) scale(' +
        size.width / (screen.width * ratio) + ', ' + size.height / (screen.height * ratio) + ')';
    page.picture = { left: left, top: top, width: size.width, height: size.height,
                     scale: size.scale, ratio: ratio };
    fitButton.setAttribute('aria-pressed', String(size.scale === 0));
  }
  page.layout = layout;

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(function (error) {
        page.message('No full screen here (' + error.message + ')', false);
      });
    }
  }

  // --- start ---

  function onClick(id, action) {
    var element = document.getElementById(id);
    element.addEventListener('click', function (event) { action(element, event); });
  }

  page.start = function () {
    screen = document.getElementById('screen');
    arrow = document.getElementById('pointer');
    view = document.getElementById('view');
    panel = document.getElementById('messages');
    bar = document.getElementById('bar');
    status = document.getElementById('status');
    help = document.getElementById('help');
    typing = document.getElementById('typing');
    fitButton = document.getElementById('fit');
    notAdded.box = document.getElementById('not-added');
    notAdded.list = document.getElementById('not-added-list');
    notAdded.title = document.getElementById('not-added-title');
    notAdded.more = document.getElementById('not-added-more');
    // An opaque canvas that is shown as it is drawn, without waiting for the page's next
    // composited frame: each picture then costs the main thread its pixels alone, which
    // keeps a screen that changes all over (the screensaver) cheap to show 60 times a second.
    screenContext = screen.getContext('2d', { alpha: false, desynchronized: true });
    arrowContext = arrow.getContext('2d');
    layout();
    window.addEventListener('resize', layout);
    document.addEventListener('fullscreenchange', layout);
    if (window.ResizeObserver) new ResizeObserver(layout).observe(bar);
    // A page seen again shows the shell's latest picture at once.
    document.addEventListener('visibilitychange', function () {
      if (!document.hidden) resumeShell();
    });

    view.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      startSound();
      view.focus({ preventScroll: true });
      view.setPointerCapture(event.pointerId);
      if (event.pointerType === 'touch') fingerDown(event);
      else mouseButton(event, true);
    });
    view.addEventListener('pointermove', function (event) {
      if (event.pointerType === 'touch') fingerMove(event);
      else movePointer(event.clientX, event.clientY);
    });
    view.addEventListener('pointerup', function (event) {
      if (event.pointerType === 'touch') fingerUp(event);
      else mouseButton(event, false);
    });
    view.addEventListener('pointercancel', function (event) {
      if (event.pointerType === 'touch') {
        fingersDown = Math.max(0, fingersDown - 1);
        if (finger !== null) clearTimeout(finger.timer);
        finger = null;
      }
      releaseButtons();
    });
    view.addEventListener('contextmenu', function (event) { event.preventDefault(); });
    window.addEventListener('blur', releaseButtons);
    document.addEventListener('keydown', keyDown);
    typing.addEventListener('input', typed);

    // The buttons give the keyboard back to the picture once pressed, so that Enter typed
    // for the shell does not press them again.
    function andBack(action) {
      return function (element, event) {
        action(element, event);
        if (event.detail > 0) view.focus({ preventScroll: true });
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
      typing.value = FIELD_TEXT;
      typing.focus({ preventScroll: true });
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
      view.focus({ preventScroll: true });
    });
    onClick('help-button', function () { showHelp(help.hidden); });
    onClick('help-close', function () { showHelp(false); });
    onClick('status', function () { showPanel(panel.hidden); });
    status.addEventListener('keydown', function (event) {
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        showPanel(panel.hidden);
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
    if (uncheckedScript !== null) checkScript(uncheckedScript);
    uncheckedScript = null;
  };

  return page;
})();

var Module = {
  arguments: ['/drive'],
  preRun: [function () { dovrinPage.prepareDrive(); }],
  onRuntimeInitialized: function () { dovrinPage.moduleReady(); },
  print: function (text) { dovrinPage.message(text, false); },
  printErr: function (text) { dovrinPage.message(text, false); },
  onAbort: function (what) { dovrinPage.message('The shell stopped: ' + what, false); },
};

dovrinPage.start();
