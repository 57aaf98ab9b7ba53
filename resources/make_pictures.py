#!/usr/bin/python3
"""Makes the program's pictures: background.jpg, formula.jpg and the icon in icons/hicolor/.

Needs Debian's python3-numpy, python3-pil and python3-matplotlib (the formula is set with
matplotlib's mathtext in its Computer Modern fonts, which the package ships) and, for the
icon, librsvg2-bin:

    sudo apt-get install python3-numpy python3-pil python3-matplotlib librsvg2-bin
    /usr/bin/python3 resources/make_pictures.py [background] [formula] [icons]

Without names it makes all three. The pictures are written beside this script. Every random choice comes from a fixed seed, so
a run with the same package versions makes the same files. The build uses the committed
files and never runs this script.
"""

import io
import math
import os
import subprocess
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))


# ---------------------------------------------------------------------------------------------
# The background: a snow field with frosted trees under a starry sky, a large planet and a flock
# of birds. 1920 x 1080, shown stretched to 752 x 440 behind a black title at the top right, so
# the planet's lit side sits under the title.

BG_W, BG_H = 1920, 1080
HORIZON_Y = 760


def Noise(rng, shape, cells, octaves):
    """Value noise in [0, 1]: random grids enlarged smoothly and summed over octaves."""
    h, w = shape
    total = np.zeros(shape, np.float32)
    amp, norm = 1.0, 0.0
    for octave in range(octaves):
        cy, cx = max(2, int(cells[0] * 2**octave)), max(2, int(cells[1] * 2**octave))
        grid = rng.random((cy, cx)).astype(np.float32)
        total += amp * np.asarray(Image.fromarray(grid, "F").resize((w, h), Image.BICUBIC))
        norm += amp
        amp *= 0.5
    return total / norm


def Mix(a, b, t):
    t = t[..., None] if np.ndim(t) == 2 else t
    return a * (1 - t) + b * t


def Sky(rng, yy):
    t = np.clip(yy / HORIZON_Y, 0, 1) ** 1.8
    img = Mix(np.array([8, 16, 48], np.float32), np.array([78, 112, 168], np.float32), t)
    haze = Noise(rng, (BG_H, BG_W), (3, 6), 4)
    img += ((haze - 0.5) * 18)[..., None] * np.array([0.6, 0.8, 1.0]) * (1 - t[..., None] * 0.5)

    # Stars: brightness by a power law, each with a faint glow; they fade into the horizon glow.
    stars = np.zeros((BG_H, BG_W), np.float32)
    n = 1800
    sx = rng.integers(0, BG_W, n)
    sy = (rng.random(n) ** 1.3 * (HORIZON_Y - 40)).astype(int)
    np.add.at(stars, (sy, sx), rng.pareto(2.2, n) * 60 + 40)
    points = Image.fromarray(np.clip(stars, 0, 255).astype(np.uint8))
    glow = np.asarray(points.filter(ImageFilter.GaussianBlur(2.2)), np.float32) * 2.5
    core = np.asarray(points.filter(ImageFilter.GaussianBlur(0.6)), np.float32) * 1.6
    fade = np.clip((HORIZON_Y - 60 - yy) / 300, 0, 1)
    img += ((core + glow) * fade)[..., None] * np.array([0.9, 0.95, 1.0])
    return img


