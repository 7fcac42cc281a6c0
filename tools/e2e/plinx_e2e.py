#!/usr/bin/python3
"""Plays the real game under an X server: keys through xdotool, the screen read back, files and output checked."""

import argparse
import ctypes
import heapq
import os
import re
import signal
import subprocess
import sys
import time

import numpy as np

WIDTH, HEIGHT = 640, 480
COLUMNS, ROWS = 20, 12
FIELD_TOP = 96

PANEL = (30, 30, 80)
WHITE = (255, 255, 255)
ARROW_RED = (235, 48, 48)
ARROW_COLOURS = [ARROW_RED, (160, 22, 38), (20, 20, 20), (255, 150, 135)]
EGG_CREAM = (246, 238, 214)
WEB_GREY = (140, 145, 156)
CRACK_GREY = (128, 128, 134)
YELLOW = (255, 255, 0)
ENTRY_BOX = (128, 0, 0)

HISCORE_FILE = "plinx.hsf"
ENTRIES, ENTRY_LENGTH, NAME_LENGTH = 25, 26, 20

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")


def duck_frames():
    """The four frames of the live duck with their opaque pixels (black is transparent)."""
    from PIL import Image
    sheet = np.array(Image.open(os.path.join(ASSETS, "duck.png")).convert("RGB"))
    frames = [sheet[:, 32 * f:32 * (f + 1)] for f in range(4)]
    return [(frame, frame.max(axis=2) > 0) for frame in frames]


DUCK_FRAMES = duck_frames()

DIRECTIONS = {"Left": (-1, 0), "Right": (1, 0), "Up": (0, -1), "Down": (0, 1)}


class Failure(Exception):
    pass


# ---------------------------------------------------------------- the screen


def grab():
    """The whole screen as a 480 x 640 x 3 array."""
    for _ in range(3):
        result = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "rgb:-"],
                                capture_output=True, timeout=30)
        if len(result.stdout) == WIDTH * HEIGHT * 3:
            return np.frombuffer(result.stdout, np.uint8).reshape(HEIGHT, WIDTH, 3)
        time.sleep(0.2)
    raise Failure("cannot take a screenshot: " + result.stderr.decode(errors="replace"))


class Screen:
    """One screenshot and what the game's picture rules let us read from it."""

    def __init__(self, pixels=None):
        self.pixels = grab() if pixels is None else pixels
        self.taken = time.monotonic()

    def mask(self, colour):
        return np.all(self.pixels == np.array(colour, np.uint8), axis=2)

    def count(self, colour, x, y, w, h):
        return int(self.mask(colour)[y:y + h, x:x + w].sum())

    def pixel(self, x, y):
        return tuple(int(v) for v in self.pixels[y, x])

    def per_cell(self, colour, inner=0):
        """Pixels of the colour in each cell, as [row - 1][column - 1]; inner skips the top and left strips
        where the neighbours' shadows fall."""
        cells = self.mask(colour)[FIELD_TOP:].reshape(ROWS, 32, COLUMNS, 32)
        return cells[:, inner:, :, inner:].sum(axis=(1, 3))

    def cells_with(self, colour, at_least):
        counts = self.per_cell(colour, inner=6)
        return {(c + 1, r + 1) for r, c in zip(*np.nonzero(counts >= at_least))}

    # Title screen
    def title_panel(self):
        return self.pixel(600, 420) == PANEL

    def table_rows_without_colour(self, highlighted=None):
        """Rows of the high-score table that lack their own colour: graded yellow, white for the new entry."""
        missing = []
        for r in range(ENTRIES):
            colour = WHITE if r == highlighted else (255 - 5 * r, 255 - 5 * r, 0)
            if self.count(colour, 340, 160 + 10 * r, 260, 16) < 20:
                missing.append(r)
        return missing

    def white_rows_of_table(self):
        """The y range of the pure white pixels of the table, or None."""
        white = self.mask(WHITE)[158:430, 330:612]
        ys = np.nonzero(white.any(axis=1))[0]
        return None if len(ys) == 0 else (158 + int(ys[0]), 158 + int(ys[-1]), int(white.sum()))

    # Level
    def field_in_place(self):
        """The floor reaches the bottom edge of the screen: no slide is running."""
        return bool((self.pixels[470:480].max(axis=2) > 8).mean() > 0.99)

    def duck_likeness(self):
        """For each cell, the best share of a live duck frame's pixels found there exactly."""
        cells = self.pixels[FIELD_TOP:].reshape(ROWS, 32, COLUMNS, 32, 3).transpose(0, 2, 1, 3, 4)
        best = np.zeros((ROWS, COLUMNS))
        for frame, opaque in DUCK_FRAMES:
            same = np.all(cells == frame, axis=4) & opaque
            best = np.maximum(best, same.sum(axis=(2, 3)) / opaque.sum())
        return best

    def duck(self):
        """The cell the live duck stands in, when it stands still in one cell."""
        likeness = self.duck_likeness()
        r, c = np.unravel_index(np.argmax(likeness), likeness.shape)
        if likeness[r, c] < 0.45:
            return None
        return (int(c) + 1, int(r) + 1)

    def cell_is_bare(self, cell):
        """Only floor shows in the middle of the cell (the neighbours' shadows fall on its top and left)."""
        x, y = cell_origin(cell)
        middle = self.pixels[y + 8:y + 26, x + 8:x + 26].reshape(-1, 3)
        return bool(np.all(middle == middle[0]))

    def duck_gone_from(self, cell):
        return self.duck_likeness()[cell[1] - 1, cell[0] - 1] < 0.2

    def arrow_quadrants(self, cell):
        """Red arrow pixels in the four diagonal corners around a cell, with whether that corner lies
        wholly on the screen (arrows bob between 20 and 40 pixels from the cell's corner)."""
        left, top = cell_origin(cell)
        red = self.mask(ARROW_RED)
        quadrants = []
        for qx in (left - 40, left + 20):
            for qy in (top - 40, top + 20):
                x0, y0, x1, y1 = qx, qy, qx + 52, qy + 52
                whole = x0 >= 0 and y0 >= 0 and x1 <= WIDTH and y1 <= HEIGHT
                quadrants.append((int(red[max(y0, 0):y1, max(x0, 0):x1].sum()), whole, (x0, y0, x1, y1)))
        return quadrants

    def arrows_point_at(self, cell):
        quadrants = self.arrow_quadrants(cell)
        whole = [q for q in quadrants if q[1]]
        if not whole or any(count < 100 for count, _, _ in whole):
            return False
        if len(whole) == 4:
            # The four arrows are mirror images: their red pixels centre on the cell's centre.
            red = self.mask(ARROW_RED)
            ys, xs = [], []
            for _, _, (x0, y0, x1, y1) in quadrants:
                qy, qx = np.nonzero(red[y0:y1, x0:x1])
                ys.extend(qy + y0)
                xs.extend(qx + x0)
            left, top = cell_origin(cell)
            if abs(np.mean(xs) - (left + 15.5)) > 4 or abs(np.mean(ys) - (top + 15.5)) > 4:
                return False
        return True

    def arrows_gone(self, cell):
        return all(count < 60 for count, _, _ in self.arrow_quadrants(cell))

    def score_is_zero(self):
        """The panel's six score digits are all the same glyph as the first, which is a 0 below 100000.
        Arrows bobbing over the digits hide them; the score is 0 while the arrows show."""
        if self.mask(ARROW_RED)[45:77, 22:118].any():
            return True
        # Rows 48..76 hold the digits' ink; the word "Score" ends above them.
        first = self.pixels[48:77, 22:38]
        return all(np.array_equal(first, self.pixels[48:77, 22 + 16 * i:38 + 16 * i]) for i in range(1, 6))

    def mid_slide(self):
        """The lowest row with anything on it, when the frame shows the field part-way in with the
        "LEVEL: 1" text right under its bottom edge; otherwise None. The arrows around a duck in the
        bottom row reach below the field's edge, so their colours do not count."""
        drawn = self.pixels.max(axis=2) > 8
        lit = drawn.copy()
        for colour in ARROW_COLOURS:
            lit &= ~self.mask(colour)
        rows = np.nonzero(lit.any(axis=1))[0]
        if len(rows) == 0:
            return None
        bottom = int(rows[-1])
        if not 60 <= bottom < 470:
            return None
        band = lit[bottom - 14:bottom + 1]
        if band[:, :256].any() or band[:, 384:].any():
            return None
        if self.mask(WHITE)[bottom - 14:bottom + 1, 256:384].sum() < 30:
            return None
        if drawn[bottom - 60:bottom - 40].mean() < 0.95:
            return None
        return bottom

    # Game over and name entry
    def game_over(self):
        return not self.title_panel() and self.count(YELLOW, 112, 200, 416, 64) >= 1500

    def name_entry(self):
        return self.pixel(540, 345) == ENTRY_BOX and self.pixel(400, 360) == ENTRY_BOX


