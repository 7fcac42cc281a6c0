// The game in headless Chromium, end to end: the intro, the title, a game with a walk and a shift lost by
// Escape; a game that earns a place in a table prepared in the page's storage, kept over a reload; that game
// recorded in the storage too, and watched again when its file is dropped on the page;
// storage the browser refuses; a game started and walked with the on-screen touch pad, and one with a
// controller (a standard-mapping gamepad put in place of the browser's own).
// Usage: node e2e.mjs SITE_DIR CIPHER_KEY [RUN-NAME...]
import { serveSite } from './serve.mjs';
import { Failure, GamePage, launchBrowser, sleep } from './page.mjs';
import { DIRECTIONS, WEB_GREY, cellOrigin, distance, inside, sameCell, shifted, step } from './screen.mjs';

const [site, cipherKey, ...only] = process.argv.slice(2);
const assets = new URL('../../assets', import.meta.url).pathname;
const TABLE_FILE = '/plinx/plinx.hsf';

function check(condition, message) {
  if (!condition) throw new Failure(message);
}

function placement(line) {
  const cell = line.split(',').map(Number);
  check(inside(cell), `${line} is not a baddie placement on the field`);
  return cell;
}

async function introThenTitle(game) {
  await game.waitFor((s) => !s.titlePanel() && s.brightest(0, 140, 640, 60) > 20, 20, 'the intro never showed its text');
  await game.page.keyboard.press('Escape');
  return game.waitFor((s) => s.titlePanel(), 15, 'the title never showed its panel (30, 30, 80) after Escape');
}

// Holds Control on the title until a game starts, then watches the level slide in.
async function startLevel(game, pressControl, releaseControl) {
  await pressControl();
  try {
    await game.waitFor((s) => !s.titlePanel(), 10, 'holding Control on the title did not start a game');
  } finally {
    await releaseControl();
  }
  const bottoms = [];
  const screen = await game.waitFor((s) => s.fieldInPlace() && s.duck() !== null, 15,
                                    'the level never came to rest with the duck on it',
                                    (s) => { if (!s.fieldInPlace()) bottoms.push(s.lowestLitRow()); });
  return { screen, bottoms: bottoms.filter((b) => b >= 60 && b < 470) };
}

// One walk or shift, seen as the duck's picture leaving its cell for the target; a missed press is made again.
async function walk(game, start, target, press) {
  for (let attempt = 0; attempt < 3; ++attempt) {
    await press();
    try {
      return await game.waitFor((s) => sameCell(s.duck(), target) && s.duckGoneFrom(start), 4, '');
    } catch (error) {
      if (!(error instanceof Failure)) throw error;
      const where = (await game.screen()).duck();
      check(sameCell(where, start), `the duck went from ${start} to ${where}, expected ${target}`);
    }
  }
  throw new Failure(`the duck never left ${start} for ${target}`);
}

async function escapeToGameOver(game) {
  const pressed = performance.now();
  await game.page.keyboard.press('Escape');
  const over = await game.waitFor((s) => s.gameOver(), 15, 'Escape did not lead to the game-over screen');
  check(over.taken - pressed > 2000, 'the game-over screen came before the duck had died');
  return over;
}

