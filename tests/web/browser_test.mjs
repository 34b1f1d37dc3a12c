// The web page in Debian's chromium: files dropped on it and keys pressed
// must give the canvas, pixel for pixel, that the native headless viewer
// snapshots for the same files and keys.
//
//   node tests/web/browser_test.mjs [NATIVE_VIEWER [PAGE_FOLDER]]
//
// NATIVE_VIEWER defaults to build/zedezo, PAGE_FOLDER to build-web (made by
// scripts/build-web).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { MakeArchives, MakeDosZip } from './archives.mjs';
import { BigDrops } from './big_drops.mjs';
import { AxeViolations, kPhoneSizes, PhoneLayout } from './layout.mjs';
import { LoadingState, OfflineReload, OutputProblem } from './offline.mjs';
import {
  CompareCanvas, corpus, Drop, DropFile, LaunchChromium, NativeRun, NativeSnapshots, PageState, repository, samples,
  Serve, TemporaryDirectory, WaitForEnd, WaitForKeyWaits,
} from './browser.mjs';

const native = path.resolve(process.argv[2] || path.join(repository, 'build/zedezo'));
const pageFolder = path.resolve(process.argv[3] || path.join(repository, 'build-web'));

// A key as the test presses it in the browser, and as ZEDEZO_KEYS names it.
const Key = (press, word) => ({ press, word });
const kReturn = Key('Enter', 'RET');
const kHome = Key('Home', 'HOME');
const kRollUp = Key('PageDown', 'ROLLUP');
const kSlash = Key('/', '/');
const kDown = Key('ArrowDown', 'DOWN');
const kRight = Key('ArrowRight', 'RIGHT');
const kInsert = Key('Insert', 'INS');
const kDelete = Key('Delete', 'DEL');
const kEight = Key('8', '8');
const kPad2 = Key('Numpad2', 'KP2');
const kPad6 = Key('Numpad6', 'KP6');

const kSampleNames = ['LANDSCAP', 'NIGHT200', 'PLASMA', 'TESTCARD', 'TILES'];
// The samples as the page packs them: pictures in name order, then documents.
const packedSamples = [
  ...kSampleNames.map((name) => DropFile(`${name}.MAG`, path.join(samples, `${name}.MAG`))),
  ...kSampleNames.map((name) => DropFile(`${name}.DOC`, path.join(samples, `${name}.DOC`))),
];
// Dropped against name order, each picture with its document.
const reversedSamples = [...kSampleNames].reverse().flatMap((name) => [
  DropFile(`${name}.MAG`, path.join(samples, `${name}.MAG`)),
  DropFile(`${name}.DOC`, path.join(samples, `${name}.DOC`)),
]);
const corpusFile = (name) => DropFile(name, path.join(corpus, name));

// Each case: the files dropped (none: the samples the page starts with), the
// keys pressed, and from which key wait on the canvas is compared.
const cases = [
  { name: 'a picture', files: [corpusFile('test2.mag')], keys: [] },
  { name: 'a picture from a modern encoder', files: [corpusFile('ryza01.mag')], keys: [] },
  { name: 'a 200-line picture', files: [corpusFile('test.mag')], keys: [] },
  {
    name: 'samples in drop order, one after another', files: reversedSamples,
    keys: [kReturn, kReturn, kEight, kReturn, kReturn, kReturn],
  },
  { name: 'the file select grid', files: reversedSamples, keys: [kSlash, kDown, kRight, kPad2, kPad6] },
  { name: 'a document and its next page', files: reversedSamples, keys: [kReturn, kReturn, kHome, kRollUp] },
  { name: 'half-tone and the text layer off', files: [corpusFile('test2.mag')], keys: [kInsert, kDelete] },
  { name: 'a refused file', files: [DropFile('REFUSED.MAG', path.join(corpus, 'test.mki'))], keys: [], ends: true },
  { name: 'the PC-98 key buttons', files: reversedSamples, keys: [], buttons: ['HOME/CLR', 'ROLL UP'] },
];

let passed = 0;
let failed = 0;

function Report(name, problem) {
  if (problem) {
    ++failed;
    console.log(`not ok - ${name}: ${problem}`);
  } else {
    ++passed;
    console.log(`ok - ${name}`);
  }
}

// After the viewer has ended the DOS cursor blinks in the top left cell; its
// phase follows the page's real time, not the native run's virtual time.
const kCursorHomeCell = { x: 0, y: 0, width: 8, height: 16 };

