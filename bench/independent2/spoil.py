"""What a scanner or a phone does to a printed sheet."""
import numpy as np
from PIL import Image, ImageFilter


def scan(img, rng, skew=0.0, blur=0.0, noise=3.0, bw=False):
    if skew:
        img = img.rotate(skew, resample=Image.BICUBIC, expand=False, fillcolor=255)
    if blur:
        img = img.filter(ImageFilter.GaussianBlur(blur))
    a = np.asarray(img, dtype=np.float32)
    nrng = np.random.default_rng(rng.randrange(1 << 30))
    a = a + nrng.normal(0, noise, a.shape)
    if bw:
        a = np.where(a < 150, 0, 255)
    return Image.fromarray(np.clip(a, 0, 255).astype(np.uint8))


def dark(img, rng, skew=0.0):
    """A faded print on greyish paper scanned too dark: ink and paper close together, uneven."""
    img = img.rotate(skew, resample=Image.BICUBIC, expand=False, fillcolor=255).filter(ImageFilter.GaussianBlur(0.5))
    a = np.asarray(img, dtype=np.float32) / 255.0
    h, w = a.shape
    paper = rng.uniform(120, 150)
    ink = rng.uniform(45, 70)
    yy, xx = np.mgrid[0:h, 0:w]
    shade = 1.0 - 0.18 * ((xx / w - rng.uniform(0.3, 0.7)) ** 2 + (yy / h - rng.uniform(0.3, 0.7)) ** 2)
    out = (ink + (paper - ink) * a) * shade
    nrng = np.random.default_rng(rng.randrange(1 << 30))
    out = out + nrng.normal(0, 5, out.shape)
    return Image.fromarray(np.clip(out, 0, 255).astype(np.uint8))


def photo(img, rng):
    """A phone photograph of the sheet on a desk: perspective, light falling off to one side, a soft
    shadow, a warm cast, slight blur and sensor noise. img is RGB."""
    w, h = img.size
    pad = int(0.06 * w)
    canvas = Image.new("RGB", (w + 2 * pad, h + 2 * pad), (86, 78, 70))
    canvas.paste(img, (pad, pad))
    W, H = canvas.size
    j = lambda: rng.uniform(-0.035, 0.035) * W  # noqa: E731
    # corners of the sheet in the photograph -> the source quad for PIL's perspective transform
    dst = [(j() + 0.0, j() + 0.0), (W + j(), j()), (W + j(), H + j()), (j(), H + j())]
    src = [(0, 0), (W, 0), (W, H), (0, H)]
    coeffs = _perspective(dst, src)
    img = canvas.transform((W, H), Image.PERSPECTIVE, coeffs, Image.BICUBIC, fillcolor=(70, 64, 58))
    a = np.asarray(img, dtype=np.float32)
    yy, xx = np.mgrid[0:H, 0:W]
    gx, gy = rng.uniform(-1, 1), rng.uniform(-1, 1)
    light = 1.0 - 0.28 * (0.5 + 0.5 * ((xx / W - 0.5) * gx + (yy / H - 0.5) * gy) * 2)
    sx = rng.uniform(0.2, 0.8) * W
    shadow = 1.0 - 0.22 * np.clip(1 - np.abs(xx - sx - (yy - H / 2) * 0.3) / (0.18 * W), 0, 1)
    f = (light * shadow)[..., None]
    tint = np.array([1.0, rng.uniform(0.93, 0.97), rng.uniform(0.82, 0.9)], dtype=np.float32)
    a = a * f * tint
    nrng = np.random.default_rng(rng.randrange(1 << 30))
    a = a + nrng.normal(0, 4, a.shape)
    out = Image.fromarray(np.clip(a, 0, 255).astype(np.uint8)).filter(ImageFilter.GaussianBlur(rng.uniform(0.5, 0.9)))
    return out


def _perspective(pa, pb):
    """Coefficients mapping output points pa to input points pb."""
    m = []
    for (x, y), (u, v) in zip(pa, pb):
        m.append([x, y, 1, 0, 0, 0, -u * x, -u * y])
        m.append([0, 0, 0, x, y, 1, -v * x, -v * y])
    A = np.array(m, dtype=np.float64)
    B = np.array(pb, dtype=np.float64).reshape(8)
    return np.linalg.solve(A, B).tolist()
