'use strict';
// Text line detection: the detection model gives each pixel the probability
// that it lies in the shrunk core of a text line; the cores above a threshold,
// taken as connected regions, grown back by the share the model shrank them
// by, are the lines. Boxes are upright: the engine straightens skewed scans
// before it asks, and title blocks and lists are written level.

// The detection model's input normalisation (ImageNet means, per channel).
const MEAN = [0.485, 0.456, 0.406];
const STD = [0.229, 0.224, 0.225];

// Bilinear resize of a grey image into a planar float tensor of three
// normalised channels.
function detInput(image, w, h) {
  const plane = w * h;
  const data = new Float32Array(3 * plane);
  const sx = image.width / w;
  const sy = image.height / h;
  const src = image.gray;
  for (let y = 0; y < h; ++y) {
    const fy = Math.min(image.height - 1, Math.max(0, (y + 0.5) * sy - 0.5));
    const y0 = Math.floor(fy);
    const y1 = Math.min(image.height - 1, y0 + 1);
    const wy = fy - y0;
    for (let x = 0; x < w; ++x) {
      const fx = Math.min(image.width - 1, Math.max(0, (x + 0.5) * sx - 0.5));
      const x0 = Math.floor(fx);
      const x1 = Math.min(image.width - 1, x0 + 1);
      const wx = fx - x0;
      const top = src[y0 * image.width + x0] * (1 - wx) + src[y0 * image.width + x1] * wx;
      const bottom = src[y1 * image.width + x0] * (1 - wx) + src[y1 * image.width + x1] * wx;
      const v = (top * (1 - wy) + bottom * wy) / 255;
      const i = y * w + x;
      data[i] = (v - MEAN[0]) / STD[0];
      data[plane + i] = (v - MEAN[1]) / STD[1];
      data[2 * plane + i] = (v - MEAN[2]) / STD[2];
    }
  }
  return data;
}

// Connected regions (8-neighbours) of the probability map above `threshold`:
// their bounding boxes, pixel counts and mean probabilities.
function regions(prob, w, h, threshold) {
  const label = new Int32Array(w * h).fill(-1);
  const out = [];
  const stack = [];
  for (let start = 0; start < w * h; ++start) {
    if (label[start] !== -1 || prob[start] <= threshold) continue;
    const r = { x1: w, y1: h, x2: -1, y2: -1, n: 0, sum: 0 };
    const id = out.length;
    label[start] = id;
    stack.push(start);
    while (stack.length) {
      const p = stack.pop();
      const x = p % w;
      const y = (p - x) / w;
      r.n++;
      r.sum += prob[p];
      if (x < r.x1) r.x1 = x;
      if (x > r.x2) r.x2 = x;
      if (y < r.y1) r.y1 = y;
      if (y > r.y2) r.y2 = y;
      for (let dy = -1; dy <= 1; ++dy) {
        const ny = y + dy;
        if (ny < 0 || ny >= h) continue;
        for (let dx = -1; dx <= 1; ++dx) {
          const nx = x + dx;
          if (nx < 0 || nx >= w) continue;
          const q = ny * w + nx;
          if (label[q] === -1 && prob[q] > threshold) {
            label[q] = id;
            stack.push(q);
          }
        }
      }
    }
    out.push(r);
  }
  return out;
}

async function detectLines(ctx, image, options) {
  const maxSide = Math.max(64, Math.min(4096, Number(options.detMaxSide) || 1600));
  const threshold = Number.isFinite(options.detThreshold) ? options.detThreshold : 0.3;
  const boxThreshold = Number.isFinite(options.boxThreshold) ? options.boxThreshold : 0.6;
  const unclip = Number.isFinite(options.unclip) ? options.unclip : 1.5;
  // The model wants sides that are multiples of 32; large images are shrunk
  // so the longer side stays within maxSide.
  const ratio = Math.min(1, maxSide / Math.max(image.width, image.height));
  const w = Math.max(32, Math.round((image.width * ratio) / 32) * 32);
  const h = Math.max(32, Math.round((image.height * ratio) / 32) * 32);
  const input = new ctx.ort.Tensor('float32', detInput(image, w, h), [1, 3, h, w]);
  const result = await ctx.det.run({ [ctx.det.inputNames[0]]: input });
  const prob = result[ctx.det.outputNames[0]].data;
  const sx = image.width / w;
  const sy = image.height / h;
  const lines = [];
  for (const r of regions(prob, w, h, threshold)) {
    const bw = r.x2 - r.x1 + 1;
    const bh = r.y2 - r.y1 + 1;
    if (Math.min(bw, bh) < 3) continue;
    const score = r.sum / r.n;
    if (score < boxThreshold) continue;
    // The model shrank each line by this distance; grow it back.
    const d = (bw * bh * unclip) / (2 * (bw + bh));
    const x1 = Math.max(0, (r.x1 - d) * sx);
    const y1 = Math.max(0, (r.y1 - d) * sy);
    const x2 = Math.min(image.width, (r.x2 + 1 + d) * sx);
    const y2 = Math.min(image.height, (r.y2 + 1 + d) * sy);
    lines.push({ box: [Math.round(x1), Math.round(y1), Math.round(x2), Math.round(y2)], score: +score.toFixed(4) });
  }
  // Reading order: top to bottom, then left to right.
  lines.sort((a, b) => a.box[1] - b.box[1] || a.box[0] - b.box[0]);
  return lines;
}

module.exports = { detectLines };
