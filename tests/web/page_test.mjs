// The web page in the machine's Chromium, checked against the virtual host.
//
//   node page_test.mjs --page DIR --render VELDORIN_RENDER
//                      --scenario show|whole-show|timeline|missing-file|phone
//
// "show": the page opens with the first picture, starts on a click, draws changing frames, shows
// the first picture under the fade-in and then exactly the virtual host's frame once the fade-in
// has ended, runs its sound on a running audio context with the same tone timeline for the first
// carol's opening as the virtual host, keeps the screen on (a wake lock, taken again when the
// page is shown again), ends on Escape with its end state, and plays again.
// "whole-show": on a 1366 x 768 page, started by a key, the show to its end, the same scenes,
// notes and trace events at the same cycles as the virtual host's run, the picture at 3 device
// pixels to a column and where it was during the show, the end state never on the caption.
// "timeline": a whole show with the page looked at every 4 ms and at every refresh and its thread
// held up for 0.4 s: the trace is still the virtual host's, the hold-up a resync.
// "missing-file": without VELD1.GFX, or with a web page, a file cut short or a palette of another
// size in its place, the page names the file before the start and offers nothing; with a picture
// too tall for the screen the show's fatal report is shown under the picture, and again after
// playing again.
// "phone": on an emulated touch screen of phone sizes the hint speaks of tapping, the bar fits on
// one line, a tap starts the show and switches full screen, an upright phone is told to turn, the
// end state covers nothing, and desktop and phone screens get whole device pixels to a column.
// Nothing here is timed: every wait is for something the page reports, with generous limits.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch (e) {
  console.log('FAIL playwright-core is not installed in tests/web (scripts/setup runs npm ci there)');
  process.exit(1);
}

const WIDTH = 320;
const HEIGHT = 200;
const PIXELS = WIDTH * HEIGHT;
const GENERATOR_CLOCK_HZ = 1193180;
const STEP_CYCLES = 2048;
const WAIT_MS = 120000;  // a limit for anything the page is waited for, never a measure
const WHOLE_SHOW_MS = 400000;  // the same for the end of the whole show (133 s of show time)

function options() {
  const args = process.argv.slice(2);
  const o = {};
  for (let i = 0; i + 1 < args.length; i += 2) o[args[i].replace(/^--/, '')] = args[i + 1];
  for (const need of ['page', 'render', 'scenario']) {
    if (!o[need]) throw new Error('usage: page_test.mjs --page DIR --render PATH --scenario NAME');
  }
  return o;
}

let failures = 0;
let passes = 0;
function check(condition, what) {
  if (condition) {
    ++passes;
    console.log('ok   ' + what);
  } else {
    ++failures;
    console.log('FAIL ' + what);
  }
}

function findOnPath(names) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  return null;
}

// ---- The virtual host's run ----

function readTrace(file) {
  return fs.readFileSync(file, 'utf8').split('\n').filter((l) => l).map((l) => JSON.parse(l));
}

function expand(v6) {
  return Math.floor(((v6 & 63) * 255 + 31) / 63);
}

// A dump: 64000 colour indexes, then 256 colours of 6-bit red, green, blue.
function readDump(file) {
  const bytes = fs.readFileSync(file);
  if (bytes.length !== PIXELS + 768) throw new Error('unexpected dump size ' + bytes.length);
  return {
    pixels: Array.from(bytes.subarray(0, PIXELS)),
    colours: Array.from(bytes.subarray(PIXELS), expand),
  };
}

function virtualRun(render, dataDir, scratch) {
  const tracePath = path.join(scratch, 'trace.jsonl');
  execFileSync(render, ['--dir', dataDir, '--until', '12', '--trace', tracePath]);
  const trace = readTrace(tracePath);
  const fadeEnd = trace.find((e) => e.ev === 'fade');
  if (!fadeEnd) throw new Error('the virtual run has no fade-in');
  // The picture stands still for the pause after the fade-in; its middle is a safe moment.
  const dumpPath = path.join(scratch, 'after_fade.dump');
  execFileSync(render, ['--dir', dataDir, '--until', '12',
                        '--dump', (fadeEnd.t + 2).toFixed(3) + '=' + dumpPath]);
  return { trace, afterFade: readDump(dumpPath) };
}

