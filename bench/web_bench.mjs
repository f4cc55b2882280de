// Figures of the magazine's page in Debian's Chromium (run through bench/web_bench.sh):
//   start to first frame: navigation start to the first frame on the canvas, median of loads;
//   idle CPU: the whole browser (all its processes) showing the root menu with music, against
//     the same browser showing a blank page from the same server, in percent of one core;
//   download size: the page's files, raw and gzip -9.
import { readdir, readFile } from 'node:fs/promises';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { gzipSync } from 'node:zlib';
import * as b from '../tests/web/browser.mjs';
import { serve } from '../tests/web/server.mjs';

const BUILD_WEB = process.env.SKARNVALE_BUILD_WEB;
const LOADS = Number(process.env.SKARNVALE_BENCH_LOADS ?? 5);
const SECONDS = Number(process.env.SKARNVALE_BENCH_SECONDS ?? 20);
const CLOCK_TICKS = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());
const MB = 1e6;

const median = (values) => {
  const sorted = [...values].sort((x, y) => x - y);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// What a process of the browser does: browser, renderer, gpu-process, or a utility's service.
function kind(cmdline) {
  const type = cmdline.match(/--type=([^\s\0]+)/)?.[1] ?? 'browser';
  const service = cmdline.match(/--utility-sub-type=([^\s\0]+)/)?.[1];
  return service ? service.split('.').at(-1) : type;
}

// CPU ticks (user + system) of every thread of the browser's processes (those started with
// its profile folder and all their descendants), read from /proc, keyed by process id and
// thread id, with the kind of process and the thread's name.
async function browserTicks(profile) {
  const procs = new Map();
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const [ppid] = statFields(await readFile(`/proc/${name}/stat`, 'utf8'));
      const cmdline = await readFile(`/proc/${name}/cmdline`, 'utf8');
      procs.set(Number(name), {
        ppid,
        ours: cmdline.includes(`--user-data-dir=${profile}`),
        kind: kind(cmdline),
      });
    } catch {
      // the process ended while being read
    }
  }
  const inTree = (pid) => {
    for (let p = procs.get(pid); p; p = procs.get(p.ppid)) if (p.ours) return true;
    return false;
  };
  const threads = new Map();
  for (const [pid, p] of procs) {
    if (!inTree(pid)) continue;
    for (const tid of await readdir(`/proc/${pid}/task`).catch(() => [])) {
      try {
        const stat = await readFile(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const [, ticks, thread] = statFields(stat);
        threads.set(`${pid}/${tid}`, { ticks, kind: p.kind, thread });
      } catch {
        // the thread ended while being read
      }
    }
  }
  return threads;
}

// The parent id, CPU ticks (utime + stime) and name from a /proc stat line.
function statFields(stat) {
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
  return [Number(fields[1]), Number(fields[11]) + Number(fields[12]), name];
}

// Percent of one core the browser used over `seconds`, in all, by kind of process and by
// thread; a thread started meanwhile counts with all its time.
async function cpuPercent(profile, seconds) {
  const start = await browserTicks(profile);
  const began = process.hrtime.bigint();
  await sleep(seconds * 1000);
  const end = await browserTicks(profile);
  const elapsed = Number(process.hrtime.bigint() - began) / 1e9;
  const percent = (ticks) => (100 * ticks) / CLOCK_TICKS / elapsed;
  const byKind = new Map();
  const byThread = new Map();
  const add = (map, key, ticks) => map.set(key, (map.get(key) ?? 0) + ticks);
  for (const [id, t] of end) {
    const ticks = t.ticks - (start.get(id)?.ticks ?? 0);
    add(byKind, t.kind, ticks);
    add(byThread, `${t.kind}:${t.thread}`, ticks);
  }
  const top = (map, most) =>
    [...map]
      .filter(([, ticks]) => ticks > 0)
      .sort((x, y) => y[1] - x[1])
      .slice(0, most)
      .map(([name, ticks]) => `${name} ${percent(ticks).toFixed(1)}`)
      .join(', ');
  const total = [...byKind.values()].reduce((sum, ticks) => sum + ticks, 0);
  return { total: percent(total), parts: top(byKind, 8), threads: top(byThread, 6) };
}

