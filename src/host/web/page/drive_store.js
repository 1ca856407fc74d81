// The files added to the drive, kept in the browser's IndexedDB and restored at the start.

import { page } from './state.js';
import { listNotAdded } from './help.js';
import { driveBytes, drivePath, noRoom, sizeOf } from './files.js';

var STORE_NAME = 'dovrin-drive';  // the IndexedDB database of the files added to the drive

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

export function keepFile(path, bytes) {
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
export function restoreKeptFiles() {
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