def Planet(rng, img, xx, yy):
    """A banded giant lit from above; returns the picture and the mask of its disc."""
    cx, cy, radius = 1600.0, 130.0, 360.0
    dx, dy = (xx - cx) / radius, (yy - cy) / radius
    d2 = dx * dx + dy * dy
    inside = d2 < 1
    nz = np.sqrt(np.clip(1 - d2, 0, 1))
    light = np.array([0.25, -0.75, 0.6])
    light /= np.linalg.norm(light)
    lambert = np.clip(dx * light[0] + dy * light[1] + nz * light[2], 0, 1)
    tilt = math.radians(-14)
    lat = np.arcsin(np.clip(dy * math.cos(tilt) - dx * math.sin(tilt), -1, 1))
    bands = (0.5 + 0.25 * np.sin(lat * 9.0) + 0.15 * np.sin(lat * 23 + 1.3) +
             0.25 * (Noise(rng, (BG_H, BG_W), (8, 3), 3) - 0.5))
    base = Mix(np.array([168, 192, 230], np.float32), np.array([222, 232, 248], np.float32),
               np.clip(bands, 0, 1))
    shade = ((0.18 + 0.82 * lambert**0.8) * (0.82 + 0.18 * nz))[..., None]
    surface = base * shade + np.array([26, 40, 78], np.float32) * (1 - shade)
    edge = np.clip((1 - np.sqrt(d2)) * radius / 1.5, 0, 1)  # a soft one-pixel rim
    img = Mix(img, surface, edge * inside)
    r = np.sqrt(d2)
    litSide = np.clip((dx * light[0] + dy * light[1]) / np.maximum(r, 1e-6) * 0.5 + 0.5, 0, 1)
    halo = np.exp(-np.clip(r - 1, 0, None) * radius / 38) * (r >= 1) * (0.35 + 0.65 * litSide)
    img += (halo * 70)[..., None] * np.array([0.6, 0.75, 1.0])
    return img, inside


def Ridge(seed, base, amp, cells):
    r = np.random.default_rng(seed)
    x = np.arange(BG_W, dtype=np.float32) / BG_W * cells
    coarse = np.interp(x, np.arange(cells + 3), r.random(cells + 3))
    fine = np.interp(x * 6, np.arange(cells * 6 + 3), r.random(cells * 6 + 3))
    return base - amp * coarse - amp * 0.25 * fine


def Ground(rng, img, yy):
    far = Ridge(1, HORIZON_Y, 55, 7)[None, :]
    hills = Mix(np.array([58, 76, 118], np.float32), np.array([92, 112, 156], np.float32),
                np.clip((yy - far) / 60, 0, 1))
    img = np.where((yy > far)[..., None], hills, img)

    near = Ridge(2, HORIZON_Y + 55, 40, 5)[None, :]
    drift = Noise(rng, (BG_H, BG_W), (7, 3), 5)  # drifts are long across, short in depth
    depth = np.clip((yy - near) / (BG_H - near.min()), 0, 1)
    snow = Mix(np.array([150, 172, 212], np.float32), np.array([205, 218, 240], np.float32),
               np.clip(depth * 0.7 + (drift - 0.5) * 0.9 + 0.3, 0, 1))
    # Slopes that face the planet catch more light.
    slope = np.gradient(drift, axis=0) * 90 + np.gradient(drift, axis=1) * 40
    snow *= np.clip(1 + slope, 0.8, 1.12)[..., None]
    ground = yy > near
    img = np.where(ground[..., None], snow, img)
    img[ground & (rng.random((BG_H, BG_W)) > 0.9994)] += 60  # glints of snow crystals
    return img