def cell_origin(cell):
    return (cell[0] - 1) * 32, (cell[1] + 2) * 32


def step(cell, direction):
    dx, dy = DIRECTIONS[direction]
    return cell[0] + dx, cell[1] + dy


def inside(cell):
    return 1 <= cell[0] <= COLUMNS and 1 <= cell[1] <= ROWS


def shifted(cell, direction):
    """Where a row or column shift carries a cell: one cell on, round the edge."""
    dx, dy = DIRECTIONS[direction]
    return (cell[0] - 1 + dx) % COLUMNS + 1, (cell[1] - 1 + dy) % ROWS + 1


def distance(a, b):
    return abs(a[0] - b[0]) + abs(a[1] - b[1])


# ---------------------------------------------------------------- waiting and keys


def wait_for(test, seconds, message, on_screen=None):
    """Takes screenshots until test(screen) is true; returns that screen."""
    end = time.monotonic() + seconds
    while True:
        screen = Screen()
        if on_screen:
            on_screen(screen)
        if test(screen):
            return screen
        if time.monotonic() > end:
            raise Failure(message)
        time.sleep(0.05)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=30)


def tap(key):
    xdotool("key", key)


def hold(keys, seconds=0.06):
    """Holds the keys for a few frames in one go: longer than a frame, shorter than the 7 frames of a step."""
    args = []
    for key in keys:
        args += ["keydown", key]
    args += ["sleep", str(seconds)]
    for key in reversed(keys):
        args += ["keyup", key]
    xdotool(*args)


# ---------------------------------------------------------------- the high-score file


def cipher_key(game):
    cache = os.path.join(os.path.dirname(game), "CMakeCache.txt")
    try:
        with open(cache, encoding="utf-8") as file:
            for line in file:
                if line.startswith("PLINX_CIPHER_KEY:"):
                    return line.split("=", 1)[1].rstrip("\n").encode("latin-1")
    except OSError:
        pass
    raise Failure(f"no PLINX_CIPHER_KEY in {cache}: the table cipher needs the key of this build")


def rc4(key, data):
    state = list(range(256))
    j = 0
    for i in range(256):
        j = (j + state[i] + key[i % len(key)]) & 0xFF
        state[i], state[j] = state[j], state[i]
    out = bytearray()
    i = j = 0
    for byte in data:
        i = (i + 1) & 0xFF
        j = (j + state[i]) & 0xFF
        state[i], state[j] = state[j], state[i]
        out.append(byte ^ state[(state[i] + state[j]) & 0xFF])
    return bytes(out)


def plain_entry(name, score):
    return (name.upper() + "." * NAME_LENGTH)[:NAME_LENGTH] + "%06d" % score


def write_table(key, path, entries):
    with open(path, "wb") as file:
        for entry in entries:
            file.write(rc4(key, entry.encode("ascii")))


def read_table(key, path):
    with open(path, "rb") as file:
        data = file.read()
    if len(data) != ENTRIES * ENTRY_LENGTH:
        raise Failure(f"{path} holds {len(data)} bytes, not {ENTRIES * ENTRY_LENGTH}")
    return data, [rc4(key, data[k * ENTRY_LENGTH:(k + 1) * ENTRY_LENGTH]).decode("latin-1") for k in range(ENTRIES)]


# ---------------------------------------------------------------- the game process


class Game:
    def __init__(self, binary, directory, tag):
        self.binary, self.directory, self.tag = binary, directory, tag
        self.process = None

    def path(self, stream):
        return os.path.join(self.directory, f"{stream}-{self.tag}")

    def start(self):
        self.start_with([])

    def start_with(self, arguments):
        environment = dict(os.environ, SDL_AUDIODRIVER="dummy")
        with open(self.path("stdout"), "wb") as out, open(self.path("stderr"), "wb") as err:
            self.process = subprocess.Popen([self.binary, *arguments], cwd=self.directory, env=environment,
                                            stdout=out, stderr=err)
        try:
            found = subprocess.run(["xdotool", "search", "--sync", "--name", "^Plinx$"],
                                   capture_output=True, text=True, timeout=20).stdout.split()
        except subprocess.TimeoutExpired:
            found = []
        if not found:
            raise Failure(f"game {self.tag} opened no Plinx window")
        window = found[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], capture_output=True, timeout=10)

    def lines(self):
        with open(self.path("stdout"), encoding="latin-1") as file:
            return file.read().splitlines()

    def stderr(self):
        try:
            with open(self.path("stderr"), encoding="latin-1") as file:
                return file.read()
        except OSError:
            return ""

    def expect_exit(self, status):
        try:
            code = self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise Failure(f"game {self.tag} did not exit")
        self.process = None
        if code != status:
            raise Failure(f"game {self.tag} exited with status {code}, expected {status}")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process = None