// The first carol's opening as the generator plays it: every record the sequencer takes up to
// the one during which the feeder queues the next phrase, then the change at the opening's end,
// as [cycles after the first record, divisor].
function openingOfTrace(trace) {
  const feeder = trace.find((e) => e.ev === 'feeder');
  const records = trace.filter((e) => (e.ev === 'tone' || e.ev === 'silence') &&
                                      e.cycle <= feeder.cycle);
  const first = records[0].step;
  const timeline = records.map((e) => [(e.step - first) * STEP_CYCLES,
                                       e.ev === 'tone' ? e.divisor : 0]);
  const next = trace.find((e) => (e.ev === 'tone' || e.ev === 'silence') && e.cycle > feeder.cycle);
  timeline.push([(next.step - first) * STEP_CYCLES, next.ev === 'tone' ? next.divisor : 0]);
  return timeline;
}

// ---- A static server for the page's folder ----

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm' };

function serve(root) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

// ---- In the page ----

// What a frame of indexes and 8-bit colours looks like on the canvas.
function rgbOf(frame) {
  const out = new Array(PIXELS * 3);
  for (let i = 0; i < PIXELS; ++i) {
    const c = frame.pixels[i] * 3;
    out[3 * i] = frame.colours[c];
    out[3 * i + 1] = frame.colours[c + 1];
    out[3 * i + 2] = frame.colours[c + 2];
  }
  return out;
}

function countDifferences(a, b) {
  let n = 0;
  for (let i = 0; i < Math.max(a.length, b.length); ++i) if (a[i] !== b[i]) ++n;
  return n;
}

// The canvas and the frame it shows, taken by the page itself at the first refresh at which
// `when` (the source of a function of the trace, the show time and the drawn colours) holds, so
// that a slow test cannot miss the moment.
async function capture(page, when, limitMs = WAIT_MS) {
  try {
    return await page.evaluate(`window.veldorin.capture(${when}, ${limitMs})`);
  } catch (e) {
    console.log('  (' + String(e.message).split('\n')[0] + ')');
    return null;
  }
}

async function waitForPage(page, expression, what, limitMs = WAIT_MS) {
  try {
    await page.waitForFunction(expression, null, { timeout: limitMs, polling: 50 });
    return true;
  } catch (e) {
    console.log('  (gave up waiting for ' + what + ')');
    return false;
  }
}

// ---- Scenarios ----

// The Screen Wake Lock as the page asks for it. Headless Chromium has none to give, so the
// browser's part is played here: a lock held until released, or let go when the page is hidden.
function standInWakeLock() {
  window.wakeLockRequests = [];
  let visibility = 'visible';
  Object.defineProperty(document, 'visibilityState', { get: () => visibility });
  const held = new Set();
  window.setVisibility = (v) => {
    visibility = v;
    if (v === 'hidden') {
      for (const lock of held) lock.release();
    }
    document.dispatchEvent(new Event('visibilitychange'));
  };
  window.wakeLocksHeld = () => held.size;
  Object.defineProperty(navigator, 'wakeLock', { value: {
    request: async (type) => {
      window.wakeLockRequests.push({ type, visibility });
      const lock = new EventTarget();
      lock.type = type;
      lock.release = async () => {
        if (held.delete(lock)) lock.dispatchEvent(new Event('release'));
      };
      held.add(lock);
      return lock;
    },
  } });
}

