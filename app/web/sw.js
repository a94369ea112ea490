// The offline copy of the game: every file of the page is kept in one cache, named after the
// build (written in by the build), and served from there first. A new build's worker keeps
// a new copy and drops the old one once no page of the old build is open.
const CACHE = 'dropshaft-@CACHE_VERSION@';
const FILES = ['./', 'index.html', 'dropshaft.js', 'dropshaft.wasm', 'dropshaft.data', 'manifest.webmanifest',
               'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) =>
    Promise.all(names.filter((n) => n.startsWith('dropshaft-') && n !== CACHE).map((n) => caches.delete(n)))));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page's address may carry ?args=...: the page is the same file.
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(request, { ignoreSearch: request.mode === 'navigate' }).then((hit) => hit || fetch(request))));
});
