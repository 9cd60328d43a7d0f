// One DWG file into the library's typed database.
//
// Every file gets a new instance of the WebAssembly module (the compiled code
// is kept, so that costs a few milliseconds): after a file the library could
// not read cleanly, an instance's state is not to be trusted for the next.

import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

import { LibreDwg, createModule } from '@mlightcad/libredwg-web';

import { codePageName } from './code_pages.js';
import { addArcDimensions } from './arc_dimensions.js';
import { placeNewerTables, undecodedBits } from './newer_tables.js';

const require = createRequire(import.meta.url);
const packageDir = path.join(path.dirname(require.resolve('@mlightcad/libredwg-web')), '..');
const wasmFile = path.join(packageDir, 'wasm', 'libredwg-web.wasm');

// Versions this reader takes, by the six bytes a DWG file starts with.
const kVersions = new Map([
  ['AC1012', 'R13'], ['AC1014', 'R14'], ['AC1015', 'R2000'], ['AC1018', 'R2004'],
  ['AC1021', 'R2007'], ['AC1024', 'R2010'], ['AC1027', 'R2013'], ['AC1032', 'R2018'],
]);

// The library's error bits from this one on mean nothing usable was read.
const kCriticalError = 128;
const kErrorNames = [
  [128, '找不到类定义段'], [256, '找不到数据段'], [512, '找不到数据页'], [1024, '内部错误'],
  [2048, '不是有效的 DWG'], [4096, '读写错误'], [8192, '内存不足'],
];

let compiled = null;

// The library prints as it reads (warnings by the hundred). None of it may
// reach stdout, which carries the frames; the last lines are kept for a
// failure's reason.
const libraryLines = [];
function libraryPrint(line) {
  libraryLines.push(String(line));
  if (libraryLines.length > 20) libraryLines.shift();
}

export function quietConsole() {
  for (const name of ['log', 'info', 'warn', 'error', 'debug']) console[name] = libraryPrint;
}

export function loadLibrary() {
  if (!compiled) compiled = new WebAssembly.Module(fs.readFileSync(wasmFile));
}

export function libraryVersion() {
  return JSON.parse(fs.readFileSync(path.join(packageDir, 'package.json'), 'utf8')).version;
}

export async function freshInstance() {
  loadLibrary();
  return createModule({
    print: libraryPrint,
    printErr: libraryPrint,
    instantiateWasm(imports, receive) {
      return receive(new WebAssembly.Instance(compiled, imports), compiled);
    },
  });
}

export class DwgReadError extends Error {}

// The typed database leaves out an attribute definition's default value,
// which is what a drawing shows where the definition stands alone; it is
// read from the object itself.
function fillAttdefDefaults(lib, data, database) {
  const visit = (entities) => {
    for (const e of Array.isArray(entities) ? entities : []) {
      if (e.type !== 'ATTDEF' || !e.text || typeof e.text.text === 'string' || !/^[0-9A-F]+$/i.test(e.handle || '')) continue;
      const object = lib.dwg_resolve_handle_silent(data, BigInt('0x' + e.handle));
      if (!object) continue;
      const value = lib.dwg_dynapi_entity_data(lib.dwg_object_to_entity_tio(object), 'default_value');
      if (typeof value === 'string') e.text.text = value;
    }
  };
  const records = database.tables && database.tables.BLOCK_RECORD && database.tables.BLOCK_RECORD.entries;
  for (const r of Array.isArray(records) ? records : []) visit(r.entities);
  visit(database.entities);
}

function lastLibraryError() {
  for (let i = libraryLines.length - 1; i >= 0; --i) {
    const line = libraryLines[i].trim();
    if (/^ERROR/i.test(line)) return line.slice(0, 200);
  }
  return '';
}

export function dwgVersion(bytes) {
  if (bytes.length < 6) return null;
  const magic = bytes.subarray(0, 6).toString('latin1');
  return kVersions.has(magic) ? magic : null;
}

// Reads `bytes` (a Buffer). Texts of drawings before R2007 stay in their
// code page: each byte one character (0–255), so that the engine decodes them
// as it decodes a DXF of that code page (and can tell a mislabelled page).
// Returns {database, version, codepage, legacyBytes, libraryCode}.
export async function readDwg(bytes) {
  const version = dwgVersion(bytes);
  if (!version) {
    const start = bytes.subarray(0, 6).toString('latin1');
    if (/^AC\d{4}$/.test(start) || /^AC[12]\./.test(start)) throw new DwgReadError(`不支持的 DWG 版本（${start.replace(/[^\x20-\x7e]/g, '?')}）`);
    throw new DwgReadError('不是 DWG 文件');
  }
  libraryLines.length = 0;
  const instance = await freshInstance();
  const file = '/drawing.dwg';
  instance.FS.writeFile(file, new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength));
  let result;
  try {
    result = instance.dwg_read_file(file);
  } catch (e) {
    throw new DwgReadError(`库在读取时出错（${String(e && e.message ? e.message : e).slice(0, 200)}）`);
  }
  instance.FS.unlink(file);
  const code = Number(result.error) || 0;
  if (code >= kCriticalError || !result.data) {
    const names = kErrorNames.filter(([bit]) => code & bit).map(([, name]) => name);
    const detail = lastLibraryError();
    throw new DwgReadError(`${names.length ? names.join('、') : '无法解析'}（错误码 ${code}）${detail ? '：' + detail : ''}`);
  }
  const lib = LibreDwg.createByWasmInstance(instance);
  const data = result.data;
  const legacyBytes = version < 'AC1021';
  if (legacyBytes) {
    // The wrapper decodes code-page texts with this; keep their bytes instead.
    const bytesAsText = { decode: (bin) => Buffer.from(bin.buffer, bin.byteOffset, bin.byteLength).toString('latin1') };
    Object.defineProperty(lib, 'decoder', { get: () => bytesAsText, set: () => {}, configurable: true });
  }
  let database;
  try {
    database = lib.convert(data);
    fillAttdefDefaults(lib, data, database);
    if (version >= 'AC1024') {
      placeNewerTables(database, (handle) => undecodedBits(instance, lib.dwg_resolve_handle_silent(data, handle), handle));
    }
    addArcDimensions(lib, data, database);
  } catch (e) {
    throw new DwgReadError(`库在转换时出错（${String(e && e.message ? e.message : e).slice(0, 200)}）`);
  }
  // Codes below the critical ones are the library's warnings (AutoCAD's own
  // files give some): the drawing was read.
  return { database, version, codepage: codePageName(lib.dwg_get_codepage(data)), legacyBytes, libraryCode: code };
}
