// The page as an installable app, in a browser of its own with a fresh profile: the manifest is valid and
// the page installable, the service worker active; with the network cut a reload still plays the intro and
// the title; a new build served is taken up at the next start, whole, and the old one is dropped.
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serveSite } from './serve.mjs';
import { Failure, GamePage, launchBrowser } from './page.mjs';

const source = new URL('../..', import.meta.url).pathname;

function check(condition, message) {
  if (!condition) throw new Failure(message);
}

// What the build wrote into the site's service worker: its name and its files' hashes.
function buildOf(site) {
  const worker = readFileSync(join(site, 'sw.js'), 'utf8');
  return {
    name: worker.match(/const BUILD = '([0-9a-f]+)'/)[1],
    files: JSON.parse(worker.match(/const FILES = (\{[^}]*\})/)[1]),
  };
}

// A second build: the same site with page.js changed, its service worker written by the build's own step.
function newBuildFrom(site, folder) {
  cpSync(site, folder, { recursive: true });
  appendFileSync(join(folder, 'page.js'), "window.plinxBuildMark = 'second';\n");
  execFileSync('cmake', [`-DSITE_DIR=${folder}`, `-DTEMPLATE=${join(source, 'web/service_worker.js')}`,
                         '-P', join(source, 'cmake/service_worker.cmake')]);
  return buildOf(folder);
}

async function introThenTitle(game, what) {
  await game.waitFor((s) => !s.titlePanel() && s.brightest(0, 140, 640, 60) > 20, 20, `${what}: the intro never showed`);
  await game.page.keyboard.press('Escape');
  await game.waitFor((s) => s.titlePanel(), 15, `${what}: the title never showed after Escape`);
}

async function checkInstallable(game) {
  const client = await game.page.createCDPSession();
  const manifest = await client.send('Page.getAppManifest');
  check(manifest.url.endsWith('/manifest.webmanifest'), `the page names no manifest (${manifest.url})`);
  check(manifest.errors.length === 0, `the manifest has errors: ${JSON.stringify(manifest.errors)}`);
  const { installabilityErrors } = await client.send('Page.getInstallabilityErrors');
  check(installabilityErrors.length === 0, `the page is not installable: ${JSON.stringify(installabilityErrors)}`);
  await client.detach();
}

// The worker of the page's folder once active (given ten seconds to finish activating), and the names of
// the caches the page's origin keeps.
function activeWorker(page) {
  return page.evaluate(async () => {
    const worker = (await navigator.serviceWorker.ready).active;
    if (worker.state === 'activating') {
      await new Promise((resolve) => {
        worker.addEventListener('statechange', resolve);
        setTimeout(resolve, 10000);
      });
    }
    return { state: worker.state, caches: await caches.keys() };
  });
}

// SHA-256 of every file kept in a cache, by path.
function keptFiles(page, cacheName) {
  return page.evaluate(async (name) => {
    const cache = await caches.open(name);
    const files = {};
    for (const request of await cache.keys()) {
      const bytes = await (await cache.match(request)).arrayBuffer();
      const sum = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
      files[new URL(request.url).pathname.slice(1)] = Array.from(sum, (b) => b.toString(16).padStart(2, '0')).join('');
    }
    return files;
  }, cacheName);
}

async function offlineReload(game, server, build) {
  const reached = [];
  server.cutNetwork(true);
  await game.page.setRequestInterception(true);
  const abort = (request) => {
    reached.push(request.url());
    request.abort('internetdisconnected');
  };
  game.page.on('request', abort);
  try {
    await game.page.reload({ waitUntil: 'load' });
    await introThenTitle(game, 'offline');
  } finally {
    game.page.off('request', abort);
    await game.page.setRequestInterception(false);
    server.cutNetwork(false);
  }
  const files = reached.filter((url) => Object.keys(build.files).some((path) => url.endsWith(`/${path}`)));
  check(files.length === 0, `offline, the page still asked the network for ${files}`);
}

// Waits until a second version of the page's worker is installed (and waits for the next start).
async function newBuildWaiting(page) {
  const client = await page.createCDPSession();
  const installed = new Set();
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Failure('the new build was not fetched within 60 s')), 60000);
    client.on('ServiceWorker.workerVersionUpdated', ({ versions }) => {
      for (const v of versions) if (v.status === 'installed' || v.status === 'activated') installed.add(v.versionId);
      if (installed.size >= 2) {
        clearTimeout(timer);
        resolve();
      }
    });
    client.send('ServiceWorker.enable').catch(reject);
  });
  await client.detach();
}

async function nextStartTakesNewBuild(browser, game, server, scratch, first) {
  const second = newBuildFrom(join(scratch, 'first'), join(scratch, 'second'));
  check(second.name !== first.name, 'a changed page.js did not change the build name');
  server.serve(join(scratch, 'second'));
  // The open page goes on with its own build; the new one waits, fetched whole, for the next start.
  await game.page.reload({ waitUntil: 'load' });
  await introThenTitle(game, 'reload with a new build served');
  check(await game.page.evaluate(() => window.plinxBuildMark === undefined), 'the open page mixed in the new build');
  // The browser fetches the new build in the background at a low priority: on a busy machine, while the
  // game runs, that can take long, so the page is left first.
  await game.page.goto('about:blank');
  await newBuildWaiting(game.page);
  await game.page.close();

  const next = await GamePage.open(browser, server.url, join(source, 'assets'));
  await introThenTitle(next, 'the start after a new build');
  check(await next.page.evaluate(() => window.plinxBuildMark === 'second'), 'the next start did not use the new build');
  const { caches } = await activeWorker(next.page);
  check(caches.length === 1 && caches[0] === `plinx-${second.name}`, `the kept builds are ${caches}, not the new one alone`);
  const kept = await keptFiles(next.page, caches[0]);
  check(JSON.stringify(kept, Object.keys(kept).sort()) === JSON.stringify(second.files, Object.keys(second.files).sort()),
        'the kept files are not exactly the new build\'s');
  check(next.errors.length === 0, `the page reported errors: ${next.errors}`);
  await next.page.close();
}

export async function offlineApp(site, assets) {
  const scratch = mkdtempSync(join(tmpdir(), 'plinx-offline-'));
  cpSync(site, join(scratch, 'first'), { recursive: true });
  const first = buildOf(join(scratch, 'first'));
  const server = await serveSite(join(scratch, 'first'));
  const browser = await launchBrowser();
  try {
    const game = await GamePage.open(browser, server.url, assets);
    await introThenTitle(game, 'first visit');
    const worker = await activeWorker(game.page);
    check(worker.state === 'activated', `the service worker is ${worker.state}`);
    check(worker.caches.includes(`plinx-${first.name}`), `the build is not kept (caches: ${worker.caches})`);
    await checkInstallable(game);
    await offlineReload(game, server, first);
    await nextStartTakesNewBuild(browser, game, server, scratch, first);
  } finally {
    await browser.close();
    server.close();
    rmSync(scratch, { recursive: true, force: true });
  }
}
