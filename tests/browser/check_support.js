// What the browser checks share: their clean-up, which runs however a check ends, and Python's
// http.server on a free port of 127.0.0.1.
'use strict';
const fs = require('fs');
const { spawn } = require('child_process');

const WAIT = 30000;  // the longest the server may take to start

// Each is called once, the last pushed first, as the process ends (a signal included).
const cleanups = [];

function cleanUp() {
  while (cleanups.length) {
    try { cleanups.pop()(); } catch (e) { /* the rest still goes */ }
  }
}
process.on('exit', cleanUp);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => {
    cleanUp();
    process.exit(1);
  });
}

// python3 -m http.server on a free port of 127.0.0.1 (port 0: the system picks it; the server
// prints the one it got). Ended by the caller, or by the clean-up on any way out.
function serve(folder) {
  const python = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
  const server = spawn(python, ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
                                '--directory', folder], { stdio: ['ignore', 'pipe', 'pipe'] });
  cleanups.push(() => server.exitCode === null && server.kill('SIGKILL'));
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`http.server did not start: ${out}`)), WAIT);
    server.stdout.on('data', (d) => {
      out += d;
      const m = /port (\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({ port: Number(m[1]), server });
      }
    });
    server.stderr.on('data', () => {});  // one line per request
    server.on('exit', (code) => reject(new Error(`http.server ended (${code}): ${out}`)));
  });
}

module.exports = { cleanups, serve };
