// The library's database as DXF text, for the engine's own DXF reader: the
// header variables it reads, the block records, every block (model and paper
// space included) with the entities it uses, and the layouts.
//
// Texts of R2007 and later drawings are written as UTF-8 (the reader takes
// those versions as UTF-8). Older drawings keep their version and code page,
// and their texts are written byte for byte as the DWG holds them; a
// character the page cannot hold (the library's own decoding of \U+ escapes)
// goes back to a \U+XXXX escape.

import { DwgReadError } from './dwg_read.js';

const kRadToDeg = 180 / Math.PI;

class DxfOut {
  constructor(legacyBytes) {
    this.legacyBytes = legacyBytes;
    this.parts = [];
  }

  group(code, value) {
    this.parts.push(String(code), '\n', value, '\n');
  }

  text(code, value) {
    this.group(code, oneLine(typeof value === 'string' ? value : value == null ? '' : String(value)));
  }

  num(code, value) {
    const v = Number(value);
    this.group(code, Number.isFinite(v) ? String(v) : '0');
  }

  int(code, value) {
    const v = Math.trunc(Number(value));
    this.group(code, Number.isFinite(v) ? String(v) : '0');
  }

  point(code, p) {
    this.num(code, p ? p.x : 0);
    this.num(code + 10, p ? p.y : 0);
  }

  bytes() {
    const all = this.parts.join('');
    if (!this.legacyBytes) return Buffer.from(all, 'utf8');
    // Characters 0–255 are the drawing's own bytes; anything above was
    // decoded by the library and is written as the escape it came from.
    const escaped = all.replace(/[^\x00-\xff]/g, (c) => '\\U+' + c.charCodeAt(0).toString(16).toUpperCase().padStart(4, '0'));
    return Buffer.from(escaped, 'latin1');
  }
}

// A group value is one line: line breaks inside a text would end it.
function oneLine(s) {
  return s.indexOf('\n') < 0 && s.indexOf('\r') < 0 ? s : s.replace(/\r\n|\r|\n/g, ' ');
}

function mtextLines(s) {
  return typeof s === 'string' ? s.replace(/\r\n|\r|\n/g, '\\P') : '';
}

function mirrored(entity) {
  const z = entity.extrusionDirection && entity.extrusionDirection.z;
  return typeof z === 'number' && z < 0;
}

function common(out, type, entity) {
  out.group(0, type);
  out.text(8, entity.layer || '0');
  if (mirrored(entity)) out.num(230, -1);
}

// MULTILEADER texts of drawings before R2007: the library reads them as
// UTF-16 where the file holds code-page bytes; the two bytes of each unit
// are the text.
function legacyLeaderText(s, legacyBytes) {
  if (!legacyBytes || typeof s !== 'string' || s.length === 0 || /[\x00-\xff]/.test(s)) return s;
  let bytes = '';
  for (let i = 0; i < s.length; ++i) {
    const u = s.charCodeAt(i);
    bytes += String.fromCharCode(u & 0xff) + ((u >> 8) ? String.fromCharCode(u >> 8) : '');
  }
  return bytes;
}

function textBase(out, t) {
  out.point(10, t.startPoint);
  out.num(40, t.textHeight);
  if (t.xScale && t.xScale !== 1) out.num(41, t.xScale);
  if (t.rotation) out.num(50, t.rotation * kRadToDeg);
  if (t.halign || t.valign) out.point(11, t.endPoint);
}

function writeText(out, e) {
  common(out, 'TEXT', e);
  textBase(out, e);
  out.text(1, e.text);
  if (e.halign) out.int(72, e.halign);
  if (e.valign) out.int(73, e.valign);
}

function writeAttribute(out, type, e) {
  const t = e.text || {};
  common(out, type, e);
  textBase(out, t);
  out.text(1, t.text);
  if (type === 'ATTDEF') out.text(3, e.prompt);
  out.text(2, e.tag);
  out.int(70, e.flags);
  if (t.halign) out.int(72, t.halign);
  if (t.valign) out.int(74, t.valign);
}

function writeMText(out, e) {
  common(out, 'MTEXT', e);
  out.point(10, e.insertionPoint);
  out.num(40, e.textHeight);
  out.num(41, e.rectWidth);
  out.int(71, e.attachmentPoint || 1);
  out.text(1, mtextLines(e.text));
  if (e.direction && (e.direction.x !== 1 || e.direction.y !== 0)) {
    out.point(11, e.direction);
  } else if (e.rotation) {
    out.num(50, e.rotation);
  }
}

