// Where a table of an R2010 or later drawing stands. The library decodes
// those tables from the wrong start and gives them no place; their own data
// begins like a block reference's (insertion point, scale, rotation,
// extrusion), which is all the engine needs to place the table's anonymous
// block. This reads that beginning from the object's bits.

// DWG bit fields, most significant bit first.
class BitReader {
  constructor(bytes, bitCount) {
    this.bytes = bytes;
    this.end = Math.min(bitCount, bytes.length * 8);
    this.at = 0;
  }

  bits(n) {
    if (this.at + n > this.end) throw new RangeError('past the end');
    let v = 0;
    for (let i = 0; i < n; ++i, ++this.at) v = (v << 1) | ((this.bytes[this.at >> 3] >> (7 - (this.at & 7))) & 1);
    return v >>> 0;
  }

  // Raw bytes in file order, into `into` at the given byte places.
  bytesInto(into, places) {
    for (const p of places) into[p] = this.bits(8);
  }

  rd() {
    const b = new Uint8Array(8);
    this.bytesInto(b, [0, 1, 2, 3, 4, 5, 6, 7]);
    return new DataView(b.buffer).getFloat64(0, true);
  }

  // A bit double: two bits say whether a raw double, 1.0 or 0.0 follows.
  bd() {
    switch (this.bits(2)) {
      case 0: return this.rd();
      case 1: return 1.0;
      case 2: return 0.0;
      default: throw new RangeError('not a bit double');
    }
  }

  // A double against a default: kept, its low four bytes replaced, its low
  // six replaced (bytes 4 and 5 first), or a raw double.
  dd(fallback) {
    const code = this.bits(2);
    if (code === 0) return fallback;
    if (code === 3) return this.rd();
    const b = new Uint8Array(8);
    const view = new DataView(b.buffer);
    view.setFloat64(0, fallback, true);
    this.bytesInto(b, code === 2 ? [4, 5, 0, 1, 2, 3] : [0, 1, 2, 3]);
    return view.getFloat64(0, true);
  }

  point3() {
    return { x: this.bd(), y: this.bd(), z: this.bd() };
  }
}

// The scale of a block reference of R2000 and later: a two-bit code says
// which factors are stored.
function readScale(r) {
  switch (r.bits(2)) {
    case 3: return { x: 1, y: 1, z: 1 };
    case 1: return { x: 1, y: r.dd(1), z: r.dd(1) };
    case 2: {
      const x = r.rd();
      return { x, y: x, z: x };
    }
    default: {
      const x = r.rd();
      return { x, y: r.dd(x), z: r.dd(x) };
    }
  }
}

const finite = (...values) => values.every((v) => Number.isFinite(v));

// `bytes` hold the table's data from just after the entity's common part.
// Returns {insertionPoint, scale, rotation (radians), extrusion}, or null
// where the bits do not hold a sound place.
export function readTablePlace(bytes, bitCount) {
  try {
    const r = new BitReader(bytes, bitCount);
    const insertionPoint = r.point3();
    const scale = readScale(r);
    const rotation = r.bd();
    const extrusion = r.point3();
    const p = insertionPoint, s = scale, e = extrusion;
    if (!finite(p.x, p.y, p.z, s.x, s.y, s.z, rotation, e.x, e.y, e.z)) return null;
    // A misread shows as absurd values: no drawing has a table beyond this
    // or scaled to nothing, and the extrusion is a unit vector.
    const far = 1e12;
    if (Math.abs(p.x) > far || Math.abs(p.y) > far || Math.abs(p.z) > far) return null;
    if (!(Math.abs(s.x) > 1e-9 && Math.abs(s.y) > 1e-9) || Math.abs(s.x) > 1e9 || Math.abs(s.y) > 1e9) return null;
    if (Math.abs(Math.hypot(e.x, e.y, e.z) - 1) > 1e-6) return null;
    return { insertionPoint, scale, rotation, extrusion };
  } catch (e) {
    if (e instanceof RangeError) return null;
    throw e;
  }
}
