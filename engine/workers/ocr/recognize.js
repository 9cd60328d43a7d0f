'use strict';
// Text line recognition: each box is cut out, scaled to the model's height of
// 48 pixels, and read by the recognition model; its per-column class
// probabilities are decoded greedily (repeats merged, blanks dropped). Each
// character keeps its own probability and the columns it was read from.

const HEIGHT = 48;
// The narrowest input the model was trained on; narrower lines are padded.
const MIN_WIDTH = 320;
// A line longer than this (in model pixels) is read in one piece all the same,
// but no wider: it bounds the work of one request.
const MAX_WIDTH = 4800;

function recInput(image, box) {
  const [bx1, by1, bx2, by2] = box;
  const bw = Math.max(1, bx2 - bx1);
  const bh = Math.max(1, by2 - by1);
  const rw = Math.max(1, Math.min(MAX_WIDTH, Math.ceil((HEIGHT * bw) / bh)));
  const width = Math.max(MIN_WIDTH, rw);
  const plane = HEIGHT * width;
  const data = new Float32Array(3 * plane);  // zero is the mid-grey padding
  const sx = bw / rw;
  const sy = bh / HEIGHT;
  const src = image.gray;
  const iw = image.width;
  for (let y = 0; y < HEIGHT; ++y) {
    const fy = Math.min(by2 - 1, Math.max(by1, by1 + (y + 0.5) * sy - 0.5));
    const y0 = Math.floor(fy);
    const y1 = Math.min(by2 - 1, y0 + 1);
    const wy = fy - y0;
    for (let x = 0; x < rw; ++x) {
      const fx = Math.min(bx2 - 1, Math.max(bx1, bx1 + (x + 0.5) * sx - 0.5));
      const x0 = Math.floor(fx);
      const x1 = Math.min(bx2 - 1, x0 + 1);
      const wx = fx - x0;
      const top = src[y0 * iw + x0] * (1 - wx) + src[y0 * iw + x1] * wx;
      const bottom = src[y1 * iw + x0] * (1 - wx) + src[y1 * iw + x1] * wx;
      const v = ((top * (1 - wy) + bottom * wy) / 255 - 0.5) / 0.5;
      const i = y * width + x;
      data[i] = v;
      data[plane + i] = v;
      data[2 * plane + i] = v;
    }
  }
  return { data, width, rw, sx };
}

// Greedy CTC decoding of [T, C] probabilities; class 0 is the blank.
function decode(probs, steps, classes, keys) {
  const chars = [];
  let prev = 0;
  for (let t = 0; t < steps; ++t) {
    let best = 0;
    let bestP = -1;
    const row = t * classes;
    for (let c = 0; c < classes; ++c) {
      const p = probs[row + c];
      if (p > bestP) { bestP = p; best = c; }
    }
    if (best !== 0 && best === prev) {
      const last = chars[chars.length - 1];
      last.last = t;
      if (bestP > last.p) last.p = bestP;
    } else if (best !== 0) {
      chars.push({ c: best, p: bestP, first: t, last: t });
    }
    prev = best;
  }
  return chars.map((ch) => ({ text: keys[ch.c - 1] !== undefined ? keys[ch.c - 1] : '', p: ch.p, first: ch.first,
                              last: ch.last }));
}

async function recognizeBoxes(ctx, image, boxes) {
  const lines = [];
  for (const box of boxes) {
    if (box[2] - box[0] < 2 || box[3] - box[1] < 2) {
      lines.push({ box, text: '', confidence: 0, chars: [] });
      continue;
    }
    const input = recInput(image, box);
    const tensor = new ctx.ort.Tensor('float32', input.data, [1, 3, HEIGHT, input.width]);
    const result = await ctx.rec.run({ [ctx.rec.inputNames[0]]: tensor });
    const out = result[ctx.rec.outputNames[0]];
    const [, steps, classes] = out.dims;
    const perStep = input.width / steps;  // model pixels per output column
    const chars = decode(out.data, steps, classes, ctx.keys).map((ch) => ({
      text: ch.text,
      confidence: +ch.p.toFixed(4),
      x1: +(box[0] + Math.min(input.rw, ch.first * perStep) * input.sx).toFixed(1),
      x2: +(box[0] + Math.min(input.rw, (ch.last + 1) * perStep) * input.sx).toFixed(1),
    }));
    // Blanks the model reads at either end are no part of the line.
    while (chars.length && chars[0].text === ' ') chars.shift();
    while (chars.length && chars[chars.length - 1].text === ' ') chars.pop();
    const text = chars.map((c) => c.text).join('');
    const confidence = chars.length ? chars.reduce((s, c) => s + c.confidence, 0) / chars.length : 0;
    lines.push({ box, text, confidence: +confidence.toFixed(4), chars });
  }
  return lines;
}

module.exports = { recognizeBoxes };
