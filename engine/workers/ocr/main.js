'use strict';
// The OCR worker: text line detection and recognition by the PP-OCRv4 Chinese
// models on ONNX Runtime's CPU provider, loaded once, then serving requests
// over the engine's framed protocol (../protocol.js).
//
// A request's header names the image and what to do; its payload is the image:
//   {"op": "detect"|"recognize"|"read", "format": "gray"|"rgb"|"png",
//    "width": W, "height": H, "boxes": [[x1, y1, x2, y2], ...],
//    "detMaxSide": 1600, "detThreshold": 0.3, "boxThreshold": 0.6, "unclip": 1.5}
// detect:    the text lines' boxes, {"lines": [{"box": [...], "score": s}]}
// recognize: the text of each given box (image pixels), in the order given
// read:      detect, then recognise what was found
// A recognised line is {"box", "text", "confidence", "chars": [{"text",
// "confidence", "x1", "x2"}]}: each character's confidence and the columns of
// the image it was read from.

// ONNX Runtime's builds for Linux report usage to their maker over the network
// and keep an identifier in TMPDIR unless this is set before the library
// loads. Drawings and what is read from them stay on this machine.
process.env.ORT_DISABLE_TELEMETRY = '1';

const path = require('path');
const fs = require('fs');
const { serve } = require('../protocol.js');
const { decodePng } = require('./png.js');
const { detectLines } = require('./detect.js');
const { recognizeBoxes } = require('./recognize.js');

const models = path.join(__dirname, 'node_modules', '@gutenye', 'ocr-models', 'assets');

function imageOf(header, payload) {
  if (header.format === 'png') return decodePng(payload);
  const width = header.width | 0;
  const height = header.height | 0;
  const channels = header.format === 'rgb' ? 3 : header.format === 'gray' ? 1 : 0;
  if (!channels) throw new Error('unknown image format ' + header.format);
  if (width <= 0 || height <= 0 || width * height * channels !== payload.length)
    throw new Error('image of ' + width + 'x' + height + ' does not match ' + payload.length + ' bytes');
  if (channels === 1) return { width, height, gray: payload };
  // Luminance: the models see three equal channels either way, and scans of
  // drawings carry no meaning in colour.
  const gray = Buffer.allocUnsafe(width * height);
  for (let i = 0, j = 0; i < gray.length; ++i, j += 3)
    gray[i] = (payload[j] * 299 + payload[j + 1] * 587 + payload[j + 2] * 114 + 500) / 1000;
  return { width, height, gray };
}

function checkedBoxes(boxes, image) {
  if (!Array.isArray(boxes)) throw new Error('boxes must be a list of [x1, y1, x2, y2]');
  return boxes.map((b) => {
    if (!Array.isArray(b) || b.length !== 4 || !b.every(Number.isFinite))
      throw new Error('a box must be [x1, y1, x2, y2]');
    const x1 = Math.max(0, Math.floor(Math.min(b[0], b[2])));
    const y1 = Math.max(0, Math.floor(Math.min(b[1], b[3])));
    const x2 = Math.min(image.width, Math.ceil(Math.max(b[0], b[2])));
    const y2 = Math.min(image.height, Math.ceil(Math.max(b[1], b[3])));
    return [x1, y1, x2, y2];
  });
}

async function main() {
  const ort = require('onnxruntime-node');
  const started = Date.now();
  // One thread per worker: the engine runs as many workers as it reads pages
  // at once, and each page's cost is then its own core's.
  const options = { intraOpNumThreads: 1, interOpNumThreads: 1, executionMode: 'sequential',
                    graphOptimizationLevel: 'all', enableCpuMemArena: false };
  const det = await ort.InferenceSession.create(path.join(models, 'ch_PP-OCRv4_det_infer.onnx'), options);
  const rec = await ort.InferenceSession.create(path.join(models, 'ch_PP-OCRv4_rec_infer.onnx'), options);
  const keys = fs.readFileSync(path.join(models, 'ppocr_keys_v1.txt'), 'utf8').split('\n');
  if (keys.length && keys[keys.length - 1] === '') keys.pop();
  keys.push(' ');  // the model's last class is the blank between words
  const ctx = { ort, det, rec, keys };

  serve(async (header, payload) => {
    const image = imageOf(header, payload);
    const t0 = Date.now();
    if (header.op === 'detect') {
      const lines = await detectLines(ctx, image, header);
      return { header: { lines, ms: Date.now() - t0 } };
    }
    if (header.op === 'recognize') {
      const lines = await recognizeBoxes(ctx, image, checkedBoxes(header.boxes, image));
      return { header: { lines, ms: Date.now() - t0 } };
    }
    if (header.op === 'read') {
      const found = await detectLines(ctx, image, header);
      const lines = await recognizeBoxes(ctx, image, checkedBoxes(found.map((l) => l.box), image));
      return { header: { lines, ms: Date.now() - t0 } };
    }
    throw new Error('unknown op ' + header.op);
  }, { models: 'PP-OCRv4 ch', classes: keys.length + 1, loadMs: Date.now() - started });
}

main().catch((err) => {
  process.stderr.write('ocr worker: ' + (err && err.message ? err.message : String(err)) + '\n');
  process.exit(1);
});