// The page's icon is the duck's first frame, see-through around it.
async function checkFavicon(game) {
  const icon = await game.page.evaluate(async () => {
    const link = [...document.querySelectorAll('link[rel=icon]')].pop();
    const bitmap = await createImageBitmap(await (await fetch(link.href)).blob(),
                                           { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    context.drawImage(bitmap, 0, 0);
    return { width: bitmap.width, rgba: Array.from(context.getImageData(0, 0, bitmap.width, bitmap.height).data) };
  });
  check(icon.width === 32, `the page's icon is ${icon.width} pixels wide, not the duck's 32`);
  const { rgb, opaque } = game.duck[0];
  const wrong = [...opaque.keys()].filter((i) => (opaque[i] ? icon.rgba[4 * i + 3] !== 255 ||
                                                  [0, 1, 2].some((c) => icon.rgba[4 * i + c] !== rgb[3 * i + c])
                                                : icon.rgba[4 * i + 3] !== 0));
  check(wrong.length === 0, `${wrong.length} pixels of the page's icon differ from the duck's first frame`);
}

async function firstGame(browser, url) {
  const game = await GamePage.open(browser, url, assets);
  const silentChunks = await game.page.evaluate(() => Module.audioChunks || 0);
  check(silentChunks === 0, 'sound was queued before the player pressed anything');
  await introThenTitle(game);
  check(await game.page.evaluate(() => Module.plinxPage.audioRunning()), 'the first key did not start the sound');
  await checkFavicon(game);

  const before = game.placements().length;
  const { screen, bottoms } = await startLevel(game, () => game.page.keyboard.down('Control'),
                                               () => game.page.keyboard.up('Control'));
  check(bottoms.length > 0, 'no frame showed the field part-way in');
  check(bottoms.every((b, i) => i === 0 || b >= bottoms[i - 1]), `the field did not slide down steadily: ${bottoms}`);
  const placed = game.placements().slice(before);
  check(placed.length === 1, `level 1 printed ${placed.length} placement lines, expected one: ${placed}`);
  const baddie = placement(placed[0]);

  // Walk away from the baddie, preferring a cell without a web.
  let duck = screen.duck();
  const webs = screen.cellsWith(WEB_GREY, 100);
  const choices = Object.keys(DIRECTIONS).filter((d) => inside(step(duck, d)) && !sameCell(step(duck, d), baddie));
  const score = (d) => (webs.some((w) => sameCell(w, step(duck, d))) ? 0 : 100) + distance(step(duck, d), baddie);
  const direction = choices.reduce((a, b) => (score(b) > score(a) ? b : a));
  await walk(game, duck, step(duck, direction), () => game.hold([direction]));
  duck = step(duck, direction);

  // Shift the duck's row or column, round the edge when it stands on one.
  const edge = Object.keys(DIRECTIONS).filter((d) => !inside(step(duck, d)));
  const shift = edge.length ? edge[0]
    : Object.keys(DIRECTIONS).reduce((a, b) => (distance(shifted(duck, b), baddie) > distance(shifted(duck, a), baddie) ? b : a));
  await walk(game, duck, shifted(duck, shift), () => game.hold(['Control', shift]));

  await escapeToGameOver(game);
  // An egg picked up on the way may have earned a place: the name is then left empty.
  const after = await game.waitFor((s) => s.titlePanel() || s.nameEntry(), 15,
                                   'neither the title nor the name entry came after the game-over screen');
  if (after.nameEntry()) {
    await game.page.keyboard.press('Enter');
    await game.waitFor((s) => s.titlePanel(), 15, 'the title did not come back after the name entry');
  }
  const { queued, peak } = await game.page.evaluate(() => ({ queued: Module.audioChunks, peak: Module.audioPeak }));
  check(queued > 100, `only ${queued} frames of sound were queued during the game`);
  check(peak > 1000, `the game's sounds were silent (loudest sample ${peak}), the duck's death among them`);
  check(game.errors.length === 0, `the page reported errors: ${game.errors}`);
  await game.page.close();
}

// ---- the kept table ----

function rc4(key, bytes) {
  const state = [...Array(256).keys()];
  for (let i = 0, j = 0; i < 256; ++i) {
    j = (j + state[i] + key.charCodeAt(i % key.length)) & 0xff;
    [state[i], state[j]] = [state[j], state[i]];
  }
  const out = new Uint8Array(bytes.length);
  for (let n = 0, i = 0, j = 0; n < bytes.length; ++n) {
    i = (i + 1) & 0xff;
    j = (j + state[i]) & 0xff;
    [state[i], state[j]] = [state[j], state[i]];
    out[n] = bytes[n] ^ state[(state[i] + state[j]) & 0xff];
  }
  return out;
}
const entryBytes = (text) => rc4(cipherKey, Uint8Array.from(text, (c) => c.charCodeAt(0)));
const entryText = (bytes) => String.fromCharCode(...rc4(cipherKey, bytes));

// Rows 0..19 hold real scores, rows 20..24 a score below any game's, so that even a game of no points
// earns row 20.
const PREPARED = [...Array(25).keys()].map((r) => (r < 20 ? `KEEPER${String.fromCharCode(65 + r)}`.padEnd(20, '.') +
                                                   String(5000 - 100 * r).padStart(6, '0')
                                                 : 'LOW'.padEnd(20, '.') + '-00001'));

async function storedTable(game) {
  const bytes = await game.page.evaluate((path) => Array.from(FS.readFile(path)), TABLE_FILE);
  check(bytes.length === 650, `the kept table holds ${bytes.length} bytes, not 650`);
  return [...Array(25).keys()].map((r) => entryText(bytes.slice(26 * r, 26 * r + 26)));
}

async function keptTableGame(browser, url) {
  let game = await GamePage.open(browser, url, assets);
  await introThenTitle(game);
  const table = PREPARED.flatMap((entry) => [...entryBytes(entry)]);
  await game.page.evaluate((path, bytes) => new Promise((resolve, reject) => {
    FS.writeFile(path, Uint8Array.from(bytes));
    FS.syncfs(false, (error) => (error ? reject(error) : resolve()));
  }), TABLE_FILE, table);
  await game.page.reload({ waitUntil: 'load' });
  await introThenTitle(game);

  await startLevel(game, () => game.page.keyboard.down('Control'), () => game.page.keyboard.up('Control'));
  await escapeToGameOver(game);
  await game.waitFor((s) => s.nameEntry(), 15, 'a game that beat row 20 did not ask for a name');
  await game.page.keyboard.type('webduck');
  await game.page.keyboard.press('Enter');
  const title = await game.waitFor((s) => s.titlePanel(), 15, 'the title did not come back after the name entry');
  const white = title.whiteTableRows();
  check(white !== null && white[0] >= 158 + 10 * 20 && white[1] <= 160 + 10 * 20 + 16,
        `the new row 20 is not the one drawn white (white rows ${white})`);
  const saved = await storedTable(game);
  check(saved[20] === 'WEBDUCK.............000000', `row 20 of the saved table is ${saved[20]}`);
  await game.page.close();

  game = await GamePage.open(browser, url, assets);
  await introThenTitle(game);
  const kept = await storedTable(game);
  check(kept[20] === 'WEBDUCK.............000000' && kept[0] === PREPARED[0],
        `after a reload the table is not the saved one: ${kept[0]} / ${kept[20]}`);
  await game.page.close();
}

// ---- recorded games ----

const REPLAY_FOLDER = '/plinx/replays';

function recordedGames(game) {
  return game.page.evaluate((folder) => (FS.analyzePath(folder).exists ? FS.readdir(folder) : [])
    .filter((name) => name.endsWith('.plr')), REPLAY_FOLDER);
}

// Drops a file of these bytes on the page, as a player drags one from the desktop.
function dropFile(game, bytes, name) {
  return game.page.evaluate((data, fileName) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(data)], fileName));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, bytes, name);
}

