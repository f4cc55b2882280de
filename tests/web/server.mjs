// A small static file server for the web build: serves one folder on 127.0.0.1 at a free port,
// with the MIME types a browser needs (application/wasm lets it compile the module while it
// downloads). Used by the browser tests and the web bench; run by hand it serves until stopped:
//   node tests/web/server.mjs build-web [PORT]
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
};

// An empty page from the same origin: what the bench compares the magazine's page with.
const BLANK = '<!doctype html><meta charset="utf-8"><title>blank</title>';

// The file under `root` a request path names, or null for a path that leaves the folder.
export function resolvePath(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath.split('?')[0]);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  const file = path.resolve(root, '.' + path.posix.normalize('/' + decoded));
  return file === root || file.startsWith(root + path.sep) ? file : null;
}

// Starts serving `folder`; resolves to { url, close } once the port is open.
export function serve(folder, port = 0) {
  const root = path.resolve(folder);
  const server = http.createServer(async (request, response) => {
    const send = (status, type, body) => {
      response.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-store' });
      response.end(request.method === 'HEAD' ? undefined : body);
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      return send(405, 'text/plain', 'method not allowed\n');
    }
    if (request.url === '/blank.html') return send(200, TYPES['.html'], BLANK);
    const file = resolvePath(root, request.url);
    const info = file && (await stat(file).catch(() => null));
    if (!info || !info.isFile()) {
      // A browser asks for a site icon by itself; a page without one is not a fault.
      if (request.url === '/favicon.ico') return send(204, 'image/x-icon', '');
      return send(404, 'text/plain', 'not found\n');
    }
    response.writeHead(200, {
      'Content-Type': TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream',
      'Content-Length': info.size,
      'Cache-Control': 'no-store',
    });
    if (request.method === 'HEAD') return response.end();
    createReadStream(file)
      .on('error', () => response.destroy())
      .pipe(response);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const url = `http://127.0.0.1:${server.address().port}`;
      resolve({
        url,
        close: () =>
          new Promise((done) => {
            server.closeAllConnections();
            server.close(() => done());
          }),
      });
    });
  });
}

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) {
  const folder = process.argv[2] ?? '.';
  const { url } = await serve(folder, Number(process.argv[3] ?? 0));
  console.log(`serving ${path.resolve(folder)} at ${url}/`);
}
