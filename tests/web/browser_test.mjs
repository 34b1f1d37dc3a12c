// The web page in Debian's chromium: files dropped on it and keys pressed
// must give the canvas, pixel for pixel, that the native headless viewer
// snapshots for the same files and keys.
//
//   node tests/web/browser_test.mjs [NATIVE_VIEWER [PAGE_FOLDER]]
//
// NATIVE_VIEWER defaults to build/zedezo, PAGE_FOLDER to build-web (made by
// scripts/build-web).
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import {
  CompareCanvas, corpus, Drop, DropFile, LaunchChromium, NativeSnapshots, repository, samples, Serve,
  WaitForEnd, WaitForKeyWaits,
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

// Save PNG hands the browser a PNG of the screen as shown.
async function SavedScreen(browser, server) {
  const { page } = await OpenPage(browser, server.url);
  try {
    await page.keyboard.press('Insert');
    await WaitForKeyWaits(page, 1, 2);
    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#save').click()]);
    const bytes = fs.readFileSync(await download.path());
    if (download.suggestedFilename() !== 'zedezo-0001.png') return `saved as ${download.suggestedFilename()}`;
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

async function Check(name, test) {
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
    await Check('the screen saved as PNG', () => SavedScreen(browser, server));
    await Check('opened as a file', () => OpenedAsFile(browser));
  } finally {
    server.close();
    await browser.close();
  }
  console.log(`web: ${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

await Main();
