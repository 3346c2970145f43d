// The web page measured in the machine's headless Chromium, beside the render tool and `veldorin`.
//
//   node bench/web/page_bench.mjs --page DIR --render VELDORIN_RENDER --show VELDORIN
//                                 [--shows N] [--cpu-seconds S] [--first-polled 0|1]
//
// Plays N whole shows (default 10) one after the other, every second one (from the first on with
// --first-polled 1) with the page looked at every 4 ms and at every refresh, and compares each
// page's trace with the render tool's run of the same time of day, event by event at its cycle. Before them, in a show as a viewer has it (no
// trace, nobody looking), it measures the processor time of all the browser's processes over S
// seconds of show (default 60, from the 5th second on; 0: not measured), and over the same
// seconds that of `veldorin` playing the show in a window of an Xvfb of its own, without sound.
// Prints a Markdown section for BENCHMARKS.md.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { chromium } = await import(
  path.join(root, 'tests/web/node_modules/playwright-core/index.mjs'));

function options() {
  const args = process.argv.slice(2);
  const o = { shows: '10', 'cpu-seconds': '60', 'first-polled': '0' };
  for (let i = 0; i + 1 < args.length; i += 2) o[args[i].replace(/^--/, '')] = args[i + 1];
  for (const need of ['page', 'render', 'show']) {
    if (!o[need]) throw new Error('usage: page_bench.mjs --page DIR --render PATH --show PATH');
  }
  return o;
}

const CLOCK_TICKS = 100;  // the kernel's USER_HZ, as /proc counts processor time

// The processor time (user and system, in seconds) of `pid` and of every process under it; with
// `only`, of the processes right under `pid` whose command line has it, and all under those.
function treeSeconds(pid, only = null) {
  const children = new Map();
  const own = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = fs.readFileSync('/proc/' + name + '/stat', 'utf8');
    } catch {
      continue;  // gone meanwhile
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const parent = Number(fields[1]);
    own.set(Number(name), (Number(fields[11]) + Number(fields[12])) / CLOCK_TICKS);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(name));
  }
  let total = 0;
  const stack = only === null ? [pid] : (children.get(pid) || []).filter((p) => {
    try {
      return fs.readFileSync('/proc/' + p + '/cmdline', 'utf8').includes(only);
    } catch {
      return false;
    }
  });
  while (stack.length > 0) {
    const p = stack.pop();
    total += own.get(p) || 0;
    stack.push(...(children.get(p) || []));
  }
  return total;
}

function timeOfDayText(hundredths) {
  const two = (n) => String(n).padStart(2, '0');
  return two(Math.floor(hundredths / 360000)) + ':' + two(Math.floor(hundredths / 6000) % 60) +
         ':' + two(Math.floor(hundredths / 100) % 60) + '.' + two(hundredths % 100);
}

function virtualTrace(render, dataDir, scratch, startHundredths) {
  const file = path.join(scratch, 'virtual.jsonl');
  execFileSync(render, ['--dir', dataDir, '--start-time', timeOfDayText(startHundredths),
                        '--trace', file]);
  return fs.readFileSync(file, 'utf8').split('\n').filter((l) => l);
}

// How far the page's events stand from the render tool's: the count that differ (in cycle, in
// fields or in order) and the largest difference of cycle among the events of the same place.
function compareTraces(page, virtual) {
  const web = page.filter((e) => e.ev !== 'resync').map((e) => {
    const { wall, ...rest } = e;
    return rest;
  });
  const expected = virtual.map((l) => JSON.parse(l));
  let differing = Math.abs(web.length - expected.length);
  let worstCycles = 0;
  for (let i = 0; i < Math.min(web.length, expected.length); ++i) {
    if (JSON.stringify(web[i]) !== JSON.stringify(expected[i])) ++differing;
    if (web[i].ev === expected[i].ev) {
      worstCycles = Math.max(worstCycles, Math.abs(web[i].cycle - expected[i].cycle));
    }
  }
  return { events: expected.length, differing, worstCycles,
           resyncs: page.filter((e) => e.ev === 'resync').length };
}

function serve(dir) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                  '.wasm': 'application/wasm' };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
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

// `veldorin` in a window of an Xvfb of its own, started now; stop() ends both.
async function startDesktopShow(show, dataDir, scratch) {
  const display = ':' + (300 + (process.pid % 600));
  const xvfb = spawn('Xvfb', [display, '-screen', '0', '1366x768x24', '-nolisten', 'tcp'],
                     { stdio: 'ignore' });
  await sleep(1000);
  const veldorin = spawn(show, ['--data', dataDir, '--mute'],
                         { stdio: ['ignore', 'ignore', 'ignore'],
                           env: { ...process.env, DISPLAY: display, HOME: scratch } });
  return {
    pid: veldorin.pid,
    stop: async () => {
      veldorin.kill('SIGTERM');
      await sleep(300);
      xvfb.kill('SIGTERM');
    },
  };
}