function writeInsert(out, e, name) {
  const attribs = Array.isArray(e.attribs) ? e.attribs : [];
  common(out, 'INSERT', e);
  if (attribs.length) out.int(66, 1);
  out.text(2, name);
  out.point(10, e.insertionPoint);
  if (typeof e.xScale === 'number' && e.xScale !== 1) out.num(41, e.xScale);
  if (typeof e.yScale === 'number' && e.yScale !== 1) out.num(42, e.yScale);
  if (e.rotation) out.num(50, e.rotation * kRadToDeg);
  if (e.columnCount > 1) out.int(70, e.columnCount);
  if (e.rowCount > 1) out.int(71, e.rowCount);
  if (e.columnSpacing) out.num(44, e.columnSpacing);
  if (e.rowSpacing) out.num(45, e.rowSpacing);
  if (!attribs.length) return;
  for (const a of attribs) writeAttribute(out, 'ATTRIB', a);
  out.group(0, 'SEQEND');
  out.text(8, e.layer || '0');
}

function writeTable(out, e, blockNames) {
  // The reader places a table by its anonymous block, like a block reference.
  const name = blockNames.get(e.blockRecordHandle);
  if (!name) return;
  const scale = e.scale || { x: 1, y: 1 };
  writeInsert(out, {
    layer: e.layer, insertionPoint: e.startPoint, xScale: scale.x, yScale: scale.y,
    rotation: typeof e.rotation === 'number' ? e.rotation : directionAngle(e.directionVector),
    extrusionDirection: e.extrusionDirection,
  }, name);
}

// The library misreads the direction of some versions' tables (a vector
// that is no unit vector): those tables are taken as unrotated, as nearly
// all are.
function directionAngle(d) {
  const unit = d && Math.abs(Math.hypot(d.x, d.y) - 1) < 1e-6 && !(Math.abs(d.z) > 1e-6);
  return unit ? Math.atan2(d.y, d.x) : 0;
}

function writeDimension(out, e) {
  common(out, 'DIMENSION', e);
  out.text(2, e.name);
  out.point(10, e.definitionPoint);
  out.point(11, e.textPoint);
  if (typeof e.measurement === 'number') out.num(42, e.measurement);
  out.text(1, e.text || '');
}

function writeLwPolyline(out, e) {
  const vertices = Array.isArray(e.vertices) ? e.vertices : [];
  common(out, 'LWPOLYLINE', e);
  out.int(90, vertices.length);
  // The DWG marks a closed outline with bit 512 where DXF has bit 1.
  out.int(70, e.flag & 512 ? 1 : 0);
  for (const v of vertices) {
    out.point(10, v);
    if (v.bulge) out.num(42, v.bulge);
  }
}

function writePolyline(out, e) {
  const vertices = Array.isArray(e.vertices) ? e.vertices : [];
  common(out, 'POLYLINE', e);
  out.int(66, 1);
  out.int(70, e.flag & 1);
  for (const v of vertices) {
    out.group(0, 'VERTEX');
    out.text(8, e.layer || '0');
    out.point(10, v);
    if (v.bulge) out.num(42, v.bulge);
  }
  out.group(0, 'SEQEND');
  out.text(8, e.layer || '0');
}

function writeSpline(out, e) {
  const control = Array.isArray(e.controlPoints) ? e.controlPoints : [];
  const fit = Array.isArray(e.fitPoints) ? e.fitPoints : [];
  const knots = Array.isArray(e.knots) ? e.knots : [];
  const weights = Array.isArray(e.weights) ? e.weights : [];
  common(out, 'SPLINE', e);
  out.int(70, e.flag);
  out.int(71, e.degree);
  for (const k of knots) out.num(40, k);
  for (const p of control) out.point(10, p);
  if (weights.length === control.length) for (const w of weights) out.num(41, w);
  for (const p of fit) out.point(11, p);
}

function writeLeaderLabel(out, e, legacyBytes) {
  const text = legacyLeaderText(e.textContent, legacyBytes);
  if (!e.hasMText || !text) return;
  // The reader takes the label's text (304), height (41), place (12/22) and width (43).
  common(out, 'MULTILEADER', e);
  out.text(304, mtextLines(text));
  out.num(41, e.textHeight);
  out.point(12, e.textAnchor);
  if (e.textWidth) out.num(43, e.textWidth);
}

function writeEntity(out, e, blockNames) {
  switch (e.type) {
    case 'LINE':
      common(out, 'LINE', e);
      out.point(10, e.startPoint);
      out.point(11, e.endPoint);
      break;
    case 'CIRCLE':
      common(out, 'CIRCLE', e);
      out.point(10, e.center);
      out.num(40, e.radius);
      break;
    case 'ARC':
      common(out, 'ARC', e);
      out.point(10, e.center);
      out.num(40, e.radius);
      out.num(50, e.startAngle * kRadToDeg);
      out.num(51, e.endAngle * kRadToDeg);
      break;
    case 'ELLIPSE':
      common(out, 'ELLIPSE', e);
      out.point(10, e.center);
      out.point(11, e.majorAxisEndPoint);
      out.num(40, e.axisRatio);
      out.num(41, e.startAngle);
      out.num(42, e.endAngle);
      break;
    case 'LWPOLYLINE': writeLwPolyline(out, e); break;
    case 'POLYLINE2D': case 'POLYLINE3D': writePolyline(out, e); break;
    case 'SPLINE': writeSpline(out, e); break;
    case 'TEXT': writeText(out, e); break;
    case 'MTEXT': writeMText(out, e); break;
    case 'ATTDEF': writeAttribute(out, 'ATTDEF', e); break;
    case 'INSERT': writeInsert(out, e, e.name); break;
    case 'DIMENSION': writeDimension(out, e); break;
    case 'ACAD_TABLE': writeTable(out, e, blockNames); break;
    case 'MULTILEADER': writeLeaderLabel(out, e, out.legacyBytes); break;
    default: break;  // nothing the engine reads
  }
}

