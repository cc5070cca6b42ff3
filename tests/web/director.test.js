'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { startTestServer, launchBrowser, freePortPair, noMotion, randomToken } = require('./harness');

let server;
let browser;
let port;
let viewerPort;
let token;

before(async () => {
  server = await startTestServer();
  port = await freePortPair();
  viewerPort = await freePortPair([port]);
  token = randomToken();
  await server.send({ cmd: 'startDirector', port, token });
  await server.send({ cmd: 'startViewer', port: viewerPort });
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

async function openDirector(fragment = token) {
  const page = await browser.context.newPage();
  await page.goto(`http://127.0.0.1:${port}/#${fragment}`);
  await page.addStyleTag({ content: noMotion });
  return page;
}
const statusText = (page) => page.textContent('#status-text');
async function waitAuthenticated(n) {
  const end = Date.now() + 5000;
  for (;;) {
    const status = await server.status();
    if (status.authenticated === n) return status;
    if (Date.now() > end) throw new Error(`expected ${n} authenticated, have ${status.authenticated}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

test('director: auth, Go, one live edit after the pause, Stop', async () => {
  const page = await openDirector();
  await page.waitForFunction(() => document.getElementById('status-text').textContent === 'Connected');
  await waitAuthenticated(1);
  // The page that was served holds no token.
  assert.equal((await page.content()).includes(token), false);

  await page.click('#go-btn');
  assert.equal(await page.textContent('#go-btn'), '▶ Go');
  await page.click('#edit-text');
  await page.keyboard.type('Good evening everyone');
  const before = server.count('setText');
  await page.click('#go-btn');
  const setText = await server.waitFor((e) => e.event === 'setText');
  assert.equal(server.count('setText'), before + 1);
  assert.equal(setText.text, 'Good evening everyone');
  assert.equal(await page.textContent('#go-btn'), '⏹ Stop');
  await page.waitForFunction(() => document.getElementById('status-dot').classList.contains('active'));

  await server.send({ cmd: 'count', value: 5 });
  await page.waitForFunction(() => document.getElementById('progress-text').textContent === '24%');
  assert.equal(await page.textContent('#read-text'), 'Good ');

  await page.click('#edit-text');
  await page.keyboard.press('End');
  await page.keyboard.type(' all', { delay: 50 });
  await page.waitForTimeout(900);
  const edits = server.events.filter((e) => e.event === 'updateText');
  assert.equal(edits.length, 1);
  assert.equal(edits[0].text, 'Good evening everyone all');
  assert.equal(edits[0].readCharCount, 5);

  await page.click('#go-btn');
  await server.waitFor((e) => e.event === 'stop');
  assert.equal(await page.textContent('#go-btn'), '▶ Go');
  await page.waitForFunction(() => document.getElementById('status-dot').className === 'connected');
  assert.equal(await page.textContent('#progress-text'), '');
  await page.close();
  await waitAuthenticated(0);
});

test('director: a sixth tab is refused while five are in', async () => {
  const pages = [];
  for (let i = 0; i < 5; i++) pages.push(await openDirector());
  await waitAuthenticated(5);
  const sixth = await openDirector();
  await sixth.waitForFunction(() => document.getElementById('status-text').textContent === 'Reconnecting…');
  const status = await server.status();
  assert.equal(status.directors, 5);
  assert.equal(status.authenticated, 5);
  // Once one of the five leaves, the sixth gets in on its next attempt.
  await pages.shift().close();
  await waitAuthenticated(5);
  await sixth.waitForFunction(() => document.getElementById('status-text').textContent === 'Connected');
  for (const p of [...pages, sixth]) await p.close();
  await waitAuthenticated(0);
});

const accessMessage = (page) => page.evaluate(() => {
  const line = document.getElementById('access-message');
  return line.classList.contains('visible') ? line.textContent : '';
});

// Polled from here: a page under a fake clock runs no animation frames of its own.
async function until(page, condition, timeout = 5000) {
  const end = Date.now() + timeout;
  while (!(await page.evaluate(condition))) {
    if (Date.now() > end) throw new Error('timed out waiting for the page');
    await new Promise((r) => setTimeout(r, 50));
  }
}
const accessLineShown = () => document.getElementById('access-message').classList.contains('visible');

// Opened with a fake clock, so that a retry would come at once when time is run on.
async function openWithClock(fragment) {
  const page = await browser.context.newPage();
  const sockets = [];
  page.on('websocket', (ws) => sockets.push(ws));
  await page.clock.install();
  await page.goto(`http://127.0.0.1:${port}/${fragment === null ? '' : '#' + fragment}`);
  return { page, sockets };
}

for (const [name, fragment, says] of [
  ['no fragment', null, /has no access code/],
  ['an empty fragment', '', /has no access code/],
  ['a wrong token', 'f'.repeat(64), /did not accept/],
]) {
  test(`director: opened with ${name}, the page says why in a line of its own and stops retrying`, async () => {
    const { page, sockets } = await openWithClock(fragment);
    await until(page, accessLineShown);
    assert.match(await accessMessage(page), says);
    assert.match(await accessMessage(page), /Copy button or QR code/);
    const tries = sockets.length;
    assert.equal(tries, fragment ? 1 : 0);
    await page.clock.runFor(10000);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(sockets.length, tries);
    assert.equal(await statusText(page), 'Not connected');
    assert.equal((await server.status()).authenticated, 0);
    await page.close();
  });
}

test('director: a stale token after Restart is refused and says so; the new address works', async () => {
  const old = await openDirector();
  await waitAuthenticated(1);
  assert.equal(await accessMessage(old), '');
  const fresh = randomToken();
  await server.send({ cmd: 'restartDirector', token: fresh });
  await old.waitForFunction(() => document.getElementById('status-text').textContent === 'Reconnecting…');
  // Its next attempt is refused, and it stops there.
  await until(old, accessLineShown);
  assert.match(await accessMessage(old), /stops working when the director server restarts/);
  assert.equal((await server.status()).authenticated, 0);
  await old.reload();
  await until(old, accessLineShown);
  assert.equal((await server.status()).authenticated, 0);
  const renewed = await openDirector(fresh);
  await waitAuthenticated(1);
  assert.equal(await accessMessage(renewed), '');
  token = fresh;
  await old.close();
  await renewed.close();
  await waitAuthenticated(0);
});

// The script as the prompter has it: the last text the director's edits sent.
for (const delay of [20, 150]) {
  test(`director: typing at the end at ${delay} ms a key while the reading moves on reaches the prompter intact`,
    async () => {
      const script = 'Good evening and welcome to the show. Tonight we look back at a year of small wins, ' +
        'long nights and the people who made them happen. We begin with the team that built the stage.';
      const typed = ' Thank you, and good night.';
      const page = await openDirector();
      await waitAuthenticated(1);
      await page.click('#edit-text');
      await page.keyboard.insertText(script);
      await page.click('#go-btn');
      await server.waitFor((e) => e.event === 'setText' && e.text === script);
      await server.send({ cmd: 'count', value: 10 });
      await page.waitForFunction(() => document.getElementById('read-text').textContent.length === 10);
      await page.click('#edit-text');
      await page.keyboard.press('Control+End');
      const mark = server.events.length;
      // About ten characters a second are read while the director types.
      await server.send({ cmd: 'advance', charsPerTick: 1 });
      await page.keyboard.type(typed, { delay });
      await server.send({ cmd: 'advance', charsPerTick: 0 });
      const expected = script + typed;
      const edit = await server.waitFor((e) => e.event === 'updateText' && server.events.indexOf(e) >= mark &&
        e.text === expected, 3000).catch(() => null);
      const edits = server.events.slice(mark).filter((e) => e.event === 'updateText').map((e) => e.text);
      assert.ok(edit, `the prompter got ${JSON.stringify(edits)}`);
      const parts = await page.evaluate(() => [document.getElementById('read-text').textContent,
        document.getElementById('edit-text').textContent]);
      assert.ok(parts[0].length > 10, 'the boundary moved while typing');
      assert.equal(parts[0] + parts[1], expected);
      await page.click('#go-btn');
      await server.waitFor((e) => e.event === 'stop' && server.events.indexOf(e) >= mark);
      await page.close();
      await waitAuthenticated(0);
    });
}

test('a page of another origin cannot open either WebSocket', async () => {
  const foreign = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(`<!DOCTYPE html><script>
      window.results = {};
      for (const [name, p] of [['viewer', ${viewerPort + 1}], ['director', ${port + 1}]]) {
        const ws = new WebSocket('ws://127.0.0.1:' + p);
        ws.onopen = () => { window.results[name] = 'open'; };
        ws.onclose = () => { if (!window.results[name]) window.results[name] = 'refused'; };
      }
    </script>`);
  });
  await new Promise((r) => foreign.listen(0, '127.0.0.1', r));
  const page = await browser.context.newPage();
  await page.goto(`http://127.0.0.1:${foreign.address().port}/`);
  await page.waitForFunction(() => window.results.viewer && window.results.director);
  assert.deepEqual(await page.evaluate(() => window.results), { viewer: 'refused', director: 'refused' });
  await page.close();
  foreign.closeAllConnections();
  await new Promise((r) => foreign.close(r));
});

// Page logic with a mocked socket.
async function mockedDirector({ openSocket = true } = {}) {
  const page = await browser.context.newPage();
  const sent = [];
  let socket;
  let resolveOpened;
  const opened = new Promise((resolve) => { resolveOpened = resolve; });
  await page.routeWebSocket(/.*/, (ws) => {
    if (!openSocket) { ws.close(); return; }
    socket = ws;
    ws.onMessage((m) => sent.push(JSON.parse(m)));
    resolveOpened();
  });
  await page.goto(`http://127.0.0.1:${port}/#abc123`);
  await page.addStyleTag({ content: noMotion });
  if (openSocket) await opened;
  const push = async (state) => { socket.send(JSON.stringify(state)); await page.waitForTimeout(30); };
  return { page, sent, push };
}
const active = (extra) => ({
  words: [], highlightedCharCount: 0, totalCharCount: 0, isActive: true, isDone: false, isListening: false,
  fontColor: '#ffffff', cueColor: '#ffffff', lastSpokenText: '', audioLevels: [], ...extra,
});

test('director page: auth message, blank Go, Go and Stop messages', async () => {
  const { page, sent } = await mockedDirector();
  await page.waitForFunction(() => document.getElementById('status-text').textContent === 'Connected');
  assert.deepEqual(sent[0], { type: 'auth', text: 'abc123' });
  await page.click('#edit-text');
  await page.keyboard.type('  ');
  await page.keyboard.press('Enter');
  await page.click('#go-btn');
  assert.equal(sent.length, 1);
  assert.equal(await page.textContent('#go-btn'), '▶ Go');
  await page.evaluate(() => { document.getElementById('edit-text').textContent = 'Line one'; });
  await page.click('#go-btn');
  await page.waitForTimeout(50);
  assert.deepEqual(sent[1], { type: 'setText', text: 'Line one' });
  await page.click('#go-btn');
  await page.waitForTimeout(50);
  assert.deepEqual(sent[2], { type: 'stop' });
  assert.equal(await page.textContent('#go-btn'), '▶ Go');
  await page.close();
});

test('director page: Go while disconnected stays Go', async () => {
  const { page } = await mockedDirector({ openSocket: false });
  await page.evaluate(() => { document.getElementById('edit-text').textContent = 'Text'; });
  await page.click('#go-btn');
  assert.equal(await page.textContent('#go-btn'), '▶ Go');
  await page.close();
});

test('director page: progress, read boundary, levels, done and New Script', async () => {
  const { page, sent, push } = await mockedDirector();
  const text = 'x'.repeat(147);
  await page.evaluate((t) => { document.getElementById('edit-text').textContent = t; }, text);
  await push(active({ highlightedCharCount: 0, totalCharCount: 148 }));
  assert.equal(await page.textContent('#read-text'), '');
  assert.equal(await page.textContent('#go-btn'), '⏹ Stop');
  await push(active({ highlightedCharCount: 37, totalCharCount: 148, audioLevels: [0.05, 0.06], isListening: true }));
  assert.equal(await page.textContent('#progress-text'), '25%');
  assert.equal((await page.textContent('#read-text')).length, 37);
  assert.equal(await page.isVisible('#read-divider'), true);
  const colors = await page.$$eval('#waveform .b', (b) => b.slice(0, 2).map((e) => e.style.backgroundColor));
  assert.deepEqual(colors, ['rgba(255, 255, 255, 0.1)', 'rgba(250, 204, 21, 0.7)']);
  assert.equal(await page.$eval('#mic-indicator', (e) => e.classList.contains('on')), true);
  await push(active({ highlightedCharCount: 500, totalCharCount: 148 }));
  assert.equal((await page.textContent('#read-text')).length, 147);
  assert.equal(await page.textContent('#edit-text'), '');

  await push(active({ isDone: true }));
  assert.equal(await page.isVisible('#done-overlay'), true);
  await push({ ...active(), isActive: false });
  assert.equal(await page.$eval('#status-dot', (e) => e.className), 'connected');
  assert.equal(await page.textContent('#progress-text'), '');
  assert.equal(await page.isVisible('#done-overlay'), true);
  const count = sent.length;
  await page.click('#new-btn');
  assert.equal(await page.isVisible('#done-overlay'), false);
  assert.equal(await page.textContent('#read-text'), '');
  assert.equal(await page.textContent('#edit-text'), '');
  assert.equal(sent.length, count);
  await page.close();
});

test('director page: the caret stays where the director types while the boundary moves either way', async () => {
  const { page, push } = await mockedDirector();
  await page.evaluate(() => { document.getElementById('edit-text').textContent = 'one two\nthree four'; });
  await page.click('#edit-text');
  await page.keyboard.press('Control+End');
  const parts = () => page.evaluate(() => [document.getElementById('read-text').textContent,
    document.getElementById('edit-text').textContent]);
  // The line break stays while it is on the editable side; keys land at the end each time.
  for (const [count, read, edit, key] of [
    [4, 'one ', 'two\nthree four', 'a'],
    [12, 'one two thre', 'e foura', 'b'],
    [4, 'one ', 'two three fourab', 'c'],
    [500, 'one two three fourabc', '', 'd'],
  ]) {
    await push(active({ highlightedCharCount: count, totalCharCount: 100 }));
    assert.deepEqual(await parts(), [read, edit]);
    await page.keyboard.type(key);
  }
  assert.deepEqual(await parts(), ['one two three fourabc', 'd']);
  await page.close();
});

test('director page: combining marks keep the boundary on the server count; pasted markup is text', async () => {
  const { page, push } = await mockedDirector();
  await page.evaluate(() => { document.getElementById('edit-text').textContent = 'e\u0301te\u0301 ok'; });
  await push(active({ highlightedCharCount: 4, totalCharCount: 6 }));
  assert.equal(await page.textContent('#read-text'), 'e\u0301te\u0301 ');
  assert.equal(await page.textContent('#edit-text'), 'ok');

  await page.click('#edit-text');
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/html', '<img src=x onerror="window.__x=1"><b>bold</b>');
    data.setData('text/plain', 'plain words');
    document.getElementById('edit-text').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  assert.equal(await page.$$eval('#edit-text *', (e) => e.length), 0);
  assert.match(await page.textContent('#edit-text'), /plain words/);
  await page.close();
});
