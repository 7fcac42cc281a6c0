// The game in headless Chromium, end to end: the intro, the title, a game with a walk and a shift lost by
// Escape; a game that earns a place in a table prepared in the page's storage, kept over a reload; that game
// recorded in the storage too, and watched again when its file is dropped on the page;
// storage the browser refuses; a game started and walked with the on-screen touch pad, quick taps among
// the touches; one with a controller (a standard-mapping gamepad put in place of the browser's own), and a
// name spelled on it; the title played for 50 s on a sound card whose clock runs slow; the sound setting,
// kept over a reload; the pause, by P and by a hidden tab; the page as an app that plays offline
// (offline.mjs); the world board of the site that served the page (a plinx-scoreboard of the test's own,
// PLINX_SCOREBOARD_PROGRAM): a game played, the consent given, its row in the page's table, and "watch"
// playing it. The keyboard game and the kept table are played in Firefox too, so that nothing only one
// engine has slips into the page.
// Usage: node e2e.mjs SITE_DIR CIPHER_KEY [RUN-NAME...]
import { startBoard } from './board.mjs';
import { offlineApp } from './offline.mjs';
import { serveSite } from './serve.mjs';
import { ENGINE_NAMES, Failure, GamePage, launchBrowser, sleep } from './page.mjs';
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