class TreesAndBirds:
    """Draws on twice-size layers that are reduced afterwards, for smooth edges."""

    S = 2

    def __init__(self, seed):
        size = (BG_W * self.S, BG_H * self.S)
        self.rng = np.random.default_rng(seed)
        self.wood = Image.new("RGBA", size, (0, 0, 0, 0))
        self.frost = Image.new("RGBA", size, (0, 0, 0, 0))
        self.shadows = Image.new("L", (BG_W, BG_H), 0)
        self.dw = ImageDraw.Draw(self.wood)
        self.df = ImageDraw.Draw(self.frost)
        self.ds = ImageDraw.Draw(self.shadows)

    def Branch(self, x, y, angle, length, width, depth):
        """A limb in three slightly bent pieces with frost on its upper side, then its twigs."""
        if depth == 0 or length < 2.5:
            return
        S = self.S
        for _ in range(3):
            angle += self.rng.normal(0, 0.09)
            c, s = math.cos(angle), math.sin(angle)
            x2, y2 = x + c * length / 3, y - s * length / 3
            # Frost lies on the side that faces up; on an upright limb, on the planet's side.
            nx, ny = (-s, -c) if c > 0.15 else (s, c) if c < -0.15 else (1.0, 0.0)
            if ny > 0:
                nx, ny = -nx, -ny
            off = width * 0.3
            self.dw.line([(x * S, y * S), (x2 * S, y2 * S)], fill=(40, 48, 78, 255),
                         width=max(1, round(width * S)))
            self.df.line([((x + nx * off) * S, (y + ny * off) * S),
                          ((x2 + nx * off) * S, (y2 + ny * off) * S)],
                         fill=(228, 238, 253, 255),
                         width=max(1, round(width * S * (0.45 if depth > 5 else 0.8))))
            x, y = x2, y2
            width *= 0.93
        kids = 2 if depth > 7 else int(self.rng.integers(2, 4))
        for k in range(kids):
            spread = self.rng.uniform(0.2, 0.8) * (1 if (k + depth) % 2 == 0 else -1)
            self.Branch(x, y, angle + spread, length * self.rng.uniform(0.62, 0.82), width * 0.7,
                        depth - 1)

    def Tree(self, x, y, height):
        self.ds.line([(x, y), (x - height * 0.55, y + height * 0.09)], fill=120,
                     width=max(2, int(height * 0.03)))
        trunk = height * self.rng.uniform(0.2, 0.3)
        self.Branch(x, y, math.pi / 2 + self.rng.normal(0, 0.06), trunk, height * 0.04, 10)

    def Flock(self):
        S = self.S
        for i in range(34):
            x = 520 + i * 19 + self.rng.normal(0, 30) + 140 * math.sin(i * 0.37)
            y = 520 + self.rng.normal(0, 40) - i * 5.5
            size = self.rng.uniform(12, 24) * (1.1 - i / 60)
            beat = self.rng.uniform(0.2, 0.8)  # how far the wings are raised
            width = max(2, int(size * 0.22 * S))
            for side in (-1, 1):
                wing = [(x * S, y * S),
                        ((x + side * size * 0.5) * S, (y - size * beat * 0.6) * S),
                        ((x + side * size) * S, (y - size * beat * 0.1) * S)]
                self.dw.line(wing, fill=(14, 20, 42, 255), width=width, joint="curve")

    def Paint(self, picture):
        shadow = np.asarray(self.shadows.filter(ImageFilter.GaussianBlur(5)),
                            np.float32)[..., None] / 255 * 0.45
        a = np.asarray(picture, np.float32) * (1 - shadow) + shadow * np.array([10, 20, 60])
        picture = Image.fromarray(np.clip(a, 0, 255).astype(np.uint8)).convert("RGBA")
        wood = self.wood.resize((BG_W, BG_H), Image.LANCZOS)
        frost = self.frost.resize((BG_W, BG_H), Image.LANCZOS)
        picture.alpha_composite(wood)
        glow = frost.filter(ImageFilter.GaussianBlur(3))
        picture.alpha_composite(Image.blend(Image.new("RGBA", glow.size, (0, 0, 0, 0)), glow, 0.5))
        picture.alpha_composite(frost)
        return picture.convert("RGB")


def MakeBackground():
    rng = np.random.default_rng(20240611)
    yy, xx = np.mgrid[0:BG_H, 0:BG_W].astype(np.float32)
    img = Sky(rng, yy)
    img, planet = Planet(rng, img, xx, yy)
    img = Ground(rng, img, yy)
    picture = Image.fromarray(np.clip(img, 0, 255).astype(np.uint8))

    layers = TreesAndBirds(7)
    for x, y, height in [(250, 1030, 640), (560, 915, 360), (1360, 1000, 540), (1800, 905, 300),
                         (80, 870, 220), (940, 842, 150), (1110, 850, 180), (700, 834, 120),
                         (1560, 850, 140)]:
        layers.Tree(x, y, height)
    layers.Flock()
    picture = layers.Paint(picture)

    # A photograph's finish: slight softness, grain, and a vignette that spares the planet.
    picture = picture.filter(ImageFilter.GaussianBlur(0.5))
    a = np.asarray(picture, np.float32) + rng.normal(0, 2.2, (BG_H, BG_W, 1))
    vignette = 1 - 0.14 * (((xx - BG_W / 2) / (BG_W / 2))**2 + ((yy - BG_H / 2) / (BG_H / 2))**2)
    a *= np.maximum(vignette, planet)[..., None]
    return Image.fromarray(np.clip(a, 0, 255).astype(np.uint8))


