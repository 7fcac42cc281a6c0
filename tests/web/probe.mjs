import { serveSite } from './serve.mjs';
import { launchBrowser, sleep } from './page.mjs';
const server = await serveSite('../../build-web/site');
const browser = await launchBrowser();
for (let i = 0; i < 3; ++i) {
const page = await browser.newPage();
await page.evaluateOnNewDocument(() => { window.addEventListener('DOMContentLoaded', () => { const t = setInterval(() => { if (window.Module && !Module.hooked) { Module.hooked = true; Module.onRuntimeInitialized = () => { Module.initAt = performance.now(); }; } }, 1); }); });
await page.goto(server.url, {waitUntil:'load'});
await sleep(4000);
console.log(await page.evaluate(() => ({init: Module.initAt, first: Module.firstFrameAt, nav: performance.getEntriesByType('navigation')[0].loadEventEnd})));
await page.close();
}
await browser.close(); server.close();
