// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// A static server of one folder, on 127.0.0.1 at a port that the system picks, with no special
// headers (as GitHub Pages sends none of COOP and COEP): the page's test, its audits and its
// benchmark start one and stop it. Only the folder's own files are served, by name, and nothing
// above it. As GitHub Pages does, each file but an image already compressed (PNG) is sent
// gzipped to a browser that accepts it, at zlib's default level; as a CDN does, each file is
// compressed once, while it stays the same, so that no visit waits for its compression.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { gzip } from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml', '.png': 'image/png',
};
const COMPRESSED = new Set(['.png']);
const compress = promisify(gzip);

// FILE gzipped, from the server's cache while its size and time are those cached.
async function gzipped(cache, file) {
  const { size, mtimeMs } = await stat(file);
  const cached = cache.get(file);
  if (cached?.size === size && cached.mtimeMs === mtimeMs) return cached.body;
  const body = await compress(await readFile(file));
  cache.set(file, { size, mtimeMs, body });
  return body;
}

export async function serve(folder) {
  const root = path.resolve(folder);
  const cache = new Map();
  const server = createServer(async (request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(root, name.endsWith('/') ? `${name}index.html` : name);
    const type = TYPES[path.extname(file)];
    try {
      if (!file.startsWith(root + path.sep) || !type) throw new Error('not served');
      const headers = { 'Content-Type': type, 'Cache-Control': 'no-store', Vary: 'Accept-Encoding' };
      let body;
      if (!COMPRESSED.has(path.extname(file)) && /\bgzip\b/.test(request.headers['accept-encoding'] ?? '')) {
        body = await gzipped(cache, file);
        headers['Content-Encoding'] = 'gzip';
      } else {
        body = await readFile(file);
      }
      response.writeHead(200, { ...headers, 'Content-Length': body.length });
      response.end(body);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
    }
  });
  await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((closed) => { server.closeAllConnections(); server.close(closed); }),
  };
}