def intro_then_title(game):
    """Starts the program, skips the intro with Escape and waits for the title's table."""
    game.start()
    wait_for(lambda s: not s.title_panel() and s.pixels[140:200].max() > 20, 15, "the intro never showed its text")
    tap("Escape")
    return wait_for(Screen.title_panel, 15, "the title screen never showed its panel after Escape")


def placement(line):
    match = re.fullmatch(r"([0-9]+),([0-9]+)", line)
    if not match or not inside((int(match[1]), int(match[2]))):
        raise Failure(f"{line!r} is not a baddie placement on the field")
    return int(match[1]), int(match[2])


def start_level(control_key):
    """Holds a Control key on the title screen until the game takes over, then watches the level slide in.
    Returns the first screen with the field in place, and the bottom rows of the mid-slide frames seen."""
    xdotool("keydown", control_key)
    try:
        wait_for(lambda s: not s.title_panel(), 10, f"holding {control_key} on the title did not start a game")
    finally:
        xdotool("keyup", control_key)
    bottoms = []
    screen = wait_for(lambda s: s.field_in_place() and s.duck() is not None, 15,
                      "the level never came to rest with the duck on it",
                      on_screen=lambda s: bottoms.append(s.mid_slide()))
    return screen, [b for b in bottoms if b is not None]


def walk(direction, start, target, keys=None, seconds=4):
    """One walk or shift, seen through the duck's picture leaving its cell for the target cell.
    A press the game missed (a stalled frame, a web holding the duck) is made again; one it took is not."""
    name = "+".join(keys or [direction])
    for _ in range(3):
        hold(keys or [direction])
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            screen = Screen()
            if screen.duck() == target and screen.duck_gone_from(start):
                return screen
            time.sleep(0.05)
        where = Screen().duck()
        if where != start:
            raise Failure(f"{name} took the duck from {start} to {where}, expected {target}")
    raise Failure(f"the duck never left {start} for {target} on {name}")


# ---------------------------------------------------------------- the cycle


def first_game(game):
    """Right Control alone starts; the level slides in; Alt+Enter twice, a walk, a shift; Escape, the death,
    the game-over screen and the title again."""
    screen, bottoms = start_level("105")
    if not bottoms:
        raise Failure("no frame showed the field part-way in with the LEVEL text under it")
    if bottoms != sorted(bottoms):
        raise Failure(f"the field did not slide down steadily: bottom rows {bottoms}")

    lines = game.lines()
    if len(lines) != 1:
        raise Failure(f"level 1 printed {len(lines)} lines, expected one baddie placement: {lines}")
    baddie = placement(lines[0])

    duck = screen.duck()
    if not screen.arrows_point_at(duck):
        raise Failure(f"the red arrows do not point at the duck in {duck}")
    first_level = (baddie, duck)

    # Both switches of the display mode before the first move: the level must still be waiting.
    tap("alt+Return")
    time.sleep(0.5)
    tap("alt+Return")
    screen = wait_for(lambda s: s.field_in_place() and s.duck() == duck and s.arrows_point_at(duck), 10,
                      f"after Alt+Enter twice the field, the duck in {duck} and its arrows did not show again")

    # Walk away from the baddie, preferring a cell without a web so that the duck is not held.
    webs = screen.cells_with(WEB_GREY, 100)
    choices = [d for d in DIRECTIONS if inside(step(duck, d)) and step(duck, d) != baddie]
    direction = max(choices, key=lambda d: (step(duck, d) not in webs, distance(step(duck, d), baddie)))
    target = step(duck, direction)
    before = walk(direction, duck, target)
    if not before.arrows_gone(duck):
        raise Failure(f"the arrows still show around {duck} after the first walk")
    duck = target

    # Shift the duck's line, round the edge when it stands on one; the eggs on that line travel with it.
    # The baddie moves from now on, so the rest of the game is kept short.
    edge = [d for d in DIRECTIONS if not inside(step(duck, d))]
    direction = edge[0] if edge else max(DIRECTIONS, key=lambda d: distance(shifted(duck, d), baddie))
    target = shifted(duck, direction)
    walk(direction, duck, target, keys=["Control_L", direction])
    on_line = (lambda c: c[1] == duck[1]) if direction in ("Left", "Right") else (lambda c: c[0] == duck[0])
    eggs_before = before.cells_with(EGG_CREAM, 100)
    expected = {shifted(c, direction) if on_line(c) else c for c in eggs_before}
    try:
        # The shifted line sinks and settles back over six frames.
        wait_for(lambda s: s.cells_with(EGG_CREAM, 100) == expected, 3, "")
    except Failure:
        eggs = Screen().cells_with(EGG_CREAM, 100)
        raise Failure(f"Control+{direction} from {duck}: eggs in {sorted(eggs)}, expected {sorted(expected)}")
    duck = target

    # Escape: the duck dies for 2.4 s, then the game-over screen for 5 s, then the title.
    pressed = time.monotonic()
    tap("Escape")
    dying = []
    over = wait_for(Screen.game_over, 15, "Escape did not lead to the game-over screen",
                    on_screen=lambda s: dying.append(s.field_in_place() and s.duck_gone_from(duck)
                                                     and not s.game_over()))
    if over.taken - pressed < 2.0:
        raise Failure(f"the game-over screen came {over.taken - pressed:.2f} s after Escape, before the death")
    if not any(dying):
        raise Failure(f"no frame showed the duck in {duck} dying")
    shown = over.taken
    title = wait_for(Screen.title_panel, 15, "the title did not return after the game-over screen")
    if title.taken - shown < 4.0:
        raise Failure(f"the game-over screen lasted only {title.taken - shown:.2f} s")
    return title, first_level


