// The tests' static server: the types a browser needs to run the page, and nothing served
// from outside its folder.
import assert from 'node:assert/strict';
import { mkdtemp, mkdir, rm, writeFile } from 'node:fs/promises';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { serve } from './server.mjs';

let top, server;

before(async () => {
  // top/secret.txt lies beside the served folder top/site.
  top = await mkdtemp(path.join(os.tmpdir(), 'skarnvale-server-'));
  await mkdir(path.join(top, 'site', 'sub'), { recursive: true });
  await writeFile(path.join(top, 'secret.txt'), 'outside');
  for (const [name, body] of [
    ['skarnvale.html', '<!doctype html>'],
    ['skarnvale.js', 'var Module;'],
    ['skarnvale.wasm', Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0])],
    ['sub/a b.txt', 'spaced'],
  ]) {
    await writeFile(path.join(top, 'site', name), body);
  }
  server = await serve(path.join(top, 'site'));
});

after(async () => {
  await server.close();
  await rm(top, { recursive: true, force: true });
});

test('serves the page with the types a browser needs', async () => {
  assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+$/);
  for (const [file, type, length] of [
    ['/skarnvale.html', 'text/html; charset=utf-8', 15],
    ['/skarnvale.js?v=1', 'text/javascript; charset=utf-8', 11],
    ['/skarnvale.wasm', 'application/wasm', 8],
    ['/sub/a%20b.txt', 'text/plain; charset=utf-8', 6],
    ['/blank.html', 'text/html; charset=utf-8', undefined],
  ]) {
    const response = await fetch(server.url + file);
    assert.equal(response.status, 200, file);
    assert.equal(response.headers.get('content-type'), type, file);
    const body = await response.arrayBuffer();
    if (length !== undefined) assert.equal(body.byteLength, length, file);
  }
});

test('serves nothing outside its folder, and only GET and HEAD', async () => {
  for (const [request, status] of [
    ['/../secret.txt', 404],
    ['/%2e%2e/secret.txt', 404],
    ['/sub/..%2f..%2fsecret.txt', 404],
    ['/%2e%2e%2fsecret.txt', 404],
    ['/%00', 404],
    ['/%zz', 404],
    ['/sub', 404],
    ['/missing.js', 404],
  ]) {
    // Sent as written: fetch would tidy the dots away itself.
    const { port } = new URL(server.url);
    const response = await new Promise((resolve, reject) => {
      http.get({ host: '127.0.0.1', port, path: request }, resolve).on('error', reject);
    });
    response.resume();
    assert.equal(response.statusCode, status, request);
  }
  const response = await fetch(`${server.url}/skarnvale.html`, { method: 'POST', body: 'x' });
  assert.equal(response.status, 405);
});