async function main() {
  const o = options();
  const shows = Number(o.shows);
  const cpuSeconds = Number(o['cpu-seconds']);
  const pageDir = path.resolve(o.page);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'veldorin-web-bench-'));
  const server = await serve(pageDir);
  const base = 'http://127.0.0.1:' + server.address().port;
  const results = [];
  let cpu = null;
  let context = null;
  let desktop = null;
  try {
    context = await chromium.launchPersistentContext(path.join(scratch, 'profile'), {
      executablePath: '/usr/bin/chromium',
      headless: true,
      args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync'],
      viewport: { width: 1366, height: 768 },
    });
    const page = context.pages()[0] || (await context.newPage());
    if (cpuSeconds > 0) {
      // As a viewer has it: no trace, nobody looking; ended by Escape once measured.
      await page.goto(base + '/');
      await page.waitForFunction(() => window.veldorin.state === 'ready', null,
                                 { timeout: 60000 });
      await page.click('#start');
      desktop = await startDesktopShow(o.show, pageDir, scratch);
      await page.waitForFunction(() => window.veldorin.showSeconds() >= 5, null,
                                 { timeout: 60000 });
      const before = { page: treeSeconds(process.pid, 'chromium'), show: treeSeconds(desktop.pid) };
      const t0 = performance.now();
      await sleep(cpuSeconds * 1000);
      const wall = (performance.now() - t0) / 1000;
      const after = { page: treeSeconds(process.pid, 'chromium'), show: treeSeconds(desktop.pid) };
      cpu = { wall, page: 100 * (after.page - before.page) / wall,
              show: 100 * (after.show - before.show) / wall };
      await desktop.stop();
      desktop = null;
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => window.veldorin.state === 'ended', null,
                                 { timeout: 60000 });
      console.error('processor time: ' + JSON.stringify(cpu));
    }
    for (let n = 0; n < shows; ++n) {
      const polled = (n + Number(o['first-polled'])) % 2 === 1;
      await page.goto(base + '/?trace');
      await page.waitForFunction(() => window.veldorin.state === 'ready', null,
                                 { timeout: 60000 });
      if (polled) {
        await page.evaluate(() => {
          const look = () => {
            void window.veldorin.state;
            requestAnimationFrame(look);
          };
          requestAnimationFrame(look);
        });
      }
      await page.click('#start');
      await page.waitForFunction(() => window.veldorin.state === 'ended', null,
                                 { timeout: 400000, polling: polled ? 4 : 1000 });
      const web = await page.evaluate(() => ({ trace: window.veldorin.trace,
                                               start: window.veldorin.startHundredths,
                                               sleeps: window.veldorin.sleeps() }));
      const c = compareTraces(web.trace, virtualTrace(o.render, pageDir, scratch, web.start));
      results.push({ polled, ...c, sleeps: web.sleeps });
      console.error('show ' + (n + 1) + (polled ? ' (polled)' : '') + ': ' + JSON.stringify(c));
    }
  } finally {
    if (desktop) await desktop.stop();
    if (context) await context.close();
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }

  const same = results.filter((r) => r.differing === 0).length;
  console.log('## The web page\n');
  console.log('Headless Chromium (`' + execFileSync('/usr/bin/chromium', ['--version'])
      .toString().trim() + '`), `node bench/web/page_bench.mjs`, a 1366 x 768 page.\n');
  console.log('| show | page looked at | events | events off the render tool\'s | ' +
              'largest difference | resyncs | sleeps | latest wake |');
  console.log('|---|---|---|---|---|---|---|---|');
  results.forEach((r, i) => {
    console.log('| ' + (i + 1) + ' | ' + (r.polled ? 'every 4 ms and refresh' : 'no') + ' | ' +
                r.events + ' | ' + r.differing + ' | ' + r.worstCycles + ' cycles | ' +
                r.resyncs + ' | ' + r.sleeps.count + ' | ' + r.sleeps.lateMsMax.toFixed(1) +
                ' ms |');
  });
  console.log('\n' + same + ' of ' + results.length + ' traces equal to the render tool\'s at ' +
              'every event\'s cycle.');
  if (cpu !== null) {
    console.log('\nProcessor time over ' + cpu.wall.toFixed(1) + ' s of show, side by side: ' +
                'all of the browser\'s processes ' + cpu.page.toFixed(2) + ' % of one core, ' +
                '`veldorin --mute` in a window of Xvfb ' + cpu.show.toFixed(2) + ' %.');
  }
}

main().catch((e) => {
  console.error(e && e.stack ? e.stack : e);
  process.exit(1);
});