// Compares the canvas with the native snapshot of key wait number wait.
async function CanvasProblem(page, snapshots, wait, skip = null) {
  if (wait > snapshots.length) return `the native viewer made ${snapshots.length} snapshots, not ${wait}`;
  const { differ, first } = await CompareCanvas(page, snapshots[wait - 1], skip);
  return differ === 0 ? null : `key wait ${wait}: ${differ} pixels differ, the first at ${first}`;
}

// Opens the page and waits for the samples it starts with.
async function OpenPage(browser, url) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url);
  await WaitForKeyWaits(page, 1, 1);
  return { page, errors };
}

async function RunCase(browser, server, testCase) {
  const { page, errors } = await OpenPage(browser, server.url);
  try {
    const files = testCase.files;
    const buttonWords = { 'HOME/CLR': 'HOME', 'ROLL UP': 'ROLLUP' };
    const words = [...testCase.keys.map((key) => key.word), ...(testCase.buttons || []).map((b) => buttonWords[b])];
    const snapshots = NativeSnapshots(native, files, words);
    await Drop(page, files);
    if (testCase.ends) {
      const state = await WaitForEnd(page, 2);
      if (state.status !== 1) return `the page's viewer ended with ${state.status}, not 1`;
      return await CanvasProblem(page, snapshots, snapshots.length);
    }
    let wait = 1;
    await WaitForKeyWaits(page, 2, wait);
    let problem = await CanvasProblem(page, snapshots, wait);
    const presses = [...testCase.keys.map((key) => () => page.keyboard.press(key.press)),
      ...(testCase.buttons || []).map((label) => () => page.getByRole('button', { name: label, exact: true }).click())];
    for (const press of presses) {
      if (problem) break;
      await press();
      await WaitForKeyWaits(page, 2, ++wait);
      problem = await CanvasProblem(page, snapshots, wait);
    }
    if (!problem && errors.length > 0) problem = `the page reported: ${errors.join('; ')}`;
    return problem;
  } finally {
    await page.close();
  }
}

// After a refused file the page takes the next drop.
async function RefusedThenPicture(browser, server) {
  const { page, errors } = await OpenPage(browser, server.url);
  try {
    await Drop(page, [DropFile('REFUSED.MAG', path.join(corpus, 'test.mki'))]);
    await WaitForEnd(page, 2);
    const picture = [corpusFile('test2.mag')];
    await Drop(page, picture);
    await WaitForKeyWaits(page, 3, 1);
    const problem = await CanvasProblem(page, NativeSnapshots(native, picture, []), 1);
    return problem || (errors.length > 0 ? `the page reported: ${errors.join('; ')}` : null);
  } finally {
    await page.close();
  }
}

// ?keys= runs before the keyboard's keys and ?switches= gives the program
// its switches, here over the samples the page starts with.
async function AddressKeysAndSwitches(browser, server) {
  const page = await browser.context.newPage();
  try {
    await page.goto(`${server.url}?keys=${encodeURIComponent('RET HOME')}&switches=${encodeURIComponent('/V50')}`);
    await WaitForKeyWaits(page, 1, 3);
    return await CanvasProblem(page, NativeSnapshots(native, packedSamples, ['RET', 'HOME'], ['/V50']), 3);
  } finally {
    await page.close();
  }
}

// The F switch as a control: the page starts the viewer again with /F, and
// the picture fades in, in real time, to what the native viewer shows.
async function FadeSwitch(browser, server) {
  const { page, errors } = await OpenPage(browser, server.url);
  try {
    await page.locator('#switch-f').check();
    await WaitForKeyWaits(page, 2, 1);
    const problem = await CanvasProblem(page, NativeSnapshots(native, packedSamples, [], ['/F']), 1);
    return problem || (errors.length > 0 ? `the page reported: ${errors.join('; ')}` : null);
  } finally {
    await page.close();
  }
}

// ESC leaves the viewer, which restores the screen as on DOS; Return then
// views the same files again.
async function LeaveAndViewAgain(browser, server) {
  const { page, errors } = await OpenPage(browser, server.url);
  try {
    const snapshots = NativeSnapshots(native, packedSamples, ['ESC']);
    await page.keyboard.press('Escape');
    const state = await WaitForEnd(page, 1);
    if (state.status !== 1) return `the viewer ended with ${state.status}, not 1`;
    let problem = await CanvasProblem(page, snapshots, snapshots.length, kCursorHomeCell);
    if (!problem) {
      await page.keyboard.press('Enter');
      await WaitForKeyWaits(page, 2, 1);
      problem = await CanvasProblem(page, snapshots, 1);
    }
    return problem || (errors.length > 0 ? `the page reported: ${errors.join('; ')}` : null);
  } finally {
    await page.close();
  }
}

