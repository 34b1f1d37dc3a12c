// The page as a server publishes it and as a phone keeps it: the output
// folder holds the page alone, under hashed names with precompressed
// copies; the service worker lets it reload with the network off; the
// manifest makes it installable; while its parts load it shows how far.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { LaunchChromium, PageState, Serve, WaitForKeyWaits } from './browser.mjs';

const kFixedNames = ['index.html', 'sw.js'];

// What in the output folder is not the page as built, or null.
export function OutputProblem(pageFolder) {
  const names = fs.readdirSync(pageFolder);
  const plain = names.filter((name) => !/\.(gz|br)$/.test(name));
  for (const name of names) {
    const file = path.join(pageFolder, name);
    if (!fs.statSync(file).isFile()) return `${name} is no file of the page`;
    const compressed = /^(.*)\.(gz|br)$/.exec(name);
    if (compressed) {
      const bytes = fs.readFileSync(file);
      const unpacked = compressed[2] === 'gz' ? zlib.gunzipSync(bytes) : zlib.brotliDecompressSync(bytes);
      if (!unpacked.equals(fs.readFileSync(path.join(pageFolder, compressed[1])))) return `${name} is not ${compressed[1]} compressed`;
      continue;
    }
    const bytes = fs.readFileSync(file);
    if (!kFixedNames.includes(name)) {
      const hashed = /^[\w-]+\.([0-9a-f]{12})\.\w+$/.exec(name);
      if (!hashed) return `${name} carries no hash`;
      const hash = crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 12);
      if (hashed[1] !== hash) return `${name} is named for another content (${hash})`;
    }
    if (bytes.length > 1024 && !name.endsWith('.png') && !(names.includes(`${name}.gz`) && names.includes(`${name}.br`))) {
      return `${name} has no .gz and .br beside it`;
    }
  }
  // index.html names files that are there, and the service worker keeps
  // every one.
  const index = fs.readFileSync(path.join(pageFolder, 'index.html'), 'utf8');
  for (const [, name] of index.matchAll(/(?:href|src)="([^":]+)"/g)) {
    if (!plain.includes(name)) return `index.html names ${name}, which is not there`;
  }
  const parts = JSON.parse(/<script id="page-parts" type="application\/json">([^<]*)<\/script>/.exec(index)[1]);
  for (const part of [parts.data, parts.module]) {
    if (fs.statSync(path.join(pageFolder, part.file)).size !== part.bytes) return `index.html gives ${part.file} another size`;
  }
  const kept = JSON.parse(/const kFiles = (\[[^\]]*\]);/.exec(fs.readFileSync(path.join(pageFolder, 'sw.js'), 'utf8'))[1]);
  const missing = plain.filter((name) => name !== 'sw.js' && !kept.includes(name));
  return missing.length > 0 ? `the service worker does not keep ${missing.join(', ')}` : null;
}

// Opened once, the page reloads with the server gone and the network off,
// its address's keys still read, and it is installable.
export async function OfflineReload(pageFolder, expectCanvas) {
  const browser = await LaunchChromium();
  const server = await Serve(pageFolder);
  try {
    const page = await browser.context.newPage();
    await page.goto(server.url);
    await WaitForKeyWaits(page, 1, 1);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    const cdp = await browser.context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    if (installabilityErrors.length > 0) return `not installable: ${installabilityErrors.map((error) => error.errorId).join(', ')}`;
    server.close();
    await browser.context.setOffline(true);
    await page.reload();
    let state = await WaitForKeyWaits(page, 1, 1);
    let problem = await expectCanvas(page, 1);
    if (problem) return `reloaded offline: ${problem}`;
    await page.goto(`${server.url}?keys=RET`);
    state = await WaitForKeyWaits(page, 1, 2);
    if (!state.nameLine.startsWith('NIGHT200')) return `?keys=RET offline shows "${state.nameLine}"`;
    problem = await expectCanvas(page, 2);
    return problem ? `?keys=RET offline: ${problem}` : null;
  } finally {
    server.close();
    await browser.close();
  }
}

// While the module is still on its way the page says how far the loading
// is and its commands wait; once the first picture shows they work.
export async function LoadingState(pageFolder) {
  const browser = await LaunchChromium();
  const server = await Serve(pageFolder);
  try {
    const page = await browser.context.newPage();
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    await page.route('**/zedezo.*.js', async (route) => {
      await held;
      await route.continue();
    });
    await page.goto(server.url);
    // The data part (about a fifth of the bytes) comes; the module waits.
    await page.waitForFunction(() => Number(document.getElementById('loading-progress').value) > 0);
    const during = await page.evaluate(() => ({
      shown: !document.getElementById('loading').hidden,
      text: document.getElementById('loading-text').textContent,
      value: Number(document.getElementById('loading-progress').value),
      disabled: Array.from(document.querySelectorAll('#commands button')).every((button) => button.disabled),
    }));
    if (!during.shown || !/^Loading the viewer: \d+ %$/.test(during.text) || during.value >= 100) {
      return `while loading: ${JSON.stringify(during)}`;
    }
    if (!during.disabled) return 'the commands take taps before the viewer is there';
    release();
    await WaitForKeyWaits(page, 1, 1);
    const after = await page.evaluate(() => ({
      shown: !document.getElementById('loading').hidden,
      enabled: Array.from(document.querySelectorAll('#commands button')).every((button) => !button.disabled),
    }));
    if (after.shown || !after.enabled) return `after the first picture: ${JSON.stringify(after)}`;
    return (await PageState(page)).keyWaits === 1 ? null : 'the first picture did not wait for a key';
  } finally {
    server.close();
    await browser.close();
  }
}
