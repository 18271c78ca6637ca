"""Where the parts of the saver's picture lie in a screenshot: the clock's
digits and the nest of rings and balls.  Every viewer shows the 800 x 600
composition scaled by s = min(W / 800, H / 600) about its centre, so a
part's box in a W x H picture is its design box scaled by s.

Pictures are (width, height, rgb bytes), as harness.read_ppm gives them.
"""

DESIGN = (800, 600)
# The clock's block "00:00:00" at the design size: x 300 ... 508, y 550 ...
# 573.2.
CLOCK_BLOCK = (300, 550, 508, 573.2)
# Its text starts at the block's left edge; each character takes the font's
# 30-pixel cell and 3 pixels of spacing, at the text's scale of 0.8.
CLOCK_ADVANCE = 26.4
CLOCK_CELL = 24.0
# The rings and balls at the design size (800 x 600 at 96 pixels per inch),
# as nest_box measures them, over every pose a run reaches (every tick of a
# whole swing; the render test NestSpan.TheNestSpansItsWidthInEveryPose
# draws them all): they span at least this wide and never wider, about
# x = 400.  The span follows the pose: the tilted rings and the balls riding
# them turn in and out of the picture's plane.
NEST_WIDTH = (414, 516)
# How far the middle of that span strays from x = 400 at most, over the
# same poses: the widest part of the nest swings to one side and back.
NEST_OFF_CENTRE = 49


def design_fit(width, height):
    """(scale, x offset, y offset): design pixel (x, y) lands at
    (x offset + scale * x, y offset + scale * y)."""
    s = min(width / DESIGN[0], height / DESIGN[1])
    return s, width / 2 - s * DESIGN[0] / 2, height / 2 - s * DESIGN[1] / 2


def scene_scale(width, height, dpi):
    """How much larger than at the design size the scene's rings and balls
    are drawn in a width x height viewer on a display of dpi pixels per
    inch: the fit's scale, and the lens's field of view narrows as the
    display's resolution grows above the design's 96 (the clock, drawn in
    pixels, takes the fit's scale alone)."""
    return design_fit(width, height)[0] * dpi / 96


def scaled_box(box, width, height):
    s, ox, oy = design_fit(width, height)
    x0, y0, x1, y1 = box
    return ox + s * x0, oy + s * y0, ox + s * x1, oy + s * y1


def _clock_ink(r, g, b):
    # The glyphs' light blue (114, 155, 255) with what the additive layers
    # put over it: blue well above red, and red well above that of the
    # slabs' rays (0, 119, 255); stars and balls are grey or white.
    return b >= 180 and 70 <= r <= b - 50 and g >= r


def clock_box(picture, region=None):
    """The box (x0, y0, x1, y1), inclusive, of the clock's ink within region
    (x0, y0, x1, y1; the whole picture by default), and how many pixels it
    has; (None, 0) when there is none."""
    width, height, pixels = picture
    rx0, ry0, rx1, ry1 = region or (0, 0, width - 1, height - 1)
    box, count = None, 0
    for y in range(max(ry0, 0), min(ry1, height - 1) + 1):
        row = pixels[3 * y * width:3 * (y + 1) * width]
        for x in range(max(rx0, 0), min(rx1, width - 1) + 1):
            r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
            if _clock_ink(r, g, b):
                count += 1
                box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x),
                                                        max(box[3], y))
    return box, count


def clock_cells(count, width, height):
    """The boxes (x0, y0, x1, y1; inclusive, a pixel of margin) of the
    first count character cells of the clock's text in a width x height
    picture."""
    s, ox, oy = design_fit(width, height)
    x0, y0, _, y1 = CLOCK_BLOCK
    top, bottom = int(oy + s * y0) - 1, int(oy + s * y1) + 2
    boxes = []
    for i in range(count):
        left = ox + s * (x0 + CLOCK_ADVANCE * i)
        boxes.append((int(left) - 1, top, int(left + s * CLOCK_CELL) + 2, bottom))
    return boxes


# The glyphs' colour at full cover, as the clock alone on black shows it.
CLOCK_INK = (114, 155, 255)


def _glyph_core(r, g, b):
    # The glyphs' colour with at most a sixth of what lies behind showing
    # through, as it is over the slabs' rays (0, 119, 255), the dark sky or
    # a star; the glows of the flyers and the flare are paler or purple.
    return 97 <= r <= 130 and 140 <= g <= 195 and b >= 230 and 30 <= g - r <= 75