// 640 x 400 backing pixels, shown at the largest whole scale that fits, and
// 640 x 480 with 4:3; at 1280 x 720 the controls leave room for scale 1.
async function ScreenScale(browser, server) {
  const { page } = await OpenPage(browser, server.url);
  try {
    const size = () => page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const box = canvas.getBoundingClientRect();
      return `${canvas.width}x${canvas.height} as ${box.width}x${box.height}`;
    });
    const square = await size();
    if (square !== '640x400 as 640x400') return `square: ${square}`;
    await page.locator('#aspect').check();
    const crt = await size();
    if (crt !== '640x400 as 640x480') return `4:3: ${crt}`;
    await page.setViewportSize({ width: 1920, height: 1080 });
    await page.locator('#aspect').uncheck();
    await page.waitForFunction(() => document.getElementById('screen').getBoundingClientRect().width === 1280);
    const large = await size();
    return large === '640x400 as 1280x800' ? null : `at 1920 x 1080: ${large}`;
  } finally {
    await page.close();
  }
}

// The folder picker takes a folder's files in name order; the pictures
// picker takes files in the order given, and starts over.
async function FilePickers(browser, server) {
  const { page, errors } = await OpenPage(browser, server.url);
  try {
    await page.locator('#folder').setInputFiles(samples);
    await WaitForKeyWaits(page, 2, 1);
    let problem = await CanvasProblem(page, NativeSnapshots(native, packedSamples, []), 1);
    if (problem) return `the folder: ${problem}`;
    const pictures = [corpusFile('test.mag'), corpusFile('test2.mag')];
    await page.locator('input[type=file][multiple]').setInputFiles(pictures.map((file) => path.join(corpus, file.name)));
    await WaitForKeyWaits(page, 3, 1);
    const snapshots = NativeSnapshots(native, pictures, ['RET']);
    problem = await CanvasProblem(page, snapshots, 1);
    if (!problem) {
      await page.keyboard.press('Enter');
      await WaitForKeyWaits(page, 3, 2);
      problem = await CanvasProblem(page, snapshots, 2);
    }
    if (problem) return `the pictures: ${problem}`;
    return errors.length > 0 ? `the page reported: ${errors.join('; ')}` : null;
  } finally {
    await page.close();
  }
}

// A folder picked holds the same name in two subfolders: the page shows
// the tree as `zedezo --recursive` does, the second name under an alias,
// and leaves nothing out.
async function FolderWithSameNames(browser, server) {
  const { page, errors } = await OpenPage(browser, server.url);
  const directory = TemporaryDirectory('folder');
  try {
    const files = [
      DropFile('pics/TOP.MAG', path.join(samples, 'LANDSCAP.MAG')),
      DropFile('pics/1991/SAME.MAG', path.join(samples, 'TILES.MAG')),
      DropFile('pics/1991/SAME.DOC', path.join(samples, 'TILES.DOC')),
      DropFile('pics/1992/SAME.MAG', path.join(samples, 'PLASMA.MAG')),
    ];
    for (const file of files) {
      fs.mkdirSync(path.dirname(path.join(directory, file.name)), { recursive: true });
      fs.writeFileSync(path.join(directory, file.name), file.bytes);
    }
    const keys = [kSlash, kDown, kDown, kReturn, kReturn];
    const shots = NativeRun(native, files, keys.map((key) => key.word), ['--recursive', 'pics']);
    await page.locator('#folder').setInputFiles(path.join(directory, 'pics'));
    for (let wait = 1; wait <= keys.length + 1; ++wait) {
      const state = await WaitForKeyWaits(page, 2, wait);
      if (wait > shots.length) return `the native viewer made ${shots.length} snapshots, not ${wait}`;
      const { differ, first } = await CompareCanvas(page, shots[wait - 1].png);
      if (differ !== 0) return `key wait ${wait}: ${differ} pixels differ, the first at ${first}`;
      if (state.text !== shots[wait - 1].text) return `key wait ${wait}: the text layer differs:\n${state.text}`;
      if (wait <= keys.length) await page.keyboard.press(keys[wait - 1].press);
    }
    const note = await page.locator('#drop-note').textContent();
    if (note !== '') return `the page noted: ${note}`;
    return errors.length > 0 ? `the page reported: ${errors.join('; ')}` : null;
  } finally {
    fs.rmSync(directory, { recursive: true, force: true });
    await page.close();
  }
}

