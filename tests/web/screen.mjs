// What the game's picture rules let a test read from one 640 x 480 frame of the page's canvas.
export const WIDTH = 640, HEIGHT = 480, COLUMNS = 20, ROWS = 12, FIELD_TOP = 96;
export const PANEL = [30, 30, 80];
export const WHITE = [255, 255, 255];
export const ARROW_RED = [235, 48, 48];
export const WEB_GREY = [140, 145, 156];
const YELLOW = [255, 255, 0];
const ENTRY_BOX = [128, 0, 0];

export const DIRECTIONS = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

export const cellOrigin = ([column, row]) => [(column - 1) * 32, (row + 2) * 32];
export const step = ([column, row], direction) => [column + DIRECTIONS[direction][0], row + DIRECTIONS[direction][1]];
export const inside = ([column, row]) => column >= 1 && column <= COLUMNS && row >= 1 && row <= ROWS;
// Where a row or column shift carries a cell: one cell on, round the edge.
export const shifted = ([column, row], direction) => [
  ((column - 1 + DIRECTIONS[direction][0] + COLUMNS) % COLUMNS) + 1,
  ((row - 1 + DIRECTIONS[direction][1] + ROWS) % ROWS) + 1,
];
export const distance = (a, b) => Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]);
export const sameCell = (a, b) => a !== null && b !== null && a[0] === b[0] && a[1] === b[1];

export class Screen {
  // pixels: RGB bytes, row by row; duckFrames: the live duck's frames as { rgb, opaque } of 32 x 32.
  constructor(pixels, duckFrames) {
    this.pixels = pixels;
    this.duckFrames = duckFrames;
    this.taken = performance.now();
  }

  pixel(x, y) {
    const at = (y * WIDTH + x) * 3;
    return [this.pixels[at], this.pixels[at + 1], this.pixels[at + 2]];
  }

  is(x, y, colour) {
    const at = (y * WIDTH + x) * 3;
    return this.pixels[at] === colour[0] && this.pixels[at + 1] === colour[1] && this.pixels[at + 2] === colour[2];
  }

  count(colour, x, y, w, h) {
    let n = 0;
    for (let row = y; row < y + h; ++row) for (let column = x; column < x + w; ++column) n += this.is(column, row, colour);
    return n;
  }

  brightest(x, y, w, h) {
    let most = 0;
    for (let row = y; row < y + h; ++row) {
      for (let column = x; column < x + w; ++column) {
        const at = (row * WIDTH + column) * 3;
        most = Math.max(most, this.pixels[at], this.pixels[at + 1], this.pixels[at + 2]);
      }
    }
    return most;
  }

  titlePanel() { return this.is(600, 420, PANEL); }

  // The floor reaches the bottom edge of the screen: no slide is running.
  fieldInPlace() {
    let lit = 0;
    for (let y = 470; y < 480; ++y) for (let x = 0; x < WIDTH; ++x) lit += this.brightest(x, y, 1, 1) > 8;
    return lit / (10 * WIDTH) > 0.99;
  }

  // The lowest row with anything drawn on it.
  lowestLitRow() {
    for (let y = HEIGHT - 1; y >= 0; --y) if (this.brightest(0, y, WIDTH, 1) > 8) return y;
    return -1;
  }

  // Cells holding at least atLeast pixels of the colour, away from the top and left strips where the
  // neighbours' shadows fall.
  cellsWith(colour, atLeast) {
    const cells = [];
    for (let row = 1; row <= ROWS; ++row) {
      for (let column = 1; column <= COLUMNS; ++column) {
        const [x, y] = cellOrigin([column, row]);
        if (this.count(colour, x + 6, y + 6, 26, 26) >= atLeast) cells.push([column, row]);
      }
    }
    return cells;
  }

  // The best share of a live duck frame's pixels found exactly in the cell.
  duckLikeness(cell) {
    const [x0, y0] = cellOrigin(cell);
    let best = 0;
    for (const frame of this.duckFrames) {
      let same = 0, opaque = 0;
      for (let y = 0; y < 32; ++y) {
        for (let x = 0; x < 32; ++x) {
          const i = y * 32 + x;
          if (!frame.opaque[i]) continue;
          ++opaque;
          const at = ((y0 + y) * WIDTH + x0 + x) * 3;
          same += this.pixels[at] === frame.rgb[3 * i] && this.pixels[at + 1] === frame.rgb[3 * i + 1] &&
                  this.pixels[at + 2] === frame.rgb[3 * i + 2];
        }
      }
      best = Math.max(best, same / opaque);
    }
    return best;
  }

  // The cell the live duck stands in, when it stands still in one cell; null otherwise.
  duck() {
    let best = null, likeness = 0;
    for (let row = 1; row <= ROWS; ++row) {
      for (let column = 1; column <= COLUMNS; ++column) {
        const here = this.duckLikeness([column, row]);
        if (here > likeness) [best, likeness] = [[column, row], here];
      }
    }
    return likeness >= 0.45 ? best : null;
  }

  duckGoneFrom(cell) { return this.duckLikeness(cell) < 0.2; }

  gameOver() { return !this.titlePanel() && this.count(YELLOW, 112, 200, 416, 64) >= 1500; }

  nameEntry() { return this.is(540, 345, ENTRY_BOX) && this.is(400, 360, ENTRY_BOX); }

  // The pause screen: PAUSED in yellow, big, across the middle.
  paused() { return this.count(YELLOW, 200, 170, 240, 70) > 1000; }

  meanBrightness() {
    let sum = 0;
    for (const value of this.pixels) sum += value;
    return sum / this.pixels.length;
  }

  // Pure white pixels in a row of the high-score table (row 0 at the top).
  whiteInTableRow(row) { return this.count(WHITE, 340, 160 + 10 * row, 260, 10); }
}

// The y range of the table's pure white pixels, or null when there are none.
Screen.prototype.whiteTableRows = function () {
  let top = -1, bottom = -1;
  for (let y = 158; y < 430; ++y) {
    if (this.count(WHITE, 330, y, 282, 1) > 0) {
      if (top < 0) top = y;
      bottom = y;
    }
  }
  return top < 0 ? null : [top, bottom];
};
