// Debian's chromium driven by playwright-core, and the moves on the magazine's page that the
// browser tests and the web bench share. The page's own interface is `window.skarnvale`.
import { mkdtemp, rm } from 'node:fs/promises';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

// Headless without the GPU, and none of Chromium's own connections: the machine reaches no
// network but the package registries.
export const CHROMIUM_ARGS = [
  '--headless=new',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// playwright-core as tests/web/deps.sh installed it (its folder in SKARNVALE_WEB_DEPS).
function playwright() {
  const deps = process.env.SKARNVALE_WEB_DEPS;
  if (!deps) throw new Error('SKARNVALE_WEB_DEPS is not set: start through tests/web/run.sh');
  return createRequire(path.join(deps, 'node_modules', 'index.js'))('playwright-core');
}

// A fresh browser with a profile of its own (so browser storage starts empty), one page.
// Playwright's own headless switch is left off: it would also mute the audio.
export async function launch() {
  const profile = await mkdtemp(path.join(os.tmpdir(), 'skarnvale-chromium-'));
  const context = await playwright().chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: false,
    args: CHROMIUM_ARGS,
    viewport: { width: 960, height: 720 },
    acceptDownloads: true,
  });
  const page = context.pages()[0] ?? (await context.newPage());
  return {
    context,
    page,
    profile,
    close: async () => {
      await context.close().catch(() => {});
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// poll(read, accept, what, seconds): reads until `accept` takes the value; on time out the
// error says what was awaited and shows the last value read. The page runs in real time on
// a possibly busy machine: time outs are generous and only there to end a hung run.
export async function poll(read, accept, what, seconds = 60, interval = 200) {
  const deadline = Date.now() + seconds * 1000;
  let value;
  for (;;) {
    value = await read();
    if (accept(value)) return value;
    if (Date.now() > deadline) {
      const shown = typeof value === 'string' ? `\n${value}` : JSON.stringify(value);
      throw new Error(`waited ${seconds} s for ${what}; last seen: ${shown}`);
    }
    await sleep(interval);
  }
}

// What the page says about itself, in one call.
export function look(page) {
  return page.evaluate(() => {
    const s = window.skarnvale;
    if (!s) return { state: 'absent', framesDrawn: 0, frameSize: [0, 0], text: '', syncs: 0 };
    return {
      state: s.state,
      framesDrawn: s.framesDrawn,
      frameSize: s.frameSize ? [...s.frameSize] : [0, 0],
      text: s.state === 'loading' ? '' : s.screenText(),
      syncs: s.storageSyncs,
    };
  });
}

export const screenText = (page) => page.evaluate(() => window.skarnvale.screenText());
export const screenCells = (page) =>
  page.evaluate(() => Array.from(window.skarnvale.screenCells()));
export const isTextMode = (seen) => seen.frameSize[0] === 720 && seen.frameSize[1] === 400;

// A key press as a reader makes it: down, a short while, up (KeyboardEvent.code names).
export const press = (page, code) => page.keyboard.press(code, { delay: 80 });

// Paces input: waits until the page has come to rest, for at most `seconds`. At rest the text
// page stays the same over three looks 300 ms apart and hardly a frame is drawn meanwhile: a
// fade or a glide draws frames all the time, a blinking cursor a few a second. A page that
// keeps moving is not a failure here.
export async function settle(page, seconds = 20) {
  const deadline = Date.now() + seconds * 1000;
  const looks = [];
  while (Date.now() < deadline) {
    looks.push(
      await page.evaluate(() => ({
        frames: window.skarnvale.framesDrawn,
        cells: window.skarnvale.screenCells().join(),
      })),
    );
    const last = looks.slice(-3);
    if (
      last.length === 3 &&
      last.every((other) => other.cells === last[0].cells) &&
      last[2].frames - last[0].frames <= 4
    ) {
      return;
    }
    await sleep(300);
  }
}

// Texts of the sample issue's screens.
export const ROOT_MENU = 'now with 40% more palette fades';
export const EDITORIAL = 'Skarnvale 7: the summer issue';
export const onRootMenu = (seen) =>
  isTextMode(seen) && seen.text.includes(ROOT_MENU) && !seen.text.includes('[  OPTIONS  ]');

// From a freshly loaded page to the root menu: Space ends the intro once it has faded in and
// then the title picture (both graphics modes); the root menu then opens its first item, the
// editorial, by itself, and Esc leaves it.
export async function toRootMenu(page, seconds = 240) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const seen = await look(page);
    if (isTextMode(seen) && seen.text.includes(EDITORIAL)) break;
    if (Date.now() > deadline) {
      throw new Error(`no editorial after ${seconds} s; last seen: ${JSON.stringify(seen)}`);
    }
    if (seen.state === 'running' && seen.framesDrawn > 0 && !isTextMode(seen)) {
      await press(page, 'Space');
    }
    await sleep(1500);
  }
  await settle(page);
  await press(page, 'Escape');
  await poll(() => look(page), onRootMenu, 'the root menu after Esc on the editorial', 60);
  await settle(page);
}
