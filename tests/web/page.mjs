// Driving the game's page in Debian's Chromium or Firefox: frames read from the canvas, keys, touches,
// console lines.
import { readFileSync } from 'node:fs';
import puppeteer from 'puppeteer-core';
import { Screen, WIDTH, HEIGHT } from './screen.mjs';

export class Failure extends Error {}
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Both headless, both letting the page play sound without a real gesture; Firefox is driven over
// WebDriver BiDi. Finding no sound device here, Firefox leaves every AudioContext suspended: its mock
// device plays in its place.
const ENGINES = {
  chromium: {
    executablePath: process.env.PLINX_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
  },
  firefox: {
    browser: 'firefox',
    executablePath: process.env.PLINX_FIREFOX || '/usr/bin/firefox-esr',
    extraPrefsFirefox: { 'media.autoplay.default': 0, 'media.cubeb.force_mock_context': true },
  },
};
export const ENGINE_NAMES = Object.keys(ENGINES);

export async function launchBrowser(engine = 'chromium') {
  if (!ENGINES[engine]) throw new Error(`no browser called ${engine}: ${ENGINE_NAMES.join(', ')}`);
  return puppeteer.launch({ headless: true, ...ENGINES[engine] });
}

// The live duck's four frames, decoded by the browser from the game's own picture.
async function duckFrames(page, assets) {
  const png = readFileSync(`${assets}/duck.png`).toString('base64');
  const frames = await page.evaluate(async (data) => {
    const blob = await (await fetch(`data:image/png;base64,${data}`)).blob();
    const bitmap = await createImageBitmap(blob, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const out = [];
    for (let f = 0; f < 4; ++f) out.push(Array.from(context.getImageData(32 * f, 0, 32, 32).data));
    return out;
  }, png);
  return frames.map((rgba) => {
    const rgb = new Uint8Array(32 * 32 * 3), opaque = new Uint8Array(32 * 32);
    for (let i = 0; i < 32 * 32; ++i) {
      rgb.set(rgba.slice(4 * i, 4 * i + 3), 3 * i);
      opaque[i] = rgba[4 * i] + rgba[4 * i + 1] + rgba[4 * i + 2] > 0 ? 1 : 0;
    }
    return { rgb, opaque };
  });
}

export class GamePage {
  static async open(browser, url, assets, { touch = false, beforeLoad = null } = {}) {
    const page = await browser.newPage();
    if (touch) await page.setViewport({ width: 420, height: 760, hasTouch: true, isMobile: true });
    if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
    const game = new GamePage(page);
    await page.goto(url, { waitUntil: 'load' });
    game.duck = await duckFrames(page, assets);
    return game;
  }

  constructor(page) {
    this.page = page;
    this.lines = [];
    this.errors = [];
    page.on('console', (message) => this.lines.push(message.text()));
    page.on('pageerror', (error) => this.errors.push(error.message));
  }

  // The frame on the canvas, one pixel per frame pixel whatever whole multiple it is shown at.
  async screen() {
    const data = await this.page.evaluate((width, height) => {
      const canvas = document.getElementById('screen');
      const multiple = canvas.width / width;
      const all = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const rgb = new Uint8Array(width * height * 3);
      for (let y = 0, out = 0; y < height; ++y) {
        for (let x = 0, at = y * multiple * canvas.width * 4; x < width; ++x, at += 4 * multiple) {
          rgb[out++] = all[at];
          rgb[out++] = all[at + 1];
          rgb[out++] = all[at + 2];
        }
      }
      const parts = [];
      for (let i = 0; i < rgb.length; i += 0x8000) parts.push(String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000)));
      return btoa(parts.join(''));
    }, WIDTH, HEIGHT);
    return new Screen(Buffer.from(data, 'base64'), this.duck);
  }

  // Reads frames until test(screen) holds; onScreen sees every frame read.
  async waitFor(test, seconds, message, onScreen = null) {
    const end = performance.now() + seconds * 1000;
    for (;;) {
      const screen = await this.screen();
      if (onScreen) onScreen(screen);
      if (test(screen)) return screen;
      if (performance.now() > end) throw new Failure(this.errors.length ? `${message} (the page reported: ${this.errors.join("; ")})` : message);
      await sleep(40);
    }
  }

  // Waits until the game has shown `frames` more frames: a key held that long is seen however slowly
  // the page runs (reading the canvas slows it down on a busy machine).
  async framesPass(frames) {
    await this.page.evaluate((count) => new Promise((resolve) => {
      const until = Module.framesShown + count;
      const timer = setInterval(() => {
        if (Module.framesShown < until) return;
        clearInterval(timer);
        resolve();
      }, 1);
    }), frames);
  }

  // Holds the keys for two frames: longer than a frame, shorter than the seven frames of a step.
  async hold(keys, frames = 2) {
    for (const key of keys) await this.page.keyboard.down(key);
    await this.framesPass(frames);
    for (const key of [...keys].reverse()) await this.page.keyboard.up(key);
  }

  async touchHold(buttonId, frames = 2) {
    const box = await (await this.page.$(`#${buttonId}`)).boundingBox();
    if (!box) throw new Failure(`the on-screen button ${buttonId} is not shown`);
    await this.page.touchscreen.touchStart(box.x + box.width / 2, box.y + box.height / 2);
    await this.framesPass(frames);
    await this.page.touchscreen.touchEnd();
  }

  // A tap that begins and ends while a frame waits: both its events in one task of the page. They carry
  // the mouse's pointer id, as the page lets go of the pointer's capture, which only a live pointer has.
  async quickTap(buttonId) {
    await this.page.$eval(`#${buttonId}`, (button) => {
      const pointer = { bubbles: true, cancelable: true, pointerId: 1, pointerType: 'touch', isPrimary: true };
      button.dispatchEvent(new PointerEvent('pointerdown', pointer));
      button.dispatchEvent(new PointerEvent('pointerup', pointer));
    });
  }

  placements() { return this.lines.filter((line) => /^[0-9]+,[0-9]+$/.test(line)); }
}
