// The magazine's page in Debian's Chromium, one reader's session from the start: the intro,
// music after a click, the root menu and its keys, an article, a setting kept across a reload,
// and a saved form and a printed article offered as downloads. The steps run in order on one page; console errors
// and uncaught page errors are collected over the whole run and fail it.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import * as b from './browser.mjs';
import { serve } from './server.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const BUILD_WEB = process.env.SKARNVALE_BUILD_WEB;
const STEP = { timeout: 600_000 }; // only ends a hung step; waits inside are by polling

let server, browser, page;
const errors = [];
let started = false; // the first step saw the program run: the others need that

before(async () => {
  assert.ok(BUILD_WEB, 'SKARNVALE_BUILD_WEB is not set: start through tests/web/run.sh');
  server = await serve(BUILD_WEB);
  browser = await b.launch();
  page = browser.page;
  page.on('console', (message) => {
    if (message.type() === 'error') {
      errors.push(`console: ${message.text()} (${message.location().url || 'no location'})`);
    }
  });
  page.on('pageerror', (error) => errors.push(`page error: ${error.message}`));
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Polls the text page until `accept` takes it.
const untilText = (accept, what, seconds = 60) =>
  b.poll(() => b.screenText(page), accept, what, seconds);
const untilShows = (text, what, seconds = 60) => untilText((t) => t.includes(text), what, seconds);
const until = (accept, what, seconds = 60) => b.poll(() => b.look(page), accept, what, seconds);

const onRootMenu = async () =>
  assert.ok(b.onRootMenu(await b.look(page)), `not on the root menu:\n${await b.screenText(page)}`);

test('the page loads and starts with no console error', STEP, async () => {
  const response = await page.goto(`${server.url}/skarnvale.html`);
  assert.equal(response.status(), 200);
  await until((seen) => seen.state === 'running', 'the program to run', 120);
  started = true;
  assert.deepEqual(errors, []);
});

test('the intro draws frames in a graphics mode', STEP, async () => {
  assert.ok(started, 'the page did not start');
  const intro = await b.poll(
    () => b.look(page),
    (seen) => seen.framesDrawn > 0 && (seen.frameSize[0] === 320 || seen.frameSize[0] === 640),
    'a frame in a graphics mode',
    120,
    50,
  );
  await b.poll(
    () => b.look(page),
    (seen) => seen.framesDrawn >= intro.framesDrawn + 10,
    'ten more frames of the intro',
    120,
  );
});

test('a click on the canvas starts the music, and it is not silent', STEP, async () => {
  assert.ok(started, 'the page did not start');
  const canvas = page.locator('#screen');
  const box = await canvas.boundingBox();
  assert.ok(box, 'no #screen canvas');
  // The middle of the top row holds nothing to click on in the opening or the menus; the
  // click is refused if anything covers the canvas there.
  await canvas.click({ position: { x: box.width / 2, y: box.height * 0.02 } });
  await b.poll(
    () => page.evaluate(() => window.skarnvale.audio?.context?.state ?? 'no audio context'),
    (state) => state === 'running',
    'the audio context to run',
    60,
  );
  await b.poll(
    () => page.evaluate(() => window.skarnvale.audioLevel()),
    (level) => level > 0.002,
    'the music to reach the analyser',
    60,
    100,
  );
});

test('the root menu follows the opening', STEP, async () => {
  assert.ok(started, 'the page did not start');
  await b.toRootMenu(page);
  const text = await b.screenText(page);
  const lines = text.split('\n');
  assert.equal(lines.length, 25);
  assert.ok(lines.every((line) => [...line].length === 80), 'lines are not 80 characters');
  for (const item of ['▐1▌  Editorial', '▐8▌  Charts & voting', '▐I▌  Exit']) {
    assert.ok(text.toLowerCase().includes(item.toLowerCase()), `no "${item}" in\n${text}`);
  }
});

// The rows of the text page that hold the root menu's items 1 to 9 (left column).
function itemRows(text) {
  const lines = text.split('\n');
  const row = (n) => lines.findIndex((line) => line.includes(`▐${n}▌`));
  return [1, 2, 3, 4, 5, 6, 7, 8, 9].map(row);
}
const attributes = (cells, row) =>
  cells.slice(row * 160, (row + 1) * 160).filter((_, i) => i % 2 === 1);

test('Down moves the highlight from the first item to the second', STEP, async () => {
  await onRootMenu();
  const rows = itemRows(await b.screenText(page));
  assert.ok(rows.every((row) => row >= 0), `items not found on rows ${rows}`);
  const before = await b.screenCells(page);
  assert.equal(before.length, 4000, 'screenCells() is not 80 x 25 character and attribute pairs');
  await b.press(page, 'ArrowDown');
  const moved = await b.poll(
    () => b.screenCells(page),
    (cells) =>
      [0, 1].every((i) => attributes(cells, rows[i]).join() !== attributes(before, rows[i]).join()),
    'the attributes of the rows of items 1 and 2 to change',
    30,
  );
  for (const row of rows.slice(2)) {
    assert.deepEqual(attributes(moved, row), attributes(before, row), `row ${row} changed`);
  }
  // Back to the first item for the next step.
  await b.press(page, 'ArrowUp');
  await b.poll(
    () => b.screenCells(page),
    (cells) => attributes(cells, rows[0]).join() === attributes(before, rows[0]).join(),
    'the highlight back on item 1',
    30,
  );
});

test('Enter opens the editorial, and Page Down scrolls it', STEP, async () => {
  await onRootMenu();
  await b.press(page, 'Enter');
  await untilShows(b.EDITORIAL, 'the editorial');
  await b.settle(page);
  const top = await b.screenText(page);
  await b.press(page, 'PageDown');
  // Scrolled: a further page of it in place of the first, its title gone; Page Up brings the
  // title back, so it is the same article that moved.
  await untilText(
    (text) => text !== top && !text.includes(b.EDITORIAL) && !text.includes(b.ROOT_MENU),
    'the editorial to scroll down',
  );
  await b.settle(page);
  await b.press(page, 'PageUp');
  await untilShows(b.EDITORIAL, 'the editorial back at its top');
  await b.press(page, 'Escape');
  await until(b.onRootMenu, 'the root menu after the editorial');
  await b.settle(page);
});

// The options panel's Music Vol field: the number of its filled steps.
const musicVolume = (text) =>
  (text.match(/Music Vol \[([█·]+)\]/)?.[1].match(/█/g) ?? []).length;
const panel = (text) => text.includes('[  OPTIONS  ]') && /Music Vol \[[█·]+\]/.test(text);

test('F1 changes a setting that is kept across a reload', STEP, async () => {
  await onRootMenu();
  await b.press(page, 'F1');
  const shown = await untilText(panel, 'the options panel');
  const volume = musicVolume(shown);
  assert.ok(volume > 0, `Music Vol is empty:\n${shown}`);
  const [key, changed] = volume < 16 ? ['ArrowRight', volume + 1] : ['ArrowLeft', volume - 1];
  await b.press(page, key);
  await untilText((text) => musicVolume(text) === changed, `Music Vol at ${changed}`, 30);
  const { syncs } = await b.look(page);
  await b.press(page, 'Escape');
  await until((seen) => seen.syncs > syncs, 'the settings to be stored');
  await until(b.onRootMenu, 'the root menu after the panel');

  await page.reload();
  await until((seen) => seen.state === 'running', 'the program to run again', 120);
  await b.toRootMenu(page);
  await b.press(page, 'F1');
  const again = await untilText(panel, 'the options panel after the reload');
  assert.equal(musicVolume(again), changed, `the changed Music Vol was not kept:\n${again}`);
  await b.press(page, 'Escape');
  await until(b.onRootMenu, 'the root menu after the panel');
  await b.settle(page);
});

// keys(...codes): each key pressed, then the page left to settle (the form glides).
async function keys(...codes) {
  for (const code of codes) {
    await b.press(page, code);
    await b.settle(page);
  }
}

test('the saved voting form is offered as a download', STEP, async () => {
  await onRootMenu();
  // The voting form filled in as the headless forms test does, so the file is its kept one.
  await keys('Digit8', 'Enter');
  await untilShows('how you voted in issue 6', 'the charts menu');
  await keys('Digit1', 'Enter');
  await untilShows('THE CHARTS VOTE', 'the voting form');
  await b.settle(page);
  await keys('ArrowDown', 'ArrowDown', 'Enter', 'Enter', 'Enter', 'ArrowUp', 'ArrowUp', 'Space',
    'ArrowDown', 'ArrowDown', 'Enter', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown',
    'ArrowDown', 'Enter', 'Enter', 'Enter', 'Enter', 'Enter');
  await untilShows('F8-Save  F10-Abort  Esc-Resume', 'the command area after the last question');
  await b.press(page, 'F8');
  await untilShows('VOTING.KVD', 'the save dialog', 30);
  await b.settle(page);
  const { syncs } = await b.look(page);
  const offered = page.waitForEvent('download', { timeout: 0 });
  await b.press(page, 'Enter');
  // Saved, the charts menu comes back.
  await untilShows('how you voted in issue 6', 'the charts menu after saving', 120);
  const waited = new AbortController();
  const download = await Promise.race([
    offered,
    sleep(30_000, null, { signal: waited.signal }).catch(() => null),
  ]);
  waited.abort();
  const listed = await page.evaluate(() => window.skarnvale.downloads.map((d) => ({ ...d })));
  const stored = (await b.look(page)).syncs - syncs;
  assert.ok(download, `no download offered; page lists ${JSON.stringify(listed)}, ${stored} syncs`);
  assert.equal(download.suggestedFilename(), 'VOTING.KVD');
  const saved = await readFile(await download.path());
  assert.deepEqual(saved, await readFile(path.join(HERE, '../e2e/forms/VOTING.KVD')));
  assert.deepEqual(listed.at(-1), { name: 'VOTING.KVD', size: saved.length });
});

test('a printed article is offered as a download', STEP, async () => {
  await b.press(page, 'Escape');
  await until(b.onRootMenu, 'the root menu after the charts');
  await b.settle(page);
  await keys('Digit1', 'Enter');
  await untilShows(b.EDITORIAL, 'the editorial');
  await b.settle(page);
  await b.press(page, 'F1');
  await untilText(panel, 'the options panel');
  await keys('Digit5', 'Enter');
  await untilShows('Print - Are you sure? (Y/N)', 'the question before printing');
  const offered = page.waitForEvent('download', { timeout: 120_000 });
  await b.press(page, 'KeyY');
  // The job ends once the printer has rested two seconds; then it is offered.
  const download = await offered;
  assert.equal(download.suggestedFilename(), 'print-1.txt');
  const printed = (await readFile(await download.path())).toString('latin1');
  assert.ok(printed.includes('Welcome aboard.'), `not the editorial:\n${printed.slice(0, 400)}`);
  assert.ok(printed.includes('\r\n') && !/[^\r]\n/.test(printed), 'lines do not end in CR LF');
});

test('no console error and no page error over the whole run', () => {
  assert.deepEqual(errors, []);
});
