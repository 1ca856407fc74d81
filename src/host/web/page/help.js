// The message panel, the help and the list of the files not added.

import { dom, page } from './state.js';

var MAX_PANEL_LINES = 500;
var MAX_NOT_ADDED_SHOWN = 10000; // names in the list of files not added; beyond, a count

// A line for the panel; its newest line also shows in the bar. `kind` is 'shell', 'script'
// (a script's fault) or 'check' (what the checker says of an added script).
page.message = function (line, fromScript, kind) {
  var entry = document.createElement('div');
  entry.className = kind || (fromScript ? 'script' : 'shell');
  entry.textContent = line;
  dom.panel.appendChild(entry);
  while (dom.panel.childNodes.length > MAX_PANEL_LINES) dom.panel.removeChild(dom.panel.firstChild);
  dom.panel.scrollTop = dom.panel.scrollHeight;
  dom.status.textContent = line;
  dom.status.className = entry.className === 'shell' ? '' : 'script';
};

export function showPanel(shown) {
  dom.panel.hidden = !shown;
  if (shown) dom.panel.scrollTop = dom.panel.scrollHeight;
}

// The help opens at its top, its title and first lines in sight also where it is taller
// than the screen (on a phone), with the keys on its Close button at its end.
export function showHelp(shown) {
  dom.help.hidden = !shown;
  if (shown) {
    dom.help.scrollTop = 0;
    document.getElementById('help-close').focus({ preventScroll: true });
  } else {
    dom.view.focus({ preventScroll: true });
  }
}

// The list of the files not added (or not restored) and why, above the picture until it is
// dismissed: the panel's lines scroll away, these do not.
export var notAdded = { count: 0, list: null, title: null, box: null, more: null };

export function listNotAdded(name, reason) {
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

export function dismissNotAdded() {
  notAdded.count = 0;
  notAdded.list.textContent = '';
  notAdded.more.hidden = true;
  notAdded.box.hidden = true;
}