# ---------------------------------------------------------------------------------------------
# The formula: the expansion of a determinant along its first row, black on white, 960 x 600,
# read at half size in the help page. mathtext has no arrays, so the cells are placed one by one
# in columns as wide as their widest cell, and the bars and parentheses are drawn.

FM_W, FM_H = 960, 600
FM_SIZE = 25  # points at 100 dpi: about 35 px to the em


class Formula:

    def __init__(self):
        import matplotlib
        matplotlib.use("Agg")
        matplotlib.rcParams["mathtext.fontset"] = "cm"
        from matplotlib.backends.backend_agg import FigureCanvasAgg
        from matplotlib.figure import Figure
        self.fig = Figure(figsize=(FM_W / 100, FM_H / 100), dpi=100)
        self.canvas = FigureCanvasAgg(self.fig)
        self.ax = self.fig.add_axes([0, 0, 1, 1])
        self.ax.set_xlim(0, FM_W)
        self.ax.set_ylim(FM_H, 0)  # y grows downwards, as in the picture
        self.ax.axis("off")
        self.renderer = self.canvas.get_renderer()

    def Text(self, x, baseline, tex, ha="left"):
        return self.ax.text(x, baseline, "$" + tex + "$", fontsize=FM_SIZE, ha=ha, va="baseline",
                            color="black")

    def Width(self, tex):
        t = self.Text(0, 0, tex)
        width = t.get_window_extent(self.renderer).width
        t.remove()
        return width

    def Array(self, left, baseline, rows, gap=28, pitch=50):
        """Sets rows of cells centred in their columns; returns the box (left, right, top, bottom)."""
        widths = [max(self.Width(row[c]) for row in rows) for c in range(len(rows[0]))]
        x, centres = left, []
        for w in widths:
            centres.append(x + w / 2)
            x += w + gap
        for i, row in enumerate(rows):
            for centre, cell in zip(centres, row):
                self.Text(centre, baseline + i * pitch, cell, ha="center")
        return left, x - gap, baseline - 33, baseline + (len(rows) - 1) * pitch + 13

    def Bar(self, x, top, bottom, width=2.2):
        from matplotlib.patches import Rectangle
        self.ax.add_patch(Rectangle((x - width / 2, top), width, bottom - top, color="black", lw=0))

    def Paren(self, x, top, bottom, opening, bulge=16, thick=4):
        """A parenthesis as a crescent, thin at its tips and thickest at the middle."""
        from matplotlib.patches import PathPatch
        from matplotlib.path import Path
        side = -1 if opening else 1
        mid, reach = (top + bottom) / 2, (bottom - top) * 0.2
        outer, inner = x + side * bulge * 1.33, x + side * (bulge - thick) * 1.33
        verts = [(x, top), (outer, mid - reach), (outer, mid + reach), (x, bottom),
                 (inner, mid + reach), (inner, mid - reach), (x, top), (x, top)]
        codes = [Path.MOVETO] + [Path.CURVE4] * 6 + [Path.CLOSEPOLY]
        self.ax.add_patch(PathPatch(Path(verts, codes), color="black", lw=0.6))

    def Draw(self):
        margin = 70
        determinant = [
            ["a_{11}", "a_{12}", r"\cdots", "a_{1n}"],
            ["a_{21}", "a_{22}", r"\cdots", "a_{2n}"],
            [r"\vdots", r"\vdots", r"\ddots", r"\vdots"],
            ["a_{n1}", "a_{n2}", r"\cdots", "a_{nn}"],
        ]
        left, right, top, bottom = self.Array(margin, 75, determinant)
        self.Bar(left - 14, top, bottom)
        self.Bar(right + 14, top, bottom)
        self.Text(right + 36, (top + bottom) / 2 + 10,
                  r"=\ \sum_{j=1}^{n}\,(-1)^{1+j}\cdot a_{1j}\cdot \det A_{1j}")

        self.Text(margin, 312, r"\mathrm{unde}")

        minor = [
            ["a_{21}", r"\cdots", "a_{2,j-1}", "a_{2,j+1}", r"\cdots", "a_{2n}"],
            ["a_{31}", r"\cdots", "a_{3,j-1}", "a_{3,j+1}", r"\cdots", "a_{3n}"],
            [r"\vdots", r"\ddots", r"\vdots", r"\vdots", r"\ddots", r"\vdots"],
            ["a_{n1}", r"\cdots", "a_{n,j-1}", "a_{n,j+1}", r"\cdots", "a_{nn}"],
        ]
        name = r"A_{1j}\ =\ "
        baseline = 398
        self.Text(margin, baseline + 85, name)
        left, right, top, bottom = self.Array(margin + self.Width(name) + 40, baseline, minor)
        self.Paren(left - 10, top - 6, bottom + 6, opening=True)
        self.Paren(right + 10, top - 6, bottom + 6, opening=False)

        png = io.BytesIO()
        self.fig.savefig(png, format="png", dpi=100, facecolor="white")
        return Image.open(png).convert("RGB")


