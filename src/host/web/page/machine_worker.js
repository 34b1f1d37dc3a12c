// One run of the viewer in a worker of its own, so that the page answers
// while the machine works (a big archive listed, a long picture decoded).
// The page starts it with the module's address, the program's arguments
// and environment, the fonts and the dropped files, which are read through
// the files themselves (File.slice, as the program reads them), never
// copied whole. The machine's frames, text and ends go to the page as
// messages; the page answers its waits and hands it keys.
//
// The page's clock is the machine's: each message from the page brings the
// page's time, and the machine reads no other, so the time it waits is
// what the page's timers and frames give it.
'use strict';

let pageNow = 0;
performance.now = () => pageNow;

// Where the machine finds the dropped files and its fonts, as on the page.
const kDropDirectory = '/drop';
const kScreenPicture = '/screen.png';

let module = null;
let pending = null;  // the machine's current wait: { id, resolve }
let waits = 0;

function Post(message, transfer = []) { postMessage(message, transfer); }

// What the machine calls (Module.page), as page.js's Run on the page's own
// thread.
const page = {
  sleep(ms) {
    return new Promise((resolve) => {
      pending = { id: ++waits, resolve };
      Post({ type: 'sleep', id: pending.id, ms });
    });
  },
  show(rgba) {
    const copy = rgba.slice();
    Post({ type: 'show', rgba: copy }, [copy.buffer]);
  },
  keyWait() { Post({ type: 'keyWait' }); },
  text(dump) { Post({ type: 'text', dump }); },
  dropNotes(lines, pictures) { Post({ type: 'dropNotes', lines, pictures }); },
  ended(status) { Post({ type: 'ended', status }); },
};

function Wake() {
  if (!pending) return;
  const { resolve } = pending;
  pending = null;
  resolve();
}

// The fonts in the worker's memory at the paths the viewer reads them
// from; the dropped files where the page lists them, each read through
// its File when the program reads it, dated for the DOS directory's order.
function LayFiles(FS, fonts, files) {
  for (const { name, bytes } of fonts) {
    FS.mkdirTree(name.slice(0, name.lastIndexOf('/')));
    FS.writeFile(name, bytes);
  }
  FS.mkdirTree(kDropDirectory);
  FS.mount(FS.filesystems.WORKERFS, { blobs: files.map(({ name, blob }) => ({ name, data: blob })) }, kDropDirectory);
  for (const { name, time } of files) FS.utime(`${kDropDirectory}/${name}`, time, time);
  FS.chdir(kDropDirectory);
}

function Start({ moduleAddress, programArguments, environment, fonts, files }) {
  importScripts(moduleAddress);
  globalThis.createZedezo({
    arguments: programArguments,
    page,
    // The program's standard output goes to the DOS screen, which the
    // machine shows itself.
    print: () => {},
    printErr: (text) => console.warn(text),
    onAbort: (what) => Post({ type: 'abort', what: String(what) }),
    preRun: [(instance) => {
      Object.assign(instance.ENV, environment);
      LayFiles(instance.FS, fonts, files);
    }],
  }).then((instance) => {
    module = instance;
    Post({ type: 'started' });
  }, (error) => Post({ type: 'abort', what: error.message || String(error) }));
}

function SaveScreen() {
  const saved = module && module.ccall('ZedezoSaveScreen', 'number', ['string'], [kScreenPicture]);
  const bytes = saved ? module.FS.readFile(kScreenPicture) : null;
  Post({ type: 'saved', bytes }, bytes ? [bytes.buffer] : []);
}

onmessage = ({ data }) => {
  if (data.now !== undefined) pageNow = Math.max(pageNow, data.now);
  switch (data.type) {
    case 'start':
      Start(data);
      break;
    case 'wake':
      if (pending && pending.id === data.id) Wake();
      break;
    case 'key':
      if (module && module.ccall('ZedezoKeyDown', 'number', ['string', 'string'], [data.code, data.key])) Wake();
      break;
    case 'keys':
      if (module && module.ccall('ZedezoTypeKeys', 'number', ['string'], [data.words])) Wake();
      break;
    case 'save':
      SaveScreen();
      break;
  }
};

// The program ends through its machine's exit, which emscripten throws as
// ExitStatus; from a resumed wait it arrives here. Ending is no fault.
addEventListener('unhandledrejection', (event) => {
  if (event.reason && event.reason.name === 'ExitStatus') event.preventDefault();
});