async function showScenario(page, base, virtual) {
  await page.addInitScript(standInWakeLock);
  await page.goto(base + '/?trace');
  check(await waitForPage(page, () => window.veldorin.state === 'ready', 'the start offer'),
        'the page offers to start');
  check(await page.isVisible('#start') &&
        (await page.textContent('#start')).includes('Click to start'),
        'a "Click to start" button is shown');
  const expected = rgbOf(virtual.afterFade);
  const poster = await capture(page, '() => true');
  check(poster && countDifferences(poster.canvas, expected) === 0,
        'before the start the page shows the first picture in its first colours');

  await page.click('#start');
  check(await waitForPage(page, () => window.veldorin.state === 'running', 'the show to run'),
        'a click starts the show');
  check(await page.isHidden('#overlay'), 'the overlay goes when the show starts');

  // Under the fade-in: the first picture, dimmer than its own colours, and changing.
  const during = await capture(page, `(s) => s.trace.some((e) => e.name === 'fade_in') &&
                                             !s.trace.some((e) => e.ev === 'fade') &&
                                             s.colours.some((c) => c > 0)`);
  check(during !== null, 'the fade-in begins and is drawn');
  if (during === null) return;
  check(countDifferences(during.pixels, virtual.afterFade.pixels) === 0,
        'under the fade the screen holds the first picture');
  check(countDifferences(during.canvas, rgbOf(during)) === 0,
        'the canvas shows the composed frame in its colours');
  const used = [...new Set(during.pixels)];
  const dimmer = used.every((i) => [0, 1, 2].every(
      (c) => during.colours[3 * i + c] <= virtual.afterFade.colours[3 * i + c]));
  const partly = used.some((i) => [0, 1, 2].some(
      (c) => during.colours[3 * i + c] < virtual.afterFade.colours[3 * i + c]));
  check(dimmer && partly, 'under the fade the colours are on their way up, not yet there');
  check(await waitForPage(page, `window.veldorin.serial > ${during.serial}`, 'a new frame'),
        'the frames change while the picture fades in');
  check((await page.evaluate(() => window.veldorin.audioState())) === 'running',
        'the audio context is running');
  const locks = await page.evaluate(() => ({ requests: window.wakeLockRequests,
                                             held: window.wakeLocksHeld() }));
  check(locks.requests.length === 1 && locks.requests[0].type === 'screen' && locks.held === 1,
        'while the show plays the screen is kept on (a wake lock): ' + JSON.stringify(locks));
  await page.evaluate(() => window.setVisibility('hidden'));
  await page.evaluate(() => window.setVisibility('visible'));
  check(await waitForPage(page, () => window.wakeLocksHeld() === 1 &&
                                      window.wakeLockRequests.length === 2, 'the lock again'),
        'the wake lock is taken again when the page is shown again');

  // The pause after the fade-in: the virtual host's frame exactly.
  const after = await capture(page, `(s) => {
    const fade = s.trace.find((e) => e.ev === 'fade');
    return fade !== undefined && s.seconds > fade.t + 1.0;
  }`);
  check(after !== null, 'the fade-in ends');
  if (after === null) return;
  check(!after.trace.some((e) => e.name === 'scroll_panorama'),
        'the second look falls within the pause after the fade-in');
  check(countDifferences(after.pixels, virtual.afterFade.pixels) === 0,
        'after the fade-in the screen holds the virtual host\'s indexes');
  check(countDifferences(after.canvas, expected) === 0,
        'after the fade-in the canvas shows the virtual host\'s frame, pixel for pixel');

  // The first carol's opening, as scheduled on the audio clock.
  const opening = openingOfTrace(virtual.trace);
  const end = opening[opening.length - 1][0];
  const ready = await waitForPage(page, `(() => {
    const t = window.veldorin.tones;
    return t.length > 0 && t.some((c) => c[0] - t[0][0] >= ${end}) &&
           window.veldorin.showSeconds() * ${GENERATOR_CLOCK_HZ} > t[0][0] + ${end};
  })()`, 'the end of the opening');
  const tones = await page.evaluate(() => window.veldorin.tones.slice());
  const web = tones.filter((c) => c[0] - tones[0][0] <= end).map((c) => [c[0] - tones[0][0], c[1]]);
  check(ready && JSON.stringify(web) === JSON.stringify(opening),
        'the first carol\'s opening is scheduled as the virtual host plays it (' +
        opening.length + ' changes)');
  if (JSON.stringify(web) !== JSON.stringify(opening)) {
    console.log('  web:     ' + JSON.stringify(web));
    console.log('  virtual: ' + JSON.stringify(opening));
  }
  check(tones[0][0] % STEP_CYCLES === 0 && tones[0][1] === opening[0][1],
        'the opening starts on a sequencer step with its first note');

  // Escape ends the show; the page says so and offers to play again.
  await page.keyboard.press('Escape');
  check(await waitForPage(page, () => window.veldorin.state === 'ended', 'the end'),
        'Escape ends the show');
  check((await page.textContent('#message')).includes('The show has ended'),
        'the page says the show has ended');
  check(await page.isVisible('#again'), 'the page offers to play it again');
  check((await page.evaluate(() => window.wakeLocksHeld())) === 0,
        'at the end the wake lock is let go');
  const endTrace = await page.evaluate(() => window.veldorin.trace.slice());
  check(endTrace.some((e) => e.name === 'end_show') &&
        endTrace.some((e) => e.ev === 'exit' && e.status === 0),
        'the show ended in its own order with status 0');

  // Again: a clean start from the beginning.
  await page.click('#again');
  check(await waitForPage(page, () => window.veldorin.state === 'running' &&
                                      window.veldorin.trace.length > 0, 'the second run'),
        'the show plays again');
  const again = await page.evaluate(() => window.veldorin.trace.slice());
  check(again[0].name === 'show_first_picture' && !again.some((e) => e.ev === 'exit'),
        'the second run starts from the first scene');
  const serialAgain = await page.evaluate(() => window.veldorin.serial);
  check(await waitForPage(page, `window.veldorin.serial > ${serialAgain}`, 'new frames'),
        'the second run draws new frames');
  await page.keyboard.press('Escape');
  check(await waitForPage(page, () => window.veldorin.state === 'ended', 'the second end'),
        'Escape ends the second run too');
}

