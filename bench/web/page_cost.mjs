// Where headless Chromium's processor time goes while it shows the page, and how low it can go.
//
//   node bench/web/page_cost.mjs --show VELDORIN --page NAME=DIR [--page NAME=DIR ...]
//                                [--seconds S] [--rounds R] [--threads N] [--floor 0|1]
//
// One browser, one case after the other, each measured over S seconds (default 60) from its 5th
// second on, beside `veldorin --mute` playing the show in a window of an Xvfb of its own over the
// same seconds (started afresh for each case, so it is always in the same part of the show):
//   blank      the browser on about:blank, nothing else: the floor of the browser itself;
//   audio      an empty page with a running AudioContext (nothing connected to it);
//   tone       the same with a square-wave oscillator at level 0 playing into it;
//   NAME       each page given, started by a click, as a viewer has it (no trace, nobody
//              looking);
//   NAME undrawn  the first page given with its canvases never drawn (putImageData does nothing);
//   NAME unrefreshed  the same page asking for no refresh at all (requestAnimationFrame does
//              nothing): the show, its timers and its sound alone.
// R rounds (default 1) repeat the whole list, so that a change of the machine's load shows;
// --floor 0 leaves out all but the pages given (to compare them over more rounds).
// The time (user and system, from /proc) is split by process: the browser, its renderers, the
// display compositor (the "GPU" process, in software without a graphics processor), the audio
// service and the rest (network, storage, zygotes); with --threads N the N busiest threads of
// each case are printed too. Prints a Markdown table.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { chromium } = await import(
  path.join(root, 'tests/web/node_modules/playwright-core/index.mjs'));

const CLOCK_TICKS = 100;  // the kernel's USER_HZ, as /proc counts processor time
const PARTS = ['browser', 'renderer', 'display compositor', 'audio service', 'other'];

function options() {
  const args = process.argv.slice(2);
  const o = { seconds: 60, rounds: 1, threads: 0, floor: 1, pages: [] };
  for (let i = 0; i + 1 < args.length; i += 2) {
    const key = args[i].replace(/^--/, '');
    const value = args[i + 1];
    if (key === 'page') {
      const at = value.indexOf('=');
      if (at <= 0) throw new Error('--page wants NAME=DIR, not ' + value);
      o.pages.push({ name: value.slice(0, at), dir: path.resolve(value.slice(at + 1)) });
    } else if (key === 'show') {
      o.show = value;
    } else if (['seconds', 'rounds', 'threads', 'floor'].includes(key)) {
      o[key] = Number(value);
    } else {
      throw new Error('unknown option --' + key);
    }
  }
  if (!o.show || o.pages.length === 0) {
    throw new Error('usage: page_cost.mjs --show VELDORIN --page NAME=DIR [--page NAME=DIR ...]');
  }
  return o;
}

function readText(file) {
  try {
    return fs.readFileSync(file, 'utf8');
  } catch {
    return null;  // gone meanwhile
  }
}

// The part of the browser a process is, from its command line (Chromium's processes rewrite
// theirs into one line, the arguments parted by spaces).
function partOf(cmdline) {
  const type = /--type=([^\0 ]+)/.exec(cmdline);
  if (type === null) return 'browser';
  if (type[1] === 'renderer') return 'renderer';
  if (type[1] === 'gpu-process') return 'display compositor';
  if (type[1] === 'utility' && cmdline.includes('audio.mojom.AudioService')) {
    return 'audio service';
  }
  return 'other';
}

// The processor time so far (seconds) of every thread of every process under `pid` whose command
// line has `only`, and of all under those: a map from "part thread-name tid" to seconds.
function threadSeconds(pid, only) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = readText('/proc/' + name + '/stat');
    if (stat === null) continue;
    const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(name));
  }
  const stack = (children.get(pid) || []).filter((p) => {
    const cmdline = readText('/proc/' + p + '/cmdline');
    return cmdline !== null && cmdline.includes(only);
  });
  const seconds = new Map();
  while (stack.length > 0) {
    const p = stack.pop();
    stack.push(...(children.get(p) || []));
    const cmdline = readText('/proc/' + p + '/cmdline');
    if (cmdline === null) continue;
    const part = partOf(cmdline);
    let tasks;
    try {
      tasks = fs.readdirSync('/proc/' + p + '/task');
    } catch {
      continue;
    }
    for (const tid of tasks) {
      const stat = readText('/proc/' + p + '/task/' + tid + '/stat');
      if (stat === null) continue;
      const comm = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      seconds.set(part + '\t' + comm + '\t' + tid,
                  (Number(fields[11]) + Number(fields[12])) / CLOCK_TICKS);
    }
  }
  return seconds;
}

