// The page's side of the web host's bridge (page_bridge.h), linked into veldorin.js. Each call is
// handed to the page object the page gave when it created the module (Module.page, see
// web/page.js), which owns the timers, the picture, the sound and the report.
mergeInto(LibraryManager.library, {
  page_sleep: function (untilMs, wakeOnKey) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['page'].sleep(untilMs, wakeOnKey !== 0, wakeUp);
    });
  },
  page_tone: function (at, divisor) {
    Module['page'].tone(at, divisor);
  },
  page_time_base: function (startMs, fromCycle) {
    Module['page'].timeBase(startMs, fromCycle);
  },
  page_frame: function (serial) {
    Module['page'].frame(serial);
  },
  page_console: function (text, length) {
    Module['page'].console(UTF8ToString(text, length));
  },
  page_trace: function (json, length) {
    Module['page'].trace(UTF8ToString(json, length));
  },
  page_local_hundredths: function () {
    var d = new Date();
    var hundredths = ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 100 +
                     Math.floor(d.getMilliseconds() / 10);
    Module['page'].startTime(hundredths);
    return hundredths;
  },
});
