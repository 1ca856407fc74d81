// The picture and the pointer drawn over it, and their place on the page: whole multiples of
// the frame's pixels where they fill the space well, the largest 4:3 size elsewhere.

import { DOVRIN_TABLES } from '../page_tables.js';
import { dom, frame, page, pointer } from './state.js';
import { push } from './events.js';
import { notAdded } from './help.js';

// The pointer's arrow, as the native hosts draw it (page_tables.js): 'X' outline (black),
// '.' fill (white); its hot spot is the top-left pixel.
var ARROW = DOVRIN_TABLES.arrow;

// The picture's pixels as an image over the module's memory, made anew only when the memory
// has grown or the picture moved or changed its size.
var picture = { buffer: null, address: 0, image: null };

// The picture (RGBA at `address` in the module's memory `buffer`, read at once) of which
// rows from firstRow on changed since the last.
page.show = function (buffer, address, width, height, firstRow, rows) {
  if (width !== frame.width || height !== frame.height) {
    // A new mode: the pointer stays over the same spot, in the new mode's pixels.
    pointer.x = Math.floor(pointer.x * width / frame.width);
    pointer.y = Math.floor(pointer.y * height / frame.height);
    frame.width = width;
    frame.height = height;
    push({ kind: 1, a: pointer.x, b: pointer.y });
  }
  if (dom.screen.width !== width || dom.screen.height !== height) {
    dom.screen.width = width;
    dom.screen.height = height;
    dom.arrow.width = width;
    dom.arrow.height = height;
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
  dom.screenContext.putImageData(picture.image, 0, 0, 0, firstRow, width, rows);
  page.frames++;
};

page.setPointerVisible = function (visible) {
  pointer.visible = visible;
  drawPointer();
};

export function drawPointer() {
  dom.arrowContext.clearRect(0, 0, dom.arrow.width, dom.arrow.height);
  if (!pointer.visible) return;
  for (var row = 0; row < ARROW.length; row++) {
    for (var column = 0; column < ARROW[row].length; column++) {
      var mark = ARROW[row][column];
      if (mark === ' ') continue;
      dom.arrowContext.fillStyle = mark === 'X' ? '#000' : '#fff';
      dom.arrowContext.fillRect(pointer.x + column, pointer.y + row, 1, 1);
    }
  }
}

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
export function layout() {
  var ratio = window.devicePixelRatio || 1;
  var full = document.fullscreenElement !== null && document.fullscreenElement !== undefined;
  document.body.classList.toggle('full', full);
  var barBottom = full ? 0 : Math.ceil(dom.bar.getBoundingClientRect().bottom * ratio);
  notAdded.box.style.top = barBottom / ratio + 4 + 'px';
  var spaceWidth = Math.floor(document.documentElement.clientWidth * ratio);
  var spaceHeight = Math.floor(window.innerHeight * ratio) - barBottom;
  var size = pictureSize(dom.screen.width, dom.screen.height, spaceWidth, spaceHeight, page.fit);
  var left = Math.max(0, Math.floor((spaceWidth - size.width) / 2));
  var top = barBottom + Math.max(0, Math.floor((spaceHeight - size.height) / 2));
  dom.view.style.width = dom.screen.width + 'px';
  dom.view.style.height = dom.screen.height + 'px';
  dom.view.style.transform = 'translate(' + left / ratio + 'px, ' + top / ratio + 'px) scale(' +
      size.width / (dom.screen.width * ratio) + ', ' +
      size.height / (dom.screen.height * ratio) + ')';
  page.picture = { left: left, top: top, width: size.width, height: size.height,
                   scale: size.scale, ratio: ratio };
  dom.fitButton.setAttribute('aria-pressed', String(size.scale === 0));
}
page.layout = layout;

export function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else if (document.documentElement.requestFullscreen) {
    document.documentElement.requestFullscreen().catch(function (error) {
      page.message('No full screen here (' + error.message + ')', false);
    });
  }
}
