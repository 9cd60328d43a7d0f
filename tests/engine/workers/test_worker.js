'use strict';
// A worker for the tests of the worker machinery: node test_worker.js
// <path of protocol.js> [start-up mode]. Start-up modes: "silent" never says
// ready, "exit" leaves at once, "not-ready" sends another first message.
// Requests by "op": echo (header and payload back), pid, refuse, crash (exits
// mid-request), hang (never answers; writes its pid to
// header.marker first), badframe (writes a broken frame).
const protocolPath = process.argv[2];
const mode = process.argv[3] || '';

if (mode === 'exit') {
  process.stderr.write('test worker: told to leave at start\n');
  process.exit(7);
}
if (mode === 'silent') {
  setInterval(() => {}, 1000);
} else if (mode === 'not-ready') {
  const { send } = require(protocolPath);
  send({ hello: true });
  setInterval(() => {}, 1000);
} else {
  const { serve } = require(protocolPath);
  serve((header, payload) => {
    switch (header.op) {
      case 'echo':
        return { header: { echo: header }, payload };
      case 'pid':
        return { header: { pid: process.pid } };
      case 'refuse':
        throw new Error('refused on request');
      case 'crash':
        process.stderr.write('test worker: crashing on request\n');
        process.exit(3);
        break;
      case 'hang':
        // Says it holds the request, so a test can act while it is in flight.
        if (header.marker) require('fs').writeFileSync(header.marker, String(process.pid));
        return new Promise(() => {});
      case 'badframe': {
        const bad = Buffer.alloc(8);
        bad.writeUInt32LE(0xffffffff, 0);
        process.stdout.write(bad);
        return new Promise(() => {});
      }
      default:
        throw new Error('unknown op ' + header.op);
    }
  }, { worker: 'test' });
}
