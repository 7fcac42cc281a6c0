// A plinx-scoreboard of the test's own serving the built site and its board on one origin: SQLite in a
// scratch folder, the loopback, a free port. The program is PLINX_SCOREBOARD_PROGRAM.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { get } from 'node:http';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Failure, sleep } from './page.mjs';

function freePort() {
  return new Promise((resolve) => {
    const probe = createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// node's own fetch is off here (scripts/web-env): a GET's JSON through node:http.
function readJson(url) {
  return new Promise((resolve, reject) => {
    get(url, (answer) => {
      let body = '';
      answer.on('data', (chunk) => { body += chunk; });
      answer.on('end', () => {
        try {
          resolve(JSON.parse(body));
        } catch (error) {
          reject(error);
        }
      });
    }).on('error', reject);
  });
}

export async function startBoard(site) {
  const program = process.env.PLINX_SCOREBOARD_PROGRAM;
  if (!program) throw new Failure('PLINX_SCOREBOARD_PROGRAM names no plinx-scoreboard to serve the board');
  const folder = mkdtempSync(join(tmpdir(), 'plinx-board-'));
  const port = await freePort();
  const url = `http://127.0.0.1:${port}/`;
  let log = '';
  const server = spawn(program, ['--listen', '127.0.0.1', '--port', String(port), '--data-folder', folder, '--site', site],
                       { env: { ...process.env, XDG_DATA_HOME: folder }, stdio: ['ignore', 'pipe', 'pipe'] });
  server.stdout.on('data', (chunk) => { log += chunk; });
  server.stderr.on('data', (chunk) => { log += chunk; });
  const read = (path) => readJson(`${url}api/v1/${path}`);
  for (let tries = 0; ; ++tries) {
    try {
      if ((await read('health')).status === 'ok') break;
    } catch {
      if (tries > 100) throw new Failure(`the board server did not start: ${log}`);
      await sleep(100);
    }
  }
  return {
    url,
    read,
    // How many requests like "POST /api/v1/runs" the server has answered.
    answered: (request) => log.split('\n').filter((line) => line.includes(` ${request} `)).length,
    stop: async () => {
      server.kill('SIGTERM');
      await new Promise((resolve) => (server.exitCode !== null ? resolve() : server.once('exit', resolve)));
      rmSync(folder, { recursive: true, force: true });
    },
  };
}
