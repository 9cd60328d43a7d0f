'use strict';
// The framed protocol every worker speaks with the engine over stdin/stdout:
// a 4-byte little-endian length and that many bytes of JSON (the header), then
// a 4-byte little-endian length and that many bytes of payload (may be empty).
// serve(handler) sends the ready message, then answers each request in order
// with handler(header, payload) -> {header, payload} (or a promise of it); a
// thrown error becomes {"error": message} for that request alone. The worker
// leaves when its input closes (the engine ended or let go of it).

function frame(header, payload) {
  const head = Buffer.from(JSON.stringify(header), 'utf8');
  const body = payload ? Buffer.from(payload) : Buffer.alloc(0);
  const out = Buffer.allocUnsafe(8 + head.length + body.length);
  out.writeUInt32LE(head.length, 0);
  head.copy(out, 4);
  out.writeUInt32LE(body.length, 4 + head.length);
  body.copy(out, 8 + head.length);
  return out;
}

function send(header, payload) {
  process.stdout.write(frame(header, payload));
}

function serve(handler, readyInfo) {
  let chunks = [];
  let buffered = 0;
  let busy = Promise.resolve();

  // Bytes the message at the front needs before it can be read; concatenating
  // only then keeps a large image from being copied once per arriving chunk.
  let expect = 4;

  function flat() {
    if (chunks.length > 1) chunks = [Buffer.concat(chunks, buffered)];
    return chunks[0];
  }

  function nextMessage() {
    if (buffered < expect) return null;
    const all = flat();
    const headLen = all.readUInt32LE(0);
    if (buffered < 8 + headLen) { expect = 8 + headLen; return null; }
    const bodyLen = all.readUInt32LE(4 + headLen);
    const total = 8 + headLen + bodyLen;
    if (buffered < total) { expect = total; return null; }
    const header = JSON.parse(all.subarray(4, 4 + headLen).toString('utf8'));
    const payload = all.subarray(8 + headLen, total);
    const rest = all.subarray(total);
    chunks = rest.length ? [rest] : [];
    buffered = rest.length;
    expect = 4;
    return { header, payload };
  }

  async function answer(message) {
    try {
      const reply = await handler(message.header, message.payload);
      send(reply.header || {}, reply.payload);
    } catch (err) {
      send({ error: String(err && err.message ? err.message : err) });
    }
  }

  process.stdin.on('data', (chunk) => {
    chunks.push(chunk);
    buffered += chunk.length;
    let message;
    while ((message = nextMessage()) !== null) {
      const m = message;
      busy = busy.then(() => answer(m));
    }
  });
  process.stdin.on('end', () => busy.then(() => process.exit(0)));
  send(Object.assign({ ready: true }, readyInfo || {}));
}

module.exports = { serve, send, frame };
