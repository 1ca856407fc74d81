// Files added to the drive (dropped or chosen): their names, the drive's bound, the
// checker's word on each script.

import { page } from './state.js';
import { restart } from './events.js';
import { listNotAdded, showPanel } from './help.js';
import { keepFile } from './drive_store.js';

// The drive's bound: a file at most this large, and its files (but for the shell's tmp) at
// most this much in all; the files kept in IndexedDB are some of them, so bounded alike.
var MAX_FILE_BYTES = 16 << 20;
var MAX_DRIVE_BYTES = 64 << 20;
var READ_AGAIN_MS = 250;       // a file whose read failed is read once more this much later

// A DOS name: up to eight letters, digits or _ - before the dot, up to three after.
export function dosName(name) {
  var upper = name.toUpperCase();
  return /^[A-Z0-9_\-]{1,8}\.[A-Z0-9]{1,3}$/.test(upper) ? upper : null;
}

export function setCurrentScript(name) {
  page.currentScript = name;
  document.getElementById('download-script').disabled = false;
  document.getElementById('copy-link').disabled = false;
}

// A script brought before the module runs, to be checked once it does.
var uncheckedScript = null;

export function checkLater(name) {
  uncheckedScript = name;
}

export function checkPending() {
  if (uncheckedScript !== null) checkScript(uncheckedScript);
  uncheckedScript = null;
}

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
export function noRoom(bytes, replaced, size) {
  if (size > MAX_FILE_BYTES) return 'larger than ' + sizeText(MAX_FILE_BYTES);
  if (bytes - replaced + size <= MAX_DRIVE_BYTES) return null;
  return 'no room: the drive holds ' + sizeText(bytes) + ' of its ' +
      sizeText(MAX_DRIVE_BYTES) + ', the file has ' + sizeText(size);
}

// The bytes of the drive's files, but for those of tmp, the shell's own.
export function driveBytes() {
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

export function sizeOf(path) {
  var found = FS.analyzePath(path);
  return found.exists ? FS.stat(path).size : 0;
}

// Where the drive takes a file: /drive/desk/NAME.BAS or /drive/gfx/NAME.BMP (or .ICO); null
// for any other name.
export function drivePath(fileName) {
  var name = dosName(fileName);
  var extension = name ? name.slice(name.lastIndexOf('.') + 1) : '';
  var folder = extension === 'BAS' ? 'desk' : extension === 'BMP' || extension === 'ICO' ?
      'gfx' : null;
  return folder === null ? null : { folder: folder, name: name };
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
