'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startTestServer, launchBrowser, freePortPair, noMotion } = require('./harness');

let server;
let browser;
let port;

before(async () => {
  server = await startTestServer();
  port = await freePortPair();
  const events = await server.send({ cmd: 'startViewer', port });
  assert.ok(events.some((e) => e.event === 'listening' && e.page && e.webSocket));
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

async function openViewer() {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.addStyleTag({ content: noMotion });
  return { page, errors };
}

const color = (page, index) => page.$eval(`#text-container span:nth-child(${index + 1})`,
  (el) => ({ color: getComputedStyle(el).color, line: getComputedStyle(el).textDecorationLine }));

test('viewer: waiting, reading, done, waiting again and reconnection against the real server', async () => {
  const { page, errors } = await openViewer();
  await page.waitForSelector('#waiting.visible');
  assert.equal(await page.textContent('#waiting .title'), 'Waiting for orvale…');
  await page.waitForFunction(() => document.getElementById('conn-status').textContent === 'Connected');

  await server.send({ cmd: 'mode', value: 'wordTracking' });
  await server.send({ cmd: 'count', value: 0 });
  await server.send({ cmd: 'read', text: 'Hello brave new world', hasNext: false });
  await page.waitForSelector('#main.visible');
  await page.waitForFunction(() => document.getElementById('text-container').textContent === 'Hello brave new world ');

  await server.send({ cmd: 'count', value: 6 });
  await page.waitForFunction(() => getComputedStyle(document.querySelector('#text-container span')).color === 'rgba(255, 255, 255, 0.3)');
  assert.deepEqual(await color(page, 1), { color: 'rgba(255, 255, 255, 0.6)', line: 'underline' });
  assert.deepEqual(await color(page, 2), { color: 'rgb(255, 255, 255)', line: 'none' });

  await server.send({ cmd: 'count', value: 21 });
  await page.waitForSelector('#done.visible');
  assert.equal(await page.textContent('#done .label'), 'Done!');

  await server.send({ cmd: 'end' });
  await page.waitForSelector('#waiting.visible');

  await server.send({ cmd: 'stopViewer' });
  await page.waitForFunction(() => document.getElementById('conn-status').textContent === 'Reconnecting…');
  await server.send({ cmd: 'startViewer', port });
  await page.waitForFunction(() => document.getElementById('conn-status').textContent === 'Connected', null, { timeout: 5000 });
  assert.deepEqual(errors, []);
  await page.close();
});

test('viewer: markup in words and spoken text stays text', async () => {
  const { page } = await openViewer();
  await server.send({ cmd: 'spoken', text: 'one <b>two</b> three four five six <img src=x onerror=window.__x=1>' });
  await server.send({ cmd: 'count', value: 0 });
  await server.send({ cmd: 'read', text: '<img src=x onerror=window.__x=1> </script><script>window.__y=1</script>', hasNext: false });
  await page.waitForSelector('#main.visible');
  await page.waitForFunction(() => document.getElementById('spoken-text').textContent !== '');
  assert.equal(await page.$$eval('#text-container img, #spoken img, #text-container script', (e) => e.length), 0);
  assert.match(await page.textContent('#text-container'), /^<img src=x/);
  assert.equal(await page.textContent('#spoken-text'), 'five six <img src=x onerror=window.__x=1>');
  assert.equal(await page.evaluate(() => window.__x === undefined && window.__y === undefined), true);
  await server.send({ cmd: 'spoken', text: '' });
  await server.send({ cmd: 'end' });
  await page.close();
});

// Page logic with a mocked socket: states pushed by the test.
async function mockedViewer(viewport) {
  const page = await browser.context.newPage();
  if (viewport) await page.setViewportSize(viewport);
  let socket;
  let resolveOpened;
  const opened = new Promise((resolve) => { resolveOpened = resolve; });
  await page.routeWebSocket(/.*/, (ws) => { socket = ws; resolveOpened(); });
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.addStyleTag({ content: noMotion });
  await opened;
  const push = async (state) => {
    socket.send(JSON.stringify(state));
    await page.waitForTimeout(30);
  };
  return { page, push, socket: () => socket };
}

const base = {
  words: [], highlightedCharCount: 0, totalCharCount: 0, audioLevels: [], isListening: false, isDone: false,
  fontColor: '#ffffff', cueColor: '#ffffff', hasNextPage: false, isActive: true, highlightWords: true, lastSpokenText: '',
};
const stateOf = (text, extra) => {
  const words = text.split(' ');
  const total = [...new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(words.join(' '))].length;
  return { ...base, words, totalCharCount: total, ...extra };
};

test('viewer page: screens, colours, cues and current word', async () => {
  const { page, push } = await mockedViewer();
  await push(stateOf('some words', { isActive: false }));
  assert.equal(await page.isVisible('#waiting'), true);
  await push(stateOf('some words', { isDone: true }));
  assert.equal(await page.isVisible('#done'), true);

  await push(stateOf('Hello, [pause] world 🎉 again', { highlightedCharCount: 5, fontColor: 'rgb(255,214,10)' }));
  assert.equal(await page.isVisible('#main'), true);
  // Five letters lit: "Hello," counts as read before its comma; the cue never holds up the current word.
  assert.deepEqual(await color(page, 0), { color: 'rgba(255, 214, 10, 0.3)', line: 'none' });
  assert.deepEqual(await color(page, 1), { color: 'rgba(255, 255, 255, 0.2)', line: 'none' });
  assert.deepEqual(await color(page, 2), { color: 'rgba(255, 214, 10, 0.6)', line: 'underline' });
  assert.equal(await page.$eval('#text-container span:nth-child(2)', (e) => getComputedStyle(e).fontStyle), 'italic');
  assert.equal(await page.$eval('#text-container span:nth-child(4)', (e) => getComputedStyle(e).fontStyle), 'italic');

  await push(stateOf('Hello, [pause] world 🎉 again', { highlightedCharCount: 5, highlightWords: false }));
  assert.deepEqual(await color(page, 0), { color: 'rgb(255, 255, 255)', line: 'none' });
  assert.deepEqual(await color(page, 1), { color: 'rgba(255, 255, 255, 0.4)', line: 'none' });
  await page.close();
});

test('viewer page: a middle word edited keeps everything aligned', async () => {
  const { page, push } = await mockedViewer();
  await push(stateOf('teh quick fox', { highlightedCharCount: 0 }));
  await push(stateOf('the quick fox', { highlightedCharCount: 0 }));
  assert.equal(await page.textContent('#text-container'), 'the quick fox ');
  // Combining marks and emoji outside the BMP count as one character each.
  await push(stateOf('nai\u0308ve 👍🏽 🇫🇷 done', { highlightedCharCount: 11 }));
  assert.deepEqual(await color(page, 3), { color: 'rgba(255, 255, 255, 0.6)', line: 'underline' });
  assert.deepEqual(await color(page, 2), { color: 'rgba(255, 255, 255, 0.5)', line: 'none' });
  await page.close();
});

test('viewer page: waveform, spoken words and microphone dot', async () => {
  const { page, push } = await mockedViewer();
  const levels = Array.from({ length: 30 }, (_, i) => (i % 2 ? 0.5 : 0));
  await push(stateOf('a b', { highlightedCharCount: 0, audioLevels: levels, isListening: true }));
  const bars = () => page.$$eval('#waveform .b', (b) => b.map((e) => [e.style.height, e.style.backgroundColor]));
  let seen = await bars();
  assert.equal(seen.length, 30);
  assert.equal(seen[0][1], 'rgba(250, 204, 21, 0.9)');
  assert.equal(seen[1][1], 'rgba(255, 255, 255, 0.15)');
  assert.equal(seen[1][0], '16px');
  assert.equal(await page.$eval('#mic-dot', (e) => getComputedStyle(e).opacity), '1');

  await push({ ...stateOf('abcd efg', { audioLevels: levels.slice(0, 20) }), highlightedCharCount: 4, totalCharCount: 8 });
  seen = await bars();
  assert.equal(seen.length, 30);
  assert.deepEqual(seen.slice(20).map((b) => b[0]), Array(10).fill('3px'));
  assert.equal(seen.filter((b) => b[1] === 'rgba(250, 204, 21, 0.9)').length, 15);

  await push(stateOf('x', { lastSpokenText: 'one two three four five six seven' }));
  assert.equal(await page.textContent('#spoken-text'), 'three four five six seven');
  assert.equal(await page.$eval('#mic-dot', (e) => getComputedStyle(e).opacity), '0');
  await page.close();
});

test('viewer page: bad JSON is logged and changes nothing', async () => {
  const { page, push, socket } = await mockedViewer();
  const logged = [];
  page.on('console', (m) => logged.push(m.type() + ' ' + m.text()));
  await push(stateOf('kept text'));
  const message = page.waitForEvent('console', { timeout: 3000 });
  socket().send('{not json');
  await message;
  assert.equal(logged.filter((m) => m.startsWith('error')).length, 1, JSON.stringify(logged));
  assert.equal(await page.textContent('#text-container'), 'kept text ');
  await page.close();
});