def second_game(game, lines_before=0):
    """Left Control starts; the duck walks until it has picked up an egg, starting again after a baddie
    has caught it. The game's output holds lines_before lines of its earlier games."""
    screen, _ = start_level("Control_L")
    baddie = placement(game.lines()[lines_before])
    first_level = (baddie, screen.duck())
    if screen.cell_is_bare(baddie):
        raise Failure(f"the baddie placed in {baddie} is not shown there")
    baddie_moved = False

    def look_for_the_baddie_gone(screen):
        nonlocal baddie_moved
        baddie_moved = baddie_moved or baddie_gone_from(screen, baddie)
    deadline = time.monotonic() + 45
    while True:
        if time.monotonic() > deadline:
            raise Failure("the duck did not reach an egg in 45 s")
        screen = Screen()
        if not screen.field_in_place():
            time.sleep(0.1)  # a lost life: the level slides out and in again
            continue
        # Once the duck has moved the baddie wakes up and leaves its cell sooner or later; a lost life
        # places it afresh.
        latest = placement(game.lines()[-1])
        if latest != baddie:
            baddie, baddie_moved = latest, False
        look_for_the_baddie_gone(screen)
        if not screen.score_is_zero():
            if not baddie_moved:
                wait_for(lambda s: baddie_gone_from(s, baddie), 10,
                         f"the baddie never left its cell {baddie} after the duck had moved")
            return screen, first_level
        duck = screen.duck()
        if duck is None:
            time.sleep(0.1)  # walking or dying: look again
            continue
        cracks = screen.cells_with(CRACK_GREY, 10)
        path = egg_path(duck, screen.cells_with(EGG_CREAM, 100), screen.cells_with(WEB_GREY, 100), cracks)
        if not path:
            raise Failure(f"no egg can be reached from {duck}")
        direction = path[0]
        hold([direction])
        try:
            wait_for(lambda s: s.duck() not in (None, duck) or not s.score_is_zero(), 3, "",
                     on_screen=look_for_the_baddie_gone)
        except Failure:
            pass  # held by a web, or the press was missed: the loop looks again


def baddie_gone_from(screen, cell):
    """Whether the baddie has left the cell: bare floor shows there, or a crack. The duck leaves a crack only
    in a cell it walked through, and a baddie still there would have caught it."""
    return screen.cell_is_bare(cell) or cell in screen.cells_with(CRACK_GREY, 10)


def egg_path(start, eggs, webs, cracks):
    """Directions of the cheapest walk to the nearest egg; a web holds the duck as long as ten steps."""
    queue = [(0, start, [])]
    seen = set()
    while queue:
        cost, cell, path = heapq.heappop(queue)
        if cell in seen:
            continue
        seen.add(cell)
        if cell in eggs and path:
            return path
        for direction in DIRECTIONS:
            nxt = step(cell, direction)
            if inside(nxt) and nxt not in cracks and nxt not in seen:
                heapq.heappush(queue, (cost + (11 if nxt in webs else 1), nxt, path + [direction]))
    return None


def full_cycle(binary, work):
    key = cipher_key(binary)
    table_path = os.path.join(work, HISCORE_FILE)

    # The first start writes the default table and shows it.
    game = Game(binary, work, "1")
    games.append(game)
    title = intro_then_title(game)
    defaults = [plain_entry("ZAPH" if p % 2 else "QUEX", (26 - p) * 50) for p in range(1, 26)]
    first_bytes, entries = read_table(key, table_path)
    if entries != defaults:
        raise Failure(f"the first start did not write the default table: {entries}")
    missing = title.table_rows_without_colour()
    if missing:
        raise Failure(f"table rows {missing} are not drawn in their graded yellow")
    if title.white_rows_of_table():
        raise Failure("a table row is highlighted before any game")

    _, first_level_of_run_1 = first_game(game)
    title = wait_for(lambda s: s.title_panel() and not s.table_rows_without_colour(), 10,
                     "the table did not show again after the first game")
    if title.white_rows_of_table():
        raise Failure(f"a row is highlighted after a game that earned no place: {title.white_rows_of_table()}")
    with open(table_path, "rb") as file:
        if file.read() != first_bytes:
            raise Failure("a game that earned no place changed the table file")
    tap("Escape")
    game.expect_exit(0)

    # A table in which a few points earn the eighth place; the game is started afresh to read it.
    rank = 7
    prepared = [plain_entry(f"HIGH{k}", 9000 - 1000 * k) for k in range(rank)]
    prepared += [plain_entry(f"ZERO{k:02d}", 0) for k in range(rank, ENTRIES)]
    write_table(key, table_path, prepared)
    prepared_bytes, _ = read_table(key, table_path)

    game = Game(binary, work, "2")
    games.append(game)
    title = intro_then_title(game)
    if title.white_rows_of_table() or title.table_rows_without_colour():
        raise Failure("the prepared table is not shown with its graded rows")
    with open(table_path, "rb") as file:
        if file.read() != prepared_bytes:
            raise Failure("starting the game rewrote an existing table file")

    _, first_level_of_run_2 = second_game(game)
    if first_level_of_run_2 == first_level_of_run_1:
        raise Failure(f"two starts of the program built the same first level {first_level_of_run_1}: "
                      "the random source is not seeded afresh")
    tap("Escape")
    wait_for(Screen.name_entry, 20, "a score above the eighth entry did not open the name entry")
    xdotool("type", "--delay", "80", "e2e Duck")
    tap("Return")
    title = wait_for(Screen.title_panel, 15, "the title did not return after the name entry")

    lines = game.lines()
    if len(lines) < 3:
        raise Failure(f"expected baddie placements and two lines of the new entry, got {lines}")
    for line in lines[:-2]:
        placement(line)
    name_field, score_text = lines[-2], lines[-1]
    if name_field != "E2E DUCK" + "." * 12:
        raise Failure(f"the name line is {name_field!r}, expected 'E2E DUCK' and twelve dots")
    if not re.fullmatch(r"[0-9]{6}", score_text) or not 0 < int(score_text) < 2000:
        raise Failure(f"the score line is {score_text!r}, expected the few points of one level")

    new_bytes, entries = read_table(key, table_path)
    expected = prepared[:rank] + [name_field + score_text] + prepared[rank:ENTRIES - 1]
    if entries != expected:
        raise Failure(f"the saved table is {entries}, expected {expected}")
    for k, old in list(enumerate(range(rank))) + [(k, k - 1) for k in range(rank + 1, ENTRIES)]:
        if new_bytes[k * 26:(k + 1) * 26] != prepared_bytes[old * 26:(old + 1) * 26]:
            raise Failure(f"record {k} of the saved file is not the old record {old} byte for byte")

    title = wait_for(lambda s: s.title_panel() and not s.table_rows_without_colour(highlighted=rank), 10,
                     f"row {rank} of the table is not highlighted in white with the other rows graded")
    top, bottom, _ = title.white_rows_of_table()
    if top < 160 + 10 * rank or bottom >= 176 + 10 * rank:
        raise Failure(f"white pixels of the table span rows {top}..{bottom}, not only the row at {160 + 10 * rank}")

    tap("Escape")
    game.expect_exit(0)