// Save PNG hands the browser a PNG of the screen as shown.
async function SavedScreen(browser, server) {
  const { page } = await OpenPage(browser, server.url);
  try {
    await page.keyboard.press('Insert');
    await WaitForKeyWaits(page, 1, 2);
    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#save').click()]);
    const bytes = fs.readFileSync(await download.path());
    if (download.suggestedFilename() !== 'zedezo-0001.png') return `saved as ${download.suggestedFilename()}`;
    // Compressed as the tool's PNG: tens of kilobytes, not the 768 KB of raw pixels.
    if (bytes.length > 64 * 1024) return `the saved PNG has ${bytes.length} bytes`;
    const { differ, first } = await CompareCanvas(page, bytes);
    return differ === 0 ? null : `the saved picture differs from the canvas in ${differ} pixels, the first at ${first}`;
  } finally {
    await page.close();
  }
}

async function OpenedAsFile(browser) {
  const page = await browser.context.newPage();
  try {
    await page.goto(pathToFileURL(path.join(pageFolder, 'index.html')).href);
    await WaitForKeyWaits(page, 1, 1);
    return await CanvasProblem(page, NativeSnapshots(native, packedSamples, []), 1);
  } finally {
    await page.close();
  }
}

// A dropped archive shows as `zedezo pics.lzh` does natively: the same
// pixels and the same text layer at every key wait.
async function DroppedArchive(browser, server, name, bytes, keys = [kHome, Key('Escape', 'ESC'), kReturn]) {
  const { page, errors } = await OpenPage(browser, server.url);
  try {
    const file = { name, bytes };
    const shots = NativeRun(native, [file], keys.map((key) => key.word), [name]);
    await Drop(page, [file]);
    for (let wait = 1; wait <= keys.length + 1; ++wait) {
      const state = await WaitForKeyWaits(page, 2, wait);
      if (wait > shots.length) return `the native viewer made ${shots.length} snapshots, not ${wait}`;
      const { differ, first } = await CompareCanvas(page, shots[wait - 1].png);
      if (differ !== 0) return `key wait ${wait}: ${differ} pixels differ, the first at ${first}`;
      if (state.text !== shots[wait - 1].text) return `key wait ${wait}: the text layer differs:\n${state.text}`;
      if (state.notes.length > 0) return `the page noted: ${state.notes.join('; ')}`;
      if (wait <= keys.length) await page.keyboard.press(keys[wait - 1].press);
    }
    return errors.length > 0 ? `the page reported: ${errors.join('; ')}` : null;
  } finally {
    await page.close();
  }
}

// What the page cannot show gets a line of its own beside the program's
// DOS message, naming the file and why.
async function WhatCannotShow(browser, server, archives) {
  const truncated = archives.lzh.subarray(0, 300);
  const textOnly = fs.readFileSync(path.join(samples, 'TILES.DOC'));
  const noPictures = TemporaryDirectory('nopictures');
  fs.writeFileSync(path.join(noPictures, 'README.TXT'), 'no pictures here\n');
  spawnSync('zip', ['-q', 'text.zip', 'README.TXT'], { cwd: noPictures });
  const textZip = fs.readFileSync(path.join(noPictures, 'text.zip'));
  fs.rmSync(noPictures, { recursive: true, force: true });
  const cases = [
    { files: [{ name: 'photo.png', bytes: NativeSnapshots(native, [corpusFile('test2.mag')], [])[0] }], want: /photo\.png: a PNG picture/ },
    { files: [{ name: 'notes.txt', bytes: Buffer.from('just some text\n') }], want: /notes\.txt: not a MAG picture, an archive or a disk image/ },
    { files: [{ name: 'broken.lzh', bytes: truncated }], want: /broken\.lzh: cannot be read: / },
    { files: [{ name: 'text.zip', bytes: textZip }], want: /text\.zip: holds no MAG pictures/ },
    { files: [{ name: 'TILES.DOC', bytes: textOnly }], want: /TILES\.DOC: a document, shown only with its picture TILES\.MAG/ },
  ];
  const { page, errors } = await OpenPage(browser, server.url);
  try {
    let run = 1;
    for (const testCase of cases) {
      await Drop(page, testCase.files);
      const state = await WaitForEnd(page, ++run);
      const line = await page.locator('#drop-note').textContent();
      if (!line.startsWith('Nothing here to show: ') || !testCase.want.test(line)) return `dropped ${testCase.files[0].name}: "${line}"`;
      if (state.status !== 1) return `dropped ${testCase.files[0].name}: the viewer ended with ${state.status}`;
      // Beside it, on the screen, the program's own message.
      if (!/が見つかりません/.test(state.text)) return `dropped ${testCase.files[0].name}: the screen says ${state.text.split('\n')[0]}`;
    }
    return errors.length > 0 ? `the page reported: ${errors.join('; ')}` : null;
  } finally {
    await page.close();
  }
}

