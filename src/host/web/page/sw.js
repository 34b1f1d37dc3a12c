// The page's service worker: it keeps every file of the page as one build
// made them, so that the page opens with no network and installs as an
// app. scripts/web-page-output.mjs names the build's cache and lists its
// files here. Each file but index.html carries its content's hash in its
// name, so a kept file is never stale; a new build comes with a new list,
// and its cache replaces the old one once it runs.
'use strict';

const kCache = 'zedezo-build';
const kFiles = [];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('zedezo-') && name !== kCache)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page's own files from the cache (the address's ?keys= and ?switches=
// aside), anything else from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(kCache)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(request)));
});
