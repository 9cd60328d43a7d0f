// Tables of R2010+ DWG drawings in the DWG worker: the library gives such a
// table without its place, so the worker reads the place from the table's own
// bits and writes the table as a block reference of its anonymous block.
// node dwg_tables_test.mjs <worker folder> <DWG fixture> (no file of that version can be
// made on a build machine: the bits are written here as a DWG holds them, and
// the database is the shape the library returns for such a table).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import { pathToFileURL } from 'node:url';

const workerDir = process.argv[2];
const fixture = process.argv[3];
const load = (name) => import(pathToFileURL(path.join(workerDir, name)).href);
const { readTablePlace } = await load('table_place.js');
const { placeNewerTables, recordHoldsHandle } = await load('newer_tables.js');
const { freshInstance, quietConsole, readDwg } = await load('dwg_read.js');
const { writeDxf } = await load('dxf_write.js');

// DWG bit fields, most significant bit first, as a drawing stores them.
class Bits {
  constructor() { this.bits = []; }
  put(value, n) { for (let i = n - 1; i >= 0; --i) this.bits.push((value >> i) & 1); return this; }
  bytes(b) { for (const x of b) this.put(x, 8); return this; }
  rd(v) { const b = Buffer.alloc(8); b.writeDoubleLE(v); return this.bytes(b); }
  bd(v) { return v === 1 ? this.put(1, 2) : v === 0 ? this.put(2, 2) : this.put(0, 2).rd(v); }
  point(p) { return this.bd(p.x).bd(p.y).bd(p.z); }
  done() {
    const out = new Uint8Array(Math.ceil(this.bits.length / 8));
    this.bits.forEach((bit, i) => { out[i >> 3] |= bit << (7 - (i & 7)); });
    return { bytes: out, bitCount: this.bits.length };
  }
}

const up = { x: 0, y: 0, z: 1 };
// A block reference's head: place, scale (as `writeScale` stores it), rotation, extrusion.
function head(place, writeScale, rotation = 0, extrusion = up) {
  const b = new Bits().point(place);
  writeScale(b);
  return b.bd(rotation).point(extrusion).put(0b1011, 4).done();  // what follows the head
}

test('the place, scale and rotation of each way a head stores them', () => {
  const place = { x: 3298.7947769117454, y: 839.6133480853896, z: 0 };
  const lowFourBytes = (v) => Buffer.from(new Float64Array([v]).buffer).subarray(0, 4);
  const cases = [
    { name: 'unit scale, unrotated', scale: (b) => b.put(3, 2), want: { x: 1, y: 1, z: 1 }, rotation: 0 },
    { name: 'one stored factor', scale: (b) => b.put(2, 2).rd(2.5), want: { x: 2.5, y: 2.5, z: 2.5 }, rotation: Math.PI / 2 },
    { name: 'x stored, y and z raw or as x', scale: (b) => b.put(0, 2).rd(2).put(3, 2).rd(-3).put(0, 2),
      want: { x: 2, y: -3, z: 2 }, rotation: 1 },
    // 1 + 1e-13 differs from 1.0 in its low four bytes alone: y is 1.0 with those replaced.
    { name: 'x 1, y patched from 1', scale: (b) => b.put(1, 2).put(1, 2).bytes(lowFourBytes(1.0000000000001)).put(0, 2),
      want: { x: 1, y: 1.0000000000001, z: 1 }, rotation: 0 },
    // 1 + 2^-10 differs from 1.0 in its low six bytes: stored as bytes 4 and 5, then 0 to 3.
    { name: 'x 1, z patched in six bytes', scale: (b) => b.put(1, 2).put(0, 2).put(2, 2).bytes([0, 4, 0, 0, 0, 0]),
      want: { x: 1, y: 1, z: 1.0009765625 }, rotation: 0 },
  ];
  for (const c of cases) {
    const bits = head(place, c.scale, c.rotation);
    const got = readTablePlace(bits.bytes, bits.bitCount);
    assert.ok(got, c.name);
    assert.deepEqual(got.insertionPoint, place, c.name);
    assert.deepEqual(got.scale, c.want, c.name);
    assert.equal(got.rotation, c.rotation, c.name);
    assert.deepEqual(got.extrusion, up, c.name);
  }
});

test('bits that hold no sound place give none', () => {
  const place = { x: 10, y: 20, z: 0 };
  const unit = (b) => b.put(3, 2);
  const whole = head(place, unit);
  const cases = [
    ['cut short', { bytes: whole.bytes, bitCount: whole.bitCount - 20 }],
    ['no bits', { bytes: new Uint8Array(0), bitCount: 0 }],
    ['a bit double of code 3', new Bits().put(3, 2).put(0, 64).done()],
    ['a place out of all drawings', head({ x: 1e300, y: 0, z: 0 }, unit)],
    ['not a number', head({ x: NaN, y: 0, z: 0 }, unit)],
    ['scaled to nothing', head(place, (b) => b.put(2, 2).rd(0))],
    ['an extrusion that is no unit vector', head(place, unit, 0, { x: 0, y: 0, z: 3 })],
  ];
  for (const [name, bits] of cases) assert.equal(readTablePlace(bits.bytes, bits.bitCount), null, name);
});