// With K each picture stays the slideshow's time (the control beside K, 3 s
// at first) as in the window. On a clock the test moves, 20 ms at a time
// with a moment of real time after each step for the page's own work, the
// canvas changes in bursts, one for each picture drawn; from the start of
// one burst to the start of the next is about the picture's time.
async function SlideshowPace(browser, server) {
  const page = await browser.context.newPage();
  try {
    await page.clock.install();
    await page.goto(`${server.url}?switches=${encodeURIComponent('/K')}`);
    // From here the page's time moves only when the test moves it.
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    const Signature = () => page.evaluate(() => {
      const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 400).data;
      let hash = 0;
      for (let i = 0; i < data.length; i += 32) hash = (hash * 31 + data[i] + data[i + 1] * 7 + data[i + 2] * 13) | 0;
      return hash;
    });
    const kStepMs = 20;
    const kQuietMs = 300;  // a burst ends after this long without a change
    // The clock's times at which the first `bursts` bursts of change began.
    // The module loads in real time, which this clock does not hold back, so
    // the wait for the first burst is bounded in real time only.
    const BurstStarts = async (bursts, longestHoldMs) => {
      const starts = [];
      let last = await Signature();
      let lastChange = -Infinity;
      const giveUpAt = Date.now() + 60000;
      for (let at = 0; starts.length < bursts; at += kStepMs) {
        if (starts.length === 0 ? Date.now() > giveUpAt : at - lastChange > longestHoldMs + 2000) break;
        await page.clock.runFor(kStepMs);
        await new Promise((resolve) => setTimeout(resolve, 15));
        const now = await Signature();
        if (now === last) continue;
        if (at - lastChange > kQuietMs) starts.push(at);
        last = now;
        lastChange = at;
      }
      return starts;
    };
    for (const seconds of ['3', '1']) {
      if (seconds !== '3') {
        await page.locator('#slideshow-seconds').fill(seconds);
        await page.locator('#slideshow-seconds').dispatchEvent('change');
      } else {
        await page.locator('#switch-k').dispatchEvent('change');
      }
      const holdMs = 1000 * Number(seconds);
      // The first burst may be the page clearing the screen for the new
      // run, which then loads in real time: only the times between later
      // bursts are the pictures'.
      const starts = await BurstStarts(4, holdMs);
      if (starts.length < 4) return `${seconds} s: ${starts.length} change(s) of the screen, not 4`;
      for (let i = 2; i < starts.length; ++i) {
        const shownMs = starts[i] - starts[i - 1];
        // The time runs from the open of one picture's file to the next's;
        // a picture's first change of the screen comes a little after its
        // open, more or less by how it is drawn, and is seen up to a step
        // after it happened.
        if (shownMs < holdMs - 300 || shownMs > holdMs + 600) {
          return `${seconds} s: picture ${i} stayed ${shownMs} ms on the clock, not ${holdMs} ms and its drawing`;
        }
      }
    }
    return null;
  } finally {
    await page.close();
  }
}

// The V field takes whole numbers from 0 to 100 only; a refused one is
// marked and starts nothing, an accepted one starts the viewer with it.
async function BrightnessField(browser, server) {
  const { page, errors } = await OpenPage(browser, server.url);
  try {
    const field = page.locator('#switch-v');
    for (const refused of ['150', '-5', '7e1', '50.5', 'x']) {
      await field.fill(refused);
      await field.press('Tab');
      const state = await PageState(page);
      if (state.run !== 1) return `${refused} started the viewer again`;
      if (await field.getAttribute('aria-invalid') !== 'true') return `${refused} is not marked`;
    }
    const rule = await page.locator('#switch-v-rule').textContent();
    if (rule !== '0–100, whole numbers') return `the rule says "${rule}"`;
    await field.fill('50');
    await field.press('Tab');
    await WaitForKeyWaits(page, 2, 1);
    if (await field.getAttribute('aria-invalid') !== 'false') return '50 is marked';
    const problem = await CanvasProblem(page, NativeSnapshots(native, packedSamples, [], ['/V50']), 1);
    return problem || (errors.length > 0 ? `the page reported: ${errors.join('; ')}` : null);
  } finally {
    await page.close();
  }
}

