// Tables of R2010 and later drawings as the engine needs them: placed, and
// naming the anonymous block that draws them.

import { readTablePlace } from './table_place.js';

// Where the library keeps an object's own data bits that it could not
// decode by its fields (from just after the entity's common part to the
// object's end), in its object record as the pinned build lays it out in
// the module's memory: byte size at 0, handle value at 48, bit count at 108,
// pointer at 112. The handle is checked, so that another layout reads nothing.
const kObjectSize = 0;
const kObjectHandle = 48;
const kObjectUnknownBitCount = 108;
const kObjectUnknownBits = 112;

// Whether `object` is the library's record of the object `handle` as this
// build lays records out (a newer build may not: then nothing is read).
export function recordHoldsHandle(instance, object, handle) {
  const heap = instance.HEAPU8;
  if (!Number.isInteger(object) || object <= 0 || object + kObjectUnknownBits + 4 > heap.length) return false;
  return new DataView(heap.buffer, heap.byteOffset, heap.byteLength).getBigUint64(object + kObjectHandle, true) === handle;
}

export function undecodedBits(instance, object, handle) {
  if (!recordHoldsHandle(instance, object, handle)) return null;
  const heap = instance.HEAPU8;
  const view = new DataView(heap.buffer, heap.byteOffset, heap.byteLength);
  const bitCount = view.getUint32(object + kObjectUnknownBitCount, true);
  const at = view.getUint32(object + kObjectUnknownBits, true);
  const length = Math.ceil(bitCount / 8);
  if (!at || !bitCount || bitCount > 8 * view.getUint32(object + kObjectSize, true) || at + length > heap.length) return null;
  return { bytes: heap.slice(at, at + length), bitCount };
}

// Tables of R2010 and later drawings come without their place and with their
// anonymous block's handle read as the table style (the first handle the
// table holds). Each gets both, from the object's bits, so that it is drawn
// where it stands; one whose bits do not give a sound place stays unplaced.
export function placeNewerTables(database, bitsOf) {
  const records = database.tables && database.tables.BLOCK_RECORD && database.tables.BLOCK_RECORD.entries;
  if (!Array.isArray(records)) return;
  const blockHandles = new Set(records.map((r) => r.handle));
  for (const r of records) {
    for (const e of Array.isArray(r.entities) ? r.entities : []) {
      if (e.type !== 'ACAD_TABLE' || e.blockRecordHandle || !blockHandles.has(e.tableStyleId)) continue;
      if (!/^[0-9A-F]+$/i.test(e.handle || '')) continue;
      const bits = bitsOf(BigInt('0x' + e.handle));
      const place = bits && readTablePlace(bits.bytes, bits.bitCount);
      if (!place) continue;
      e.blockRecordHandle = e.tableStyleId;
      e.startPoint = place.insertionPoint;
      e.scale = place.scale;
      e.rotation = place.rotation;
      e.extrusionDirection = place.extrusion;
    }
  }
}
