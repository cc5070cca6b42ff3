'use strict';
// Takes screenshots of both pages at phone and TV sizes for a look by eye:
//   node screenshots.js [folder]   (default: screenshots/ at the top of the tree)
const fs = require('node:fs');
const path = require('node:path');
const { startTestServer, launchBrowser, freePortPair, randomToken } = require('./harness');

const sizes = { phone: { width: 390, height: 844 }, tv: { width: 1920, height: 1080 } };
const script = 'Good evening and welcome to the show. [pause] Tonight we look at how the city keeps its lights on ' +
  'through the longest nights of the year, and who keeps watch while everyone else is asleep. 🎉 Thanks for joining us.';

async function main() {
  const out = path.resolve(process.argv[2] || path.join(__dirname, '..', '..', 'screenshots'));
  fs.mkdirSync(out, { recursive: true });
  const server = await startTestServer();
  const viewerPort = await freePortPair();
  const directorPort = await freePortPair([viewerPort]);
  const token = randomToken();
  await server.send({ cmd: 'startViewer', port: viewerPort });
  await server.send({ cmd: 'startDirector', port: directorPort, token });
  try {
    for (const [name, viewport] of Object.entries(sizes)) {
      const browser = await launchBrowser(viewport);
      try {
        const viewer = await browser.context.newPage();
        await viewer.goto(`http://127.0.0.1:${viewerPort}/`);
        await viewer.waitForFunction(() => document.getElementById('conn-status').textContent === 'Connected');
        await viewer.screenshot({ path: path.join(out, `viewer-waiting-${name}.png`) });

        const director = await browser.context.newPage();
        await director.goto(`http://127.0.0.1:${directorPort}/#${token}`);
        await director.waitForFunction(() => document.getElementById('status-text').textContent === 'Connected');
        await director.screenshot({ path: path.join(out, `director-idle-${name}.png`) });
        await director.click('#edit-text');
        await director.keyboard.type(script);
        await director.click('#go-btn');
        await server.waitFor((e) => e.event === 'setText');
        await server.send({ cmd: 'listening', value: true });
        await server.send({ cmd: 'levels', values: Array.from({ length: 30 }, (_, i) => 0.1 + 0.8 * Math.abs(Math.sin(i / 3))) });
        await server.send({ cmd: 'spoken', text: 'how the city keeps its lights on' });
        await server.send({ cmd: 'count', value: 90 });
        await viewer.bringToFront();
        await viewer.waitForSelector('#main.visible');
        await viewer.waitForTimeout(900);
        await viewer.screenshot({ path: path.join(out, `viewer-reading-${name}.png`) });
        await director.bringToFront();
        await director.waitForTimeout(500);
        await director.screenshot({ path: path.join(out, `director-running-${name}.png`) });
        await server.send({ cmd: 'count', value: 100000 });
        await director.waitForSelector('#done-overlay.visible');
        await director.waitForTimeout(600);
        await director.screenshot({ path: path.join(out, `director-done-${name}.png`) });
        await viewer.bringToFront();
        await viewer.waitForSelector('#done.visible');
        await viewer.waitForTimeout(600);
        await viewer.screenshot({ path: path.join(out, `viewer-done-${name}.png`) });
        await server.send({ cmd: 'end' });
        await server.send({ cmd: 'count', value: 0 });
        await server.send({ cmd: 'listening', value: false });
        server.events.length = 0;
      } finally {
        await browser.close();
      }
    }
  } finally {
    await server.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
