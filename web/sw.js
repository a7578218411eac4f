// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// The page's service worker: it keeps the page's files, so that a second visit runs with no
// network. Each file but the page itself is fetched by a name that holds the build's id, a hash
// of the page's contents, so that two builds never mix: such a file, once kept, is answered
// from the cache. The page itself is fetched from the network first, and kept, so that a new
// build's page comes with its new names; offline, the kept one answers. Anything else under the
// worker's scope goes to the network as if there were no worker.
const BUILD = '@PAGE_ID@';
const CACHE = `taulukot-${BUILD}`;
const PAGE = new URL('./', self.location).href;
const INDEX = new URL('index.html', self.location).href;
const own = (names) => names.map((name) => new URL(name, self.location).href);
const KEPT = own([@PAGE_KEPT@]); // kept as the worker is installed
const ALSO = own([@PAGE_ALSO@]); // kept once the browser asks for them: the manifest, the icon
const OWN = new Set([PAGE, INDEX, ...KEPT, ...ALSO]);

// The files, taken from the HTTP cache where the visit that registered the worker left them
// (their names change with their contents, so a kept one cannot be stale): a first visit
// fetches no file twice. The module is kept already, by the page that fetched it.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    const missing = [];
    for (const url of [PAGE, ...KEPT]) if (!await cache.match(url)) missing.push(url);
    await cache.addAll(missing.map((url) => new Request(url, { cache: 'force-cache' })));
    await self.skipWaiting();
  })());
});

// A new build's worker takes over the open tabs at once, and drops the files of the old.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('taulukot-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

async function page(request) {
  const cache = await caches.open(CACHE);
  try {
    // By its address: a navigation's own request cannot be given another cache mode.
    const response = await fetch(request.url, { cache: 'no-cache' });
    if (response.ok) await cache.put(PAGE, response.clone());
    return response;
  } catch (offline) {
    return (await cache.match(PAGE)) || Promise.reject(offline);
  }
}

async function kept(request) {
  const cache = await caches.open(CACHE);
  const found = await cache.match(request);
  if (found) return found;
  const response = await fetch(request);
  if (response.ok) await cache.put(request, response.clone());
  return response;
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  url.hash = '';
  if (event.request.method !== 'GET' || !OWN.has(url.href)) return;
  event.respondWith(url.href === PAGE || url.href === INDEX ? page(event.request) : kept(event.request));
});