# ---------------------------------------------------------------------------------------------
# The icon: a 3 x 3 array between the bars of a determinant, on a white tile with rounded
# corners, the diagonal in orange. One drawing on a 16-unit grid, written as the theme's
# scalable SVG; every PNG is that SVG rendered at its size by rsvg-convert, so no size is
# drawn apart from the others. Every straight edge lies on the grid, so at 16 px and its
# multiples the bars and cells fill whole pixels and only the rounded corners are blended.

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
ICON_NAVY, ICON_BLUE, ICON_ORANGE = "#142860", "#4278c8", "#e8821e"


def IconSvg():
    shapes = [
        '<rect x="0.5" y="0.5" width="15" height="15" rx="2" fill="#ffffff" '
        f'stroke="{ICON_NAVY}" stroke-width="1"/>',
        f'<rect x="2" y="3" width="1" height="10" fill="{ICON_NAVY}"/>',
        f'<rect x="13" y="3" width="1" height="10" fill="{ICON_NAVY}"/>',
    ]
    for r, y in enumerate((4, 7, 10)):
        for c, x in enumerate((4, 7, 10)):
            colour = ICON_ORANGE if r == c else ICON_BLUE  # the diagonal stands out
            shapes.append(f'<rect x="{x}" y="{y}" width="2" height="2" fill="{colour}"/>')
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">\n'
            '  <title>Calculul determinantilor</title>\n' +
            "".join(f"  {shape}\n" for shape in shapes) + "</svg>\n")


def MakeIcons():
    theme = os.path.join(HERE, "icons", "hicolor")
    svg = os.path.join(theme, "scalable", "apps", "determinanti.svg")
    os.makedirs(os.path.dirname(svg), exist_ok=True)
    with open(svg, "w", encoding="utf-8") as f:
        f.write(IconSvg())
    for size in ICON_SIZES:
        png = os.path.join(theme, f"{size}x{size}", "apps", "determinanti.png")
        os.makedirs(os.path.dirname(png), exist_ok=True)
        subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", png, svg],
                       check=True)


def main(argv):
    pictures = set(argv) or {"background", "formula", "icons"}
    unknown = pictures - {"background", "formula", "icons"}
    if unknown:
        raise SystemExit("unknown pictures: " + " ".join(sorted(unknown)))
    # Baseline (not progressive) JFIF; optimised Huffman tables keep it baseline.
    if "background" in pictures:
        MakeBackground().save(os.path.join(HERE, "background.jpg"), quality=85, optimize=True)
    if "formula" in pictures:
        Formula().Draw().save(os.path.join(HERE, "formula.jpg"), quality=90, optimize=True)
    if "icons" in pictures:
        MakeIcons()


if __name__ == "__main__":
    main(sys.argv[1:])