async function recordedGame(browser, url) {
  let game = await GamePage.open(browser, url, assets);
  await introThenTitle(game);
  const before = await recordedGames(game);
  await startLevel(game, () => game.page.keyboard.down('Control'), () => game.page.keyboard.up('Control'));
  await escapeToGameOver(game);
  const after = await game.waitFor((s) => s.titlePanel() || s.nameEntry(), 30, 'no title after the game-over screen');
  if (after.nameEntry()) await game.page.keyboard.press('Enter');
  await game.waitFor((s) => s.titlePanel(), 30, 'the title did not come back after the game');
  await game.page.close();

  // Kept in the page's storage: there after a reload.
  game = await GamePage.open(browser, url, assets);
  await introThenTitle(game);
  const kept = (await recordedGames(game)).filter((name) => !before.includes(name));
  check(kept.length === 1, `the storage holds ${kept.length} new recorded games after one game`);
  const bytes = await game.page.evaluate((path) => Array.from(FS.readFile(path)), `${REPLAY_FOLDER}/${kept[0]}`);

  // Dropped on the page, it is played in place of the title, which comes back after it.
  await dropFile(game, bytes, kept[0]);
  await game.waitFor((s) => !s.titlePanel() && s.fieldInPlace(), 15, 'a dropped recording did not play');
  await game.waitFor((s) => s.titlePanel(), 60, 'the title did not come back after the dropped recording');

  // A damaged one is refused in a line on the page, and the title stays.
  bytes[bytes.length >> 1] ^= 0x40;
  await dropFile(game, bytes, 'damaged.plr');
  const said = await waitForMessage(game, /cannot be watched: the file is damaged/);
  check((await game.screen()).titlePanel(), `the title went away for a damaged recording (${said})`);
  check(game.errors.length === 0, `the page reported errors: ${game.errors}`);
  await game.page.close();
}

