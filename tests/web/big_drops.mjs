// Big drops: a 1 GB file (sparse, made here) and a ZIP of 100 000 members.
// The page reads the dropped files through them as the program asks, in a
// worker of its own, so it answers while the machine lists the archive,
// keeps the renderer under 500 MB, and says what the native viewer says.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { MakeDosZip } from './archives.mjs';
import {
  LaunchChromium, NativeRun, RendererPeaksKb, samples, Serve, TemporaryDirectory, WaitForKeyWaits,
} from './browser.mjs';

const kMostRendererKb = 500 * 1024;
const kGigabyte = 1024 * 1024 * 1024;

// The files, in a folder of their own: [{ name, make(target) }].
const kBigFiles = [
  // Zeros: no picture at all.
  {
    name: 'ZERO.MAG',
    make: (target) => {
      fs.writeFileSync(target, Buffer.alloc(0));
      fs.truncateSync(target, kGigabyte);
    },
  },
  // A picture's signature and comment, then zeros.
  {
    name: 'BIG.MAG',
    make: (target) => {
      fs.writeFileSync(target, Buffer.from('MAKI02  TEST\x1a', 'latin1'));
      fs.truncateSync(target, kGigabyte);
    },
  },
];

// A picture, then 99 999 one-byte text members.
function HundredThousandMembers() {
  const members = [{ name: Buffer.from('FIRST.MAG'), bytes: fs.readFileSync(path.join(samples, 'TILES.MAG')) }];
  for (let i = 1; i < 100000; ++i) members.push({ name: Buffer.from(`F${String(i).padStart(5, '0')}.TXT`), bytes: Buffer.from('x') });
  return MakeDosZip(members);
}

// The page's state once its run has waited for a key or ended.
function Settled(page, run) {
  return page.waitForFunction((wanted) => {
    const state = globalThis.zedezoPage.state();
    return state.run === wanted && (state.keyWaits >= 1 || state.status !== null) && state;
  }, run, { timeout: 120000, polling: 100 }).then((handle) => handle.jsonValue());
}

// Drops the file by its path, as a person picks it; a click on the 4:3
// control right after is handled while the machine still reads the drop
// (the program has not yet said what the drop holds). The text layer then
// matches the native viewer's at its first key wait or end.
async function DropBig(page, run, file, nativeText) {
  await page.evaluate(() => {
    globalThis.heardDuringReading = null;
    document.getElementById('aspect').addEventListener('change', () => {
      globalThis.heardDuringReading ??= globalThis.zedezoPage.state().pictures === null;
    }, { once: true });
  });
  await page.locator('#pictures').setInputFiles(file);
  await page.locator('#aspect').click();
  const state = await Settled(page, run);
  await page.locator('#aspect').click();
  if (state.text !== nativeText) return { problem: `the screen differs from the native viewer's:\n${state.text.split('\n')[0]}` };
  return { answered: await page.evaluate(() => globalThis.heardDuringReading) };
}

export async function BigDrops(pageFolder, native, report) {
  const directory = TemporaryDirectory('big');
  const browser = await LaunchChromium();
  const server = await Serve(pageFolder);
  try {
    const page = await browser.context.newPage();
    await page.goto(server.url);
    await WaitForKeyWaits(page, 1, 1);
    let run = 1;
    for (const big of kBigFiles) {
      const target = path.join(directory, big.name);
      big.make(target);
      const nativeText = NativeText(native, directory);
      const { problem } = await DropBig(page, ++run, target, nativeText);
      if (problem) return `${big.name}: ${problem}`;
      fs.rmSync(target);
    }
    const zip = path.join(directory, 'many.zip');
    fs.writeFileSync(zip, HundredThousandMembers());
    const shots = NativeRun(native, [{ name: 'many.zip', bytes: fs.readFileSync(zip) }], [], ['many.zip']);
    const { problem, answered } = await DropBig(page, ++run, zip, shots[0].text);
    if (problem) return `many.zip: ${problem}`;
    if (!answered) return 'many.zip: the page did not answer a click while the machine read the archive';
    const peaks = RendererPeaksKb(browser.profile);
    if (peaks.length === 0) return 'no renderer process of the browser found';
    const peak = Math.max(...peaks);
    report(`peak renderer memory over the big drops: ${Math.round(peak / 1024)} MB`);
    return peak < kMostRendererKb ? null : `the renderer took ${Math.round(peak / 1024)} MB`;
  } finally {
    server.close();
    await browser.close();
    fs.rmSync(directory, { recursive: true, force: true });
  }
}

// The native viewer's text layer at its first key wait or end over the
// file alone in its folder.
function NativeText(native, directory) {
  const shots = path.join(directory, 'shots');
  const result = spawnSync(native, [], {
    cwd: directory, encoding: 'utf8',
    env: { ...process.env, ZEDEZO_DISPLAY: 'none', ZEDEZO_SNAPSHOT: shots, ZEDEZO_KEYS: '' },
  });
  if (result.error) throw result.error;
  const text = fs.readFileSync(path.join(shots, '0001.txt'), 'utf8');
  fs.rmSync(shots, { recursive: true, force: true });
  return text;
}