// The database as the library returns it for an R2010+ drawing with one table
// in model space: no place, no block, the block's handle as the table style.
function drawingWithTable(tableStyleId) {
  const table = {
    type: 'ACAD_TABLE', handle: '4F2', layer: 'Tables', startPoint: { x: 0, y: 0, z: 0 },
    directionVector: { x: 0, y: 0, z: 0 }, rowCount: 0, columnCount: 0, cells: [],
    tableStyleId, blockRecordHandle: '',
  };
  const cell = {
    type: 'MTEXT', handle: '518', layer: 'Tables', insertionPoint: { x: 31.75, y: -15.5, z: 0 }, textHeight: 4.5,
    rectWidth: 60.5, attachmentPoint: 5, text: 'Part 7', direction: { x: 1, y: 0, z: 0 },
  };
  const line = { type: 'LINE', handle: '530', layer: 'Tables', startPoint: { x: 0, y: 0, z: 0 }, endPoint: { x: 63, y: 0, z: 0 } };
  return {
    header: {},
    tables: {
      BLOCK_RECORD: {
        entries: [
          { handle: '1F', name: '*Model_Space', flags: 0, basePoint: { x: 0, y: 0, z: 0 }, entities: [table] },
          { handle: '4F3', name: '*T14', flags: 1, basePoint: { x: 0, y: 0, z: 0 }, entities: [cell, line] },
        ],
      },
    },
    objects: { LAYOUT: [] },
  };
}

// The groups of each entity of a DXF text's block `name`, as [type, Map code -> values].
function blockEntities(dxf, name) {
  const lines = dxf.toString('utf8').split('\n');
  const out = [];
  let inModel = false, lastType = '';
  for (let i = 0; i + 1 < lines.length; i += 2) {
    const code = lines[i], value = lines[i + 1];
    if (code === '0') {
      lastType = value;
      if (value === 'ENDBLK') inModel = false;
      else if (inModel) out.push([value, new Map()]);
    } else if (code === '2' && lastType === 'BLOCK' && !inModel && value === name) {
      inModel = true;
    } else if (inModel && out.length) {
      const groups = out[out.length - 1][1];
      groups.set(code, [...(groups.get(code) || []), value]);
    }
  }
  return out;
}

test('a placed table is written as a block reference of its anonymous block', () => {
  const db = drawingWithTable('4F3');
  const asked = [];
  placeNewerTables(db, (handle) => {
    asked.push(handle);
    return head({ x: 3298.5, y: 839.25, z: 0 }, (b) => b.put(2, 2).rd(2), Math.PI / 2);
  });
  assert.deepEqual(asked, [0x4F2n]);
  const { dxf } = writeDxf({ database: db, version: 'AC1024', legacyBytes: false, codepage: '' });
  const inserts = blockEntities(dxf, '*Model_Space').filter(([type]) => type === 'INSERT');
  assert.equal(inserts.length, 1);
  const g = inserts[0][1];
  assert.deepEqual(g.get('2'), ['*T14']);
  assert.deepEqual(g.get('8'), ['Tables']);
  assert.deepEqual([g.get('10'), g.get('20')], [['3298.5'], ['839.25']]);
  assert.deepEqual([g.get('41'), g.get('42')], [['2'], ['2']]);
  assert.deepEqual(g.get('50'), ['90']);
  // The block it names is written with the cell's text and the grid's line.
  const block = blockEntities(dxf, '*T14');
  assert.deepEqual(block.map(([type]) => type), ['MTEXT', 'LINE']);
  assert.deepEqual(block[0][1].get('1'), ['Part 7']);
});

test('a table without a place or block of its own is left out, not put at the origin', () => {
  const cases = [
    ['bits without a sound place', '4F3', () => ({ bytes: new Uint8Array(4), bitCount: 32 })],
    ['bits the library does not give', '4F3', () => null],
    ['a style that is not a block (the table style proper)', '29B', () => head({ x: 1, y: 2, z: 0 }, (b) => b.put(3, 2))],
  ];
  for (const [name, styleId, bitsOf] of cases) {
    const db = drawingWithTable(styleId);
    placeNewerTables(db, bitsOf);
    const { dxf } = writeDxf({ database: db, version: 'AC1027', legacyBytes: false, codepage: '' });
    assert.deepEqual(blockEntities(dxf, '*Model_Space').filter(([type]) => type === 'INSERT'), [], name);
  }
});

test('the library build keeps its object records where the table bits are looked for', async () => {
  // Tables are placed from the library's record of each object, found by
  // offsets of the pinned build; a build that lays records out otherwise must
  // be noticed here, not by tables quietly left out of drawings.
  quietConsole();
  const bytes = fs.readFileSync(fixture);
  const { database } = await readDwg(bytes);
  const handles = database.tables.BLOCK_RECORD.entries.flatMap((r) => (r.entities || []).map((e) => BigInt('0x' + e.handle)));
  assert.ok(handles.length > 10);
  const instance = await freshInstance();
  instance.FS.writeFile('/fixture.dwg', new Uint8Array(bytes));
  const { data } = instance.dwg_read_file('/fixture.dwg');
  for (const handle of handles) {
    const object = instance.dwg_resolve_handle_silent(data, handle);
    assert.ok(recordHoldsHandle(instance, object, handle), `object ${handle.toString(16)}`);
    assert.ok(!recordHoldsHandle(instance, object, handle + 1n));
  }
});
