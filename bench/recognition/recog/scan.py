"""Scanned drawings: a vector PDF rasterised, spoiled a little, and wrapped in a PDF.

The spoiling is what an office scanner does: grey noise, a few specks, a slight
blur and a skew of up to 1.5°. Level "clean" leaves the image untouched.
"""
import glob
import os
import subprocess
import tempfile

import numpy
from PIL import Image, ImageFilter


def rasterise(pdf, dpi):
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["pdftoppm", "-r", str(dpi), "-gray", "-png", pdf, os.path.join(tmp, "p")], check=True)
        return [Image.open(f).copy() for f in sorted(glob.glob(os.path.join(tmp, "p*.png")))]


def spoil(rng, img, level):
    """Returns the spoiled page and what was done to it (for the answer file)."""
    if level == "clean":
        return img, {}
    skew = round(rng.uniform(-1.5, 1.5), 2)
    blur = round(rng.uniform(0.3, 0.8), 2)
    sigma = rng.uniform(4, 12)
    img = img.convert("L").rotate(skew, resample=Image.BICUBIC, expand=False, fillcolor=255)
    img = img.filter(ImageFilter.GaussianBlur(blur))
    gen = numpy.random.default_rng(rng.randrange(2**32))
    a = numpy.asarray(img, dtype=numpy.float32)
    a = a + gen.normal(0, sigma, a.shape)
    specks = gen.random(a.shape) < 0.0004
    a[specks] = 0
    img = Image.fromarray(numpy.clip(a, 0, 255).astype(numpy.uint8), "L")
    return img, {"skew_deg": skew, "blur_px": blur, "noise_sigma": round(sigma, 1)}


def write(rng, vector_pdf, out_pdf, dpi, level="mild"):
    pages = rasterise(vector_pdf, dpi)
    done, notes = [], []
    for page in pages:
        img, note = spoil(rng, page, level)
        done.append(img)
        notes.append(note)
    done[0].save(out_pdf, "PDF", resolution=float(dpi), save_all=True, append_images=done[1:])
    return notes