async function startToFirstFrame(browser, url) {
  const times = [];
  for (let i = 0; i < LOADS; i++) {
    const page = await browser.context.newPage();
    await page.goto(`${url}/skarnvale.html`);
    const at = await b.poll(
      () => page.evaluate(() => window.skarnvale?.firstFrameAt ?? null),
      (value) => value !== null,
      'the first frame',
      120,
      20,
    );
    times.push(at);
    await page.close();
  }
  return times;
}

async function idleCpu(browser, url) {
  const { page, profile } = browser;
  await page.goto(`${url}/blank.html`);
  await sleep(5000);
  const blank = await cpuPercent(profile, SECONDS);
  await page.goto(`${url}/skarnvale.html`);
  await b.toRootMenu(page);
  const level = await b.poll(
    () => page.evaluate(() => window.skarnvale.audioLevel()),
    (value) => value > 0.002,
    'the music on the root menu',
    60,
    100,
  );
  await sleep(3000);
  const menu = await cpuPercent(profile, SECONDS);
  const still = b.onRootMenu(await b.look(page));
  return { blank, menu, level, still };
}

async function sizes() {
  const rows = [];
  for (const file of ['skarnvale.html', 'skarnvale.js', 'skarnvale.wasm']) {
    const data = await readFile(path.join(BUILD_WEB, file));
    rows.push({ file, raw: data.length, gzip: gzipSync(data, { level: 9 }).length });
  }
  rows.push({
    file: 'total',
    raw: rows.reduce((sum, row) => sum + row.raw, 0),
    gzip: rows.reduce((sum, row) => sum + row.gzip, 0),
  });
  return rows;
}

const server = await serve(BUILD_WEB);
const browser = await b.launch();
try {
  const chromium = execFileSync(process.env.CHROMIUM ?? '/usr/bin/chromium', ['--version'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  console.log(`${chromium.toString().trim()}, ${LOADS} loads, ${SECONDS} s per CPU figure`);

  const times = await startToFirstFrame(browser, server.url);
  console.log(
    `start to first frame: ${median(times).toFixed(0)} ms median ` +
      `(${times.map((t) => t.toFixed(0)).join(', ')} ms)`,
  );

  const cpu = await idleCpu(browser, server.url);
  const difference = cpu.menu.total - cpu.blank.total;
  console.log(`CPU, blank page:              ${cpu.blank.total.toFixed(1)} % of one core`);
  console.log(`  by process: ${cpu.blank.parts}`);
  console.log(
    `CPU, root menu with music:    ${cpu.menu.total.toFixed(1)} % of one core ` +
      `(music level ${cpu.level.toFixed(3)} RMS${cpu.still ? '' : ', but the menu was left!'})`,
  );
  console.log(`  by process: ${cpu.menu.parts}`);
  console.log(`  busiest threads: ${cpu.menu.threads}`);
  console.log(
    `CPU difference:               ${difference.toFixed(1)} pp ` +
      `(goal: at most 3 pp, ${difference <= 3 ? 'met' : 'NOT met'})`,
  );

  const rows = await sizes();
  for (const { file, raw, gzip } of rows) {
    console.log(
      `size ${file.padEnd(15)} ${(raw / MB).toFixed(3).padStart(7)} MB raw, ` +
        `${(gzip / MB).toFixed(3).padStart(7)} MB gzip -9`,
    );
  }
  const total = rows.at(-1).gzip;
  const met = total < 3 * MB ? 'met' : 'NOT met';
  console.log(`download, compressed: ${(total / MB).toFixed(2)} MB (goal: under 3 MB, ${met})`);
} finally {
  await browser.close();
  await server.close();
}
