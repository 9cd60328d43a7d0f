'use strict';
// PNG decoding for the requests that send one: 8-bit grey, grey+alpha, RGB
// and RGBA, not interlaced (what the engine and the test tools write). Alpha
// is laid over white paper. Anything else is refused by name.

const zlib = require('zlib');

const SIGNATURE = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

function decodePng(buf) {
  if (buf.length < 8 || !buf.subarray(0, 8).equals(SIGNATURE)) throw new Error('not a PNG image');
  let pos = 8;
  let width = 0, height = 0, depth = 0, colour = 0, interlace = 0;
  const idat = [];
  while (pos + 8 <= buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('latin1', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (data.length !== len) throw new Error('PNG chunk ' + type + ' is cut short');
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      depth = data[8];
      colour = data[9];
      interlace = data[12];
    } else if (type === 'IDAT') {
      idat.push(data);
    } else if (type === 'IEND') {
      break;
    }
    pos += 12 + len;
  }
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[colour];
  if (depth !== 8 || !channels || interlace !== 0)
    throw new Error('PNG of bit depth ' + depth + ', colour type ' + colour + (interlace ? ', interlaced' : '') +
                    ' is not read');
  if (width <= 0 || height <= 0 || width * height > 200e6) throw new Error('PNG size ' + width + 'x' + height);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  if (raw.length < (stride + 1) * height) throw new Error('PNG image data is cut short');
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = y * stride;
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? rows[out + i - channels] : 0;
      const b = y > 0 ? rows[out - stride + i] : 0;
      const c = i >= channels && y > 0 ? rows[out - stride + i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) v += paeth(a, b, c);
      else if (filter !== 0) throw new Error('PNG filter ' + filter);
      rows[out + i] = v & 255;
    }
  }
  const gray = Buffer.allocUnsafe(width * height);
  for (let i = 0; i < width * height; ++i) {
    const p = i * channels;
    let v = channels >= 3 ? (rows[p] * 299 + rows[p + 1] * 587 + rows[p + 2] * 114 + 500) / 1000 : rows[p];
    if (channels === 2 || channels === 4) {
      const alpha = rows[p + channels - 1] / 255;
      v = v * alpha + 255 * (1 - alpha);
    }
    gray[i] = v;
  }
  return { width, height, gray };
}

module.exports = { decodePng };
