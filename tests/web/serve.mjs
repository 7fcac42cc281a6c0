// A static file server on 127.0.0.1 for the built site, on a free port the system picks. A test can serve
// another folder from then on (a new build), or cut the network (every connection is dropped).
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

export async function serveSite(firstDirectory) {
  let directory = firstDirectory;
  let cut = false;
  const server = createServer(async (request, response) => {
    if (cut) {
      request.socket.destroy();
      return;
    }
    const path = new URL(request.url, 'http://127.0.0.1').pathname;
    const file = normalize(join(directory, path === '/' ? 'index.html' : path));
    if (!file.startsWith(normalize(directory))) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
                                'Cache-Control': 'no-store' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    serve: (folder) => { directory = folder; },
    cutNetwork: (isCut) => {
      cut = isCut;
      if (cut) server.closeAllConnections();
    },
    close: () => {
      server.closeAllConnections();
      server.close();
    },
  };
}
