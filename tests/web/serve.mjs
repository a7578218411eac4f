// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// A static server of one folder, on 127.0.0.1 at a port that the system picks, as GitHub Pages
// serves one: no special headers (none of COOP and COEP), each file for ten minutes
// (max-age=600), a file by its name whatever the query after it, and each file but an image
// already compressed (PNG) gzipped to a browser that accepts it. Only the folder's own files are
// served, by name, and nothing above it. The page's test, its audits and its benchmark start
// one and stop it.
//   serve(FOLDER, { before }): `before`, a script put into index.html ahead of the page's own;
//   server.damage(NAME, 'missing' | 'cut' | 'last line'): that file answered 404, cut to half its
//     bytes, or without its last line;
//   server.requests: each path asked for, and its status, as [path, status];
//   server.serveFrom(FOLDER): another folder from then on, at the same address (a new build).
// pageOrExit(FOLDER): ends the process, saying so, unless FOLDER holds a page as the build makes it.
import { createServer } from 'node:http';
import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { gzip } from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.txt': 'text/plain; charset=utf-8',
  '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
};
const COMPRESSED = new Set(['.png']);
const compress = promisify(gzip);

export function pageOrExit(folder) {
  if (existsSync(path.join(folder, 'index.html'))) return;
  console.error(`no page in ${folder}: the wasi presets build it once xterm.js is installed ` +
    '(npm ci --prefix web, then configure again)');
  process.exit(1);
}

// The file that NAME asks for under ROOT, as damaged and with `before` put in, or null.
async function answer(root, name, damaged, before) {
  const file = path.join(root, name.endsWith('/') ? `${name}index.html` : name);
  const type = TYPES[path.extname(file)];
  const damage = damaged.get(path.basename(file));
  if (!file.startsWith(root + path.sep) || !type || damage === 'missing') return null;
  let body = await readFile(file);
  if (damage === 'cut') body = body.subarray(0, body.length >> 1);
  if (damage === 'last line') body = body.subarray(0, body.lastIndexOf('\n', body.length - 2) + 1);
  if (before && path.basename(file) === 'index.html') {
    body = Buffer.from(body.toString('utf8').replace('<head>', `<head>\n<script>${before}</script>`));
  }
  return { type, body, compressible: !COMPRESSED.has(path.extname(file)), key: `${file}\0${damage ?? ''}` };
}

export async function serve(folder, { before = '' } = {}) {
  let root = path.resolve(folder);
  const damaged = new Map();
  const requests = [];
  // Each body gzipped once, as a CDN keeps it, so that no visit waits for its compression: by its
  // file and its damage, which with `before`, fixed for the server, make the body.
  const gzipped = new Map();
  const server = createServer(async (request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const found = await answer(root, name, damaged, before).catch(() => null);
    requests.push([name, found ? 200 : 404]);
    if (!found) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
      return;
    }
    const headers = { 'Content-Type': found.type, 'Cache-Control': 'max-age=600', Vary: 'Accept-Encoding' };
    let { body } = found;
    if (found.compressible && /\bgzip\b/.test(request.headers['accept-encoding'] ?? '')) {
      if (!gzipped.has(found.key)) gzipped.set(found.key, await compress(body));
      body = gzipped.get(found.key);
      headers['Content-Encoding'] = 'gzip';
    }
    response.writeHead(200, { ...headers, 'Content-Length': body.length });
    response.end(body);
  });
  await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    damage: (name, how) => damaged.set(name, how),
    serveFrom: (another) => { root = path.resolve(another); },
    close: () => new Promise((closed) => {
      if (!server.listening) { closed(); return; }
      server.closeAllConnections();
      server.close(closed);
    }),
  };
}