async function waitForMessage(game, pattern) {
  const end = performance.now() + 10000;
  for (;;) {
    const text = await game.page.evaluate(() => document.getElementById('message').textContent);
    if (pattern.test(text)) return text;
    if (performance.now() > end) throw new Failure(`the page never said ${pattern} (it says "${text}")`);
    await sleep(100);
  }
}

async function refusedStorage(browser, url) {
  const game = await GamePage.open(browser, url, assets, {
    beforeLoad: () => Object.defineProperty(window, 'indexedDB', { get: () => undefined }),
  });
  await introThenTitle(game);
  const complaints = game.lines.filter((line) => /storage cannot be used/.test(line));
  check(complaints.length === 1, `refused storage gave ${complaints.length} console lines, expected one`);
  await game.page.close();
}

async function touchGame(browser, url) {
  const game = await GamePage.open(browser, url, assets, { touch: true });
  await game.waitFor((s) => !s.titlePanel() && s.brightest(0, 140, 640, 60) > 20, 20, 'the intro never showed');
  await game.touchHold('pad-escape');
  await game.waitFor((s) => s.titlePanel(), 15, 'the on-screen Escape did not lead to the title');
  const pad = await (await game.page.$('#pad-control')).boundingBox();
  const picture = await (await game.page.$('#screen')).boundingBox();
  check(pad.y >= picture.y + picture.height || pad.x >= picture.x + picture.width,
        'the on-screen pad lies over the picture');
  const { screen } = await startLevel(game,
    () => game.page.touchscreen.touchStart(pad.x + pad.width / 2, pad.y + pad.height / 2),
    () => game.page.touchscreen.touchEnd());
  const duck = screen.duck();
  const direction = Object.keys(DIRECTIONS).find((d) => inside(step(duck, d)));
  const button = { ArrowLeft: 'pad-left', ArrowRight: 'pad-right', ArrowUp: 'pad-up', ArrowDown: 'pad-down' }[direction];
  await walk(game, duck, step(duck, direction), () => game.touchHold(button));
  await game.page.close();
}

// A controller in standard mapping, whose buttons the test presses through window.plinxTestPad.
function fakeGamepad() {
  const pad = {
    connected: true, index: 0, id: 'test pad', mapping: 'standard', timestamp: 0, axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
  };
  window.plinxTestPad = (button, down) => {
    pad.buttons[button] = { pressed: down, touched: down, value: down ? 1 : 0 };
    pad.timestamp = performance.now();
  };
  navigator.getGamepads = () => [pad, null, null, null];
}

const PAD_A = 0, PAD_BACK = 8, DPAD = { ArrowUp: 12, ArrowDown: 13, ArrowLeft: 14, ArrowRight: 15 };

async function gamepadGame(browser, url) {
  const game = await GamePage.open(browser, url, assets, { beforeLoad: fakeGamepad });
  const padHold = async (button) => {
    await game.page.evaluate((b) => window.plinxTestPad(b, true), button);
    await game.framesPass(2);
    await game.page.evaluate((b) => window.plinxTestPad(b, false), button);
  };
  await game.waitFor((s) => !s.titlePanel() && s.brightest(0, 140, 640, 60) > 20, 20, 'the intro never showed');
  await padHold(PAD_BACK);
  await game.waitFor((s) => s.titlePanel(), 15, 'Back on the controller did not lead to the title');
  const { screen } = await startLevel(game, () => game.page.evaluate((b) => window.plinxTestPad(b, true), PAD_A),
                                      () => game.page.evaluate((b) => window.plinxTestPad(b, false), PAD_A));
  const duck = screen.duck();
  const direction = Object.keys(DIRECTIONS).find((d) => inside(step(duck, d)));
  await walk(game, duck, step(duck, direction), () => padHold(DPAD[direction]));
  await game.page.close();
}

const server = await serveSite(site);
const browser = await launchBrowser();
let failed = false;
for (const [name, run] of [['keyboard game', firstGame], ['kept table', keptTableGame], ['recorded game', recordedGame],
                           ['refused storage', refusedStorage], ['touch game', touchGame],
                           ['gamepad game', gamepadGame]]) {
  if (only.length && !only.includes(name)) continue;
  const started = performance.now();
  try {
    await run(browser, server.url);
    console.log(`PASS ${name} (${((performance.now() - started) / 1000).toFixed(1)} s)`);
  } catch (error) {
    failed = true;
    console.log(`FAIL ${name}: ${error.message}`);
  }
}
await browser.close();
server.close();
process.exit(failed ? 1 : 0);
