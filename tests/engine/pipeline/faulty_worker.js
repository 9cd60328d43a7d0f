'use strict';
// A DWG worker that starts and then fails every request the way a broken
// reader does. Arguments: the protocol module's path, then "stall" (never
// answers: the engine's time-out per file ends it) or "die" (exits mid-request).
const protocol = require(process.argv[2]);
const mode = process.argv[3];
protocol.serve(() => {
  if (mode === 'die') process.exit(134);
  return new Promise(() => {});
}, { name: 'dwg' });
