// The service worker: keeps this version's files so that a second visit starts without the network, and
// a new version replaces them whole. The stamp is a hash of the files (web/MakeSite.cmake), so an
// unchanged build installs nothing new.
'use strict';
const VERSION = '@NB_BUILD_STAMP@';
const CACHE = 'numberball-' + VERSION;
const PAGE = './';
// The page asks for the game's files with the stamp in their address; the manifest and the page's icon are
// asked for as they are (the large icons are the home screen's, fetched once when the game is installed).
const FILES = [PAGE, 'manifest.webmanifest', 'icon-192.png',
  'numberball.js?v=' + VERSION, 'numberball.wasm?v=' + VERSION, 'numberball.data?v=' + VERSION];

self.addEventListener('install', (event) => {
  // All or nothing: a half-kept version would start offline and then miss a file.
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  // The old versions' files go once this one is complete; a page still running an old version already
  // holds everything it downloads.
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('numberball-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    // The page from the network when there is one, so a new version reaches the player; else the kept one.
    event.respondWith(fetch(request).catch(() => caches.open(CACHE).then((c) => c.match(PAGE))
      .then((r) => r || Response.error())));
    return;
  }
  event.respondWith(caches.open(CACHE).then((c) => c.match(request)).then((r) => r || fetch(request)));
});