// Keys reach the program only while the picture has the focus; Tab and
// Shift+Tab move between the picture and the controls; every control is
// named, and the picture is named by its name line.
async function KeyboardAndNames(browser, server) {
  const { page, errors } = await OpenPage(browser, server.url);
  try {
    const snapshot = await page.locator('body').ariaSnapshot();
    const unnamed = snapshot.split('\n').filter((line) => /- (button|checkbox|textbox|img)\s*$/.test(line.trim()) ||
      /- (button|checkbox|textbox|img):?$/.test(line.trim()));
    if (unnamed.length > 0) return `controls without a name: ${unnamed.join(', ')}`;
    if (!snapshot.includes('img "PC-98 screen: LANDSCAP.MAG : ZDZO"')) return `the picture is not named by its name line:\n${snapshot}`;
    for (const name of ['Previous', 'Next', 'File grid', 'Document', 'Leave', 'Start again', '8 up (keypad)',
      'K slideshow', 'F fade', 'V brightness', 'Save PNG', 'Open pictures']) {
      if (!snapshot.includes(`"${name}`)) return `no control named ${name}`;
    }
    // The focused element's id, or its name without the arrows beside it.
    const Focused = () => page.evaluate(() => {
      const element = document.activeElement;
      return element.id || element.getAttribute('aria-label') || element.textContent.replace(/[^\w ()/]/g, '').trim();
    });
    await page.locator('#screen').focus();
    await page.keyboard.press('Tab');
    if (await Focused() !== 'Previous') return `Tab from the picture went to ${await Focused()}`;
    // A key with a control focused is not the program's: 8 does nothing.
    await page.keyboard.press('8');
    await page.keyboard.press('Shift+Tab');
    if (await Focused() !== 'screen') return `Shift+Tab went to ${await Focused()}`;
    await page.keyboard.press('Shift+Tab');
    if (await Focused() === 'screen') return 'Shift+Tab stayed on the picture';
    let state = await PageState(page);
    if (state.keyWaits !== 1) return `keys away from the picture reached the program (${state.keyWaits} key waits)`;
    // Return on the focused Next button is the button's: the next picture.
    await page.locator('#screen').focus();
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    if (await Focused() !== 'Next') return `the second Tab went to ${await Focused()}`;
    await page.keyboard.press('Enter');
    state = await WaitForKeyWaits(page, 1, 2);
    if (!state.nameLine.startsWith('NIGHT200')) return `Next from the keyboard shows ${state.nameLine}`;
    if (await Focused() !== 'Next') return `after Next the focus is on ${await Focused()}`;
    const ring = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
    if (ring === 'none') return 'the focused button shows no outline';
    return errors.length > 0 ? `the page reported: ${errors.join('; ')}` : null;
  } finally {
    await page.close();
  }
}

// The desktop page with the grid up: axe-core finds no violation.
async function DesktopAxe(browser, server) {
  const { page, errors } = await OpenPage(browser, server.url);
  try {
    await page.keyboard.press('/');
    await WaitForKeyWaits(page, 1, 2);
    const violations = await AxeViolations(page);
    if (violations.length > 0) return violations.join('; ');
    return errors.length > 0 ? `the page reported: ${errors.join('; ')}` : null;
  } finally {
    await page.close();
  }
}

// The live region says each new picture's name line and, in the grid, the
// highlighted entry as the cursor moves; the tab's title names the picture;
// the screen's text is marked as Japanese.
async function ScreenReaderNews(browser, server) {
  const { page, errors } = await OpenPage(browser, server.url);
  try {
    const Heard = () => page.locator('#announce').textContent();
    const steps = [
      { key: null, heard: /^LANDSCAP\.MAG : ZDZO/, title: 'LANDSCAP.MAG – ZEDEZO' },
      { key: 'Enter', heard: /^NIGHT200\.MAG : /, title: 'NIGHT200.MAG – ZEDEZO' },
      { key: '/', heard: /^NIGHT200\.MAG$/ },
      { key: 'ArrowDown', heard: /^PLASMA\.MAG$/ },
      { key: 'ArrowUp', heard: /^NIGHT200\.MAG$/ },
      { key: 'Enter', heard: /^NIGHT200\.MAG : /, title: 'NIGHT200.MAG – ZEDEZO' },
    ];
    let waits = 1;
    for (const step of steps) {
      if (step.key) {
        await page.keyboard.press(step.key);
        await WaitForKeyWaits(page, 1, ++waits);
      }
      const heard = await Heard();
      if (!step.heard.test(heard)) return `after ${step.key || 'the start'} the live region says "${heard}"`;
      const title = await page.title();
      if (step.title && title !== step.title) return `after ${step.key || 'the start'} the title is "${title}"`;
    }
    const languages = await page.evaluate(() => ['screen-text', 'announce'].map((id) => document.getElementById(id).closest('[lang]').lang));
    if (languages.join() !== 'ja,ja') return `the screen's text is marked ${languages.join()}`;
    const live = await page.locator('#announce').getAttribute('aria-live');
    if (live !== 'polite') return `the announcements' region is aria-live=${live}`;
    return errors.length > 0 ? `the page reported: ${errors.join('; ')}` : null;
  } finally {
    await page.close();
  }
}

