// The drive as a zip file, a script as a file, and links that carry a script.

import { page } from './state.js';
import { checkLater, dosName, setCurrentScript } from './files.js';

var MAX_LINK_BYTES = 32768;  // a script carried by a link, before and after compression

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
export var DRIVE_FOLDER = 'dovrin-drive';
page.driveZip = function () {
  var entries = driveFiles().map(function (entry) {
    return [DRIVE_FOLDER + '/' + entry[0], entry[1]];
  });
  return zipFile([[DRIVE_FOLDER + '/', new Uint8Array(0)]].concat(entries));
};

export function save(bytes, name, type) {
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
export function takeLinkedScript() {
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
    checkLater(name); // checked once the module runs
  }).catch(function (error) {
    page.message('The link\'s script cannot be read (' + error.message + ')', false);
  });
}
