// The DWG reader of kovela_core: a separate program (GPL, with the library it
// uses) that the engine starts once and speaks to over framed stdin/stdout.
//
// Request header: {"path": "<file>"}, or {} with the file's bytes as payload.
// Reply: {"ok": true, "version", "codepage", "entities", "layouts",
// "library_code"} with the drawing as DXF text in the payload, or
// {"error": "<reason>"} when the file cannot be read.

import fs from 'node:fs';

import { DwgReadError, libraryVersion, loadLibrary, quietConsole, readDwg } from './dwg_read.js';
import { writeDxf } from './dxf_write.js';
import protocol from '../protocol.js';

const kMaxFileBytes = 1 << 30;

quietConsole();

function readRequestFile(header, payload) {
  // Without a path the payload is the file (the engine sends names that are
  // not UTF-8 that way).
  if (typeof header.path !== 'string' || header.path === '') return payload;
  let stat;
  try {
    stat = fs.statSync(header.path);
  } catch {
    throw new DwgReadError('文件不存在');
  }
  if (!stat.isFile()) throw new DwgReadError('不是文件');
  if (stat.size > kMaxFileBytes) throw new DwgReadError('文件过大');
  return fs.readFileSync(header.path);
}

async function handle(header, payload) {
  try {
    const read = await readDwg(readRequestFile(header, payload));
    const { dxf, entityCount, layoutCount } = writeDxf(read);
    return {
      header: {
        ok: true, version: read.version, codepage: read.codepage,
        entities: entityCount, layouts: layoutCount, library_code: read.libraryCode,
      },
      payload: dxf,
    };
  } catch (e) {
    if (e instanceof DwgReadError) return { header: { error: e.message } };
    return { header: { error: `库出错（${String(e && e.message ? e.message : e).slice(0, 200)}）` } };
  }
}

loadLibrary();
protocol.serve(handle, { name: 'dwg', library: `libredwg-web ${libraryVersion()}` });
