// What the web page's tests and benchmarks share: a static server for the
// built page, Debian's chromium driven through the DevTools protocol, the
// native viewer's headless snapshots, and dropping files onto the page.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

export const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const corpus = path.resolve(repository, '../shared/corpus');
export const samples = path.join(repository, 'samples');

const kChromium = '/usr/bin/chromium';
const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

export function TemporaryDirectory(purpose) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `zedezo-web-${purpose}-`));
}

// Serves the folder on a free port of the loopback interface.
export async function Serve(folder) {
  const server = http.createServer((request, response) => {
    const wanted = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(folder, path.normalize(wanted === '/' ? '/index.html' : wanted));
    if (!file.startsWith(folder + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    // The precompressed copy beside a file, where the browser takes it, as
    // a server set up for them sends it.
    const brotli = /\bbr\b/.test(request.headers['accept-encoding'] || '') && fs.existsSync(`${file}.br`);
    fs.readFile(brotli ? `${file}.br` : file, (error, bytes) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      const headers = { 'content-type': kTypes[path.extname(file)] || 'application/octet-stream' };
      if (brotli) headers['content-encoding'] = 'br';
      response.writeHead(200, headers);
      response.end(bytes);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

// Debian's chromium, headless, with a fresh profile. Says why and throws
// when the machine cannot run it.
export async function LaunchChromium(contextOptions = {}) {
  if (!fs.existsSync(kChromium)) throw new Error(`${kChromium} is missing: install Debian's chromium package`);
  const profile = TemporaryDirectory('profile');
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  // Chromium refuses its sandbox to root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: kChromium, headless: true, args, viewport: { width: 1280, height: 720 }, ...contextOptions,
    });
  } catch (error) {
    fs.rmSync(profile, { recursive: true, force: true });
    throw new Error(`this machine cannot run ${kChromium}: ${error.message.split('\n')[0]}`);
  }
  return {
    context,
    profile,
    close: async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A file to drop: its name on the page and where its bytes come from.
export function DropFile(name, from) { return { name, bytes: fs.readFileSync(from) }; }

// Makes the file so that its birth time comes after the last one's: the
// kernel's file times move in steps of a few milliseconds, and files made
// within one step would tie (and list by name). Gives the new birth time.
function CreateAfter(target, bytes, lastBirth) {
  for (;;) {
    fs.writeFileSync(target, bytes);
    const birth = fs.statSync(target, { bigint: true }).birthtimeNs;
    if (birth === 0n || birth > lastBirth) return birth;
    fs.rmSync(target);
    Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 1);
  }
}

// The native viewer's run over the same files, made in drop order in a
// fresh directory (a name with "/" in its folders): the PNG snapshot of each key wait and of the end.
export function NativeSnapshots(native, files, keyWords, programArguments = []) {
  return NativeRun(native, files, keyWords, programArguments).map((shot) => shot.png);
}

// This process's environment without the viewer's settings (ZEDEZO_
// variables), so that a native run takes only those its check names.
export function EnvironmentWithoutViewerSettings() {
  return Object.fromEntries(Object.entries(process.env).filter(([name]) => !name.startsWith('ZEDEZO_')));
}

// The same run's snapshots with their text dumps: [{ png, text }]. Names in
// programArguments are those of the files (`zedezo pics.lzh`).
export function NativeRun(native, files, keyWords, programArguments = [], environment = {}) {
  const directory = TemporaryDirectory('native');
  const shots = path.join(directory, 'shots');
  const work = path.join(directory, 'files');
  fs.mkdirSync(work);
  let lastBirth = 0n;
  files.forEach((file, i) => {
    const target = path.join(work, file.name);
    fs.mkdirSync(path.dirname(target), { recursive: true });
    lastBirth = CreateAfter(target, file.bytes, lastBirth);
    // Where the file system keeps no birth time the order is by these.
    const time = new Date(Date.UTC(2000, 0, 1) + i * 2000);
    fs.utimesSync(target, time, time);
  });
  const result = spawnSync(native, programArguments, {
    cwd: work,
    env: { ...EnvironmentWithoutViewerSettings(), ZEDEZO_DISPLAY: 'none', ZEDEZO_SNAPSHOT: shots, ZEDEZO_KEYS: keyWords.join(' '), ...environment },
    encoding: 'utf8',
  });
  if (result.error) throw result.error;
  const pictures = fs.existsSync(shots) ? fs.readdirSync(shots).filter((name) => name.endsWith('.png')).sort() : [];
  const snapshots = pictures.map((name) => ({
    png: fs.readFileSync(path.join(shots, name)),
    text: fs.readFileSync(path.join(shots, name.replace(/\.png$/, '.txt')), 'utf8'),
  }));
  fs.rmSync(directory, { recursive: true, force: true });
  return snapshots;
}

// Drops the files on the page through a DataTransfer made in the page, as a
// person's drop arrives.
export async function Drop(page, files) {
  const packed = files.map((file) => ({ name: file.name, base64: file.bytes.toString('base64') }));
  await page.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const { name, base64 } of list) {
      transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
    }
    const target = document.getElementById('drop-zone');
    target.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, packed);
}

// The peak resident memory (VmHWM, in KiB) of each renderer process of the
// browser that LaunchChromium started with this profile.
export function RendererPeaksKb(profile) {
  const peaks = [];
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      // A renderer forked by the zygote sets its command line as one string.
      const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1').replaceAll('\0', ' ');
      if (!command.includes('--type=renderer ') || !command.includes(`--user-data-dir=${profile} `)) continue;
      peaks.push(Number(/^VmHWM:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${pid}/status`, 'latin1'))[1]));
    } catch {
      // The process has gone meanwhile.
    }
  }
  return peaks;
}

export function PageState(page) { return page.evaluate(() => globalThis.zedezoPage.state()); }

// Waits until run number run has waited for keys count times (or ended).
export async function WaitForKeyWaits(page, run, count, timeout = 15000) {
  await page.waitForFunction(([wantedRun, wanted]) => {
    const state = globalThis.zedezoPage.state();
    return state.run === wantedRun && state.started && (state.keyWaits >= wanted || state.status !== null);
  }, [run, count], { timeout, polling: 'raf' });
  return PageState(page);
}

export async function WaitForEnd(page, run, timeout = 15000) {
  await page.waitForFunction((wantedRun) => {
    const state = globalThis.zedezoPage.state();
    return state.run === wantedRun && state.status !== null;
  }, run, { timeout, polling: 'raf' });
  return PageState(page);
}

// Compares the canvas's pixels with a PNG: the number of pixels that differ
// and the first of them. Pixels inside the rectangle skip ({x, y, width,
// height}) are not compared.
export function CompareCanvas(page, png, skip = null) {
  return page.evaluate(async ([base64, skipped]) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
      { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const canvas = document.getElementById('screen');
    if (bitmap.width !== canvas.width || bitmap.height !== canvas.height) {
      return { differ: -1, first: `size ${bitmap.width}x${bitmap.height}, canvas ${canvas.width}x${canvas.height}` };
    }
    const scratch = new OffscreenCanvas(bitmap.width, bitmap.height);
    const scratchContext = scratch.getContext('2d');
    scratchContext.drawImage(bitmap, 0, 0);
    const want = scratchContext.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const have = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let differ = 0;
    let first = null;
    const Skipped = (x, y) => skipped && x >= skipped.x && x < skipped.x + skipped.width &&
      y >= skipped.y && y < skipped.y + skipped.height;
    for (let i = 0; i < want.length; i += 4) {
      if (Skipped((i / 4) % canvas.width, Math.floor(i / 4 / canvas.width))) continue;
      if (want[i] !== have[i] || want[i + 1] !== have[i + 1] || want[i + 2] !== have[i + 2]) {
        if (differ++ === 0) {
          const at = i / 4;
          first = `(${at % canvas.width}, ${Math.floor(at / canvas.width)}): have ${have.slice(i, i + 3).join(',')}, ` +
            `want ${want.slice(i, i + 3).join(',')}`;
        }
      }
    }
    return { differ, first };
  }, [png.toString('base64'), skip]);
}
