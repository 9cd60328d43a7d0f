"""DXF files that amplify through block references, as R12 ASCII text.

Used by bench/hostile_bench.py; the small ones are also kept as regression
inputs under tests/fuzz/.
"""


def g(code, value):
    return f"{code}\n{value}\n"


def section(name, body):
    return g(0, "SECTION") + g(2, name) + body + g(0, "ENDSEC")


def block(name, body, flags=0):
    return g(0, "BLOCK") + g(8, "0") + g(2, name) + g(70, flags) + g(10, 0.0) + g(20, 0.0) + g(30, 0.0) + g(3, name) + \
        body + g(0, "ENDBLK") + g(8, "0")


def line(x1, y1, x2, y2):
    return g(0, "LINE") + g(8, "0") + g(10, x1) + g(20, y1) + g(30, 0.0) + g(11, x2) + g(21, y2) + g(31, 0.0)


def text(x, y, h, value):
    return g(0, "TEXT") + g(8, "0") + g(10, x) + g(20, y) + g(30, 0.0) + g(40, h) + g(1, value)


def dimension(name, x=0.0, y=0.0):
    return g(0, "DIMENSION") + g(8, "0") + g(2, name) + g(10, x) + g(20, y) + g(11, x) + g(21, y) + g(70, 32) + \
        g(42, 10.0)


def insert(name, x, y, cols=1, rows=1, dx=0.0, dy=0.0):
    s = g(0, "INSERT") + g(8, "0") + g(2, name) + g(10, x) + g(20, y) + g(30, 0.0)
    if cols != 1:
        s += g(70, cols) + g(44, dx)
    if rows != 1:
        s += g(71, rows) + g(45, dy)
    return s


def document(blocks, entities):
    return g(999, "hostile input") + section("HEADER", g(9, "$ACADVER") + g(1, "AC1009")) + \
        section("BLOCKS", blocks) + section("ENTITIES", entities) + g(0, "EOF")


def dimension_chain(levels, fanout):
    """Picture blocks of dimensions that each show the next one `fanout` times:
    fanout ** (levels - 1) walks of the last one when nothing bounds them."""
    blocks = ""
    for i in range(levels - 1):
        blocks += block(f"*D{i}", "".join(dimension(f"*D{i + 1}", k, k) for k in range(fanout)), 1)
    # The last picture holds only a point: nothing the reader writes out, so
    # a budget that counts only what is written never runs out.
    point = g(0, "POINT") + g(8, "0") + g(10, 0.0) + g(20, 0.0) + g(30, 0.0)
    blocks += block(f"*D{levels - 1}", point, 1)
    return document(blocks, dimension("*D0"))


def title_frame():
    """An A3 frame with a small title block: a rectangle, ruled cells, labels."""
    s = line(0, 0, 420, 0) + line(420, 0, 420, 297) + line(420, 297, 0, 297) + line(0, 297, 0, 0)
    for y in (0, 8, 16, 24, 32):
        s += line(240, y, 420, y)
    for x in (240, 270, 330, 360, 420):
        s += line(x, 0, x, 32)
    for i, (label, value) in enumerate((("图号", "HX-001"), ("名称", "支架"), ("材料", "Q235"), ("数量", "2"))):
        s += text(242, 2 + 8 * i, 3, label) + text(272, 2 + 8 * i, 3, value)
    return s


def frame_arrays(arrays, cols, rows):
    """`arrays` INSERT arrays of cols × rows title-block frames each."""
    ents = "".join(insert("FRAME", 0, k * 400.0 * rows, cols, rows, 500.0, 400.0) for k in range(arrays))
    return document(block("FRAME", title_frame()), ents)


def near_coincident_frames(copies, step):
    """One array of title-block frames placed `step` apart: copies of one
    sheet drawn over each other, not a row of sheets."""
    return document(block("FRAME", title_frame()), insert("FRAME", 0, 0, copies, 1, step, 0))


def write(path, text_):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text_)