// A phone or a tablet: a tap on the picture is Return, a swipe to the right
// the previous picture, and the labelled buttons reach the grid, the
// document, leaving and starting again, all within the screen.
async function TouchFlows(viewport, shotName) {
  const touch = await LaunchChromium({ viewport, hasTouch: true, isMobile: true, deviceScaleFactor: 2 });
  const server = await Serve(pageFolder);
  try {
    const { page, errors } = await OpenPage(touch, server.url);
    const Swipe = async (fromX, toX) => {
      const cdp = await touch.context.newCDPSession(page);
      const box = await page.locator('#screen').boundingBox();
      const y = box.y + box.height / 2;
      const x = (fraction) => box.x + box.width * fraction;
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: x(fromX), y }] });
      for (let step = 1; step <= 5; ++step) {
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: x(fromX + (toX - fromX) * step / 5), y }] });
      }
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await cdp.detach();
    };
    const Expect = async (waits, start, what) => {
      const state = await WaitForKeyWaits(page, state0.run, waits).catch(async () => {
        const now = await PageState(page);
        throw new Error(`${what}: no key wait ${waits} (${now.keyWaits} in run ${now.run}, "${now.nameLine}")`);
      });
      return state.nameLine.startsWith(start) ? null : `${what}: the screen shows "${state.nameLine}"`;
    };
    const state0 = await PageState(page);
    await page.screenshot({ path: shotName });
    const box = await page.locator('#screen').boundingBox();
    if (box.width < viewport.width * 0.4 && box.height < viewport.height * 0.4) return `the picture is only ${box.width}x${box.height}`;
    for (const name of ['Previous', 'Next', 'File grid', 'Document', 'Leave', 'Start again']) {
      const button = await page.getByRole('button', { name, exact: true }).boundingBox();
      if (!button || button.y + button.height > viewport.height || button.x + button.width > viewport.width) {
        return `the ${name} button is off the screen`;
      }
    }
    if (!(await page.locator('#touch-hint').isVisible())) return 'no hint for fingers';
    await page.locator('#screen').tap();
    let problem = await Expect(2, 'NIGHT200', 'a tap');
    if (problem) return problem;
    await Swipe(0.2, 0.8);
    if ((problem = await Expect(3, 'LANDSCAP', 'a swipe to the right'))) return problem;
    await Swipe(0.8, 0.2);
    if ((problem = await Expect(4, 'NIGHT200', 'a swipe to the left'))) return problem;
    // A tap right after a swipe may only end the swipe's fling in Chromium:
    // the picture's own tap comes first.
    await page.locator('#screen').tap();
    if ((problem = await Expect(5, 'PLASMA', 'a tap after the swipes'))) return problem;
    await page.getByRole('button', { name: 'Document', exact: true }).tap();
    if (!(await Expect(6, '', 'Document')) && (await PageState(page)).nameLine.startsWith('PLASMA.MAG')) {
      return 'Document shows the picture still';
    }
    await page.getByRole('button', { name: 'Leave', exact: true }).tap();
    if ((problem = await Expect(7, 'PLASMA', 'Leave the document'))) return problem;
    await page.getByRole('button', { name: 'File grid', exact: true }).tap();
    let state = await WaitForKeyWaits(page, state0.run, 8);
    if (!/LANDSCAP/.test(state.text) || !/TILES/.test(state.text)) return 'File grid shows no grid of the files';
    // In the grid a tap chooses.
    await page.locator('#screen').tap();
    if ((problem = await Expect(9, 'PLASMA', 'a tap in the grid'))) return problem;
    await page.getByRole('button', { name: 'Leave', exact: true }).tap();
    state = await WaitForEnd(page, state0.run);
    await page.screenshot({ path: shotName.replace('.png', '-ended.png') });
    // After the end a tap views the files again, and so does Start again.
    await page.locator('#screen').tap();
    state = await WaitForKeyWaits(page, state0.run + 1, 1);
    if (!state.nameLine.startsWith('LANDSCAP')) return `the tap after the end shows "${state.nameLine}"`;
    await page.getByRole('button', { name: 'Start again', exact: true }).tap();
    state = await WaitForKeyWaits(page, state0.run + 2, 1);
    if (!state.nameLine.startsWith('LANDSCAP')) return `Start again shows "${state.nameLine}"`;
    return errors.length > 0 ? `the page reported: ${errors.join('; ')}` : null;
  } finally {
    server.close();
    await touch.close();
  }
}

// ZEDEZO_WEB_ONLY=REGEX runs only the checks whose names it matches.
const only = process.env.ZEDEZO_WEB_ONLY ? new RegExp(process.env.ZEDEZO_WEB_ONLY) : null;