// Holds Control on the title until a game starts, then watches the level slide in; gives the level's first
// frame at rest and the baddie's cell, read from the placement line the level printed.
async function startLevel(game, pressControl, releaseControl) {
  const before = game.placements().length;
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
  const placed = game.placements().slice(before);
  check(placed.length >= 1, 'the level printed no baddie placement');
  return { screen, placed, baddie: placement(placed[0]), bottoms: bottoms.filter((b) => b >= 60 && b < 470) };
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

// The direction of a walk away from the baddie, preferring a cell without a web. The cell the duck has just
// left is cracked and closed to it.
function awayFromBaddie(screen, duck, baddie, cracked = null) {
  const webs = screen.cellsWith(WEB_GREY, 100);
  const open = (cell) => inside(cell) && !sameCell(cell, baddie) && !sameCell(cell, cracked);
  const choices = Object.keys(DIRECTIONS).filter((d) => open(step(duck, d)));
  const score = (d) => (webs.some((w) => sameCell(w, step(duck, d))) ? 0 : 100) + distance(step(duck, d), baddie);
  return choices.reduce((a, b) => (score(b) > score(a) ? b : a));
}

async function escapeToGameOver(game) {
  const pressed = performance.now();
  await game.page.keyboard.press('Escape');
  const over = await game.waitFor((s) => s.gameOver(), 15, 'Escape did not lead to the game-over screen');
  check(over.taken - pressed > 2000, 'the game-over screen came before the duck had died');
  return over;
}

// The page's icon is the duck's first frame, see-through around it. It is encoded away from the game's
// frames, so it may come after the title on a busy machine.
async function checkFavicon(game) {
  await game.page.waitForFunction(() => [...document.querySelectorAll('link[rel=icon]')].pop().href.startsWith('blob:'),
                                  { timeout: 10000 });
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

  const { screen, bottoms, placed, baddie } = await startLevel(game, () => game.page.keyboard.down('Control'),
                                                               () => game.page.keyboard.up('Control'));
  check(bottoms.length > 0, 'no frame showed the field part-way in');
  check(bottoms.every((b, i) => i === 0 || b >= bottoms[i - 1]), `the field did not slide down steadily: ${bottoms}`);
  check(placed.length === 1, `level 1 printed ${placed.length} placement lines, expected one: ${placed}`);

  let duck = screen.duck();
  const direction = awayFromBaddie(screen, duck, baddie);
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

// Writes the prepared table to the page's storage and reloads the page, which reads it.
async function prepareTable(game) {
  const table = PREPARED.flatMap((entry) => [...entryBytes(entry)]);
  await game.page.evaluate((path, bytes) => new Promise((resolve, reject) => {
    FS.writeFile(path, Uint8Array.from(bytes));
    FS.syncfs(false, (error) => (error ? reject(error) : resolve()));
  }), TABLE_FILE, table);
  await game.page.reload({ waitUntil: 'load' });
}

async function keptTableGame(browser, url) {
  let game = await GamePage.open(browser, url, assets);
  await introThenTitle(game);
  await prepareTable(game);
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
  // The title starts a game on a Control key held through a frame: a tap between two frames counts too.
  const { screen, baddie } = await startLevel(game, () => game.quickTap('pad-control'), async () => {});
  // Walking into the baddie's way would end the walk with a dead duck, so each step leads away from it.
  let duck = screen.duck();
  let cracked = null;
  const walks = [(button) => game.touchHold(button), (button) => game.quickTap(button)];
  for (const press of walks) {
    const direction = awayFromBaddie(screen, duck, baddie, cracked);
    const button = { ArrowLeft: 'pad-left', ArrowRight: 'pad-right', ArrowUp: 'pad-up', ArrowDown: 'pad-down' }[direction];
    await walk(game, duck, step(duck, direction), () => press(button));
    [cracked, duck] = [duck, step(duck, direction)];
  }
  check(game.errors.length === 0, `the page reported errors: ${game.errors}`);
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

const PAD_A = 0, PAD_BACK = 8, PAD_START = 9, DPAD = { ArrowUp: 12, ArrowDown: 13, ArrowLeft: 14, ArrowRight: 15 };

// Presses a button of the test's controller for two frames, then lets it go.
async function padPress(game, button) {
  await game.page.evaluate((b) => window.plinxTestPad(b, true), button);
  await game.framesPass(2);
  await game.page.evaluate((b) => window.plinxTestPad(b, false), button);
}

async function gamepadGame(browser, url) {
  const game = await GamePage.open(browser, url, assets, { beforeLoad: fakeGamepad });
  const padHold = (button) => padPress(game, button);
  await game.waitFor((s) => !s.titlePanel() && s.brightest(0, 140, 640, 60) > 20, 20, 'the intro never showed');
  await padHold(PAD_BACK);
  await game.waitFor((s) => s.titlePanel(), 15, 'Back on the controller did not lead to the title');
  const { screen, baddie } = await startLevel(game, () => game.page.evaluate((b) => window.plinxTestPad(b, true), PAD_A),
                                              () => game.page.evaluate((b) => window.plinxTestPad(b, false), PAD_A));
  const duck = screen.duck();
  const direction = awayFromBaddie(screen, duck, baddie);
  await walk(game, duck, step(duck, direction), () => padHold(DPAD[direction]));
  await game.page.close();
}

// ---- the sound card's clock ----

// A sound card whose clock runs 0.5 % slower than the page's frames: 19.9 ms for each 20 ms frame shown.
// Tied to the frames, so that a frame that a busy machine holds up neither empties the queue nor hides
// the drift. It keeps, for each frame's sound the page queues: where it starts and ends, how far ahead of
// the card's clock it ends, its first and last samples and its largest step from one sample to the next.
function slowSoundCard() {
  const SECONDS_A_FRAME = 0.02 * 0.995;
  const queued = [];
  window.plinxQueuedSound = queued;
  class SlowAudioContext {
    constructor() {
      this.state = 'running';
      this.destination = {};
    }
    get currentTime() { return Module.framesShown * SECONDS_A_FRAME; }
    resume() { return Promise.resolve(); }
    createBuffer(numberOfChannels, length, sampleRate) { return new AudioBuffer({ numberOfChannels, length, sampleRate }); }
    createBufferSource() {
      const context = this;
      return {
        buffer: null,
        connect() {},
        start(at) {
          const samples = this.buffer.getChannelData(0);
          let step = 0;
          for (let i = 1; i < samples.length; ++i) step = Math.max(step, Math.abs(samples[i] - samples[i - 1]));
          const end = at + this.buffer.duration;
          queued.push({ at, end, ahead: end - context.currentTime, first: samples[0], last: samples.at(-1), step });
        },
      };
    }
  }
  window.AudioContext = SlowAudioContext;
}

// In place of the game's own sound (silent on the title), a steady tone whose every step from one sample to
// the next is small: a gap cut into it without a fade shows as a step up to twice its height.
const TONE = { height: 16000, hertz: 440 };
function playToneForTheGamesSound(tone) {
  const queue = Module.plinxPage.queueAudio;
  let phase = 0;
  Module.plinxPage.queueAudio = (samples, rate) => {
    const played = new Int16Array(samples.length);
    for (let i = 0; i < played.length; ++i, phase += 2 * Math.PI * tone.hertz / rate) {
      played[i] = Math.round(tone.height * Math.sin(phase));
    }
    queue(played, rate);
  };
}

// Over 2500 frames (50 s) the slow clock falls 0.25 s behind: without a bound the queue would end that far
// ahead, and every sound come that late after its event.
async function soundClockDrift(browser, url) {
  const FRAMES = 2500, MOST_AHEAD = 0.1, RATE = 44100;
  const game = await GamePage.open(browser, url, assets, { beforeLoad: slowSoundCard });
  await game.waitFor((s) => !s.titlePanel() && s.brightest(0, 140, 640, 60) > 20, 20, 'the intro never showed');
  await game.page.evaluate(playToneForTheGamesSound, TONE);
  await introThenTitle(game);
  await game.framesPass(FRAMES);
  const queued = await game.page.evaluate(() => window.plinxQueuedSound);
  await game.page.close();

  check(queued.length >= FRAMES, `only ${queued.length} frames of sound were queued in ${FRAMES} frames`);
  const furthest = Math.max(...queued.map((q) => q.ahead));
  check(furthest <= MOST_AHEAD + 1 / RATE, `the sound was queued up to ${furthest.toFixed(3)} s ahead`);
  const played = queued.reduce((sum, q) => sum + (q.end - q.at), 0);
  const leftOut = queued.length * 0.02 - played;
  check(leftOut > 0, 'no sound was left out: the slow clock never put the queue past its bound');
  check(leftOut < 0.01 * played, `${leftOut.toFixed(3)} s of ${played.toFixed(1)} s of sound were left out`);

  const toneStep = (TONE.height / 32768) * 2 * Math.PI * TONE.hertz / RATE;
  for (let k = 1; k < queued.length; ++k) {
    const [before, chunk] = [queued[k - 1], queued[k]];
    check(chunk.at >= before.end - 1e-9, `frame ${k}'s sound overlaps the one before`);
    // A frame late enough to empty the queue starts the sound again after a gap: no step to compare.
    const runsOn = chunk.at - before.end < 1e-9;
    const step = Math.max(chunk.step, runsOn ? Math.abs(chunk.first - before.last) : 0);
    check(step <= 1.5 * toneStep, `frame ${k}'s sound steps by ${step.toFixed(3)}, a click (the tone's steps are ` +
                                  `${toneStep.toFixed(3)} at most)`);
  }
}

// The sound setting: M and the page's button mute, - lowers the volume; a muted game queues only silence;
// the setting is kept in the page's storage and comes back after a reload.
async function soundSetting(browser, url) {
  let game = await GamePage.open(browser, url, assets);
  await introThenTitle(game);
  const sound = () => game.page.evaluate(() => ({ ...Module.sound, button: document.getElementById('sound').textContent }));
  const kept = () => game.page.evaluate(() => Module.filesKeptCount || 0);
  const keptBefore = await kept();
  await game.page.keyboard.press('m');
  await game.page.waitForFunction(() => Module.sound && Module.sound.muted, { timeout: 5000 });
  check((await sound()).button === 'Sound off', `the sound button says ${(await sound()).button} when muted`);

  await game.page.evaluate(() => { Module.audioPeak = 0; });
  const { screen, baddie } = await startLevel(game, () => game.page.keyboard.down('Control'),
                                              () => game.page.keyboard.up('Control'));
  const duck = screen.duck();
  const direction = awayFromBaddie(screen, duck, baddie);
  await walk(game, duck, step(duck, direction), () => game.hold([direction]));
  await escapeToGameOver(game);
  const peak = await game.page.evaluate(() => Module.audioPeak);
  check(peak === 0, `a muted game queued sound up to ${peak}`);
  // A table kept by an earlier run may give the game a place: on the name entry - would type.
  const afterGame = await game.waitFor((s) => s.titlePanel() || s.nameEntry(), 15, 'no title after the game-over screen');
  if (afterGame.nameEntry()) {
    await game.page.keyboard.press('Enter');
    await game.waitFor((s) => s.titlePanel(), 15, 'the title did not come back after the name entry');
  }

  await game.page.click('#sound');
  await game.page.waitForFunction(() => !Module.sound.muted, { timeout: 5000 });
  check((await sound()).button === 'Sound on', 'the sound button did not turn the sound back on');
  await game.page.keyboard.press('-');
  await game.page.waitForFunction(() => Module.sound.volume === 9, { timeout: 5000 });
  check(await kept() > keptBefore, 'no change of the sound setting was kept in the page\'s storage');
  // The last change may still be on its way to the storage: one more write-back, awaited, before the reload.
  await game.page.evaluate(() => new Promise((resolve, reject) => FS.syncfs(false, (e) => (e ? reject(e) : resolve()))));
  check(game.errors.length === 0, `the page reported errors: ${game.errors}`);
  await game.page.close();

  game = await GamePage.open(browser, url, assets);
  await introThenTitle(game);
  const after = await sound();
  check(!after.muted && after.volume === 9 && after.button === 'Sound on',
        `after a reload the sound setting is ${JSON.stringify(after)}, not the volume 9 kept`);
  await game.page.close();
}

// A player with only a controller: a game that earns a place, and a name spelled arcade style on the pad.
async function gamepadName(browser, url) {
  const game = await GamePage.open(browser, url, assets, { beforeLoad: fakeGamepad });
  const introThenTitleByPad = async () => {
    await game.waitFor((s) => !s.titlePanel() && s.brightest(0, 140, 640, 60) > 20, 20, 'the intro never showed');
    await padPress(game, PAD_BACK);
    await game.waitFor((s) => s.titlePanel(), 15, 'Back on the controller did not lead to the title');
  };
  await introThenTitleByPad();
  await prepareTable(game);
  await introThenTitleByPad();
  await startLevel(game, () => game.page.evaluate((b) => window.plinxTestPad(b, true), PAD_A),
                   () => game.page.evaluate((b) => window.plinxTestPad(b, false), PAD_A));
  await padPress(game, PAD_BACK);
  await game.waitFor((s) => s.nameEntry(), 30, 'a game that beat row 20 did not ask for a name');
  // A, then B at the cursor; taken; B again, turned down to A; Start.
  for (const button of [DPAD.ArrowUp, DPAD.ArrowUp, DPAD.ArrowRight, DPAD.ArrowUp, DPAD.ArrowDown]) {
    await padPress(game, button);
    await game.framesPass(3);
  }
  await padPress(game, PAD_START);
  await game.waitFor((s) => s.titlePanel(), 15, 'Start on the controller did not end the name entry');
  const saved = await storedTable(game);
  check(saved[20] === 'BA..................000000', `row 20 of the saved table is ${saved[20]}`);
  check(game.errors.length === 0, `the page reported errors: ${game.errors}`);
  await game.page.close();
}

// P pauses play: the frame stays, dimmed, and no sound is queued, until P plays on. A hidden tab pauses too,
// and the game stays paused when the tab shows again, until P.
async function pauseGame(browser, url) {
  const game = await GamePage.open(browser, url, assets);
  await introThenTitle(game);
  const { screen: playing } = await startLevel(game, () => game.page.keyboard.down('Control'),
                                               () => game.page.keyboard.up('Control'));
  const duck = playing.duck();
  const heldStill = async (what) => {
    const first = await game.screen();
    const chunks = await game.page.evaluate(() => Module.audioChunks || 0);
    await sleep(2000);
    const second = await game.screen();
    check(second.paused() && Buffer.compare(first.pixels, second.pixels) === 0, `${what}: the paused frame changed within 2 s`);
    check(await game.page.evaluate(() => Module.audioChunks || 0) === chunks, `${what}: sound was queued while paused`);
    return second;
  };

  await game.page.keyboard.press('p');
  await game.waitFor((s) => s.paused(), 5, 'P during play did not pause');
  const still = await heldStill('P');
  check(still.meanBrightness() < 0.6 * playing.meanBrightness(), 'the paused frame is not dimmed');
  await game.page.keyboard.press('p');
  await game.waitFor((s) => !s.paused() && sameCell(s.duck(), duck), 5, 'P did not play on');

  const other = await browser.newPage();
  await other.bringToFront();
  await sleep(500);
  await game.page.bringToFront();
  await other.close();
  await game.waitFor((s) => s.paused(), 5, 'a hidden tab did not pause the game');
  await heldStill('after the tab was hidden');
  await game.page.keyboard.press('p');
  await game.waitFor((s) => !s.paused() && sameCell(s.duck(), duck), 5, 'P did not play on after the hidden tab');
  check(game.errors.length === 0, `the page reported errors: ${game.errors}`);
  await game.page.close();
}

// Each run and the browsers it is played in. Firefox plays the two that take the page through its drawing,
// keys, sound and storage; the touch screen is emulated through Chromium's own protocol.
// ---- the world board ----

const boardRows = (game, which) => game.page.$$eval(`#board table[data-board=${which}] tbody tr`,
  (rows) => rows.map((row) => [...row.cells].map((cell) => cell.textContent)));

// Screenshots of the page with its board, at a desktop's size and a phone's, where PLINX_WEB_SHOTS names a folder.
async function boardShots(browser, url) {
  const folder = process.env.PLINX_WEB_SHOTS;
  if (!folder) return;
  for (const [name, touch, viewport] of [['desktop', false, { width: 1280, height: 800 }],
    ['phone', true, { width: 390, height: 844, hasTouch: true, isMobile: true, deviceScaleFactor: 2 }]]) {
    const game = await GamePage.open(browser, url, assets, { touch });
    await game.page.setViewport(viewport);
    await introThenTitle(game);
    await game.page.waitForFunction(() => document.querySelectorAll('#board a.watch').length > 0, { timeout: 15000 });
    await game.page.screenshot({ path: `${folder}/page-world-board-${name}.png` });
    await game.page.close();
  }
}

async function worldBoard(browser) {
  const board = await startBoard(site);
  try {
    const game = await GamePage.open(browser, board.url, assets);
    await introThenTitle(game);
    await prepareTable(game);
    await game.page.waitForFunction(() => Module.boardTickets > 0 && !document.getElementById('board').hidden,
                                    { timeout: 15000 });
    await introThenTitle(game);
    await startLevel(game, () => game.page.keyboard.down('Control'), () => game.page.keyboard.up('Control'));
    await escapeToGameOver(game);
    await game.waitFor((s) => s.nameEntry(), 15, 'a game that beat row 20 did not ask for a name');
    await game.page.keyboard.type('web board');
    await game.page.keyboard.press('Enter');
    await game.waitFor((s) => s.titlePanel(), 15, 'the title did not come back after the name entry');

    await game.page.waitForSelector('#consent:not([hidden])', { timeout: 10000 });
    check(board.answered('POST /api/v1/runs') === 0, 'a game was sent before the player agreed');
    await game.page.click('#consent button[data-answer=yes]');
    // Each table is filled by its own read, whichever answers first.
    await game.page.waitForFunction(() => ['all-time', 'weekly'].every((which) =>
      [...document.querySelectorAll(`#board table[data-board=${which}] tbody tr`)]
        .some((row) => row.cells[1] && row.cells[1].textContent === 'WEB BOARD')), { timeout: 30000 });
    const ranked = (await board.read('boards/all-time')).runs;
    check(ranked.length === 1 && ranked[0].name === 'WEB BOARD' && ranked[0].score === 0,
          `the board holds ${JSON.stringify(ranked)}, expected WEB BOARD with the verified score 0`);
    const weekly = await boardRows(game, 'weekly');
    check(weekly.length === 1 && weekly[0][1] === 'WEB BOARD', `the page's weekly table shows ${JSON.stringify(weekly)}`);
    check(await game.page.evaluate(() => localStorage.getItem('plinx.board.consent')) === 'yes', 'the consent was not kept');

    await game.page.click('#board table[data-board=all-time] a.watch');
    await game.waitFor((s) => !s.titlePanel() && s.fieldInPlace(), 15, '"watch" did not play the board\'s game');
    await game.waitFor((s) => s.titlePanel(), 60, 'the title did not come back after the watched game');
    check(game.errors.length === 0, `the page reported errors: ${game.errors}`);
    await game.page.close();
    await boardShots(browser, board.url);
  } finally {
    await board.stop();
  }
}

const RUNS = [
  ['keyboard game', firstGame, ENGINE_NAMES],
  ['kept table', keptTableGame, ENGINE_NAMES],
  ['recorded game', recordedGame, ['chromium']],
  ['refused storage', refusedStorage, ['chromium']],
  ['touch game', touchGame, ['chromium']],
  ['gamepad game', gamepadGame, ['chromium']],
  ['sound clock drift', soundClockDrift, ['chromium']],
  ['gamepad name', gamepadName, ['chromium']],
  ['sound setting', soundSetting, ['chromium']],
  ['pause', pauseGame, ['chromium']],
  ['offline app', () => offlineApp(site, assets), ['chromium']],
  ['world board', worldBoard, ['chromium']],
];

const server = await serveSite(site);
let failed = false;
for (const engine of ENGINE_NAMES) {
  const runs = RUNS.filter(([name, , engines]) => engines.includes(engine) && (!only.length || only.includes(name)));
  if (!runs.length) continue;
  const browser = await launchBrowser(engine);
  for (const [name, run] of runs) {
    const started = performance.now();
    try {
      await run(browser, server.url);
      console.log(`PASS ${name} in ${engine} (${((performance.now() - started) / 1000).toFixed(1)} s)`);
    } catch (error) {
      failed = true;
      console.log(`FAIL ${name} in ${engine}: ${error.message}`);
    }
  }
  await browser.close();
}
server.close();
process.exit(failed ? 1 : 0);
