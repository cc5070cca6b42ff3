'use strict';
// Runs the project's remote test server and a headless Debian chromium, loopback only.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { chromium } = require('playwright-core');

const root = path.resolve(__dirname, '..', '..');

function testServerPath() {
  if (process.env.ORVALE_TESTSERVER) return process.env.ORVALE_TESTSERVER;
  const candidates = fs.readdirSync(root)
    .filter((d) => d.startsWith('build'))
    .map((d) => path.join(root, d, 'tests', 'remote', 'orvale-remote-testserver'))
    .filter((p) => fs.existsSync(p))
    .sort((a, b) => fs.statSync(b).mtimeMs - fs.statSync(a).mtimeMs);
  if (!candidates.length) throw new Error('orvale-remote-testserver not built; set ORVALE_TESTSERVER');
  return candidates[0];
}

function portFree(port) {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.once('error', () => resolve(false));
    server.listen(port, '0.0.0.0', () => server.close(() => resolve(true)));
  });
}

// A page port whose next port is free too.
async function freePortPair(avoid = []) {
  for (let attempt = 0; attempt < 50; attempt++) {
    const port = await new Promise((resolve) => {
      const server = net.createServer();
      server.listen(0, '0.0.0.0', () => { const p = server.address().port; server.close(() => resolve(p)); });
    });
    if (port >= 65534 || avoid.some((a) => Math.abs(a - port) <= 1)) continue;
    if (await portFree(port) && await portFree(port + 1)) return port;
  }
  throw new Error('no free port pair');
}

class TestServer {
  constructor() {
    this.events = [];
    this.proc = spawn(testServerPath(), [], { stdio: ['pipe', 'pipe', 'inherit'] });
    const lines = readline.createInterface({ input: this.proc.stdout });
    lines.on('line', (line) => { try { this.events.push(JSON.parse(line)); } catch (e) { /* not an event */ } });
    this.exited = new Promise((resolve) => this.proc.on('exit', resolve));
  }
  async waitFor(predicate, timeout = 5000) {
    const end = Date.now() + timeout;
    for (;;) {
      const found = this.events.find(predicate);
      if (found) return found;
      if (Date.now() > end) throw new Error('timed out waiting for a test server event');
      await new Promise((r) => setTimeout(r, 20));
    }
  }
  async send(command) {
    const mark = this.events.length;
    this.proc.stdin.write(JSON.stringify(command) + '\n');
    await this.waitFor((e) => e.event === 'done' && e.cmd === command.cmd && this.events.indexOf(e) >= mark);
    return this.events.slice(mark);
  }
  async status() {
    const events = await this.send({ cmd: 'status' });
    return events.find((e) => e.event === 'status');
  }
  count(type) { return this.events.filter((e) => e.event === type).length; }
  async close() {
    if (this.proc.exitCode === null) {
      this.proc.stdin.end();
      const timer = setTimeout(() => this.proc.kill('SIGKILL'), 3000);
      await this.exited;
      clearTimeout(timer);
    }
  }
}

async function startTestServer() {
  const server = new TestServer();
  await server.waitFor((e) => e.event === 'ready');
  return server;
}

const chromiumArgs = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// A fresh profile every time; the folder goes with the browser.
async function launchBrowser(viewport = { width: 1280, height: 800 }) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'orvale-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium', headless: true, args: chromiumArgs, viewport,
  });
  const close = async () => {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { context, close };
}

// Transitions and animations off, so that computed styles are final at once.
const noMotion = '*,*::before,*::after{transition:none!important;animation:none!important}';

function randomToken() {
  return require('node:crypto').randomBytes(32).toString('hex');
}

module.exports = { startTestServer, launchBrowser, freePortPair, noMotion, randomToken };
