#!/usr/bin/env python3
"""Expected vertices of the text outline pass, worked out in single precision apart from the
component's code: every operation is done in double and rounded to float32, which gives the
float32 result of +, -, *, / and sqrt exactly. Writes DrazelTextOutLine_ymbar_golden.inc, which
the outline test includes; run it again after changing a case:
    python3 scene/tests/outline_golden.py > scene/tests/DrazelTextOutLine_ymbar_golden.inc
"""
import math
import struct


def f(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def add(a, b):
    return f(a + b)


def sub(a, b):
    return f(a - b)


def mul(a, b):
    return f(a * b)


def div(a, b):
    return f(a / b)


def length(v):
    return f(math.sqrt(add(mul(v[0], v[0]), mul(v[1], v[1]))))


def normalized(v):
    m = length(v)
    return (div(v[0], m), div(v[1], m)) if m > f(1e-5) else (0.0, 0.0)


def dot(a, b):
    return add(mul(a[0], b[0]), mul(a[1], b[1]))


def vsub(a, b):
    return (sub(a[0], b[0]), sub(a[1], b[1]))


def vmin(a, b):
    return (a[0] if a[0] < b[0] else b[0], a[1] if a[1] < b[1] else b[1])


def vmax(a, b):
    return (a[0] if a[0] > b[0] else b[0], a[1] if a[1] > b[1] else b[1])


def trunc_int32(x):
    return float(int(x))  # every product below is well inside the int32 range


SCALE_WITH_SCREEN, CONSTANT_PIXEL, CONSTANT_PHYSICAL = 1, 0, 2
OVERLAY, CAMERA, WORLD = 0, 1, 2
# Where the canvas is: the root above the text; the root above a nested canvas (with a scaler
# of its own) above the text; on the text's own object, with nothing above.
ABOVE, NESTED, ON_OWN_OBJECT = 0, 1, 2


def compensation(case):
    """The function that scale-compensates component j of a value."""
    canvas = case["canvas"]
    # The text's own object is not examined for a canvas, only its parents.
    if canvas is None or canvas["mode"] is None or canvas["placement"] == ON_OWN_OBJECT:
        return lambda c, j: c
    W, H = f(case["screen"][0]), f(case["screen"][1])
    Rx, Ry = f(canvas["reference"][0]), f(canvas["reference"][1])
    ratio = div(Ry, H) if div(W, H) >= div(Rx, Ry) else div(Rx, W)
    L = case["lossy"]
    S = canvas["rootScale"]
    mode, render = canvas["mode"], canvas["render"]
    if mode == SCALE_WITH_SCREEN and render == OVERLAY:
        return lambda c, j: div(div(c, L[j]), ratio)
    if mode == SCALE_WITH_SCREEN:
        return lambda c, j: mul(div(c, L[j]), S[j])
    if mode == CONSTANT_PIXEL:
        return lambda c, j: div(c, L[j])
    return lambda c, j: c


def outline(case):
    d = f(case["distance"])
    color = [f(c) for c in case["color"]]
    comp = compensation(case)
    out = []
    verts = [((f(p[0]), f(p[1])), (f(t[0]), f(t[1]))) for p, t in case["vertices"]]
    for i in range(0, len(verts) - 2, 3):
        (pA, tA), (pB, tB), (pC, tC) = verts[i], verts[i + 1], verts[i + 2]
        e1 = normalized(vsub(pB, pA))
        e2 = normalized(vsub(pC, pB))
        if abs(dot(e1, (1.0, 0.0))) > abs(dot(e2, (1.0, 0.0))):
            edgeX, edgeY, uvX, uvY = vsub(pB, pA), vsub(pC, pB), vsub(tB, tA), vsub(tC, tB)
        else:
            edgeX, edgeY, uvX, uvY = vsub(pC, pB), vsub(pB, pA), vsub(tC, tB), vsub(tB, tA)
        uvMin = vmin(tA, vmin(tB, tC))
        uvMax = vmax(tA, vmax(tB, tC))
        posMin = [min3(pA[k], pB[k], pC[k], lambda a, b: a if a < b else b) for k in (0, 1)]
        posMax = [min3(pA[k], pB[k], pC[k], lambda a, b: a if a > b else b) for k in (0, 1)]
        centre = [mul(add(posMin[k], posMax[k]), 0.5) for k in (0, 1)]
        tangent = (comp(uvMin[0], 0), comp(uvMin[1], 1), comp(uvMax[0], 2), uvMax[1])
        normal = (comp(color[0], 0), comp(color[1], 1), comp(color[2], 2))
        lenX, lenY = length(edgeX), length(edgeY)
        sx = 1.0 if dot(edgeX, (1.0, 0.0)) > 0 else -1.0
        sy = 1.0 if dot(edgeY, (0.0, 1.0)) > 0 else -1.0
        for p, t in (verts[i], verts[i + 1], verts[i + 2]):
            xOff = d if p[0] > centre[0] else -d
            yOff = d if p[1] > centre[1] else -d
            position = (add(p[0], xOff), add(p[1], yOff), 0.0)
            gx = [mul(mul(div(uvX[k], lenX), xOff), sx) for k in (0, 1)]
            gy = [mul(mul(div(uvY[k], lenY), yOff), sy) for k in (0, 1)]
            uv0 = tuple(add(add(t[k], gx[k]), gy[k]) for k in (0, 1))
            du, dv = sub(uv0[0], t[0]), sub(uv0[1], t[1])
            packed = add(f(trunc_int32(mul(abs(du), 1000000.0))), abs(dv))
            out.append((position, normal, tangent, uv0, (packed, color[3])))
    return out


def min3(a, b, c, two):
    return two(a, two(b, c))


def lit(x):
    if x == 0:
        return "-0.0f" if math.copysign(1, x) < 0 else "0.0f"
    return float.hex(f(x)) + "f"


def vec(values):
    return "{" + ", ".join(lit(v) for v in values) + "}"


# A glyph quad as the text lays it out: corners clockwise from the top left, triangles
# (0, 1, 2) and (2, 3, 0), here written out as the triangle list.
TL, TR, BR, BL = ((-3.3, 6.9), (0.1, 0.7)), ((4.7, 6.9), (0.3, 0.7)), ((4.7, -1.1), (0.3, 0.2)), ((-3.3, -1.1), (0.1, 0.2))
QUAD = [TL, TR, BR, BR, BL, TL]
ONE_TRIANGLE = [TL, TR, BR]
# A second glyph of another size and place in the texture, and two quads that are not rectangles:
# one with a rectangle's corners but a texture corner moved, one with a corner moved. A glyph's
# second triangle shares the first's arithmetic only where that gives the same bits.
TL2, TR2, BR2, BL2 = ((5.5, 7.25), (0.5, 0.9)), ((9.5, 7.25), (0.6, 0.9)), ((9.5, 0.25), (0.6, 0.65)), ((5.5, 0.25), (0.5, 0.65))
TWO_GLYPHS = QUAD + [TL2, TR2, BR2, BR2, BL2, TL2]
TEXTURE_MOVED = [TL, TR, BR, BR, (BL[0], (0.15, 0.2)), TL]
CORNER_MOVED = [TL, TR, BR, BR, ((-2.8, -1.1), BL[1]), TL]
COLOR = (0.2, 0.4, 0.6, 0.8)
LOSSY = (2.0, 0.5, 4.0)  # the text's world scale: its parent's (the root canvas's) times its own


def canvas(mode, render, reference=(1280, 720), rootScale=(1.0, 1.0, 1.0), placement=ABOVE):
    return {"mode": mode, "render": render, "reference": reference, "rootScale": rootScale, "placement": placement}


CASES = [
    # name, vertices, distance, colour, world scale, canvas, screen
    ("glyph quad without a canvas", QUAD, 1.5, COLOR, (1, 1, 1), None, (1920, 1080)),
    ("two glyphs under a screen-size scaler", TWO_GLYPHS, 1.0, COLOR, LOSSY, canvas(SCALE_WITH_SCREEN, OVERLAY),
     (2400, 1080)),
    ("quads that are not rectangles", TEXTURE_MOVED + CORNER_MOVED, 1.5, COLOR, LOSSY, canvas(CONSTANT_PIXEL, WORLD),
     (2400, 1080)),
    ("edges of equal slant take the second", [((0, 0), (0.25, 0.5)), ((1, 1), (0.5, 0.75)), ((2, 0), (0.75, 0.5))],
     0.75, COLOR, (1, 1, 1), None, (1920, 1080)),
    ("vertices on the centre lines go to the negative side",
     [((0, 0), (0.1, 0.1)), ((2, 1), (0.3, 0.2)), ((1, 2), (0.2, 0.3))], 1.25, COLOR, (1, 1, 1), None, (1920, 1080)),
    ("no distance", ONE_TRIANGLE, 0.0, COLOR, (1, 1, 1), None, (1920, 1080)),
    ("screen-size scaler, overlay, wide screen", ONE_TRIANGLE, 1.0, COLOR, LOSSY,
     canvas(SCALE_WITH_SCREEN, OVERLAY), (2400, 1080)),
    ("screen-size scaler, overlay, tall screen", ONE_TRIANGLE, 1.0, COLOR, LOSSY,
     canvas(SCALE_WITH_SCREEN, OVERLAY), (1080, 1920)),
    ("screen-size scaler, overlay, the reference aspect", ONE_TRIANGLE, 1.0, COLOR, LOSSY,
     canvas(SCALE_WITH_SCREEN, OVERLAY, reference=(1333.3333740234375, 750)), (1920, 1080)),
    ("screen-size scaler, camera", ONE_TRIANGLE, 1.0, COLOR, LOSSY,
     canvas(SCALE_WITH_SCREEN, CAMERA, rootScale=(0.5, 0.25, 2.0)), (2400, 1080)),
    ("screen-size scaler, world", ONE_TRIANGLE, 1.0, COLOR, LOSSY,
     canvas(SCALE_WITH_SCREEN, WORLD, rootScale=(0.5, 0.25, 2.0)), (2400, 1080)),
    ("constant pixel size", ONE_TRIANGLE, 1.0, COLOR, LOSSY, canvas(CONSTANT_PIXEL, WORLD), (2400, 1080)),
    ("constant physical size", ONE_TRIANGLE, 1.0, COLOR, LOSSY, canvas(CONSTANT_PHYSICAL, OVERLAY), (2400, 1080)),
    ("root canvas without a scaler", ONE_TRIANGLE, 1.0, COLOR, LOSSY, canvas(None, OVERLAY), (2400, 1080)),
    ("the root canvas rules a nested one", ONE_TRIANGLE, 1.0, COLOR, LOSSY,
     canvas(CONSTANT_PIXEL, WORLD, placement=NESTED), (2400, 1080)),
    ("a canvas on the text's own object is not looked at", ONE_TRIANGLE, 1.0, COLOR, LOSSY,
     canvas(CONSTANT_PIXEL, WORLD, placement=ON_OWN_OBJECT), (2400, 1080)),
]

MODE_NAMES = {None: "kNoScaler", SCALE_WITH_SCREEN: "engine::ScaleMode::ScaleWithScreenSize",
              CONSTANT_PIXEL: "engine::ScaleMode::ConstantPixelSize",
              CONSTANT_PHYSICAL: "engine::ScaleMode::ConstantPhysicalSize"}
PLACEMENT_NAMES = {ABOVE: "Placement::Above", NESTED: "Placement::Nested", ON_OWN_OBJECT: "Placement::OnOwnObject"}
RENDER_NAMES = {OVERLAY: "engine::RenderMode::ScreenSpaceOverlay", CAMERA: "engine::RenderMode::ScreenSpaceCamera",
                WORLD: "engine::RenderMode::WorldSpace"}


def main():
    print("// Written by outline_golden.py; do not edit by hand.")
    for name, vertices, distance, color, lossy, cv, screen in CASES:
        case = {"vertices": vertices, "distance": distance, "color": color,
                "lossy": [f(v) for v in lossy], "canvas": cv, "screen": screen}
        print("{\"%s\"," % name)
        print("  %s, %s, %s," % (lit(distance), vec(color), vec(lossy)))
        if cv is None:
            print("  std::nullopt, {%d, %d}," % screen)
        else:
            mode = MODE_NAMES[cv["mode"]]
            print("  CanvasSetup{%s, %s, %s, %s, %s}, {%d, %d}," % (
                mode, RENDER_NAMES[cv["render"]], vec(cv["reference"]), vec(cv["rootScale"]),
                PLACEMENT_NAMES[cv["placement"]], *screen))
        print("  {" + ", ".join("{%s, %s}" % (vec(p), vec(t)) for p, t in vertices) + "},")
        print("  {")
        for position, normal, tangent, uv0, uv1 in outline(case):
            print("    {%s, %s, %s, %s, %s}," % (vec(position), vec(normal), vec(tangent), vec(uv0), vec(uv1)))
        print("  }},")


if __name__ == "__main__":
    main()