async function Check(name, test) {
  if (only && !only.test(name)) return;
  try {
    Report(name, await test());
  } catch (error) {
    Report(name, error.message.split('\n')[0]);
  }
}

async function Main() {
  let browser;
  try {
    browser = await LaunchChromium();
  } catch (error) {
    console.log(`not ok - the browser: ${error.message}`);
    console.log('web: 0 passed, 1 failed');
    process.exit(1);
  }
  const server = await Serve(pageFolder);
  try {
    for (const testCase of cases) await Check(testCase.name, () => RunCase(browser, server, testCase));
    await Check('a refused file, then a picture', () => RefusedThenPicture(browser, server));
    await Check('?keys= and ?switches=', () => AddressKeysAndSwitches(browser, server));
    await Check('the F switch as a control', () => FadeSwitch(browser, server));
    await Check('leaving and viewing again', () => LeaveAndViewAgain(browser, server));
    await Check('the screen\'s scale and 4:3', () => ScreenScale(browser, server));
    await Check('the file pickers', () => FilePickers(browser, server));
    await Check('a folder with the same name in two subfolders', () => FolderWithSameNames(browser, server));
    await Check('the screen saved as PNG', () => SavedScreen(browser, server));
    await Check('opened as a file', () => OpenedAsFile(browser));
    await Check('the output folder: the page alone, hashed names, precompressed copies', () => OutputProblem(pageFolder));
    const samplesShots = NativeSnapshots(native, packedSamples, ['RET']);
    await Check('reloaded with the network off, and installable', () => OfflineReload(pageFolder,
      (page, wait) => CanvasProblem(page, samplesShots, wait)));
    await Check('the loading state while the module comes', () => LoadingState(pageFolder));
    await Check('a 1 GB file and a ZIP of 100 000 members: the page answers, under 500 MB, the native messages',
      () => BigDrops(pageFolder, native, (line) => console.log(`# ${line}`)));
    const archives = MakeArchives();
    await Check('a dropped LZH archive (-lh5-, a Shift-JIS name, a .DOC)', () => DroppedArchive(browser, server, 'pics.lzh', archives.lzh));
    await Check('a dropped ZIP archive', () => DroppedArchive(browser, server, 'pics.zip', archives.zip));
    // Names whose second byte is 5Ch, the ASCII backslash: 表紙, ソフト, 能力;
    // the grid lists them, in the archive's order, as the native viewer.
    const sample = (name) => fs.readFileSync(path.join(samples, name));
    const dosZip = MakeDosZip([
      { name: Buffer.from([0x95, 0x5C, 0x8E, 0x86, ...Buffer.from('.MAG')]), bytes: sample('TILES.MAG') },
      { name: Buffer.from([0x83, 0x5C, 0x83, 0x74, 0x83, 0x67, ...Buffer.from('.MAG')]), bytes: sample('PLASMA.MAG') },
      { name: Buffer.from('A.MAG'), bytes: sample('LANDSCAP.MAG') },
      { name: Buffer.from([0x94, 0x5C, 0x97, 0xCD, ...Buffer.from('\\B.MAG')]), bytes: sample('TESTCARD.MAG') },
    ]);
    await Check('a ZIP from MS-DOS with CP932 names whose second byte is 5Ch, and a folder', () => DroppedArchive(browser, server, 'dos.zip', dosZip,
      [kSlash, kDown, kDown, kDown, kReturn, kHome]));
    await Check('what the page cannot show', () => WhatCannotShow(browser, server, archives));
    // Before the slideshow's test, which leaves the context's clock paused.
    await Check('axe on the desktop page, the grid shown', () => DesktopAxe(browser, server));
    await Check('what a screen reader hears: the picture, the grid\'s highlighted entry, the title', () => ScreenReaderNews(browser, server));
    await Check('the slideshow\'s pace', () => SlideshowPace(browser, server));
    await Check('the V field', () => BrightnessField(browser, server));
    await Check('the keyboard alone and the names of the controls', () => KeyboardAndNames(browser, server));
    const shots = process.env.ZEDEZO_WEB_SCREENSHOTS || TemporaryDirectory('screenshots');
    for (const size of kPhoneSizes) {
      await Check(`the layout at ${size.width} x ${size.height} (touch), in full screen too`, () => PhoneLayout(pageFolder, size, shots));
    }
    await Check('a phone held upright (390 x 844, touch)', () => TouchFlows({ width: 390, height: 844 }, path.join(shots, 'phone-upright.png')));
    await Check('a phone held sideways (844 x 390, touch)', () => TouchFlows({ width: 844, height: 390 }, path.join(shots, 'phone-sideways.png')));
  } finally {
    server.close();
    await browser.close();
  }
  console.log(`web: ${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

await Main();
