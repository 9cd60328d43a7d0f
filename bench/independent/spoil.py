"""Scans and phone photographs of a PDF page: rasterised by ghostscript, then spoiled with PIL and
numpy (skew, noise, blur, black-and-white threshold; perspective, uneven light, JPEG), written
back as an image-only PDF."""
import io
import os
import subprocess
import tempfile

import numpy as np
from PIL import Image, ImageFilter


def rasterise(pdf, dpi, gray=True):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "p.png")
        dev = "pnggray" if gray else "png16m"
        subprocess.run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", f"-sDEVICE={dev}", f"-r{dpi}",
                        "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4", "-dFirstPage=1", "-dLastPage=1",
                        f"-sOutputFile={out}", pdf], check=True, capture_output=True)
        return Image.open(out).copy()


def scan(pdf, out_pdf, rng, dpi=200, skew=0.0, bw=False, noise=6.0, blur=0.0):
    im = rasterise(pdf, dpi)
    if blur:
        im = im.filter(ImageFilter.GaussianBlur(blur))
    if skew:
        im = im.rotate(skew, resample=Image.BICUBIC, expand=True, fillcolor=255)
    a = np.asarray(im, dtype=np.float32)
    nrng = np.random.default_rng(rng.randrange(1 << 30))
    a = a * rng.uniform(0.93, 0.99) + nrng.normal(0, noise, a.shape) + rng.uniform(3, 12)
    a = np.clip(a, 0, 255)
    if bw:
        im = Image.fromarray((a > rng.uniform(150, 185)).astype(np.uint8) * 255).convert("1")
    else:
        im = Image.fromarray(a.astype(np.uint8), "L")
    im.save(out_pdf, "PDF", resolution=dpi)


def _perspective_coeffs(src, dst):
    """Coefficients for PIL's PERSPECTIVE transform mapping output points dst to input points src."""
    m = []
    for (x, y), (u, v) in zip(dst, src):
        m.append([x, y, 1, 0, 0, 0, -u * x, -u * y])
        m.append([0, 0, 0, x, y, 1, -v * x, -v * y])
    b = np.array(src, dtype=np.float64).reshape(8)
    return np.linalg.solve(np.array(m, dtype=np.float64), b).tolist()


def photo(pdf, out_pdf, rng, dpi=150, quality=60):
    """A phone photograph of the page: slight perspective, light falling off across the sheet,
    a warm tint, sensor noise and JPEG compression at the given quality."""
    im = rasterise(pdf, dpi, gray=False).convert("RGB")
    w, h = im.size
    j = lambda f: rng.uniform(0, f)  # noqa: E731
    pad = 0.04
    dst = [(w * (pad + j(0.05)), h * (pad + j(0.04))), (w * (1 - pad - j(0.05)), h * (pad + j(0.06))),
           (w * (1 - pad - j(0.03)), h * (1 - pad - j(0.05))), (w * (pad + j(0.04)), h * (1 - pad - j(0.03)))]
    src = [(0, 0), (w, 0), (w, h), (0, h)]
    bg = Image.new("RGB", (w, h), (96, 88, 80))
    warped = im.transform((w, h), Image.PERSPECTIVE, _perspective_coeffs(src, dst), Image.BICUBIC, fillcolor=(96, 88, 80))
    mask = Image.new("L", (w, h), 0)
    from PIL import ImageDraw
    ImageDraw.Draw(mask).polygon(dst, fill=255)
    bg.paste(warped, (0, 0), mask)
    a = np.asarray(bg, dtype=np.float32)
    yy, xx = np.mgrid[0:h, 0:w]
    cx, cy = rng.uniform(0.2, 0.8) * w, rng.uniform(0.2, 0.8) * h
    d = np.sqrt((xx - cx) ** 2 + (yy - cy) ** 2) / np.hypot(w, h)
    light = 1.0 - rng.uniform(0.35, 0.55) * d
    a = a * light[..., None] * np.array([1.0, 0.97, 0.9])
    nrng = np.random.default_rng(rng.randrange(1 << 30))
    a = np.clip(a + nrng.normal(0, 5, a.shape), 0, 255).astype(np.uint8)
    im = Image.fromarray(a, "RGB").filter(ImageFilter.GaussianBlur(0.6))
    buf = io.BytesIO()
    im.save(buf, "JPEG", quality=quality)
    buf.seek(0)
    Image.open(buf).save(out_pdf, "PDF", resolution=dpi)
