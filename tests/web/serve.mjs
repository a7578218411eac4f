// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// A static server of one folder, on 127.0.0.1 at a port that the system picks, with no special
// headers (as GitHub Pages sends none of COOP and COEP): the page's test, its audits and its
// benchmark start one and stop it. Only the folder's own files are served, by name, and nothing
// above it. As GitHub Pages does, each file but an image already compressed (PNG) is sent
// gzipped to a browser that accepts it, at zlib's default level.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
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
const gzipped = promisify(gzip);

export async function serve(folder) {
  const root = path.resolve(folder);
  const server = createServer(async (request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(root, name.endsWith('/') ? `${name}index.html` : name);
    const type = TYPES[path.extname(file)];
    try {
      if (!file.startsWith(root + path.sep) || !type) throw new Error('not served');
      let body = await readFile(file);
      const headers = { 'Content-Type': type, 'Cache-Control': 'no-store', Vary: 'Accept-Encoding' };
      if (!COMPRESSED.has(path.extname(file)) && /\bgzip\b/.test(request.headers['accept-encoding'] ?? '')) {
        body = await gzipped(body);
        headers['Content-Encoding'] = 'gzip';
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