// The whole show without a key: the same scenes and the same notes in the same order as on the
// virtual host, the caption's last picture exactly, and the page's end state after the last carol.
async function wholeShowScenario(page, base, render, dataDir, scratch) {
  const tracePath = path.join(scratch, 'whole.jsonl');
  execFileSync(render, ['--dir', dataDir, '--trace', tracePath]);
  const trace = readTrace(tracePath);
  const caption = trace.find((e) => e.ev === 'caption');
  // The caption stands still for its last seconds before the end.
  const dumpPath = path.join(scratch, 'caption.dump');
  execFileSync(render, ['--dir', dataDir, '--dump', (caption.t + 5.5).toFixed(3) + '=' + dumpPath]);
  const last = readDump(dumpPath);

  await page.setViewportSize({ width: 1366, height: 768 });
  await page.goto(base + '/?trace');
  check(await waitForPage(page, () => window.veldorin.state === 'ready', 'the start offer'),
        'the page offers to start');
  await page.keyboard.press('Escape');
  check((await page.evaluate(() => window.veldorin.state)) === 'ready', 'Escape does not start');
  await page.keyboard.press('x');
  check(await waitForPage(page, () => window.veldorin.state === 'running', 'the show to run'),
        'a key press starts the show');
  const shot = await capture(page, `(s) => {
    const caption = s.trace.find((e) => e.ev === 'caption');
    return caption !== undefined && s.seconds > caption.t + 4.5;
  }`, WHOLE_SHOW_MS);
  check(shot !== null && !shot.trace.some((e) => e.name === 'end_show'),
        'the caption is drawn before the end');
  check(shot && countDifferences(shot.canvas, rgbOf(last)) === 0,
        'the caption\'s last picture is the virtual host\'s, pixel for pixel');
  const during = await pictureBox(page);
  check(during.width === 960 && during.height === 720,
        'on a 1366 x 768 page the picture is 960 x 720, 3 pixels to a column (' +
        during.width + ' x ' + during.height + ')');
  check(await waitForPage(page, () => window.veldorin.state === 'ended', 'the end', WHOLE_SHOW_MS),
        'the show ends after the last carol');
  check((await page.textContent('#message')).includes('The show has ended'),
        'the page says the show has ended');
  await endStateChecks(page, 'after the whole show', during);
  const hint = await page.innerText('#hint');
  check(!/escape/i.test(hint) && /full screen/i.test(hint) && await page.isVisible('#fullscreen'),
        'after the end the hint says nothing of ending the show: ' + JSON.stringify(hint));

  const web = await page.evaluate(() => ({ trace: window.veldorin.trace,
                                           tones: window.veldorin.tones }));
  const scenes = (t) => t.filter((e) => e.ev === 'scene').map((e) => e.name);
  check(JSON.stringify(scenes(web.trace)) === JSON.stringify(scenes(trace)),
        'the same scenes in the same order (' + scenes(trace).length + ')');
  // A record the show's end silences at the very step it was taken never sounds: the speaker's
  // timeline has it replaced by the silence.
  const silenced = new Set(trace.filter((e) => e.ev === 'silence').map((e) => e.step));
  const notes = trace.filter((e) => e.ev === 'tone' && !silenced.has(e.step))
                     .map((e) => e.divisor);
  const scheduled = web.tones.map((c) => c[1]).filter((d) => d !== 0);
  check(JSON.stringify(scheduled) === JSON.stringify(notes),
        'the same tones in the same order (' + notes.length + ')');
  if (JSON.stringify(scheduled) !== JSON.stringify(notes)) {
    let i = 0;
    while (i < notes.length && scheduled[i] === notes[i]) ++i;
    console.log('  first difference at tone ' + i + ' of ' + scheduled.length + ' / ' +
                notes.length + ': ' + JSON.stringify(scheduled.slice(i, i + 5)) + ' against ' +
                JSON.stringify(notes.slice(i, i + 5)));
    const t = web.tones.filter((c) => c[1] !== 0);
    console.log('  page: ' + JSON.stringify(t.slice(Math.max(0, i - 2), i + 3)));
  }
  check(web.trace.some((e) => e.ev === 'exit' && e.status === 0), 'the show exits with status 0');
  const start = await page.evaluate(() => window.veldorin.startHundredths);
  checkSameTimeline(web.trace, virtualTrace(render, dataDir, scratch, start), 'left alone');
}

// ---- The page's timeline against the virtual host's ----

function timeOfDayText(hundredths) {
  const two = (n) => String(n).padStart(2, '0');
  const h = Math.floor(hundredths / 360000);
  const m = Math.floor(hundredths / 6000) % 60;
  const s = Math.floor(hundredths / 100) % 60;
  return two(h) + ':' + two(m) + ':' + two(s) + '.' + two(hundredths % 100);
}

