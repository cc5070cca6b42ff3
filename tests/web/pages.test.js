'use strict';
// The pages as the servers hand them out: each carries what both pages share, built in whole.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startTestServer, freePortPair, randomToken } = require('./harness');

const web = path.resolve(__dirname, '..', '..', 'orvale', 'remote', 'web');
const shared = (name) => fs.readFileSync(path.join(web, name), 'utf8').replace(/\n$/, '');

let server;
const ports = {};

before(async () => {
  server = await startTestServer();
  ports.viewer = await freePortPair();
  ports.director = await freePortPair([ports.viewer]);
  await server.send({ cmd: 'startViewer', port: ports.viewer });
  await server.send({ cmd: 'startDirector', port: ports.director, token: randomToken() });
});

after(async () => {
  if (server) await server.close();
});

for (const page of ['viewer', 'director']) {
  test(`${page} page as served holds the shared script and style, and no include left`, async () => {
    const port = ports[page];
    const response = await fetch(`http://127.0.0.1:${port}/`);
    assert.equal(response.status, 200);
    const body = await response.text();
    const script = shared('shared.js').replace('__ORVALE_WSP__', String(port + 1));
    assert.ok(body.includes('<script>\n' + script + '\n'), 'the shared script opens the page\'s script');
    assert.ok(body.includes(shared('shared.css')), 'the shared style is in the page');
    assert.ok(!body.includes('@include'), 'every include is replaced');
    assert.ok(!body.includes('__ORVALE_WSP__'), 'the port is written in');
  });
}