function processSeconds(pid) {
  const stat = readText('/proc/' + pid + '/stat');
  if (stat === null) return 0;
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / CLOCK_TICKS;
}

// The test pages that are no show: an empty page that opens an AudioContext on a click, with or
// without a silent square wave playing into it.
const EMPTY_AUDIO_PAGE = `<!doctype html><meta charset="utf-8"><title>audio</title>
<button id="start" style="position:fixed;inset:0">start</button>
<script>
window.audioState = () => window.context ? window.context.state : 'none';
document.getElementById('start').addEventListener('click', () => {
  const context = new AudioContext();
  if (location.search === '?tone') {
    const oscillator = context.createOscillator();
    oscillator.type = 'square';
    const gate = context.createGain();
    gate.gain.value = 0;
    oscillator.connect(gate).connect(context.destination);
    oscillator.start();
  }
  context.resume();
  window.context = context;
  document.getElementById('start').remove();
});
</script>`;

function serve(pages) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                  '.wasm': 'application/wasm' };
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    if (url.pathname === '/audio.html') {
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end(EMPTY_AUDIO_PAGE);
      return;
    }
    const [, name, rest] = /^\/([^/]+)(\/.*)$/.exec(decodeURIComponent(url.pathname)) || [];
    const page = pages.find((p) => p.name === name);
    const file = page ? path.join(page.dir, rest === '/' ? 'index.html' : rest) : '';
    if (!page || !file.startsWith(page.dir) || !fs.existsSync(file) ||
        !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function startXvfb() {
  const display = ':' + (300 + (process.pid % 600));
  const xvfb = spawn('Xvfb', [display, '-screen', '0', '1366x768x24', '-nolisten', 'tcp'],
                     { stdio: 'ignore' });
  await sleep(1000);
  return { display, process: xvfb };
}

function startDesktopShow(show, dataDir, display, home) {
  return spawn(show, ['--data', dataDir, '--mute'],
               { stdio: ['ignore', 'ignore', 'ignore'], env: { ...process.env, DISPLAY: display,
                                                               HOME: home } });
}

// Opens case `c` in `page` and waits until it is in its 5th second.
async function open(page, base, c) {
  if (c.kind === 'blank') {
    await page.goto('about:blank');
  } else if (c.kind === 'audio' || c.kind === 'tone') {
    await page.goto(base + '/audio.html' + (c.kind === 'tone' ? '?tone' : ''));
    await page.click('#start');
    await page.waitForFunction(() => window.audioState() === 'running', null,
                               { timeout: 60000 });
  } else {
    await page.goto(base + '/' + c.page + '/');
    await page.waitForFunction(() => window.veldorin.state === 'ready', null,
                               { timeout: 60000 });
    await page.click('#start');
    await page.waitForFunction(() => window.veldorin.state === 'running', null,
                               { timeout: 60000, polling: 1000 });
    return;  // the show's own clock says when its 5th second comes
  }
}

async function main() {
  const o = options();
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'veldorin-web-cost-'));
  const server = await serve(o.pages);
  const base = 'http://127.0.0.1:' + server.address().port;
  const cases = [];
  if (o.floor) {
    cases.push({ name: 'about:blank', kind: 'blank' },
               { name: 'empty page, running AudioContext', kind: 'audio' },
               { name: 'empty page, silent square wave', kind: 'tone' });
  }
  for (const p of o.pages) cases.push({ name: p.name, kind: 'page', page: p.name });
  if (o.floor) {
    cases.push({ name: o.pages[0].name + ', canvas never drawn', kind: 'page',
               page: o.pages[0].name, undrawn: true });
    cases.push({ name: o.pages[0].name + ', no refresh asked, nothing drawn', kind: 'page',
                 page: o.pages[0].name, undrawn: true, unrefreshed: true });
  }
  const results = [];
  let context = null;
  let xvfb = null;
  let desktop = null;
  try {
    xvfb = await startXvfb();
    context = await chromium.launchPersistentContext(path.join(scratch, 'profile'), {
      executablePath: '/usr/bin/chromium',
      headless: true,
      args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync'],
      viewport: { width: 1366, height: 768 },
    });
    for (let round = 0; round < o.rounds; ++round) {
      for (const c of cases) {
        // Each case in a page of its own, so that nothing of the one before goes on.
        const page = await context.newPage();
        for (const other of context.pages()) if (other !== page) await other.close();
        if (c.kind === 'page') {
          // How many refreshes the page asks for and how many canvas updates it draws.
          await page.addInitScript(() => {
            const counts = { refreshes: 0, puts: 0 };
            window.pageCostCounts = counts;
            const ask = window.requestAnimationFrame.bind(window);
            window.requestAnimationFrame = (f) => {
              ++counts.refreshes;
              return ask(f);
            };
            const put = CanvasRenderingContext2D.prototype.putImageData;
            CanvasRenderingContext2D.prototype.putImageData = function (...args) {
              ++counts.puts;
              return put.apply(this, args);
            };
          });
        }
        if (c.undrawn) {
          await page.addInitScript(() => {
            CanvasRenderingContext2D.prototype.putImageData = function () {};
          });
        }
        if (c.unrefreshed) {
          await page.addInitScript(() => {
            window.requestAnimationFrame = () => 0;
          });
        }
        desktop = startDesktopShow(o.show, o.pages[0].dir, xvfb.display, scratch);
        const opened = performance.now();
        await open(page, base, c);
        if (c.kind === 'page') {
          await page.waitForFunction(() => window.veldorin.showSeconds() >= 5, null,
                                     { timeout: 60000, polling: 1000 });
        } else {
          await sleep(Math.max(0, 5000 - (performance.now() - opened)));
        }
        const counted = () => (c.kind === 'page' ?
          page.evaluate(() => ({ ...window.pageCostCounts })) : { refreshes: 0, puts: 0 });
        const countsBefore = await counted();
        const before = { threads: threadSeconds(process.pid, 'chromium'),
                         show: processSeconds(desktop.pid) };
        const t0 = performance.now();
        await sleep(o.seconds * 1000);
        const wall = (performance.now() - t0) / 1000;
        const after = { threads: threadSeconds(process.pid, 'chromium'),
                        show: processSeconds(desktop.pid) };
        const countsAfter = await counted();
        const share = (s) => (100 * s) / wall;
        const parts = Object.fromEntries(PARTS.map((p) => [p, 0]));
        const threads = [];
        for (const [key, seconds] of after.threads) {
          const used = seconds - (before.threads.get(key) || 0);
          parts[key.split('\t')[0]] += used;
          threads.push([key, used]);
        }
        for (const p of PARTS) parts[p] = share(parts[p]);
        const r = { round, name: c.name, wall, parts,
                    total: PARTS.reduce((sum, p) => sum + parts[p], 0),
                    show: share(after.show - before.show),
                    refreshesPerSecond: (countsAfter.refreshes - countsBefore.refreshes) / wall,
                    putsPerSecond: (countsAfter.puts - countsBefore.puts) / wall };
        if (c.kind === 'page') {
          r.state = await page.evaluate(() => window.veldorin.state);
          r.audio = await page.evaluate(() => window.veldorin.audioState());
        }
        results.push(r);
        console.error(JSON.stringify(r));
        if (o.threads > 0) {
          threads.sort((a, b) => b[1] - a[1]);
          for (const [key, used] of threads.slice(0, o.threads)) {
            console.error('    ' + share(used).toFixed(2).padStart(6) + ' %  ' +
                          key.split('\t').slice(0, 2).join(' / '));
          }
        }
        desktop.kill('SIGTERM');
        await new Promise((r) => desktop.once('exit', r));
        desktop = null;
        await page.close();
      }
    }
  } finally {
    if (desktop) desktop.kill('SIGTERM');
    if (context) await context.close();
    if (xvfb) xvfb.process.kill('SIGTERM');
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }

  const percent = (v) => v.toFixed(2) + ' %';
  console.log('| case | ' + PARTS.join(' | ') + ' | all of the browser | `veldorin` beside it | ' +
              'refreshes asked a second | canvas updates a second |');
  console.log('|---|' + PARTS.map(() => '---|').join('') + '---|---|---|---|');
  for (const r of results) {
    console.log('| ' + r.name + (o.rounds > 1 ? ' (round ' + (r.round + 1) + ')' : '') + ' | ' +
                PARTS.map((p) => percent(r.parts[p])).join(' | ') + ' | ' + percent(r.total) +
                ' | ' + percent(r.show) + ' | ' + r.refreshesPerSecond.toFixed(1) + ' | ' +
                r.putsPerSecond.toFixed(1) + ' |');
  }
}

main().catch((e) => {
  console.error(e && e.stack ? e.stack : e);
  process.exit(1);
});
