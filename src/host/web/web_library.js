// The module's calls into the page: each one hands over to the page's object `dovrinPage`
// (page/*.js, set as window.dovrinPage by page/main.js), which holds the input, the picture, the sound and the panel. The calls
// that give the page back to the browser sleep through Asyncify until the page wakes them.
mergeInto(LibraryManager.library, {
  // Through the page's own reference to the clock, so that a busy shell's many reads do not
  // look `performance` up on the window each time.
  dovrin_page_now: function () {
    return dovrinPage.clock.now() / 1000;
  },

  dovrin_page_time_of_day: function () {
    var now = new Date();
    return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() +
        now.getMilliseconds() / 1000;
  },

  dovrin_page_wait: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      dovrinPage.sleep(milliseconds, wakeUp);
    });
  },

  dovrin_page_yield: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      dovrinPage.yieldTurn(wakeUp);
    });
  },

  dovrin_page_next_event: function (out) {
    var event = dovrinPage.takeEvent();
    if (event === undefined) {
      return -1;
    }
    HEAP32[out >> 2] = event.a;
    HEAP32[(out >> 2) + 1] = event.b;
    return event.kind;
  },

  dovrin_page_input_waiting: function () {
    return dovrinPage.inputWaiting() ? 1 : 0;
  },

  dovrin_page_news: function (word) {
    dovrinPage.tellNewsTo(word === 0 ? null : function (news) {
      HEAP32[word >> 2] = news;
    });
  },

  dovrin_page_restart_asked: function () {
    return dovrinPage.restartAsked ? 1 : 0;
  },

  dovrin_page_show: function (rgba, width, height, firstRow, rows) {
    dovrinPage.show(HEAPU8.buffer, rgba, width, height, firstRow, rows);
  },

  dovrin_page_pointer: function (visible) {
    dovrinPage.setPointerVisible(visible !== 0);
  },

  dovrin_page_tone: function (start, frequency, duration) {
    dovrinPage.tone(start, frequency, duration);
  },

  dovrin_page_silence: function (from) {
    dovrinPage.silence(from);
  },

  dovrin_page_message: function (line, fromScript) {
    dovrinPage.message(UTF8ToString(line), fromScript !== 0);
  },

  dovrin_page_ended: function (why) {
    var text = UTF8ToString(why);
    return Asyncify.handleSleep(function (wakeUp) {
      dovrinPage.ended(text, wakeUp);
    });
  },

  dovrin_page_hidden: function () {
    return document.hidden ? 1 : 0;
  },

  dovrin_page_skip_boot_waits: function () {
    return dovrinPage.skipBootWaits ? 1 : 0;
  },

  dovrin_page_boot_script: function (name, size) {
    stringToUTF8(dovrinPage.bootScript || '', name, size);
  },

  dovrin_page_restarting: function () {
    dovrinPage.restarting();
  },
});
