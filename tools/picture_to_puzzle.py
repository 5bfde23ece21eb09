"""Turns a picture into a line-solvable puzzle: shared by make_properties.py.

A picture is scaled to N x N cells; a cell is a tile when enough of it is
opaque. The line solver of tilvora-tool ("puzzles solve", kept running as a
child process) decides whether line logic alone reaches the solution; when it
does not, cells the solver could not decide and whose coverage lies closest
to the threshold are flipped, one at a time, keeping the flip that leaves the
fewest undecided cells.
"""

import subprocess

import numpy as np
from PIL import Image, ImageDraw, ImageFont

EMOJI_FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
SUPERSAMPLE = 12


class Solver:
    def __init__(self, tool):
        self.process = subprocess.Popen([tool, "puzzles", "solve"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.cache = {}
        self.line_solves = {}

    def ask(self, solution):
        """solution: N x N numpy array [y, x] of 0/1. Returns (solved, sweeps, unknown cells)."""
        text = " ".join("".join(str(int(v)) for v in row) for row in solution)
        if text in self.cache:
            return self.cache[text]
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()
        words = self.process.stdout.readline().split()
        if words[0] == "solved":
            answer = (True, int(words[1]), [])
            self.line_solves[text] = int(words[2])
        else:
            cells = [tuple(int(v) for v in w.split(",")) for w in words[3:]]
            answer = (False, int(words[2]), [(y, x) for x, y in cells])
        self.cache[text] = answer
        return answer

    def difficulty(self, solution):
        """The difficulty figure of a solved grid, as puzzles check reports it:
        the lines line logic narrows until the grid is solved."""
        solved = self.ask(solution)[0]
        assert solved
        return self.line_solves[" ".join("".join(str(int(v)) for v in row) for row in solution)]

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def render_emoji(text):
    font = ImageFont.truetype(EMOJI_FONT, 109)
    image = Image.new("RGBA", (200, 200), (0, 0, 0, 0))
    ImageDraw.Draw(image).text((30, 30), text, font=font, embedded_color=True)
    box = image.getbbox()
    if box is None:
        return None
    return image.crop(box)


def cell_samples(image, size, fill=1.0):
    """Coverage (0..1) and straight colour (0..255) per cell, arrays [y, x]."""
    side = size * SUPERSAMPLE
    width, height = image.size
    scale = fill * side / max(width, height)
    scaled = image.resize((max(1, round(width * scale)), max(1, round(height * scale))),
                          Image.LANCZOS)
    canvas = Image.new("RGBA", (side, side), (0, 0, 0, 0))
    canvas.paste(scaled, ((side - scaled.size[0]) // 2, (side - scaled.size[1]) // 2))
    pixels = np.asarray(canvas, dtype=np.float64) / 255.0
    alpha = pixels[:, :, 3:4]
    premultiplied = pixels[:, :, :3] * alpha
    blocks = lambda a: a.reshape(size, SUPERSAMPLE, size, SUPERSAMPLE, -1).mean(axis=(1, 3))
    coverage = blocks(alpha)[:, :, 0]
    colour = blocks(premultiplied) / np.maximum(blocks(alpha), 1e-6) * 255.0
    return coverage, colour


def picture_colours(palette, shades):
    """Every drawable colour: (value, rgb) for cel t and shade s."""
    result = []
    for t, (_, rgb) in enumerate(palette):
        for s in range(shades):
            level = (2 * shades - s) * 255 // (2 * shades)
            result.append((t * shades + s, np.array([c * level // 255 for c in rgb], dtype=np.float64)))
    return result


def nearest_colour(rgb, colours):
    best, best_distance = 0, None
    for value, candidate in colours:
        r_mean = (rgb[0] + candidate[0]) / 2
        d = rgb - candidate
        distance = (2 + r_mean / 256) * d[0] ** 2 + 4 * d[1] ** 2 + (2 + (255 - r_mean) / 256) * d[2] ** 2
        if best_distance is None or distance < best_distance:
            best, best_distance = value, distance
    return best


def clue_count(line):
    runs, inside = 0, False
    for v in line:
        if v and not inside:
            runs += 1
        inside = bool(v)
    return runs


def most_clues(solution):
    return max(max(clue_count(row) for row in solution), max(clue_count(col) for col in solution.T))


def touches_same(grid, cell):
    """Whether a cell has an edge neighbour (or the border, for a hole) of its own kind:
    retouches that grow or dent the outline look better than stray dots."""
    y, x = cell
    size = grid.shape[0]
    for ny, nx in ((y - 1, x), (y + 1, x), (y, x - 1), (y, x + 1)):
        if not (0 <= ny < size and 0 <= nx < size):
            if grid[y, x] == 0:
                return True
        elif grid[ny, nx] == grid[y, x]:
            return True
    return False


def repair(solution, coverage, threshold, solver, max_flips, trials=14):
    """Flips undecided cells until line logic solves the grid; None when it cannot."""
    solution = solution.copy()
    flips = 0
    solved, sweeps, unknown = solver.ask(solution)
    while not solved:
        if flips >= max_flips:
            return None
        candidates = sorted(unknown, key=lambda c: (abs(coverage[c] - threshold), c))[:trials]
        best = None
        for cell in candidates:
            trial = solution.copy()
            trial[cell] = 1 - trial[cell]
            if trial.sum() == 0:
                continue
            answer = solver.ask(trial)
            key = (0 if touches_same(trial, cell) else 1, 0 if answer[0] else len(answer[2]),
                   abs(coverage[cell] - threshold))
            if best is None or key < best[0]:
                best = (key, trial, answer)
        if best is None:
            return None
        solution = best[1]
        solved, sweeps, unknown = best[2]
        flips += 1
    return solution, sweeps, flips


def make_puzzle(image, size, solver, colours, max_clues, max_flips=None, harder_than=None):
    """Best puzzle of a picture: dict with solution, picture, sweeps, flips; or a reason text.
    With harder_than, only a grid whose difficulty figure exceeds it is taken
    (every scale and threshold is tried for one)."""
    if max_flips is None:
        max_flips = max(2, size // 3)
    best = None
    reasons = []
    for fill in (1.0, 0.92, 0.84):
        if fill == 0.84 and harder_than is None:
            break
        coverage, colour = cell_samples(image, size, fill)
        for threshold in (0.5, 0.42, 0.58, 0.35):
            solution = (coverage >= threshold).astype(np.int64)
            if solution.sum() == 0:
                reasons.append("no opaque cell at threshold %.2f" % threshold)
                continue
            repaired = repair(solution, coverage, threshold, solver, max_flips)
            if repaired is None:
                solved, _, unknown = solver.ask(solution)
                reasons.append("line logic leaves %d cells undecided at threshold %.2f"
                               % (len(unknown), threshold))
                continue
            grid, sweeps, flips = repaired
            if most_clues(grid) > max_clues:
                reasons.append("a line needs more than %d clues" % max_clues)
                continue
            if harder_than is not None and solver.difficulty(grid) <= harder_than:
                reasons.append("difficulty not above %d" % harder_than)
                continue
            score = (flips, 0 if fill == 1.0 else 1)
            if best is None or score < best[0]:
                best = (score, grid, sweeps, flips, coverage, colour)
            if flips == 0:
                break
        if best is not None and best[3] == 0:
            break
    if best is None:
        return "; ".join(dict.fromkeys(reasons)) or "no usable cells"
    _, grid, sweeps, flips, coverage, colour = best
    picture = np.full((size, size), -1, dtype=np.int64)
    for y in range(size):
        for x in range(size):
            if grid[y, x]:
                picture[y, x] = nearest_colour(cell_colour(colour, coverage, grid, y, x), colours)
    return {"solution": grid, "picture": picture, "sweeps": sweeps, "flips": flips}


def cell_colour(colour, coverage, grid, y, x):
    """A cell's own colour, or for a nearly empty cell the colour of its most covered neighbour."""
    if coverage[y, x] >= 0.15:
        return colour[y, x]
    size = grid.shape[0]
    best = None
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            ny, nx = y + dy, x + dx
            if 0 <= ny < size and 0 <= nx < size and (best is None or coverage[ny, nx] > coverage[best]):
                best = (ny, nx)
    return colour[best]


def likeness(a, b):
    """How alike two solutions look, as puzzles check measures it: both scaled
    (nearest cell) to the larger size, the largest share of equal cells over
    the eight turns and mirror images of b."""
    size = max(a.shape[0], b.shape[0])
    index_a = np.arange(size) * a.shape[0] // size
    index_b = np.arange(size) * b.shape[0] // size
    a = a[np.ix_(index_a, index_a)] != 0
    best = 0.0
    for turn in range(4):
        turned = np.rot90(b, turn)
        for view in (turned, turned[:, ::-1]):
            scaled = view[np.ix_(index_b, index_b)] != 0
            best = max(best, float((scaled == a).mean()))
    return best
