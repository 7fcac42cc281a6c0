// Figures of the page in a headless browser: page load to the first frame (median of fresh loads), the
// intro's flip intervals while the pictures and sounds decode, and the flip-to-flip intervals over 1000
// frames of the title screen. A benchmark to run by hand, not a test.
// Usage: node figures.mjs SITE_DIR [LOADS] [chromium|firefox]
import { serveSite } from './serve.mjs';
import { launchBrowser, sleep } from './page.mjs';

const [site, loadsText = '11', engine = 'chromium'] = process.argv.slice(2);
const percentile = (values, share) => [...values].sort((a, b) => a - b)[Math.floor(share * (values.length - 1))];
const SHORT_INTERVAL_MS = 15;

const server = await serveSite(site);
const browser = await launchBrowser(engine);

// Each load in a context of its own: no cache, no storage from the one before. The intro's first second
// is when the pictures and sounds are decoded, between its frames. A new context's first page also has the
// browser load its own pages (Chromium's address-bar popup, 40 ms and more of a core on this machine),
// which a player's browser did long before: the context shows a blank page while they load.
const BROWSER_SETTLES_MS = 2000;
const firstFrames = [], introLongest = [], introShort = [];
for (let i = 0; i < Number(loadsText); ++i) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto('about:blank');
  await sleep(BROWSER_SETTLES_MS);
  await page.goto(`${server.url}?measure`, { waitUntil: 'load' });
  await page.waitForFunction(() => window.Module && Module.flipTimes && Module.flipTimes.length > 50, { timeout: 20000 });
  firstFrames.push(await page.evaluate(() => Module.firstFrameAt));
  const intro = await page.evaluate(() => Module.flipTimes.slice(0, 51));
  const intervals = intro.slice(1).map((t, k) => t - intro[k]);
  introLongest.push(Math.max(...intervals));
  introShort.push(intervals.filter((interval) => interval < SHORT_INTERVAL_MS).length);
  await context.close();
}
const summary = (values) => `median ${percentile(values, 0.5).toFixed(0)} ms (min ${Math.min(...values).toFixed(0)}, ` +
                            `max ${Math.max(...values).toFixed(0)}, ${values.length} loads)`;
console.log(`${engine} ${await browser.version()}`);
console.log(`load to first frame: ${summary(firstFrames)}`);
console.log(`longest of the intro's first 50 flip intervals: ${summary(introLongest)}`);
console.log(`intro intervals under ${SHORT_INTERVAL_MS} ms: ${introShort.reduce((a, b) => a + b, 0)} in all ` +
            `(per load: ${introShort.join(' ')})`);

const page = await browser.newPage();
await page.goto(`${server.url}?measure`, { waitUntil: 'load' });
await page.waitForFunction(() => window.Module && Module.flipTimes && Module.flipTimes.length > 60, { timeout: 20000 });
await page.keyboard.press('Escape');
await sleep(500);
const start = await page.evaluate(() => Module.flipTimes.length);
await page.waitForFunction((n) => Module.flipTimes.length > n + 1000, { timeout: 60000 }, start);
const times = await page.evaluate((n) => Module.flipTimes.slice(n, n + 1001), start);
const intervals = times.slice(1).map((t, i) => t - times[i]);
const mean = intervals.reduce((a, b) => a + b, 0) / intervals.length;
console.log(`flip intervals over ${intervals.length} frames: p50 ${percentile(intervals, 0.5).toFixed(2)} ms, ` +
            `p99 ${percentile(intervals, 0.99).toFixed(2)} ms, max ${Math.max(...intervals).toFixed(2)} ms, ` +
            `${(1000 / mean).toFixed(2)} frames a second`);
await browser.close();
server.close();
