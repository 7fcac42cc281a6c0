// The page's service worker: keeps one whole build of the game so that it starts and plays offline, and
// moves to a new build only at a start with no page of the old one open, never mixing two builds' files.
// The build writes BUILD and FILES into the copy on the site (cmake/service_worker.cmake).
'use strict';

const BUILD = '@PLINX_BUILD@';
// Every file of the build, relative to this worker's folder, with the SHA-256 of its bytes.
const FILES = @PLINX_FILES@;
const CACHE = 'plinx-' + BUILD;
const PAGE = 'index.html';

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// A file is kept only when its bytes are this build's: a server that changed builds during the fetches
// fails the install, and the next visit tries again.
async function fetchOfThisBuild(path) {
  const response = await fetch(path, { cache: 'no-cache' });
  if (!response.ok) throw new Error(`${path}: HTTP ${response.status}`);
  const sum = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
  if (sum !== FILES[path]) throw new Error(`${path} is not the file of build ${BUILD}`);
  return response;
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const paths = Object.keys(FILES);
    const responses = await Promise.all(paths.map(fetchOfThisBuild));
    const cache = await caches.open(CACHE);
    await Promise.all(paths.map((path, i) => cache.put(path, responses[i])));
  })());
});

// A new worker becomes active only once no page of the old build is open, so the old build's files can go.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const names = await caches.keys();
    await Promise.all(names.filter((name) => name.startsWith('plinx-') && name !== CACHE).map((name) => caches.delete(name)));
  })());
});

// The build's file a request asks for, or null for anything else (which goes to the network as usual).
function fileOfBuild(request) {
  const scope = new URL(self.registration.scope);
  const url = new URL(request.url);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const path = url.pathname.slice(scope.pathname.length);
  if (request.mode === 'navigate') return path === '' || path === PAGE ? PAGE : null;
  return Object.prototype.hasOwnProperty.call(FILES, path) ? path : null;
}

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const path = fileOfBuild(event.request);
  if (path === null) return;
  // Each start asks for a newer build: fetched whole and kept for the next start (offline: none comes).
  if (path === PAGE) event.waitUntil(self.registration.update().catch(() => {}));
  event.respondWith((async () => {
    const kept = await (await caches.open(CACHE)).match(path);
    return kept || fetch(event.request);
  })());
});