def clock_mismatch(shot, drawn):
    """How far the clock's characters in shot are from those in drawn, the
    renderer's picture of the expected clock text alone on black at the same
    size, cell by character cell from the text's start to the picture's
    right edge.  In each cell a pixel differs where drawn has the
    glyph at full cover (red at least 85 % of the ink's) and shot has less
    of the ink's colour in any channel, or where drawn has no glyph (red at
    most an eighth of the ink's) and shot has the ink's colour at full
    cover; their count as a share of the cell's full-cover pixels in drawn
    (at least 45 at the design size); the worst cell's share.  About 0 for the
    same text over whatever scene, near 1 or more for a character that is
    another one or missing."""
    width, height, shot_pixels = shot
    if (drawn[0], drawn[1]) != (width, height):
        raise ValueError("pictures of %dx%d and %dx%d" % (width, height, drawn[0], drawn[1]))
    drawn_pixels = drawn[2]
    s, ox, _ = design_fit(width, height)
    cells = clock_cells(int((width - ox - s * CLOCK_BLOCK[0]) / (s * CLOCK_ADVANCE)) + 1, width, height)
    full, none = 0.85 * CLOCK_INK[0], CLOCK_INK[0] / 8
    # At the design size a digit has 38 ("1") to 94 ("8") full-cover pixels;
    # a glow passing behind a cell may have a few of the ink's colour.
    floor = 45 * s * s
    worst = 0.0
    for x0, y0, x1, y1 in cells:
        core = differ = 0
        for y in range(max(y0, 0), min(y1, height - 1) + 1):
            for x in range(max(x0, 0), min(x1, width - 1) + 1):
                i = 3 * (y * width + x)
                dr, dg, db = drawn_pixels[i], drawn_pixels[i + 1], drawn_pixels[i + 2]
                sr, sg, sb = shot_pixels[i], shot_pixels[i + 1], shot_pixels[i + 2]
                if dr >= full:
                    core += 1
                    # What lies behind only adds to the glyph's colour.
                    if sr < dr - 20 or sg < dg - 20 or sb < db - 20:
                        differ += 1
                elif dr <= none and _glyph_core(sr, sg, sb):
                    differ += 1
        worst = max(worst, differ / max(core, floor))
    return worst


def nest_box(picture, cell=None, lone_cells=False):
    """The box of the rings and balls: the cells (cell x cell pixels, about
    a hundredth of the picture's height) mostly of their lit white, so that
    the stars, a few pixels each, do not count, and of those only the cells
    with another such cell beside them (of the eight around): a star over a
    bright ray of the slabs whitens a lone cell anywhere, while the balls
    and the rings' lit stretches are several cells.  With lone_cells the
    lone ones count too.  None when there is none."""
    width, height, pixels = picture
    cell = cell or max(2, height // 100)
    white_cells = set()
    for cy in range(0, height - cell + 1, cell):
        for cx in range(0, width - cell + 1, cell):
            white = 0
            for y in range(cy, cy + cell):
                row = pixels[3 * (y * width + cx):3 * (y * width + cx + cell)]
                white += sum(1 for i in range(0, len(row), 3)
                             if row[i] >= 150 and row[i + 1] >= 150 and row[i + 2] >= 150)
            if white * 2 >= cell * cell:
                white_cells.add((cx // cell, cy // cell))
    box = None
    for i, j in white_cells:
        if not lone_cells and not any((i + di, j + dj) in white_cells
                                      for di in (-1, 0, 1) for dj in (-1, 0, 1) if di or dj):
            continue
        cx, cy = i * cell, j * cell
        box = (cx, cy, cx + cell - 1, cy + cell - 1) if box is None else (
            min(box[0], cx), min(box[1], cy), max(box[2], cx + cell - 1), max(box[3], cy + cell - 1))
    return box


def grid_brightness(picture, box, columns, rows):
    """Mean brightness (r + g + b) of each cell of a columns x rows grid
    laid over box (x0, y0, x1, y1, edges in pixels), row by row."""
    width, height, pixels = picture
    x0, y0, x1, y1 = box
    means = []
    for j in range(rows):
        for i in range(columns):
            cx0 = int(round(x0 + (x1 - x0) * i / columns))
            cx1 = max(cx0 + 1, int(round(x0 + (x1 - x0) * (i + 1) / columns)))
            cy0 = int(round(y0 + (y1 - y0) * j / rows))
            cy1 = max(cy0 + 1, int(round(y0 + (y1 - y0) * (j + 1) / rows)))
            total = n = 0
            for y in range(max(cy0, 0), min(cy1, height)):
                row = pixels[3 * (y * width + max(cx0, 0)):3 * (y * width + min(cx1, width))]
                total += sum(row)
                n += len(row) // 3
            means.append(total / n if n else 0)
    return means


def correlation(a, b):
    """Pearson's correlation of two equally long lists of numbers."""
    n = len(a)
    ma, mb = sum(a) / n, sum(b) / n
    cov = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    va = sum((x - ma) ** 2 for x in a)
    vb = sum((y - mb) ** 2 for y in b)
    return cov / (va * vb) ** 0.5 if va and vb else 0.0


def same_picture_scaled(design, other, columns=16, rows=12):
    """How alike the design-size picture and another size's picture are,
    the latter's scaled design box laid over the former's whole: the
    correlation of their grids' brightness (1 alike, about 0 unrelated)."""
    width, height, _ = other
    return correlation(grid_brightness(design, (0, 0) + DESIGN, columns, rows),
                       grid_brightness(other, scaled_box((0, 0) + DESIGN, width, height), columns, rows))