// The virtual host's trace of a whole show started at the page's time of day (which seeds the
// finale's twinkle), as JSON lines.
function virtualTrace(render, dataDir, scratch, startHundredths) {
  const tracePath = path.join(scratch, 'virtual-' + startHundredths + '.jsonl');
  execFileSync(render, ['--dir', dataDir, '--start-time', timeOfDayText(startHundredths),
                        '--trace', tracePath]);
  return readTrace(tracePath);
}

// The page's trace as the render tool writes it: without the page clock's moments ("wall") and
// without the hold-ups the page's time base waited for.
function comparable(trace) {
  return trace.filter((e) => e.ev !== 'resync').map((e) => {
    const { wall, ...rest } = e;
    return JSON.stringify(rest);
  });
}

// Every event at the virtual host's cycle, with the same fields, in the same order.
function checkSameTimeline(webTrace, virtual, what) {
  const web = comparable(webTrace);
  const expected = virtual.map((e) => JSON.stringify(e));
  let first = 0;
  while (first < web.length && first < expected.length && web[first] === expected[first]) ++first;
  const same = first === web.length && first === expected.length;
  check(same, what + ': the page\'s trace is the virtual host\'s at every event\'s cycle (' +
              expected.length + ' events)');
  if (!same) {
    console.log('  first difference at event ' + first + ' of ' + web.length + ' / ' +
                expected.length);
    console.log('  page:    ' + web[first]);
    console.log('  virtual: ' + expected[first]);
  }
}