# ---------------------------------------------------------------- recorded games

FONT = os.path.join(ASSETS, "font.txt")
GAME_OVER_DIGITS_X, GAME_OVER_DIGITS_Y, GAME_OVER_SCALE = 16 + 13 * 32, 300, 4  # "Final Score: " then six digits


def glyphs():
    """The font's glyphs by character, each as 16 rows of 8 booleans."""
    found, code, rows = {}, None, []
    with open(FONT, encoding="ascii") as file:
        for line in file:
            line = line.rstrip("\n")
            if line.startswith("@"):
                code, rows = int(line[1:]), []
            elif code is not None and line and line[0] in ".#":
                rows.append([cell == "#" for cell in line.replace(" ", "")])
                if len(rows) == 16:
                    for k in range(len(rows[0]) // 8):
                        found[chr(code + k)] = [row[8 * k:8 * k + 8] for row in rows]
    return found


def game_over_score(screen):
    """The six digits of the game-over screen's "Final Score", read through the font's glyphs."""
    digits = {c: g for c, g in glyphs().items() if c.isdigit()}
    ink = screen.mask(YELLOW)
    text = ""
    for k in range(6):
        left = GAME_OVER_DIGITS_X + 8 * GAME_OVER_SCALE * k
        seen = [[bool(ink[GAME_OVER_DIGITS_Y + GAME_OVER_SCALE * r + 2, left + GAME_OVER_SCALE * c + 2])
                 for c in range(8)] for r in range(16)]
        matches = [d for d, glyph in digits.items() if glyph == seen]
        if len(matches) != 1:
            raise Failure(f"digit {k + 1} of the game-over score matches no digit of the font")
        text += matches[0]
    return int(text)


def shots_until(done, seconds, message):
    """Screenshots one after another, until done(screen) is true of one: those before it, and that one."""
    shots, end = [], time.monotonic() + seconds
    while True:
        screen = Screen()
        if done(screen):
            return shots, screen
        if time.monotonic() > end:
            raise Failure(message)
        shots.append(screen.pixels)


def same_frame(live, watched):
    """Whether a watched screenshot equals a live one of the field pixel for pixel."""
    seen = {shot.tobytes() for shot in live if Screen(shot).field_in_place()}
    matches = sum(shot.tobytes() in seen for shot in watched)
    print(f"{matches} of {len(watched)} watched frames are among {len(seen)} live frames of the field")
    return matches > 0


def recorded_game(binary, work):
    """A game played with keys is recorded in replays/; --verify gives the score of the game-over screen;
    --replay shows the very frames of the death; the title's R plays the table's recorded game."""
    key = cipher_key(binary)
    game = Game(binary, work, "1")
    games.append(game)
    intro_then_title(game)
    second_game(game)  # until the duck has an egg
    tap("Escape")
    dying, over = shots_until(Screen.game_over, 20, "Escape did not lead to the game-over screen")
    shown = game_over_score(over)
    if shown <= 0:
        raise Failure(f"the game-over screen shows {shown}, but the duck had an egg")
    wait_for(Screen.title_panel, 15, "the title did not return after the game-over screen")
    tap("Escape")
    game.expect_exit(0)

    folder = os.path.join(work, "replays")
    recorded = sorted(name for name in os.listdir(folder) if name.endswith(".plr"))
    if len(recorded) != 1 or "index.txt" not in os.listdir(folder):
        raise Failure(f"replays/ holds {sorted(os.listdir(folder))}, expected one game and the index")
    path = os.path.join(folder, recorded[0])

    verified = subprocess.run([binary, "--verify", path], capture_output=True, text=True, timeout=30)
    match = re.fullmatch(r'\{"score": ([0-9]+), "level": 1, "frames": ([0-9]+), .*\}\n', verified.stdout)
    if verified.returncode != 0 or not match:
        raise Failure(f"--verify exited {verified.returncode}: {verified.stdout!r} {verified.stderr!r}")
    if int(match[1]) != shown:
        raise Failure(f"--verify gives score {match[1]}, the game-over screen showed {shown}")

    # The recording in the window: one of its frames of the death is one of the live game's.
    watch = Game(binary, work, "replay")
    games.append(watch)
    watch.start_with(["--replay", path])
    watched, _ = shots_until(lambda s: watch.process.poll() is not None, 120, "--replay did not end")
    watch.expect_exit(0)
    if not same_frame(dying, watched):
        raise Failure(f"none of {len(watched)} frames of --replay equals one of {len(dying)} live frames of the death")

    # The title's R: a table whose best row is linked to the recorded game plays it.
    entry = plain_entry("E2E REPLAY", shown)
    write_table(key, os.path.join(work, HISCORE_FILE), [entry] + [plain_entry("ZERO", 0)] * (ENTRIES - 1))
    with open(os.path.join(folder, "index.txt"), "w", encoding="ascii") as file:
        file.write(f"{recorded[0]} {entry.encode('ascii').hex()}\n")
    game = Game(binary, work, "2")
    games.append(game)
    intro_then_title(game)
    tap("r")
    wait_for(lambda s: not s.title_panel(), 10, "R on the title did not play the table's recorded game")
    watched, _ = shots_until(Screen.title_panel, 120, "the title did not return after the watched game")
    if not same_frame(dying, watched):
        raise Failure(f"none of {len(watched)} frames watched from the title equals one of the live death's")
    tap("Escape")
    game.expect_exit(0)


# ---------------------------------------------------------------- the pause


def paused(screen):
    """The pause screen: PAUSED in yellow, big, across the middle of the screen."""
    return screen.count(YELLOW, 200, 170, 240, 70) > 1000


def held_still(seconds):
    """Two screenshots the given seconds apart; the second, when both are the same picture."""
    first = Screen()
    time.sleep(seconds)
    second = Screen()
    if not np.array_equal(first.pixels, second.pixels):
        raise Failure(f"the paused screen changed within {seconds} s")
    return second


def other_window():
    """A window of another program, and its id. It lies over the status panel only: over the field it could
    hide the duck, which the test looks for while the window is still there."""
    process = subprocess.Popen(["xev", "-name", "other program", "-geometry", "160x64+0+0"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    found = subprocess.run(["xdotool", "search", "--sync", "--name", "^other program$"],
                           capture_output=True, text=True, timeout=20).stdout.split()
    if not found:
        process.kill()
        raise Failure("the other program opened no window")
    return process, found[0]


def pause(binary, work):
    """P pauses play: the last frame stays, dimmed, with PAUSED, until P plays on. Another window taking the
    keyboard pauses too, and the game stays paused when the keyboard comes back, until P."""
    game = Game(binary, work, "pause")
    games.append(game)
    intro_then_title(game)
    playing, _ = start_level("Control_L")
    duck = playing.duck()

    tap("p")
    wait_for(paused, 5, "P during play did not pause")
    still = held_still(2)
    if still.pixels.mean() > 0.6 * playing.pixels.mean():
        raise Failure(f"the paused frame is not dimmed (mean {still.pixels.mean():.1f}, in play {playing.pixels.mean():.1f})")
    tap("p")
    wait_for(lambda s: not paused(s) and s.duck() == duck, 5, "P did not play on")

    process, window = other_window()
    try:
        xdotool("windowfocus", "--sync", window)
        wait_for(paused, 5, "the game did not pause when another window took the keyboard")
        game_window = subprocess.run(["xdotool", "search", "--name", "^Plinx$"], capture_output=True, text=True).stdout.split()[0]
        xdotool("windowfocus", "--sync", game_window)
        still = held_still(1)
        if not paused(still):
            raise Failure("the game played on by itself when the keyboard came back")
        tap("p")
        wait_for(lambda s: not paused(s) and s.duck() == duck, 5, "P did not play on after the other window")
    finally:
        process.kill()
        process.wait()
    tap("Escape")
    wait_for(Screen.game_over, 20, "Escape did not lead to the game-over screen")


# ---------------------------------------------------------------- names planted in a shared folder

VICTIM_BYTES = b"precious data of the user\n"
START_LIMIT = 1.0  # seconds from the game's window to its title screen, the intro skipped


def plant_pipe(folder, name):
    os.mkfifo(os.path.join(folder, name))


def plant_link(folder, name, target):
    os.symlink(target, os.path.join(folder, name))


def plant_file(folder, name, data):
    with open(os.path.join(folder, name), "wb") as file:
        file.write(data)


# name, planting (folder, victim, nowhere), whether the game reads no table there and keeps what is there
PLANTED_NAMES = [
    ("pipe", lambda f, v, n: plant_pipe(f, HISCORE_FILE), True),
    ("link to a pipe", lambda f, v, n: (plant_pipe(f, "pipe"), plant_link(f, HISCORE_FILE, "pipe")), True),
    ("folder", lambda f, v, n: os.mkdir(os.path.join(f, HISCORE_FILE)), True),
    ("device", lambda f, v, n: plant_link(f, HISCORE_FILE, "/dev/zero"), True),
    ("link to the player's file", lambda f, v, n: plant_link(f, HISCORE_FILE, v), False),
    ("link to no file yet", lambda f, v, n: plant_link(f, HISCORE_FILE, n), False),
    ("link at the old temporary name", lambda f, v, n: plant_link(f, HISCORE_FILE + ".tmp", v), False),
    ("leftover temporary", lambda f, v, n: plant_file(f, HISCORE_FILE + ".tmp", b"half a table"), False),
]


def kind_of(path):
    """What stands at a name, links not followed: its mode bits of type, or None."""
    try:
        return os.lstat(path).st_mode & 0o170000
    except FileNotFoundError:
        return None


def folder_names(folder):
    return sorted(n for n in os.listdir(folder) if not n.startswith(("stdout-", "stderr-")))


class PixelReader:
    """Single pixels read straight from the X server, a few milliseconds each: quick enough to time a start
    to the frame, where a whole screenshot takes a quarter of a second."""

    def __init__(self):
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype, x11.XOpenDisplay.argtypes = ctypes.c_void_p, [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype, x11.XDefaultRootWindow.argtypes = ctypes.c_ulong, [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.c_void_p
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XGetPixel.restype, x11.XGetPixel.argtypes = ctypes.c_ulong, [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        self.x11 = x11
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            raise Failure("cannot open the X display to read pixels")
        self.root = x11.XDefaultRootWindow(self.display)

    def pixel(self, x, y):
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        image = self.x11.XGetImage(self.display, self.root, x, y, 1, 1, all_planes, z_pixmap)
        if not image:
            raise Failure("cannot read a pixel of the screen")
        value = self.x11.XGetPixel(image, 0, 0)
        self.x11.XDestroyImage(image)
        return (value >> 16) & 255, (value >> 8) & 255, value & 255


def start_to_title(game, folder, pixels):
    """Launches the game and presses Escape as soon as its window shows, to skip the intro. Returns the
    seconds from the launch to the window, and from the window to the title's panel."""
    launched = time.monotonic()
    environment = dict(os.environ, SDL_AUDIODRIVER="dummy")
    with open(game.path("stdout"), "wb") as out, open(game.path("stderr"), "wb") as err:
        game.process = subprocess.Popen([game.binary], cwd=folder, env=environment, stdout=out, stderr=err)
    while True:
        found = subprocess.run(["xdotool", "search", "--name", "^Plinx$"], capture_output=True, text=True).stdout.split()
        if found:
            break
        if time.monotonic() - launched > 20:
            raise Failure(f"game {game.tag} opened no Plinx window")
        time.sleep(0.02)
    shown = time.monotonic()
    subprocess.run(["xdotool", "windowfocus", found[0]], capture_output=True, timeout=10)
    tap("Escape")
    while pixels.pixel(600, 420) != PANEL:
        if time.monotonic() - shown > 15:
            raise Failure("the title screen never showed after Escape")
        time.sleep(0.005)
    return shown - launched, time.monotonic() - shown


def planted_start(binary, work, tag, name, plant, kept, pixels):
    """One start in a folder with a name planted in it: the victim untouched, whatever the game cannot
    read left as it is. Returns the seconds from the window to the title."""
    folder = os.path.join(work, f"case-{tag}")
    os.mkdir(folder)
    victim, nowhere = os.path.join(work, "victim"), os.path.join(work, "nothing-here")
    with open(victim, "wb") as file:
        file.write(VICTIM_BYTES)
    plant(folder, victim, nowhere)
    table = os.path.join(folder, HISCORE_FILE)
    kind_before, names_before = kind_of(table), folder_names(folder)

    game = Game(binary, folder, tag)
    games.append(game)
    window, title = start_to_title(game, folder, pixels)
    print(f"{name}: window {window:.2f} s after the launch, then the title {title:.2f} s later")
    tap("Escape")
    game.expect_exit(0)

    with open(victim, "rb") as file:
        if file.read() != VICTIM_BYTES:
            raise Failure(f"{name}: the victim file was changed")
    if os.path.lexists(nowhere):
        raise Failure(f"{name}: a file appeared where a link pointed")
    complaints = [line for line in game.stderr().splitlines() if line.startswith("plinx:")]
    if kept:
        if kind_of(table) != kind_before:
            raise Failure(f"{name}: what stood at {HISCORE_FILE} was replaced")
        if len(complaints) != 1 or "no save will replace" not in complaints[0]:
            raise Failure(f"{name}: expected one line saying the table is not read nor replaced, got {complaints}")
    elif kind_before is None or not os.path.exists(table):
        if kind_of(table) != 0o100000:
            raise Failure(f"{name}: the first start did not write a regular {HISCORE_FILE}")
    expected_names = sorted(set(names_before) | {HISCORE_FILE})
    if folder_names(folder) != expected_names:
        raise Failure(f"{name}: the folder holds {folder_names(folder)}, expected {expected_names}")
    return title


def planted_save(binary, work):
    """A game that earns a place, in a folder where plinx.hsf links to the player's table elsewhere, a link
    stands at the old temporary name and a temporary is left over: the save writes a regular plinx.hsf
    and touches nothing else."""
    key = cipher_key(binary)
    folder = os.path.join(work, "shared")
    os.mkdir(folder)
    players_table, other = os.path.join(work, "players-table"), os.path.join(work, "victim")
    write_table(key, players_table, [plain_entry(f"ZERO{k:02d}", 0) for k in range(ENTRIES)])
    with open(players_table, "rb") as file:
        players_bytes = file.read()
    with open(other, "wb") as file:
        file.write(VICTIM_BYTES)
    plant_link(folder, HISCORE_FILE, players_table)
    plant_link(folder, HISCORE_FILE + ".tmp", other)
    plant_file(folder, HISCORE_FILE + ".k3j4h5g6f7d8.tmp", b"half a table")
    names_before = folder_names(folder)

    game = Game(binary, folder, "save")
    games.append(game)
    intro_then_title(game)
    second_game(game, len(game.lines()))
    tap("Escape")
    wait_for(Screen.name_entry, 20, "a score above a table of zeros did not open the name entry")
    xdotool("type", "--delay", "80", "planted")
    tap("Return")
    wait_for(Screen.title_panel, 15, "the title did not return after the name entry")
    tap("Escape")
    game.expect_exit(0)

    table = os.path.join(folder, HISCORE_FILE)
    if kind_of(table) != 0o100000:
        raise Failure(f"the save left {HISCORE_FILE} as something else than a regular file")
    _, entries = read_table(key, table)
    if not entries[0].startswith("PLANTED."):
        raise Failure(f"the saved table does not start with the new entry: {entries[0]!r}")
    for path, data in ((players_table, players_bytes), (other, VICTIM_BYTES)):
        with open(path, "rb") as file:
            if file.read() != data:
                raise Failure(f"the save changed {path}, which a planted link pointed at")
    if os.readlink(os.path.join(folder, HISCORE_FILE + ".tmp")) != other:
        raise Failure("the link at the old temporary name was changed")
    # Beside the table only the game's own folder of recorded games is new: the game, and its index.
    if folder_names(folder) != sorted(names_before + ["replays"]):
        raise Failure(f"after the save the folder holds {folder_names(folder)}, expected {names_before} and replays")
    recorded = folder_names(os.path.join(folder, "replays"))
    if len(recorded) != 2 or "index.txt" not in recorded or not recorded[0].endswith(".plr"):
        raise Failure(f"replays/ holds {recorded}, expected the game and its index")
    if any(line.startswith("plinx:") for line in game.stderr().splitlines()):
        raise Failure(f"the game complained: {game.stderr()}")


def planted_names(binary, work):
    pixels = PixelReader()
    for index, (name, plant, kept) in enumerate(PLANTED_NAMES):
        # A start slower than the limit is tried once more, afresh: the machine may be busy with other
        # work for a moment, but a start that waits on the file waits every time.
        title = planted_start(binary, work, f"{index}", name, plant, kept, pixels)
        if title > START_LIMIT:
            title = planted_start(binary, work, f"{index}-again", name, plant, kept, pixels)
        if title > START_LIMIT:
            raise Failure(f"{name}: the title showed {title:.2f} s after the window, more than {START_LIMIT} s")
    planted_save(binary, work)


# ---------------------------------------------------------------- the world board


class Board:
    """A plinx-scoreboard of the test's own: SQLite in a scratch folder, on a free port of the loopback."""

    def __init__(self, server, folder):
        self.server, self.folder = server, folder
        self.process, self.port = None, None
        self.log_path = os.path.join(folder, "server.log")

    def start(self):
        import socket
        if self.port is None:
            with socket.socket() as probe:
                probe.bind(("127.0.0.1", 0))
                self.port = probe.getsockname()[1]
        environment = dict(os.environ, XDG_DATA_HOME=os.path.join(self.folder, "data"))
        with open(self.log_path, "ab") as log:
            self.process = subprocess.Popen([self.server, "--listen", "127.0.0.1", "--port", str(self.port),
                                             "--data-folder", os.path.join(self.folder, "data")],
                                            env=environment, stdout=log, stderr=log)
        wait_until(lambda: self.get("health") is not None, 20, "the board server did not answer its health check")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=20)
        self.process = None

    def address(self):
        return f"http://127.0.0.1:{self.port}"

    def get(self, path):
        import json
        import urllib.request
        try:
            with urllib.request.urlopen(f"{self.address()}/api/v1/{path}", timeout=5) as answer:
                return json.load(answer)
        except OSError:
            return None

    def answered(self, request, status):
        """How many requests like "POST /api/v1/runs" the server has answered with status."""
        with open(self.log_path, encoding="latin-1") as log:
            return sum(1 for line in log if request in line and f" {status} " in line)


def wait_until(test, seconds, message):
    end = time.monotonic() + seconds
    while not test():
        if time.monotonic() > end:
            raise Failure(message)
        time.sleep(0.1)


def shows_text(screen, x, y, colour, text):
    """Whether the text is drawn at (x, y) at scale 1 in the colour, pixel for pixel of the font."""
    font, ink = glyphs(), screen.mask(colour)
    for k, character in enumerate(text):
        glyph = np.array(font[character], bool)
        if not np.array_equal(ink[y:y + 16, x + 8 * k:x + 8 * k + 8], glyph):
            return False
    return True


BOARD_ROW_X, BOARD_ROW_Y = 22, 104  # the all-time panel's first row


def board_row_text(rank, name, score):
    return f"{rank:3d} " + (name.upper() + "." * NAME_LENGTH)[:NAME_LENGTH] + " " + "%06d" % score


def play_ranked_game(game, name):
    """A game until the duck has an egg, ended with Escape; the name entered in the table. Its score, as the
    game gave it for the table."""
    second_game(game, len(game.lines()))
    tap("Escape")
    wait_for(Screen.name_entry, 20, "a score above a table of zeros did not open the name entry")
    xdotool("key", "--delay", "40", *["BackSpace"] * NAME_LENGTH)  # the name of the run's last entry
    xdotool("type", "--delay", "80", name)
    tap("Return")
    wait_for(Screen.title_panel, 15, "the title did not return after the name entry")
    return int(game.lines()[-1])


def queued_runs(work):
    folder = os.path.join(work, "runs")
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def world_board(binary, work, server, shots=None):
    """A game played with --scoreboard is verified and ranked by a board of the test's own and shown on the
    board's screen; with the board stopped a game is played and kept, and sent at the next start."""
    key = cipher_key(binary)
    board = Board(server, os.path.join(work, "board"))
    os.makedirs(board.folder)
    boards.append(board)
    board.start()
    write_table(key, os.path.join(work, HISCORE_FILE), [plain_entry("ZERO", 0)] * ENTRIES)
    arguments = ["--scoreboard", board.address()]

    game = Game(binary, work, "1")
    games.append(game)
    game.start_with(arguments)
    wait_until(lambda: board.answered("POST /api/v1/tickets", 201) >= 1, 20, "the game asked for no ticket")
    tap("Escape")
    wait_for(Screen.title_panel, 15, "the title screen never showed its panel after Escape")
    score = play_ranked_game(game, "World e2e")
    wait_until(lambda: board.answered("POST /api/v1/runs", 201) >= 1, 30, "the game's run was not taken by the board")
    ranked = board.get("boards/all-time")["runs"]
    if [(run["name"], run["score"]) for run in ranked] != [("WORLD E2E", score)]:
        raise Failure(f"the board holds {ranked}, expected WORLD E2E with the verified score {score}")
    if queued_runs(work):
        raise Failure(f"runs/ still holds {queued_runs(work)} after the board took the game")

    tap("w")
    expected = board_row_text(1, "WORLD E2E", score)
    seen = wait_for(lambda s: shows_text(s, BOARD_ROW_X, BOARD_ROW_Y, YELLOW, expected), 15,
                    f"the board's screen does not show {expected!r} in its first row")
    if shots:
        from PIL import Image
        Image.fromarray(seen.pixels).save(os.path.join(shots, "desktop-world-board.png"))
    tap("Escape")
    wait_for(Screen.title_panel, 10, "Escape on the board's screen did not return to the title")

    # The board goes away: the next game (its ticket fetched meanwhile) plays, ends and is kept.
    wait_until(lambda: board.answered("POST /api/v1/tickets", 201) >= 2, 20, "no second ticket was fetched")
    board.stop()
    offline_score = play_ranked_game(game, "Offline e2e")
    wait_until(lambda: "sent again at the next start" in game.stderr(), 40, "the failed send was not said")
    _, entries = read_table(key, os.path.join(work, HISCORE_FILE))
    if plain_entry("OFFLINE E2E", offline_score) not in entries:
        raise Failure(f"the local table {entries[:3]}... lacks the game played while the board was away")
    if len(queued_runs(work)) != 1:
        raise Failure(f"runs/ holds {queued_runs(work)}, expected the one game the board did not take")
    tap("Escape")
    game.expect_exit(0)

    # Back again: the next start sends the kept game.
    board.start()
    game = Game(binary, work, "2")
    games.append(game)
    game.start_with(arguments)
    wait_until(lambda: board.answered("POST /api/v1/runs", 201) >= 2, 30, "the kept game was not sent at the next start")
    wait_until(lambda: not queued_runs(work), 10, "the kept game stayed in runs/ after the board took it")
    best = board.get("boards/all-time")["runs"]
    if len(best) != 1 or best[0]["score"] != max(score, offline_score):
        raise Failure(f"the board holds {best}, expected this player's best of {score} and {offline_score}")
    tap("Escape")
    wait_for(Screen.title_panel, 15, "the title screen never showed after the second start")
    tap("Escape")
    game.expect_exit(0)
    with open(os.path.join(work, "plinx.player"), encoding="ascii") as file:
        player_key = file.readline().split()[-1]
    for leaked in [game.stderr(), "".join(g.stderr() for g in games)]:
        if player_key in leaked:
            raise Failure("the player key was shown on standard error")


games = []
boards = []


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("scenario", choices=["full-cycle", "planted-names", "recorded-game", "pause", "world-board"])
    parser.add_argument("game", help="the game binary")
    parser.add_argument("work", help="an empty directory to run the game in")
    parser.add_argument("--keep", help="a directory to keep the last screenshot in when a check fails")
    parser.add_argument("--server", help="the world board's server binary (world-board)")
    parser.add_argument("--shots", help="a directory to keep the board's screen in (world-board)")
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    started = time.monotonic()
    try:
        if args.scenario == "world-board":
            world_board(os.path.abspath(args.game), args.work, os.path.abspath(args.server), args.shots)
        else:
            scenario = {"full-cycle": full_cycle, "planted-names": planted_names, "recorded-game": recorded_game,
                        "pause": pause}[args.scenario]
            scenario(os.path.abspath(args.game), args.work)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        for game in games:
            for line in game.stderr().splitlines():
                print(f"game {game.tag} stderr: {line}", file=sys.stderr)
        for board in boards:
            with open(board.log_path, encoding="latin-1") as log:
                for line in log.read().splitlines()[-20:]:
                    print(f"board: {line}", file=sys.stderr)
        if args.keep:
            from PIL import Image
            Image.fromarray(Screen().pixels).save(os.path.join(args.keep, "plinx-e2e-failure.png"))
        return 1
    finally:
        for game in games:
            game.stop()
        for board in boards:
            board.stop()
    print(f"{args.scenario} passed in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
