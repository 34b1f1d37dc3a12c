// Figures of the web page, in Debian's chromium: the time from a first
// visit to the first picture on the canvas (served locally, and on a slow
// link), the time a 640 x 400 picture takes in the browser beside the
// native viewer's in the same run, and the page's weight, whole and as
// brotli sends it. Prints them; it checks nothing.
//
//   node tests/web/benchmark.mjs [NATIVE_VIEWER [PAGE_FOLDER]]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import {
  corpus, Drop, EnvironmentWithoutViewerSettings, LaunchChromium, repository, Serve, TemporaryDirectory, WaitForEnd, WaitForKeyWaits,
} from './browser.mjs';

const native = path.resolve(process.argv[2] || path.join(repository, 'build/zedezo'));
const pageFolder = path.resolve(process.argv[3] || path.join(repository, 'build-web'));
const kLoads = 5;
const kPictures = 100;
const kRounds = 5;
const picture = fs.readFileSync(path.join(corpus, 'test2.mag'));  // 640 x 400, 16 colours

function Median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const Copies = (count) => Array.from({ length: count }, (_, i) => ({ name: `P${String(i).padStart(4, '0')}.MAG`, bytes: picture }));
const Returns = (count) => Array(count).fill('RET').join(' ');

// The time from the start of a first visit (no service worker yet, an
// empty cache) to the first picture on the canvas, on a link throttled
// through the DevTools protocol when one is given.
async function FirstPicture(server, link = null) {
  const times = [];
  for (let i = 0; i < kLoads; ++i) {
    const browser = await LaunchChromium({ serviceWorkers: 'block' });
    const page = await browser.context.newPage();
    if (link) {
      const cdp = await browser.context.newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', { offline: false, ...link });
    }
    await page.goto(server.url);
    times.push((await WaitForKeyWaits(page, 1, 1, 120000)).firstPictureMs);
    await browser.close();
  }
  return times;
}

// 1.6 Mbit/s down, 750 kbit/s up, 150 ms: a slow mobile link.
const kSlowLink = { latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 };

// The run of the native viewer over count copies, headless: milliseconds.
function NativeRun(count) {
  const directory = TemporaryDirectory('bench');
  for (const file of Copies(count)) fs.writeFileSync(path.join(directory, file.name), file.bytes);
  const started = process.hrtime.bigint();
  spawnSync(native, [], { cwd: directory, env: { ...EnvironmentWithoutViewerSettings(), ZEDEZO_DISPLAY: 'none', ZEDEZO_KEYS: Returns(count - 1) } });
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  fs.rmSync(directory, { recursive: true, force: true });
  return ms;
}

// One picture natively: the run of many pictures less the run of one.
function NativePerPicture() {
  return (NativeRun(kPictures + 1) - NativeRun(1)) / kPictures;
}

// One picture in the page: from the first picture's key wait to the last,
// the keys given by ?keys=, so no wait of the page comes between. The
// samples the page starts with take the keys first and end.
async function PagePerPicture(browser, server) {
  const page = await browser.context.newPage();
  await page.goto(`${server.url}?keys=${encodeURIComponent(Returns(kPictures))}`);
  await WaitForEnd(page, 1);
  await Drop(page, Copies(kPictures + 1));
  const state = await WaitForKeyWaits(page, 2, kPictures + 1, 60000);
  await page.close();
  return (state.lastKeyWaitMs - state.firstKeyWaitMs) / kPictures;
}

async function Main() {
  const browser = await LaunchChromium();
  const server = await Serve(pageFolder);
  try {
    for (const [what, link] of [['served locally', null], ['on a 1.6 Mbit/s link with 150 ms latency', kSlowLink]]) {
      const loads = await FirstPicture(server, link);
      console.log(`first visit to first picture, ${what}: median ${Median(loads).toFixed(0)} ms, ` +
        `slowest ${Math.max(...loads).toFixed(0)} ms of ${kLoads} loads`);
    }

    const nativeTimes = [];
    const pageTimes = [];
    for (let round = 0; round < kRounds; ++round) {
      nativeTimes.push(NativePerPicture());
      pageTimes.push(await PagePerPicture(browser, server));
    }
    const nativeMs = Median(nativeTimes);
    const pageMs = Median(pageTimes);
    console.log(`one 640 x 400 picture (test2.mag): native ${nativeMs.toFixed(3)} ms, ` +
      `browser ${pageMs.toFixed(3)} ms, ${(pageMs / nativeMs).toFixed(2)} x`);

    // What a first visit fetches: every file but the precompressed copies,
    // whole or as its .br where a server sends those.
    const files = fs.readdirSync(pageFolder).filter((name) => !/\.(gz|br)$/.test(name));
    const Size = (name) => fs.statSync(path.join(pageFolder, name)).size;
    const plain = files.reduce((sum, name) => sum + Size(name), 0);
    const brotli = files.reduce((sum, name) => sum + (fs.existsSync(path.join(pageFolder, `${name}.br`)) ? Size(`${name}.br`) : Size(name)), 0);
    console.log(`page weight: ${plain} bytes, ${brotli} bytes sent with brotli (${files.join(', ')})`);
  } finally {
    server.close();
    await browser.close();
  }
}

await Main();
