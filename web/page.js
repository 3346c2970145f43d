'use strict';
// The page around the show: it loads the show (veldorin.js, veldorin.wasm) and its five data
// files, shows the first picture until the viewer starts the show (or says which file the server
// does not have), draws the show's frames on the page's refresh, hands keys over, and says under
// the picture when the show has ended.
(function () {
  const DATA_FILES = VeldorinDataFiles.NAMES;
  const WIDTH = 320;
  const HEIGHT = 200;
  const GENERATOR_CLOCK_HZ = 1193180;
  const CYCLES_PER_MS = GENERATOR_CLOCK_HZ / 1000;
  // Each frame is shown, as each tone is heard, this long after its moment on the show's time
  // base (the show runs a little ahead of it): 50 ms, as in the window.
  const OUTPUT_DELAY_CYCLES = Math.floor(GENERATOR_CLOCK_HZ / 20);
  const tracing = new URLSearchParams(location.search).has('trace');

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const overlay = document.getElementById('overlay');
  const notice = document.getElementById('notice');
  const after = document.getElementById('after');
  const message = document.getElementById('message');
  const report = document.getElementById('report');
  const startButton = document.getElementById('start');
  const againButton = document.getElementById('again');
  const fullscreenButton = document.getElementById('fullscreen');
  const hint = document.getElementById('hint');
  const hintKeys = hint.querySelector('.keys');
  const hintTaps = hint.querySelector('.taps');
  const turn = document.getElementById('turn');

  const context2d = canvas.getContext('2d', { alpha: false });
  const image = context2d.createImageData(WIDTH, HEIGHT);
  const imageWords = new Uint32Array(image.data.buffer);
  const colourWords = new Uint32Array(256);

  const speaker = new VeldorinSpeaker();
  const data = new Map();  // file name -> bytes, for the files the server has
  const unavailable = [];  // the data files the page could not fetch, with the reason
  let show = null;         // the show's module once loaded
  let state = 'loading';   // loading, ready, running, ended, failed
  let drawnSerial = -1;
  // The frame on the canvas: its number and 8-bit colours.
  const drawn = { number: -1, colours: new Uint8Array(256 * 3) };
  // The run's time base on the page's clock: from cycle `from` on it starts at `startMs` (a
  // hold-up moves it on). Frames of an earlier run (serials below firstSerial) are due at once.
  let timeBase = [{ from: 0, startMs: 0 }];
  let firstSerial = 1;
  let startHundredths = -1;

  // What tests and the curious may look at.
  const captures = [];
  const debug = {
    get state() { return state; },
    get tones() { return speaker.timeline; },
    // The serial of the frame drawn last (it moves with every frame that looks different).
    get serial() { return drawnSerial; },
    // The time of day the last run started at, in hundredths since midnight.
    get startHundredths() { return startHundredths; },
    // Every frame drawn: [serial, frame number, rows drawn], for measurements.
    drawnFrames: null,
    trace: [],
    sleeps: () => ({ count: sleeps.count, lateMsMax: sleeps.lateMsMax,
                     lateMsMean: sleeps.count ? sleeps.lateMsTotal / sleeps.count : 0 }),
    audioState: () => speaker.state(),
    // The Screen Wake Lock: how often it was asked for, whether it is held, the last refusal.
    wakeLock: () => ({ ...wakeLocks }),
    showSeconds: () => (state === 'running' ?
      (performance.now() - timeBase[timeBase.length - 1].startMs) / 1000 : 0),
    // Resolves with what the canvas shows at the first refresh at which `when` holds, looked at
    // right after drawing: `when` gets the trace, the show time and the drawn frame's colours.
    capture: (when, limitMs) => new Promise((resolve, reject) => {
      const entry = { when, resolve };
      captures.push(entry);
      askRefresh();
      setTimeout(() => {
        const i = captures.indexOf(entry);
        if (i >= 0) {
          captures.splice(i, 1);
          reject(new Error('the moment to capture did not come'));
        }
      }, limitMs);
    }),
  };
  window.veldorin = debug;

  function takeCaptures() {
    const at = { trace: debug.trace, seconds: debug.showSeconds(), colours: drawn.colours };
    for (let i = 0; i < captures.length; ++i) {
      if (!captures[i].when(at)) continue;
      const [entry] = captures.splice(i--, 1);
      const where = show !== null && show._web_frame_kept(drawnSerial) ?
        show._web_frame_pixels(drawnSerial) : 0;
      const pixels = where ? Array.from(show.HEAPU8.subarray(where, where + WIDTH * HEIGHT)) : [];
      const rgba = context2d.getImageData(0, 0, WIDTH, HEIGHT).data;
      const canvasRgb = [];
      for (let p = 0; p < rgba.length; p += 4) canvasRgb.push(rgba[p], rgba[p + 1], rgba[p + 2]);
      entry.resolve({
        state, seconds: at.seconds, trace: debug.trace.slice(), serial: drawnSerial,
        number: drawn.number, pixels, colours: Array.from(drawn.colours),
        canvas: canvasRgb,
      });
    }
  }

  // ---- The screen ----

  function setColour(i, r, g, b) {
    colourWords[i] = (0xff000000 | (b << 16) | (g << 8) | r) >>> 0;
  }

  function drawIndexes(pixels, offset) {
    for (let i = 0; i < WIDTH * HEIGHT; ++i) imageWords[i] = colourWords[pixels[offset + i]];
    context2d.putImageData(image, 0, 0);
  }

  // The page's refresh runs only while a composed frame waits to be drawn (or a capture to be
  // taken): a still picture costs nothing between frames. A frame is composed up to 80 ms before
  // its moment (the show's run-ahead and the output delay): until about a refresh before it, a
  // timer waits instead of the refresh, so that the browser makes no empty frames meanwhile.
  const REFRESH_LEAD_MS = 20;
  let refreshAsked = false;
  let refreshTimer = null;

  function askRefresh() {
    if (refreshAsked || refreshTimer !== null) return;
    const waitMs = captures.length > 0 ? 0 : nextDueMs() - REFRESH_LEAD_MS - performance.now();
    if (waitMs > 0) {
      refreshTimer = setTimeout(() => {
        refreshTimer = null;
        askRefresh();
      }, waitMs);
      return;
    }
    refreshAsked = true;
    requestAnimationFrame(refresh);
  }

  // When the oldest frame not yet drawn is due on the page's clock (-Infinity: at once).
  function nextDueMs() {
    if (show === null || state !== 'running') return -Infinity;
    const next = drawnSerial + 1;
    if (drawnSerial < 0 || next < firstSerial || !show._web_frame_kept(next)) return -Infinity;
    return momentOf(show._web_frame_cycle(next) + OUTPUT_DELAY_CYCLES);
  }

  function refresh() {
    refreshAsked = false;
    const waiting = drawDue();
    if (captures.length > 0) takeCaptures();
    if (waiting || captures.length > 0) askRefresh();
  }

  // The page clock's moment at which `cycle` falls on the run's time base.
  function momentOf(cycle) {
    let base = timeBase[0];
    for (const b of timeBase) if (b.from <= cycle) base = b;
    return base.startMs + cycle / CYCLES_PER_MS;
  }

  function isDue(serial, nowMs) {
    if (serial < firstSerial) return true;
    return momentOf(show._web_frame_cycle(serial) + OUTPUT_DELAY_CYCLES) <= nowMs;
  }

  // Draws the newest frame due by now, and of it only the rows that changed since the frame on
  // the canvas; true when frames are still waiting for their moment.
  function drawDue() {
    if (show === null || state === 'loading' || state === 'ready') return false;
    const newest = show._web_frame_newest();
    if (newest <= drawnSerial) return false;
    const nowMs = performance.now();
    let target = -1;
    for (let s = newest; s > drawnSerial && show._web_frame_kept(s); --s) {
      if (isDue(s, nowMs)) {
        target = s;
        break;
      }
    }
    if (target < 0) {
      if (drawnSerial < 0 || show._web_frame_kept(drawnSerial + 1)) return true;
      // The canvas fell further behind than the frames kept (a hidden page has no refresh):
      // the oldest frame kept is drawn whole.
      target = drawnSerial + 1;
      while (!show._web_frame_kept(target)) ++target;
    }
    const heap = show.HEAPU8;
    let whole = drawnSerial < 0;
    const rows = new Uint8Array(HEIGHT);
    for (let s = drawnSerial + 1; s <= target && !whole; ++s) {
      if (!show._web_frame_kept(s)) {
        whole = true;
        break;
      }
      const changed = show._web_frame_changed_rows(s);
      for (let y = 0; y < HEIGHT; ++y) rows[y] |= heap[changed + y];
    }
    let top = 0;
    let bottom = HEIGHT - 1;
    if (!whole) {
      while (top < HEIGHT && rows[top] === 0) ++top;
      while (bottom >= top && rows[bottom] === 0) --bottom;
    }
    drawnSerial = target;
    drawn.number = show._web_frame_number(target);
    const colours = show._web_frame_colours(target);
    drawn.colours.set(heap.subarray(colours, colours + 256 * 3));
    if (top <= bottom) {
      const c = drawn.colours;
      for (let i = 0; i < 256; ++i) setColour(i, c[3 * i], c[3 * i + 1], c[3 * i + 2]);
      const pixels = show._web_frame_pixels(target);
      for (let y = top; y <= bottom; ++y) {
        if (!whole && rows[y] === 0) continue;
        const at = y * WIDTH;
        for (let x = 0; x < WIDTH; ++x) imageWords[at + x] = colourWords[heap[pixels + at + x]];
      }
      context2d.putImageData(image, 0, 0, 0, top, WIDTH, bottom - top + 1);
    }
    if (debug.drawnFrames !== null) {
      debug.drawnFrames.push([target, drawn.number, whole ? HEIGHT : rows.reduce((a, b) => a + b)]);
    }
    return newest > drawnSerial;
  }

  // The 6-bit value of the colour registers as 8 bits, 63 being full white.
  function expand(v6) {
    return Math.floor(((v6 & 63) * 255 + 31) / 63);
  }

  // The first picture as the show first shows it in full: the valley from VELD1.GFX with its
  // bottom row on the band's bottom row (screen row 149; the block's rows go upwards), in the
  // colours of VELDV1.PAL, on black.
  function drawFirstPicture() {
    const picture = data.get('VELD1.GFX');
    const palette = data.get('VELDV1.PAL');
    const pixels = new Uint8Array(WIDTH * HEIGHT);
    colourWords.fill(0xff000000);
    if (palette && palette.length >= 6 + 256 * 6) {
      const view = new DataView(palette.buffer, palette.byteOffset, palette.byteLength);
      for (let i = 0; i < 256; ++i) {
        const at = 6 + 6 * i;
        setColour(i, expand(view.getUint16(at, true)), expand(view.getUint16(at + 2, true)),
                  expand(view.getUint16(at + 4, true)));
      }
    }
    if (picture && picture.length >= 11) {
      const view = new DataView(picture.buffer, picture.byteOffset, picture.byteLength);
      const width = Math.floor(view.getUint16(7, true) / 8);
      const height = view.getUint16(9, true);
      const bottom = 149;
      if (width <= WIDTH && height <= bottom + 1 && 11 + width * height <= picture.length) {
        for (let k = 0; k < height; ++k) {
          const row = picture.subarray(11 + k * width, 11 + (k + 1) * width);
          pixels.set(row, (bottom - k) * WIDTH);
        }
      }
    }
    drawIndexes(pixels, 0);
  }

  // ---- Where the picture goes ----
  // The picture at 4:3, as large as the stage allows, in its middle, at a whole number of the
  // screen's own pixels for each of the show's columns where that costs little of its size (a
  // column of 2.4 device pixels is drawn 2 or 3 wide). It stays where it is when the show ends:
  // the words after the show stand under it where the black bar below is high enough for them,
  // else over its lowest part, below the caption (the show's last picture is black there); only
  // where even that is too low is the picture made smaller to leave them room.

  // A whole number of device pixels per column is taken when it keeps this much of the width.
  const WHOLE_PIXELS_LEAST_SHARE = 0.8;
  // The caption's last row and a little room under it, as a share of the picture's height.
  const CAPTION_BOTTOM_SHARE = 112 / HEIGHT;

  // The width of the picture (4 units by 3) fitting `width` x `height` CSS pixels.
  function fitWidth(width, height) {
    const fit = Math.max(0, Math.floor(Math.min(width / 4, height / 3)) * 4);
    const ratio = window.devicePixelRatio || 1;
    // 320 k device pixels wide, 240 k tall: whole in CSS pixels at this ratio or not, the
    // columns are k device pixels each.
    const k = Math.floor((fit * ratio) / WIDTH);
    const whole = (k * WIDTH) / ratio;
    return k >= 1 && whole >= fit * WHOLE_PIXELS_LEAST_SHARE ? whole : fit;
  }

  function layOut() {
    const stageWidth = stage.clientWidth;
    const stageHeight = stage.clientHeight;
    const below = after.hidden ? 0 : after.offsetHeight;
    let width = fitWidth(stageWidth, stageHeight);
    let height = (width * 3) / 4;
    let top = Math.floor((stageHeight - height) / 2);
    let afterTop = top + height;
    if (below > 0 && afterTop + below > stageHeight) {
      // Over the picture's lowest part, under the caption.
      afterTop = stageHeight - below;
      if (afterTop < top + height * CAPTION_BOTTOM_SHARE) {
        width = fitWidth(stageWidth, stageHeight - below);
        height = (width * 3) / 4;
        top = Math.max(0, Math.floor((stageHeight - height - below) / 2));
        afterTop = top + height;
      }
    }
    // On whole device pixels, so that every column starts on one.
    const ratio = window.devicePixelRatio || 1;
    const onDevicePixels = (v) => Math.floor(v * ratio) / ratio;
    top = onDevicePixels(top);
    const style = canvas.style;
    style.margin = '0';
    style.left = onDevicePixels((stageWidth - width) / 2) + 'px';
    style.top = top + 'px';
    style.width = width + 'px';
    style.height = height + 'px';
    after.style.top = afterTop + 'px';
    after.classList.toggle('over', afterTop < top + height);
    // A phone held upright: the picture is a thin band, and a word above it says to turn it.
    turn.hidden = !(turnQuery.matches && state !== 'failed' && top >= turn.offsetHeight + 8);
    if (!turn.hidden) turn.style.top = Math.max(0, top - turn.offsetHeight - 8) + 'px';
  }

  const turnQuery = matchMedia('(orientation: portrait) and (max-width: 36rem)');
  turnQuery.addEventListener('change', layOut);
  new ResizeObserver(layOut).observe(stage);
  new ResizeObserver(layOut).observe(after);

  // ---- What the page says ----
  // Every word the page shows before, during and after the show, in one place.
  const WORDS = {
    clickToStart: 'Click to start',
    tapToStart: 'Tap to start',
    turn: 'Turn your phone on its side for a larger picture',
    keysBefore: 'F11 or Alt+Enter: full screen',
    keysRunning: 'Escape ends the show · F11 or Alt+Enter: full screen',
    keysAfter: 'F11 or Alt+Enter: full screen',
    tapsRunning: 'Tap the picture: full screen',  // before the start too: a tap starts it
    ended: 'The show has ended.',
    endedWithStatus: (status) => 'The show has ended (status ' + status + ').',
    stopped: 'The show stopped unexpectedly.',
    notLoaded: (why) => 'The show could not be loaded: ' + why,
  };

  // A narrow or touch screen has no Escape or F11 to speak of: it is told of tapping instead.
  const tapsQuery = matchMedia('(max-width: 36rem), (pointer: coarse)');

  // The hint under the picture and the full-screen button as they fit the state: nothing to end
  // before or after a show, no full screen without a show.
  function updateHints() {
    const taps = tapsQuery.matches;
    document.documentElement.classList.toggle('taps-layout', taps);
    startButton.textContent = taps ? WORDS.tapToStart : WORDS.clickToStart;
    turn.textContent = WORDS.turn;
    const keys = { ready: WORDS.keysBefore, running: WORDS.keysRunning, ended: WORDS.keysAfter };
    hintKeys.textContent = keys[state] || '';
    // Taps switch full screen only while the show runs; the button does it at any time.
    hintTaps.textContent =
        (state === 'ready' || state === 'running') && canFullscreen ? WORDS.tapsRunning : '';
    const withShow = state === 'ready' || state === 'running' || state === 'ended';
    hint.hidden = !withShow || (taps ? hintTaps : hintKeys).textContent === '';
    fullscreenButton.hidden = !withShow || !canFullscreen;
  }

  tapsQuery.addEventListener('change', updateHints);

  function setState(next) {
    state = next;
    updateHints();
    layOut();
  }

  // Before the start, over the first picture: the offer to start, or why there is none.
  function showOverlay(text, { start = false } = {}) {
    notice.textContent = text;
    notice.hidden = text === '';
    startButton.hidden = !start;
    overlay.classList.toggle('offer', start);
    overlay.hidden = false;
    after.hidden = true;
    layOut();
  }

  // After a run, under its last picture.
  function showAfter(text, { again = false } = {}) {
    message.textContent = text;
    againButton.hidden = !again;
    overlay.hidden = true;
    after.hidden = false;
    layOut();
  }

  function showReport(text) {
    report.textContent += text;
    report.textContent = report.textContent.replace(/^\s+/, '');
    report.hidden = report.textContent.trim() === '';
  }

  // ---- Sleeping ----
  // The show's waits give the browser its turn: the show's stack is put aside until the moment
  // its wait ends (or a key arrives, when it waits for keys). The show sleeps only for waits
  // longer than its run-ahead, so each sleep is some tens of milliseconds and one timer serves it.

  const channel = new MessageChannel();
  let sleeper = null;

  // How late the sleeps end, for measurements (window.veldorin.sleeps).
  const sleeps = { count: 0, lateMsTotal: 0, lateMsMax: 0 };

  function wakeSleeper(byKey) {
    const s = sleeper;
    if (s === null) return;
    sleeper = null;
    if (s.timer !== null) clearTimeout(s.timer);
    if (!byKey && s.until >= 0) {
      const late = Math.max(0, performance.now() - s.until);
      ++sleeps.count;
      sleeps.lateMsTotal += late;
      sleeps.lateMsMax = Math.max(sleeps.lateMsMax, late);
    }
    s.wakeUp(byKey ? 1 : 0);
  }

  // A key's wake comes in a task of its own, after the key's handler has handed the key over.
  channel.port1.onmessage = (message) => {
    if (sleeper !== null && sleeper.id === message.data) wakeSleeper(true);
  };
  let sleepCount = 0;

  function sleep(untilMs, wakeOnKey, wakeUp) {
    const s = { id: ++sleepCount, until: untilMs, wakeOnKey, wakeUp, timer: null };
    sleeper = s;
    if (untilMs < 0) return;  // until a key
    s.timer = setTimeout(() => {
      s.timer = null;
      wakeSleeper(false);
    }, Math.max(0, Math.min(Math.ceil(untilMs - performance.now()), 0x7fffffff)));
  }

  function keyArrived() {
    const s = sleeper;
    if (s === null || !s.wakeOnKey) return;
    s.wakeOnKey = false;
    channel.port2.postMessage(s.id);
  }

  // ---- The show ----

  const bridge = {
    sleep,
    tone: (at, divisor) => speaker.change(at, divisor),
    timeBase: (startMs, fromCycle) => {
      timeBase.push({ from: fromCycle, startMs });
      speaker.rebase(startMs, fromCycle);
    },
    frame: () => askRefresh(),
    startTime: (hundredths) => {
      startHundredths = hundredths;
    },
    console: (text) => showReport(text),
    trace: (json) => {
      if (tracing) debug.trace.push(JSON.parse(json));
    },
  };

  function writeDataFiles() {
    for (const name of DATA_FILES) {
      const path = '/' + name;
      try {
        show.FS.unlink(path);
      } catch (e) {
        // not there: nothing to remove
      }
      if (data.has(name)) show.FS.writeFile(path, data.get(name));
    }
  }

  function start() {
    if (state !== 'ready' && state !== 'ended') return;
    speaker.open();
    writeDataFiles();
    report.textContent = '';
    report.hidden = true;
    debug.trace = [];
    overlay.hidden = true;
    after.hidden = true;
    layOut();
    setState('running');
    keepScreenOn();
    const showStartMs = performance.now();
    timeBase = [{ from: 0, startMs: showStartMs }];
    firstSerial = show._web_frame_newest() + 1;
    speaker.startShow(showStartMs);
    let ran;
    try {
      ran = Promise.resolve(show.ccall('web_run', 'number', ['number', 'number'],
                                       [showStartMs, tracing ? 1 : 0], { async: true }));
    } catch (e) {
      ran = Promise.reject(e);
    }
    ran.then(ended, (e) => {
      setState('failed');
      letScreenOff();
      speaker.silence();
      showReport('The show stopped: ' + e + '\n');
      showAfter(WORDS.stopped);
    });
  }

  function ended(status) {
    speaker.silence();
    sleeper = null;
    setState('ended');
    letScreenOff();
    const text = status === 0 ? WORDS.ended : WORDS.endedWithStatus(status);
    showAfter(text, { again: true });
    againButton.focus({ preventScroll: true });
  }

  // ---- The screen stays on ----
  // While the show plays the screen is kept from dimming and locking (a Screen Wake Lock); the
  // browser lets it go when the page is hidden, so it is asked for again when the page is shown.

  let wakeLock = null;
  const wakeLocks = { requests: 0, held: false, error: '' };

  async function keepScreenOn() {
    if (state !== 'running' || wakeLock !== null || !navigator.wakeLock) return;
    if (document.visibilityState !== 'visible') return;
    ++wakeLocks.requests;
    try {
      const lock = await navigator.wakeLock.request('screen');
      if (state !== 'running') {
        lock.release().catch(() => {});
        return;
      }
      wakeLock = lock;
      wakeLocks.held = true;
      lock.addEventListener('release', () => {
        if (wakeLock === lock) wakeLock = null;
        wakeLocks.held = wakeLock !== null;
      });
    } catch (e) {
      wakeLocks.error = String(e && e.name ? e.name : e);
    }
  }

  function letScreenOff() {
    const lock = wakeLock;
    wakeLock = null;
    wakeLocks.held = false;
    if (lock !== null) lock.release().catch(() => {});
  }

  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') keepScreenOn();
  });

  // ---- Keys ----

  // Keys that do not start the show: modifiers alone, Tab (moving the focus), Escape and the
  // function keys, which the browser may keep for itself.
  function startsNothing(event) {
    return ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock', 'Tab',
            'Escape'].includes(event.key) || /^F\d+$/.test(event.key);
  }

  function onKeyDown(event) {
    if (state === 'ready') {
      if (startsNothing(event) || event.ctrlKey || event.metaKey || event.altKey) return;
      event.preventDefault();
      start();
      return;
    }
    if (state === 'ended' && !event.repeat &&
        (event.key === 'F11' || (event.altKey && event.key === 'Enter'))) {
      event.preventDefault();
      toggleFullscreen();
      return;
    }
    if (state !== 'running') return;
    const usage = VeldorinKeys.usage(event);
    const mods = VeldorinKeys.modifiers(event);
    const answer = show._web_key_press(usage, mods, VeldorinKeys.letter(event));
    if (answer === 3) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if (answer === 2) {
      const cp = VeldorinKeys.character(event);
      if (cp < 0) return;
      show._web_key_text(cp);
    }
    if (answer !== 0) {
      // The show has the key; the browser's own shortcuts with Ctrl or Meta still work.
      if (!event.ctrlKey && !event.metaKey) event.preventDefault();
      keyArrived();
    }
  }

  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('keyup', (event) => VeldorinKeys.keyUp(event));

  // ---- Full screen ----

  // Older mobile browsers know full screen only under its prefixed names; a browser without it
  // (a phone's that gives full screen to videos alone) is offered neither button nor tap.
  const canFullscreen = !!(stage.requestFullscreen || stage.webkitRequestFullscreen);

  function fullscreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }

  function toggleFullscreen() {
    const settled = (p) => {
      if (p && p.catch) p.catch(() => {});
    };
    if (fullscreenElement()) {
      settled((document.exitFullscreen || document.webkitExitFullscreen).call(document));
    } else if (canFullscreen) {
      settled((stage.requestFullscreen || stage.webkitRequestFullscreen).call(stage));
    }
  }

  fullscreenButton.addEventListener('click', () => {
    toggleFullscreen();
    fullscreenButton.blur();
  });
  const onFullscreenChange = () => {
    fullscreenButton.textContent = fullscreenElement() ? 'Leave full screen' : 'Full screen';
  };
  document.addEventListener('fullscreenchange', onFullscreenChange);
  document.addEventListener('webkitfullscreenchange', onFullscreenChange);

  // A tap on the picture (or a click) while the show runs switches full screen.
  canvas.addEventListener('click', () => {
    if (state === 'running') toggleFullscreen();
  });

  overlay.addEventListener('click', () => {
    if (state === 'ready') start();
  });
  againButton.addEventListener('click', () => {
    if (state === 'ended') start();
  });

  // ---- Loading ----

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = () => reject(new Error('cannot load ' + src));
      document.head.appendChild(script);
    });
  }

  async function fetchData(name) {
    let response;
    try {
      response = await fetch(name);
    } catch (e) {
      unavailable.push({ name, text: name + ' could not be fetched (the server did not answer)' });
      return;
    }
    if (response.status === 404 || response.status === 410) {
      unavailable.push({ name, text: name + ' is not on the server' });
    } else if (!response.ok) {
      unavailable.push({ name, text: name + ' could not be fetched (the server answered ' +
                                     response.status + ')' });
    } else {
      const bytes = new Uint8Array(await response.arrayBuffer());
      const problem = VeldorinDataFiles.problem(name, bytes, response.headers.get('Content-Type'));
      if (problem !== null) {
        unavailable.push({ name, text: problem });
      } else {
        data.set(name, bytes);
      }
    }
  }

  // Why the show cannot start, naming each file it would miss, in the show's order of files.
  function unavailableText() {
    const missing = DATA_FILES.map((name) => unavailable.find((u) => u.name === name))
                        .filter((u) => u !== undefined);
    if (missing.length === 1) return 'The show cannot start: ' + missing[0].text + '.';
    return 'The show cannot start without its data files:\n' +
           missing.map((u) => u.text).join('\n');
  }

  async function load() {
    try {
      await Promise.all([...DATA_FILES.map(fetchData), loadScript('veldorin.js')]);
      drawFirstPicture();
      // Without one of its files the show could only stop with a report once it got there: it
      // is not offered at all.
      if (unavailable.length > 0) {
        setState('failed');
        showOverlay(unavailableText());
        return;
      }
      show = await createVeldorin({ page: bridge });
    } catch (e) {
      setState('failed');
      showOverlay(WORDS.notLoaded(String(e && e.message ? e.message : e)));
      return;
    }
    setState('ready');
    showOverlay('', { start: true });
    startButton.focus({ preventScroll: true });
  }

  updateHints();
  load();
})();
