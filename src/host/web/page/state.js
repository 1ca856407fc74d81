// What the page's parts share: the page's object, which the module calls into and the
// page's test reads, the elements the parts draw into, and the pointer and the buttons.

export var page = {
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

// The shell's frame in its own pixels, as the last picture had it.
export var frame = { width: 640, height: 480 };
export var pointer = { x: 0, y: 0, visible: false };
export var buttons = { held: 0 }; // the buttons down for the shell: 1 left, 2 right
// The page's elements, found once the page starts.
export var dom = {
  screen: null, screenContext: null, arrow: null, arrowContext: null, view: null,
  panel: null, bar: null, status: null, help: null, typing: null, fitButton: null,
};
