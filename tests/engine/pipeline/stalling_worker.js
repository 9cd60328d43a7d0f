'use strict';
// A DWG worker that starts and then never answers: the engine's time-out
// per file is what ends it. Arguments: the protocol module's path.
const protocol = require(process.argv[2]);
protocol.serve(() => new Promise(() => {}), { name: 'dwg' });