// A whole show with the page looked at every 4 ms and at every refresh (as a test harness or a
// curious script would), and its timers held up for a while in the middle (a page in the
// background, a busy machine): the timeline is still the virtual host's, the hold-up a resync.
async function timelineScenario(page, base, render, dataDir, scratch) {
  await page.goto(base + '/?trace');
  check(await waitForPage(page, () => window.veldorin.state === 'ready', 'the start offer'),
        'the page offers to start');
  await page.evaluate(() => {
    window.looks = 0;
    const look = () => {
      ++window.looks;
      void window.veldorin.state;
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
  await page.click('#start');
  check(await waitForPage(page, () => window.veldorin.state === 'running', 'the show to run'),
        'a click starts the show');
  // The page's thread is kept from the show for 0.4 s once the scroll is under way.
  check(await waitForPage(page, () => window.veldorin.showSeconds() > 12, 'the scroll'),
        'the show reaches the scroll');
  await page.evaluate(() => {
    const until = performance.now() + 400;
    while (performance.now() < until) {
      // the page's thread is busy elsewhere
    }
  });
  let ended = false;
  try {
    await page.waitForFunction(() => window.veldorin.state === 'ended', null,
                               { timeout: WHOLE_SHOW_MS, polling: 4 });
    ended = true;
  } catch (e) {
    console.log('  (gave up waiting for the end)');
  }
  check(ended, 'the show ends after the last carol');
  const web = await page.evaluate(() => ({ trace: window.veldorin.trace,
                                           start: window.veldorin.startHundredths,
                                           looks: window.looks }));
  check(web.looks > 1000, 'the page was looked at at every refresh (' + web.looks + ' looks)');
  const resyncs = web.trace.filter((e) => e.ev === 'resync');
  check(resyncs.length >= 1 && resyncs.every((e) => e.cycles > 0),
        'the hold-up is told as a resync (' + resyncs.map((e) => e.cycles).join(', ') + ')');
  checkSameTimeline(web.trace, virtualTrace(render, dataDir, scratch, web.start),
                    'polled and held up');
}

// ---- The page around the picture: what it says after the show, without a file, on a phone ----

// The caption's pixels on the screen (row 13, columns 13 to 31 of the text cells).
const CAPTION = { x0: 96, x1: 248, y0: 96, y1: 104 };

// After a run: nothing of the page lies on the caption's part of the canvas (looked at both by
// hit-testing a grid of points over it and by the boxes of every element shown), the words and
// the button stand below the caption, inside the page, and the picture is where it was while the
// show ran (`during`, the canvas's box then, when given).
async function endStateChecks(page, where, during = null) {
  const found = await page.evaluate((region) => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    const sx = box.width / 320;
    const sy = box.height / 200;
    const area = { left: box.left + region.x0 * sx, right: box.left + region.x1 * sx,
                   top: box.top + region.y0 * sy, bottom: box.top + region.y1 * sy };
    const hits = new Set();
    for (let gy = 0; gy <= 4; ++gy) {
      for (let gx = 0; gx <= 20; ++gx) {
        const x = area.left + 0.5 + (area.right - area.left - 1) * gx / 20;
        const y = area.top + 0.5 + (area.bottom - area.top - 1) * gy / 4;
        const e = document.elementFromPoint(x, y);
        if (e !== canvas) hits.add(e ? e.id || e.tagName : 'nothing');
      }
    }
    const overlapping = new Set();
    for (const e of document.querySelectorAll('body *')) {
      if (e === canvas || e.contains(canvas) || !e.checkVisibility()) continue;
      for (const r of e.getClientRects()) {
        if (r.width > 0 && r.height > 0 && r.left < area.right && r.right > area.left &&
            r.top < area.bottom && r.bottom > area.top) {
          overlapping.add(e.id || e.tagName);
        }
      }
    }
    const barTop = document.getElementById('bar').getBoundingClientRect().top;
    const inPage = (e) => {
      const r = e.getBoundingClientRect();
      return e.checkVisibility() && r.top >= area.bottom && r.left >= 0 &&
             r.right <= innerWidth && r.bottom <= barTop + 0.5;
    };
    const whole = box.width >= 200 && Math.abs(box.width * 3 - box.height * 4) <= 4 &&
                  box.left >= 0 && box.right <= innerWidth && box.top >= 0 && box.bottom <= barTop;
    return { whole, box: { left: box.left, top: box.top, width: box.width, height: box.height },
             hits: [...hits], overlapping: [...overlapping],
             below: inPage(document.getElementById('message')) &&
                    inPage(document.getElementById('again')) };
  }, CAPTION);
  check(found.whole, where + ': the picture is shown whole at 4:3');
  check(found.hits.length === 0 && found.overlapping.length === 0,
        where + ': nothing of the page covers the caption' +
        (found.hits.length + found.overlapping.length > 0 ?
          ' (' + [...found.hits, ...found.overlapping].join(', ') + ')' : ''));
  check(found.below, where + ': the words and "Play it again" stand below the caption, in the page');
  if (during !== null) {
    check(JSON.stringify(found.box) === JSON.stringify(during),
          where + ': the picture stays where it was during the show (' + JSON.stringify(during) +
          ', now ' + JSON.stringify(found.box) + ')');
  }
}

// The canvas's box on the page.
async function pictureBox(page) {
  return page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
}

async function missingFileScenario(page, base) {
  // The server does not have VELD1.GFX: the page says so before the start and offers nothing.
  await page.goto(base + '/');
  check(await waitForPage(page, () => window.veldorin.state === 'failed', 'the word on the file'),
        'without a data file the page does not offer the show');
  const notice = await page.textContent('#notice');
  check(await page.isVisible('#notice') && /VELD1\.GFX is not on the server/.test(notice) &&
        !/VELD2|PAL/.test(notice),
        'before the start the page names the missing file: ' + JSON.stringify(notice));
  const offered = await page.evaluate(() => document.body.innerText);
  check(await page.isHidden('#start') && !/to start/i.test(offered), 'no offer to start is shown');
  await page.click('#overlay');
  await page.keyboard.press('x');
  check((await page.evaluate(() => window.veldorin.state)) === 'failed',
        'neither a click nor a key starts the show');

  // A server that answers a missing file with 200 and a web page, a file cut short, a palette
  // of another size: each is named before the start, nothing is offered, and the hint speaks of
  // no show to end or to see in full screen.
  const NOT_THE_FILE = [
    { what: 'a web page for VELD1.GFX', name: 'VELD1.GFX', type: 'text/html',
      body: Buffer.from('<!doctype html><html><body>Not here</body></html>'),
      why: /the server answered with a web page/ },
    { what: 'VELD1.GFX cut short', name: 'VELD1.GFX', type: 'application/octet-stream',
      body: Buffer.from([0xfd, 0, 0]), why: /3 bytes, not a picture file/ },
    { what: 'VELDV2.PAL of another size', name: 'VELDV2.PAL', type: 'application/octet-stream',
      body: Buffer.alloc(1000), why: /1000 bytes, not a palette file/ },
  ];
  for (const c of NOT_THE_FILE) {
    await page.route('**/' + c.name, (route) =>
      route.fulfill({ status: 200, contentType: c.type, body: c.body }));
    await page.goto(base + '/');
    check(await waitForPage(page, () => window.veldorin.state === 'failed', 'the word on the file'),
          c.what + ': the show is not offered');
    const text = await page.textContent('#notice');
    const name = c.name.replace('.', '\\.');
    check(new RegExp(name + ' on the server is not the show\'s data file').test(text) &&
          c.why.test(text), c.what + ': the page names the file: ' + JSON.stringify(text));
    check(await page.isHidden('#start') && await page.isHidden('#fullscreen') &&
          await page.isHidden('#hint'), c.what + ': no start, no full screen, no hint of keys');
    await page.keyboard.press('x');
    check((await page.evaluate(() => window.veldorin.state)) === 'failed',
          c.what + ': a key starts nothing');
    await page.unroute('**/' + c.name);
  }

  // A picture file that fits its header but not the screen: the show starts and stops with its
  // fatal report, which stands under the picture with the offer to play again; playing again
  // gives the same report.
  const tall = Buffer.alloc(7 + 4 + 8 * 151);
  tall[0] = 0xfd;
  tall.writeUInt16LE(4 + 8 * 151, 5);
  tall.writeUInt16LE(8 * 8, 7);
  tall.writeUInt16LE(151, 9);
  await page.route('**/VELD1.GFX',
                   (route) => route.fulfill({ status: 200, body: tall }));
  await page.goto(base + '/');
  check(await waitForPage(page, () => window.veldorin.state === 'ready', 'the start offer'),
        'a picture too tall for the screen is not known before the start: the show is offered');
  await page.click('#start');
  check(await waitForPage(page, () => window.veldorin.state === 'ended', 'the end'),
        'the show ends');
  const reportText = await page.textContent('#report');
  const fatal = /Illegal function call in module VELDORIN at address [0-9A-F]{4}:[0-9A-F]{4}/;
  check(await page.isVisible('#report') && fatal.test(reportText),
        'the fatal report is shown on the page: ' + JSON.stringify(reportText.trim()));
  await endStateChecks(page, 'after the fatal report');
  await page.click('#again');
  check(await waitForPage(page, () => window.veldorin.state === 'ended' &&
                                      document.getElementById('report').textContent !== '',
                          'the second end'),
        'played again, the show ends again');
  check(fatal.test(await page.textContent('#report')), 'played again, the same fatal report');
  await page.unroute('**/VELD1.GFX');
}

// Touch screens of phone sizes (upright, a small one, on its side), as Chromium's device
// emulation makes them: a coarse pointer, no hover, the page's own width.
const PHONES = [
  { what: 'a phone', width: 390, height: 844 },
  { what: 'a small phone', width: 320, height: 568 },
  { what: 'a phone on its side', width: 844, height: 390 },
];

async function emulatePhone(cdp, phone) {
  await cdp.send('Emulation.setDeviceMetricsOverride',
                 { width: phone.width, height: phone.height, deviceScaleFactor: 2, mobile: true });
}

async function tap(cdp, page, selector) {
  const box = await page.locator(selector).boundingBox();
  const point = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// The bar under the picture on one line: every control's text in one line box, the hint not cut
// short, nothing beyond the page's width.
async function barFits(page) {
  return page.evaluate(() => {
    const bar = document.getElementById('bar');
    const oneLine = (e) => {
      if (!e.checkVisibility()) return true;
      const range = document.createRange();
      range.selectNodeContents(e);
      const tops = new Set([...range.getClientRects()].map((r) => Math.round(r.top)));
      return tops.size <= 1 && e.getBoundingClientRect().right <= innerWidth;
    };
    const hint = document.getElementById('hint');
    return bar.scrollWidth <= bar.clientWidth && hint.scrollWidth <= hint.clientWidth &&
           [...bar.querySelectorAll('button, #hint')].every(oneLine);
  });
}

async function phoneScenario(page, base) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await emulatePhone(cdp, PHONES[0]);
  await page.goto(base + '/');
  check(await waitForPage(page, () => window.veldorin.state === 'ready', 'the start offer'),
        'the page offers to start on a phone');
  check(await page.evaluate(() => matchMedia('(pointer: coarse)').matches && innerWidth === 390),
        'the browser emulates a touch screen 390 pixels wide');
  for (const phone of PHONES) {
    await emulatePhone(cdp, phone);
    const hint = await page.innerText('#hint');
    check(/tap/i.test(hint) && !/escape|F11|alt/i.test(hint),
          phone.what + ': the hint speaks of tapping: ' + JSON.stringify(hint));
    check(await barFits(page), phone.what + ': the hint and the full-screen button fit one line');
    check((await page.innerText('#start')) === 'Tap to start', phone.what + ': "Tap to start"');
  }

  await emulatePhone(cdp, PHONES[0]);
  await tap(cdp, page, '#start');
  check(await waitForPage(page, () => window.veldorin.state === 'running', 'the show to run'),
        'a tap starts the show');
  const turn = await page.evaluate(() => {
    const t = document.getElementById('turn');
    const r = t.getBoundingClientRect();
    const c = document.getElementById('screen').getBoundingClientRect();
    return { shown: t.checkVisibility(), text: t.textContent, above: r.bottom <= c.top && r.top >= 0 };
  });
  check(turn.shown && /turn your phone/i.test(turn.text) && turn.above,
        'a phone held upright is told to turn, above the picture: ' + JSON.stringify(turn.text));
  await tap(cdp, page, '#screen');
  check(await waitForPage(page, () => document.fullscreenElement?.id === 'stage',
                          'full screen'),
        'a tap on the picture switches to full screen');
  await tap(cdp, page, '#screen');
  check(await waitForPage(page, () => document.fullscreenElement === null, 'the page again'),
        'a second tap leaves full screen');
  await page.keyboard.press('Escape');
  check(await waitForPage(page, () => window.veldorin.state === 'ended', 'the end'),
        'the show ends on Escape');
  for (const phone of PHONES) {
    await emulatePhone(cdp, phone);
    // The page lays itself out again at the next frame.
    await page.evaluate(() => new Promise(
        (r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await endStateChecks(page, phone.what);
    check(await barFits(page), phone.what + ': at the end the bar still fits on one line');
    check((await page.isVisible('#turn')) === (phone.height > phone.width),
          phone.what + ': the word to turn the phone is shown only when it stands upright');
  }

  // Whole device pixels to a column where that keeps most of the size; else as large as fits.
  const SCREENS = [
    { what: 'a desktop', width: 1366, height: 768, ratio: 1, mobile: false, whole: true },
    { what: 'a laptop at 150 %', width: 1280, height: 720, ratio: 1.5, mobile: false, whole: true },
    { what: 'a phone at 3x', width: 390, height: 844, ratio: 3, mobile: true, whole: true },
    { what: 'a small window', width: 500, height: 420, ratio: 1, mobile: false, whole: false },
  ];
  for (const screen of SCREENS) {
    await cdp.send('Emulation.setDeviceMetricsOverride',
                   { width: screen.width, height: screen.height,
                     deviceScaleFactor: screen.ratio, mobile: screen.mobile });
    await page.evaluate(() => new Promise(
        (r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const box = await pictureBox(page);
    // Layout keeps CSS pixels in 64ths: whole device pixels within that.
    const whole = (v) => Math.abs(v - Math.round(v)) < screen.ratio / 64;
    const columns = box.width * screen.ratio / WIDTH;
    const onPixels = whole(box.left * screen.ratio) && whole(box.top * screen.ratio);
    check(whole(box.width * screen.ratio) && whole(columns) === screen.whole && onPixels,
          screen.what + ': ' + columns.toFixed(3) + ' device pixels to a column, from a whole ' +
          'device pixel');
  }
}

// ---- Running ----

async function main() {
  const o = options();
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'veldorin-web-'));
  let server = null;
  let context = null;
  try {
    const pageDir = path.resolve(o.page);
    let root = pageDir;
    if (o.scenario === 'missing-file') {
      root = path.join(scratch, 'page');
      fs.cpSync(pageDir, root, { recursive: true });
      fs.rmSync(path.join(root, 'VELD1.GFX'));
    }
    const virtual = o.scenario === 'show' ? virtualRun(o.render, pageDir, scratch) : null;

    const executablePath = findOnPath(['chromium', 'chromium-browser']);
    if (!executablePath) throw new Error('no chromium on PATH');
    server = await serve(root);
    const base = 'http://127.0.0.1:' + server.address().port;
    context = await chromium.launchPersistentContext(path.join(scratch, 'profile'), {
      executablePath,
      headless: true,
      args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync'],
      viewport: { width: 800, height: 600 },
    });
    const page = context.pages()[0] || (await context.newPage());
    const problems = [];
    page.on('console', (m) => {
      if (m.type() === 'error') problems.push(m.text());
    });
    page.on('pageerror', (e) => problems.push(String(e)));

    if (o.scenario !== 'missing-file') {
      if (o.scenario === 'show') {
        await showScenario(page, base, virtual);
      } else if (o.scenario === 'timeline') {
        await timelineScenario(page, base, o.render, pageDir, scratch);
      } else if (o.scenario === 'phone') {
        await phoneScenario(page, base);
      } else {
        await wholeShowScenario(page, base, o.render, pageDir, scratch);
      }
      check(problems.length === 0, 'the console has no errors' +
            (problems.length ? ': ' + problems.join(' | ') : ''));
    } else {
      await missingFileScenario(page, base);
      const unexpected = problems.filter((p) => !/404|Failed to load resource/.test(p));
      check(unexpected.length === 0, 'the console has no errors but the missing file\'s' +
            (unexpected.length ? ': ' + unexpected.join(' | ') : ''));
    }
  } finally {
    if (context) await context.close();
    if (server) server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log(passes + ' passed, ' + failures + ' failed');
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((e) => {
  console.log('FAIL ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
