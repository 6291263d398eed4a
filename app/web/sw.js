// The service worker: keeps this version's files, so that the game starts and
// plays with no network. tools/web_dist writes the version and the file list in.
// A new version (a new sw.js) fills a cache of its own while the old one still
// serves, takes over at once when it is complete, and deletes the old cache; the
// page's address is asked of the network first (so a new version is seen on the
// next visit) and answered from the cache when there is none. The other files
// carry their content in their names and are answered from the cache.
'use strict';
const VERSION = '@BLASTLINE_VERSION@';
const FILES = @BLASTLINE_FILES@;
const CACHE = 'blastline-' + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // A named file is the same wherever it comes from (the browser's HTTP cache has it
    // from this very visit); a fixed name is asked again, so that it is this version's.
    const named = (f) => /\.[0-9a-f]{12}\.[a-z]+$/.test(f);
    await cache.addAll(FILES.map((f) => new Request(f, { cache: named(f) ? 'default' : 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('blastline-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith((async () => {
      try {
        return await fetch(request);
      } catch (e) {
        const cache = await caches.open(CACHE);
        return (await cache.match('./')) || Response.error();
      }
    })());
    return;
  }
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    return (await cache.match(request, { ignoreSearch: true })) || fetch(request);
  })());
});