function writeHeader(out, read) {
  const h = read.database.header || {};
  out.group(0, 'SECTION');
  out.group(2, 'HEADER');
  out.group(9, '$ACADVER');
  out.group(1, read.version);
  if (read.legacyBytes && read.codepage) {
    out.group(9, '$DWGCODEPAGE');
    out.group(3, read.codepage);
  }
  if (Number.isInteger(h.INSUNITS)) {
    out.group(9, '$INSUNITS');
    out.int(70, h.INSUNITS);
  }
  if (h.EXTMIN && h.EXTMAX) {
    out.group(9, '$EXTMIN');
    out.point(10, h.EXTMIN);
    out.group(9, '$EXTMAX');
    out.point(10, h.EXTMAX);
  }
  out.group(0, 'ENDSEC');
}

// The block records, one per name: a file may list a name twice (a second,
// empty *Model_Space), and the reader keeps the last definition of a name.
function blockRecords(db) {
  const table = db.tables && db.tables.BLOCK_RECORD;
  const entries = table && Array.isArray(table.entries) ? table.entries : [];
  const size = (r) => (Array.isArray(r.entities) ? r.entities.length : 0);
  const byName = new Map();
  for (const r of entries) {
    const key = String(r.name || '').toUpperCase();
    const kept = byName.get(key);
    if (!kept || size(r) > size(kept)) byName.set(key, r);
  }
  return entries.filter((r) => byName.get(String(r.name || '').toUpperCase()) === r);
}

// Returns the DXF file as bytes, and what was written, for the reply.
export function writeDxf(read) {
  const db = read.database;
  const out = new DxfOut(read.legacyBytes);
  const records = blockRecords(db);
  if (!records.length && !(Array.isArray(db.entities) && db.entities.length)) {
    // Every drawing has a model space: without one nothing was read.
    throw new DwgReadError('文件中没有可读的图形');
  }
  const allRecords = db.tables && db.tables.BLOCK_RECORD && Array.isArray(db.tables.BLOCK_RECORD.entries) ? db.tables.BLOCK_RECORD.entries : [];
  const blockNames = new Map(allRecords.map((r) => [r.handle, r.name]));
  let entityCount = 0;

  writeHeader(out, read);

  out.group(0, 'SECTION');
  out.group(2, 'TABLES');
  out.group(0, 'TABLE');
  out.group(2, 'BLOCK_RECORD');
  for (const r of records) {
    out.group(0, 'BLOCK_RECORD');
    out.text(5, r.handle);
    out.text(2, r.name);
  }
  out.group(0, 'ENDTAB');
  out.group(0, 'ENDSEC');

  out.group(0, 'SECTION');
  out.group(2, 'BLOCKS');
  let modelWritten = false;
  for (const r of records) {
    const entities = Array.isArray(r.entities) ? r.entities : [];
    if (/^\*model_space$/i.test(r.name || '')) modelWritten = true;
    out.group(0, 'BLOCK');
    out.text(330, r.handle);
    out.text(2, r.name);
    out.int(70, r.flags);
    out.point(10, r.basePoint);
    for (const e of entities) writeEntity(out, e, blockNames);
    entityCount += entities.length;
    out.group(0, 'ENDBLK');
  }
  out.group(0, 'ENDSEC');

  out.group(0, 'SECTION');
  out.group(2, 'ENTITIES');
  // A drawing whose block records do not list model space still has its entities.
  if (!modelWritten && Array.isArray(db.entities)) {
    for (const e of db.entities) writeEntity(out, e, blockNames);
    entityCount += db.entities.length;
  }
  out.group(0, 'ENDSEC');

  out.group(0, 'SECTION');
  out.group(2, 'OBJECTS');
  const layouts = db.objects && Array.isArray(db.objects.LAYOUT) ? db.objects.LAYOUT : [];
  for (const l of layouts) {
    out.group(0, 'LAYOUT');
    out.group(100, 'AcDbLayout');
    out.text(1, l.layoutName);
    out.int(71, l.tabOrder);
    out.text(330, l.paperSpaceTableId || '0');
  }
  out.group(0, 'ENDSEC');
  out.group(0, 'EOF');
  return { dxf: out.bytes(), entityCount, layoutCount: layouts.length };
}
