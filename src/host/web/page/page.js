// The page around the emulated machine: it starts one module instance for
// each run of the viewer (in a worker of its own where the page is served)
// with the dropped files as its DOS directory, answers the machine's waits
// (page.sleep), puts its frames on the canvas, names what they show for
// assistive technology, and hands it the keys of the keyboard (while the
// picture has the focus), of the buttons and of a finger on the picture.
// It loads zedezo.js (emscripten's loader with the module inside) and
// zedezo-data.js (the fonts and samples, made by scripts/build-web),
// showing the progress, and registers the service worker that keeps the
// page for use with no network.
'use strict';

(() => {
  const kWidth = 640;
  const kHeight = 400;
  // Where the machine finds its fonts and the dropped files.
  const kDropDirectory = '/drop';
  const kScreenPicture = '/screen.png';
  // The DOS layer lists a directory in the order its files were made, by
  // their times: the n-th file of a drop is dated n steps after this.
  // Whole seconds, since the in-memory file system's stat gives no finer.
  const kFirstFileTime = Date.UTC(2000, 0, 1);
  const kFileTimeStepMs = 2000;

  const app = document.getElementById('app');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const screenBox = document.getElementById('screen-box');
  const dropZone = document.getElementById('drop-zone');
  const statusLine = document.getElementById('status');
  const dropNote = document.getElementById('drop-note');
  const screenText = document.getElementById('screen-text');
  const announcer = document.getElementById('announce');
  const loading = document.getElementById('loading');
  const startAgain = document.getElementById('start-again');
  const switchK = document.getElementById('switch-k');
  const switchF = document.getElementById('switch-f');
  const switchV = document.getElementById('switch-v');
  const switchVRule = document.getElementById('switch-v-rule');
  const slideshowSeconds = document.getElementById('slideshow-seconds');
  const slideshowRule = document.getElementById('slideshow-rule');
  const aspect = document.getElementById('aspect');

  const address = new URLSearchParams(location.search);
  const keyScript = address.get('keys') || '';

  // ---- loading ---------------------------------------------------------------

  // The parts to load, as index.html names them: { data, module, worker },
  // each { file, bytes }.
  const parts = JSON.parse(document.getElementById('page-parts').textContent);
  const loadingText = document.getElementById('loading-text');
  const loadingProgress = document.getElementById('loading-progress');
  const commandButtons = document.querySelectorAll('#commands button');

  function ScriptElement(source) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = source;
      script.onload = resolve;
      script.onerror = () => reject(new Error(`${source} did not load`));
      document.head.append(script);
    });
  }

  let loadedBytes = 0;
  const partBytes = parts.data.bytes + parts.module.bytes;
  function Loaded(bytes) {
    loadedBytes += bytes;
    const share = Math.min(100, Math.floor((100 * loadedBytes) / partBytes));
    loadingProgress.value = share;
    loadingText.textContent = share < 100 ? `Loading the viewer: ${share} %` : 'Starting the viewer…';
  }

  // From a server the machine runs in a worker of its own; a page opened
  // as a file, where the browser allows no worker, runs it on its own
  // thread.
  const inWorker = location.protocol !== 'file:';

  // A part from a server comes by fetch, its bytes counted as they arrive,
  // and runs here (the data) or is kept for the worker (the module, whose
  // address this gives); a page opened as a file, which fetch may not read,
  // takes each as a script.
  async function LoadPart(part, here) {
    if (!inWorker) {
      await ScriptElement(part.file);
      Loaded(part.bytes);
      return null;
    }
    const response = await fetch(part.file);
    if (!response.ok) throw new Error(`${part.file}: ${response.status} ${response.statusText}`);
    const reader = response.body.getReader();
    const chunks = [];
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      Loaded(value.length);
    }
    const address = URL.createObjectURL(new Blob(chunks, { type: 'text/javascript' }));
    if (!here) return address;
    try {
      await ScriptElement(address);
    } finally {
      URL.revokeObjectURL(address);
    }
    return null;
  }

  for (const button of commandButtons) button.disabled = true;
  const dataReady = LoadPart(parts.data, true);
  const moduleReady = LoadPart(parts.module, false);
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch((error) => console.warn(`no service worker: ${error.message}`));
  }

  // The viewer shows its first picture: the commands work from here.
  function Ready() {
    loading.hidden = true;
    for (const button of commandButtons) button.disabled = false;
  }

  // ---- the packed data -------------------------------------------------

  // A data: address decodes base64 natively, much faster than atob and a
  // copy; the browser allows it to pages opened as files too.
  async function Gunzip(base64) {
    const packed = await fetch('data:application/gzip;base64,' + base64);
    return new Uint8Array(await new Response(packed.body.pipeThrough(new DecompressionStream('gzip'))).arrayBuffer());
  }

  async function Unpack(entries) {
    return Promise.all(entries.map(async ([name, base64]) => ({ name, bytes: await Gunzip(base64) })));
  }

  const fontsReady = dataReady.then(() => Unpack(globalThis.zedezoData.fonts));
  const samplesReady = dataReady.then(() => Unpack(globalThis.zedezoData.samples))
    .then((samples) => samples.map(({ name, bytes }) => ({ name, blob: new Blob([bytes]) })));
  // The page needs DecompressionStream and WebAssembly; an older browser
  // hears why nothing shows.
  const CannotRun = (error) => Say(`This browser cannot run the viewer: ${error.message || error}`);
  fontsReady.catch(CannotRun);

  // ---- switches ----------------------------------------------------------

  // ?switches=/F/V70: the program's switches, letters after "/" or "-".
  function TakeSwitches(text) {
    for (const word of text.split(/[/-]/)) {
      const letter = word.charAt(0).toUpperCase();
      if (letter === 'K') switchK.checked = true;
      if (letter === 'F') switchF.checked = true;
      if (letter === 'V' && ToneOf(word.slice(1)) !== null) switchV.value = word.slice(1);
    }
  }

  // The brightness as the program takes it: a whole number from 0 to 100;
  // null for anything else ("150", "-5", "7e1", "50.5").
  function ToneOf(text) {
    const trimmed = text.trim();
    if (!/^\d{1,3}$/.test(trimmed) || Number(trimmed) > 100) return null;
    return String(Number(trimmed));
  }

  // Seconds from 0 to 3600, fractions allowed, as ZEDEZO_SLIDESHOW takes them.
  function SecondsOf(text) {
    const trimmed = text.trim();
    if (!/^\d+(\.\d+)?$/.test(trimmed) || Number(trimmed) > 3600) return null;
    return String(Number(trimmed));
  }

  // Marks a field whose text its rule refuses; true when it is right.
  function Checked(field, rule, value) {
    const right = value !== null;
    field.setAttribute('aria-invalid', String(!right));
    rule.classList.toggle('wrong', !right);
    return right;
  }

  function ProgramArguments() {
    const args = [];
    if (switchK.checked) args.push('/K');
    if (switchF.checked) args.push('/F');
    const tone = ToneOf(switchV.value);
    if (tone !== null && tone !== '100') args.push('/V' + tone);
    return args;
  }

  // ---- the files of a drop ------------------------------------------------

  function IsDocument(name) { return /\.doc$/i.test(name); }
  function BaseName(name) { return name.replace(/\.[^.]*$/, '').toUpperCase(); }

  // The files in drop order, each dated for the DOS directory's order; a
  // companion .DOC takes the date of its picture. A name (a path, for the
  // files of a dropped folder) that came before keeps its first file.
  function DatedFiles(files) {
    const taken = new Set();
    const unique = [];
    let leftOut = 0;
    for (const file of files) {
      if (taken.has(file.name)) {
        ++leftOut;
        continue;
      }
      taken.add(file.name);
      unique.push(file);
    }
    const pictureStep = new Map();
    let step = 0;
    const steps = unique.map((file) => {
      if (IsDocument(file.name)) return null;
      if (!pictureStep.has(BaseName(file.name))) pictureStep.set(BaseName(file.name), step);
      return step++;
    });
    const dated = unique.map((file, i) => {
      const at = steps[i] ?? pictureStep.get(BaseName(file.name)) ?? step++;
      return { file, time: kFirstFileTime + at * kFileTimeStepMs };
    });
    return { dated, leftOut };
  }

  // What the program is told was dropped, in drop order: the files, and
  // each folder once by its name.
  function DroppedNames(dated) {
    return [...new Set(dated.map(({ file }) => file.name.split('/')[0]))];
  }

  // The File objects of a DataTransfer in drop order, with the files of each
  // dropped folder (and its folders) in name order. The entries are taken
  // at once: the browser empties the DataTransfer when the event is over.
  function EntriesOf(dataTransfer) {
    const entries = [];
    for (const item of Array.from(dataTransfer.items || [])) {
      if (item.kind !== 'file') continue;
      const entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
      entries.push(entry && entry.isDirectory ? { folder: entry } : { file: item.getAsFile() });
    }
    if (entries.length === 0) {
      for (const file of Array.from(dataTransfer.files || [])) entries.push({ file });
    }
    return entries;
  }

  // The files of a dropped folder, each with its path from the folder's
  // name on ("pics/1991/A.MAG").
  async function FolderFiles(folder, prefix) {
    const reader = folder.createReader();
    const children = [];
    for (;;) {
      const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (batch.length === 0) break;
      children.push(...batch);
    }
    children.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    const files = [];
    for (const child of children) {
      const path = `${prefix}${child.name}`;
      if (child.isDirectory) {
        files.push(...(await FolderFiles(child, `${path}/`)));
      } else {
        files.push({ path, file: await new Promise((resolve, reject) => child.file(resolve, reject)) });
      }
    }
    return files;
  }

  async function FilesOf(entries) {
    const files = [];
    for (const entry of entries) {
      if (entry.folder) {
        files.push(...(await FolderFiles(entry.folder, `${entry.folder.name}/`)));
      } else if (entry.file) {
        files.push({ path: entry.path || entry.file.name, file: entry.file });
      }
    }
    // Nothing is read here: the machine reads each file as the program asks.
    return files.map(({ path, file }) => ({ name: path, blob: file }));
  }

  // ---- one run of the viewer -------------------------------------------

  // What the machine of one run calls (Module.page, or its worker's
  // messages). A run that a new drop replaced is abandoned: its waits never
  // end, it draws nothing more, and its worker ends.
  class Run {
    constructor(number) {
      this.number = number;
      this.machine = null;
      this.abandoned = false;
      this.wakeUp = null;
      this.keyWaits = 0;
      this.firstKeyWaitAt = null;
      this.lastKeyWaitAt = null;
      this.status = null;
      this.textDump = '';
      this.nameLine = '';
      this.notes = [];
      this.pictures = null;
    }

    sleep(ms) {
      return new Promise((resolve) => {
        const done = () => {
          if (this.wakeUp !== done || this.abandoned) return;
          this.wakeUp = null;
          resolve();
        };
        this.wakeUp = done;
        if (ms < 0) {
          requestAnimationFrame(done);
        } else {
          setTimeout(done, ms);
        }
      });
    }

    wake() { if (this.wakeUp) this.wakeUp(); }

    show(rgba) {
      if (this.abandoned) return;
      const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
      context.putImageData(new ImageData(pixels, kWidth, kHeight), 0, 0);
    }

    keyWait() {
      if (this.abandoned) return;
      Ready();
      Announce(this.textDump);
      this.lastKeyWaitAt = performance.now();
      if (this.keyWaits++ === 0) {
        this.firstKeyWaitAt = this.lastKeyWaitAt;
        firstPictureAt ??= this.lastKeyWaitAt;
      }
    }

    // The text layer: its first row that holds anything names the screen
    // (the picture's name line), the whole layer describes it.
    text(dump) {
      if (this.abandoned) return;
      this.textDump = dump;
      const rows = dump.slice(0, dump.indexOf('\n--\n')).split('\n').map((row) => row.trimEnd());
      const shown = rows.filter((row) => row.trim() !== '');
      this.nameLine = shown.length > 0 ? shown[0].replace(/\s+/g, ' ').trim() : '';
      canvas.setAttribute('aria-label', this.nameLine ? `PC-98 screen: ${this.nameLine}` : 'PC-98 screen');
      screenText.textContent = shown.join('\n');
      const picture = /^\S+\.MAG\b/i.exec(this.nameLine);
      if (picture) document.title = `${picture[0]} – ZEDEZO`;
    }

    // What of the drop will not show, from the program's reading of it.
    dropNotes(lines, pictures) {
      if (this.abandoned) return;
      this.notes = lines.split('\n').filter((line) => line !== '');
      this.pictures = pictures;
      if (this.notes.length === 0) return;
      const what = this.notes.join('; ');
      const note = pictures === 0 ? `Nothing here to show: ${what}.` : `Not shown: ${what}.`;
      SayAboutDrop([dropNote.textContent, note].filter(Boolean).join(' '));
    }

    ended(status) {
      if (this.abandoned) return;
      Ready();
      this.status = status;
      Say(`The viewer has ended. ${touchFirst ? 'Tap the picture' : 'Press Return'} to view the pictures again, or drop other pictures.`);
    }

    // A fault of the machine itself: the page says so and takes the next drop.
    stopped(what) {
      if (!this.abandoned) Say(`The viewer stopped: ${what}. Drop pictures to start again.`);
    }

    abandon() {
      this.abandoned = true;
      this.wakeUp = null;
      if (this.machine) this.machine.stop();
    }
  }

  let runCount = 0;
  let run = null;
  let currentFiles = [];
  let firstPictureAt = null;

  function Say(text) { statusLine.textContent = text; }

  // The text layer's cells of one row: a character of CP932's two-byte
  // set takes two, ASCII and the half-width katakana one.
  function CellsOf(character) {
    const code = character.codePointAt(0);
    return code < 0x80 || (code >= 0xFF61 && code <= 0xFF9F) ? 1 : 2;
  }

  // The text in reverse video (attribute bit 2): the highlighted entry of
  // the file grid, or of any list the program shows.
  function HighlightedText(dump) {
    const split = dump.indexOf('\n--\n');
    if (split < 0) return '';
    const rows = dump.slice(0, split).split('\n');
    const attributes = dump.slice(split + 4).split('\n');
    const runs = [];
    rows.forEach((row, r) => {
      const cells = (attributes[r] || '').split(' ').map((hex) => parseInt(hex, 16));
      let cell = 0;
      let run = '';
      for (const character of row) {
        if (cells[cell] & 0x04) run += character;
        else if (run.trim() !== '') { runs.push(run.trim()); run = ''; }
        cell += CellsOf(character);
      }
      if (run.trim() !== '') runs.push(run.trim());
    });
    return runs.join(' ');
  }

  // At each key wait, what a sighted reader sees change: the highlighted
  // entry where there is one, else the screen's name line (a new picture,
  // the grid, a document's page).
  let announced = '';
  function Announce(dump) {
    const highlighted = HighlightedText(dump);
    const rows = dump.slice(0, Math.max(0, dump.indexOf('\n--\n'))).split('\n').filter((row) => row.trim() !== '');
    const nameLine = rows.length > 0 ? rows[0].replace(/\s+/g, ' ').trim() : '';
    const news = highlighted || nameLine;
    if (news === announced) return;
    announced = news;
    announcer.textContent = news;
  }
  function SayAboutDrop(text) { dropNote.textContent = text; }
  const touchFirst = matchMedia('(pointer: coarse)').matches;

  // ---- the machine of a run ---------------------------------------------------

  // The machine on the page's own thread, its files copied into the
  // module's memory (a page opened as a file).
  class ThreadMachine {
    constructor(run) {
      this.run = run;
      this.module = null;
    }

    get started() { return this.module !== null; }

    async start({ programArguments, environment, fonts, dated }) {
      const files = await Promise.all(dated.map(async ({ file, time }) =>
        ({ name: file.name, time, bytes: new Uint8Array(await file.blob.arrayBuffer()) })));
      await moduleReady;
      const run = this.run;
      this.module = await createZedezo({
        arguments: programArguments,
        page: run,
        // The program's standard output: on DOS it goes to the screen, which
        // the machine shows itself; the page keeps no other copy.
        print: () => {},
        printErr: (text) => console.warn(text),
        onAbort: (what) => run.stopped(what),
        preRun: [(module) => {
          Object.assign(module.ENV, environment);
          ThreadMachine.WriteFiles(module.FS, fonts, files);
        }],
      });
    }

    static WriteFiles(FS, fonts, files) {
      for (const { name, bytes } of fonts) {
        FS.mkdirTree(name.slice(0, name.lastIndexOf('/')));
        FS.writeFile(name, bytes);
      }
      FS.mkdirTree(kDropDirectory);
      for (const { name, bytes, time } of files) {
        const path = kDropDirectory + '/' + name;
        FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
        FS.writeFile(path, bytes);
        FS.utime(path, time, time);
      }
      FS.chdir(kDropDirectory);
    }

    keyDown(code, key) {
      if (this.module.ccall('ZedezoKeyDown', 'number', ['string', 'string'], [code, key])) this.run.wake();
    }

    typeKeys(words) {
      if (this.module.ccall('ZedezoTypeKeys', 'number', ['string'], [words])) this.run.wake();
    }

    async saveScreen() {
      if (!this.module.ccall('ZedezoSaveScreen', 'number', ['string'], [kScreenPicture])) return null;
      return this.module.FS.readFile(kScreenPicture);
    }

    stop() {}
  }

  // The machine in a worker of its own (machine_worker.js), which reads the
  // dropped files through them as the program asks; the run's page object
  // takes its messages, and its waits end by the page's timers and frames.
  // Every message to it brings the page's time, the machine's clock.
  class WorkerMachine {
    constructor(run) {
      this.run = run;
      this.worker = null;
      this.started = false;
      this.saved = null;
    }

    async start({ programArguments, environment, fonts, dated }) {
      const moduleAddress = await moduleReady;
      if (this.run.abandoned) return;
      this.worker = new Worker(parts.worker.file);
      this.worker.onmessage = ({ data }) => this.Take(data);
      this.worker.onerror = (event) => this.run.stopped(event.message);
      this.Post({
        type: 'start', moduleAddress, programArguments, environment, fonts,
        files: dated.map(({ file, time }) => ({ name: file.name, blob: file.blob, time })),
      });
    }

    Take(message) {
      const run = this.run;
      switch (message.type) {
        case 'started': this.started = true; break;
        case 'sleep': run.sleep(message.ms).then(() => this.Post({ type: 'wake', id: message.id })); break;
        case 'show': run.show(message.rgba); break;
        case 'keyWait': run.keyWait(); break;
        case 'text': run.text(message.dump); break;
        case 'dropNotes': run.dropNotes(message.lines, message.pictures); break;
        case 'ended': run.ended(message.status); break;
        case 'saved': this.saved(message.bytes); break;
        case 'abort': run.stopped(message.what); break;
      }
    }

    Post(message) { this.worker.postMessage({ ...message, now: performance.now() }); }
    keyDown(code, key) { this.Post({ type: 'key', code, key }); }
    typeKeys(words) { this.Post({ type: 'keys', words }); }

    saveScreen() {
      return new Promise((resolve) => {
        this.saved = resolve;
        this.Post({ type: 'save' });
      });
    }

    stop() { if (this.worker) this.worker.terminate(); }
  }

  // files: [{ name, blob }], the drop's (a folder's by their paths) or the
  // samples'.
  async function Start(files) {
    if (run) run.abandon();
    currentFiles = files;
    const thisRun = new Run(++runCount);
    run = thisRun;
    const { dated, leftOut } = DatedFiles(files);
    Say('');
    SayAboutDrop(leftOut > 0 ? `${leftOut} file(s) with a name that came before were left out.` : '');
    const seconds = SecondsOf(slideshowSeconds.value);
    const environment = {};
    if (keyScript) environment.ZEDEZO_KEYS = keyScript;
    if (seconds !== null) environment.ZEDEZO_SLIDESHOW = seconds;
    const machine = inWorker ? new WorkerMachine(thisRun) : new ThreadMachine(thisRun);
    thisRun.machine = machine;
    try {
      await machine.start({
        // The switches, then the dropped files in drop order for the web
        // front-end, which reads archives among them as the native viewer.
        programArguments: [...ProgramArguments(), '--', ...DroppedNames(dated)],
        environment,
        fonts: await fontsReady,
        dated,
      });
    } catch (error) {
      CannotRun(error);
    }
  }

  async function StartWithDrop(entries) {
    const files = await FilesOf(entries);
    if (files.length > 0) Start(files);
    canvas.focus();
  }

  // ---- keys ----------------------------------------------------------------

  function ToggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      app.requestFullscreen().catch(() => Say('This browser does not allow full screen here.'));
    }
  }

  async function SaveScreen() {
    if (!run || !run.machine || !run.machine.started) return;
    const bytes = await run.machine.saveScreen();
    if (!bytes) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
    link.download = `zedezo-${String(++savedCount).padStart(4, '0')}.png`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }
  let savedCount = 0;

  // The page's own commands carry a modifier (F11 aside), as in the window.
  function PageHotkey(event) {
    if (event.key === 'F11' && !event.altKey && !event.ctrlKey) return ToggleFullScreen;
    if (!event.altKey || event.ctrlKey || event.metaKey) return null;
    if (event.key === 'Enter') return ToggleFullScreen;
    if (event.code === 'KeyS') return SaveScreen;
    return null;
  }

  function TakesTyping(target) {
    return target instanceof HTMLInputElement || target instanceof HTMLSelectElement ||
      target instanceof HTMLTextAreaElement;
  }

  // The page's commands work wherever the focus is; the program's keys go
  // to it only while the picture has the focus, and Tab always moves the
  // focus between the picture and the controls.
  document.addEventListener('keydown', (event) => {
    if (TakesTyping(event.target) || event.isComposing) return;
    const hotkey = PageHotkey(event);
    if (hotkey) {
      event.preventDefault();
      if (!event.repeat) hotkey();
      return;
    }
    if (event.target !== canvas || event.key === 'Tab') return;
    // Keys with Control or Meta stay the browser's (reload, close, copy).
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (!run || !run.machine || !run.machine.started) return;
    if (run.status !== null) {
      if (event.key === 'Enter') {
        event.preventDefault();
        Start(currentFiles);
      }
      return;
    }
    // On the picture a key is the program's, which takes those of the PC-98
    // keyboard; the browser keeps its developer tools and context menu.
    if (event.key === 'F12' || event.key === 'ContextMenu') return;
    event.preventDefault();
    run.machine.keyDown(event.code, event.key);
  });

  // Types keys in the words of ZEDEZO_KEYS; after the end, Return (a tap)
  // views the same files again.
  function TypeKeys(words) {
    if (!run || !run.machine || !run.machine.started) return;
    if (run.status !== null) {
      if (words === 'RET') Start(currentFiles);
      return;
    }
    run.machine.typeKeys(words);
  }

  // A button pressed with a pointer gives the focus back to the picture; one
  // pressed from the keyboard keeps it, so Tab goes on from there.
  function AfterButton(event) {
    if (event.detail > 0) canvas.focus();
  }

  for (const button of document.querySelectorAll('#commands button[data-keys], #pc98-keys button')) {
    button.addEventListener('click', (event) => {
      TypeKeys(button.dataset.keys);
      AfterButton(event);
    });
  }
  startAgain.addEventListener('click', (event) => {
    Start(currentFiles);
    AfterButton(event);
  });

  // ---- a finger on the picture ----------------------------------------------

  // A tap is Return (next, choose in the grid, start again after the end);
  // a swipe to the right is 8 (previous), to the left Return, up ROLL UP
  // (a document's next page), down ROLL DOWN. A mouse's click only takes
  // the focus.
  const kSwipeLeast = 40;
  const kTapMost = 12;
  let touchStart = null;
  canvas.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse') return;
    touchStart = { id: event.pointerId, x: event.clientX, y: event.clientY };
  });
  canvas.addEventListener('pointercancel', () => { touchStart = null; });
  canvas.addEventListener('pointerup', (event) => {
    if (!touchStart || touchStart.id !== event.pointerId) return;
    const dx = event.clientX - touchStart.x;
    const dy = event.clientY - touchStart.y;
    touchStart = null;
    event.preventDefault();
    canvas.focus();
    const words = GestureKeys(dx, dy);
    if (words) TypeKeys(words);
  });

  function GestureKeys(dx, dy) {
    if (Math.abs(dx) <= kTapMost && Math.abs(dy) <= kTapMost) return 'RET';
    if (Math.max(Math.abs(dx), Math.abs(dy)) < kSwipeLeast) return null;
    if (Math.abs(dx) >= Math.abs(dy)) return dx > 0 ? '8' : 'RET';
    return dy < 0 ? 'ROLLUP' : 'ROLLDOWN';
  }

  // ---- the screen's size ---------------------------------------------------

  // The largest whole scale that fits (of 640 x 480 with 4:3); a box smaller
  // than one scale shrinks the picture to fit, keeping its shape.
  function Layout() {
    app.classList.toggle('crt', aspect.checked);
    const height = aspect.checked ? 480 : kHeight;
    const boxWidth = screenBox.clientWidth;
    const boxHeight = screenBox.clientHeight;
    let scale = Math.floor(Math.min(boxWidth / kWidth, boxHeight / height));
    if (scale < 1) scale = Math.min(boxWidth / kWidth, boxHeight / height);
    canvas.style.width = `${Math.floor(kWidth * scale)}px`;
    canvas.style.height = `${Math.floor(height * scale)}px`;
  }

  new ResizeObserver(Layout).observe(screenBox);
  aspect.addEventListener('change', Layout);
  document.getElementById('fullscreen').addEventListener('click', ToggleFullScreen);
  document.getElementById('save').addEventListener('click', (event) => {
    SaveScreen();
    AfterButton(event);
  });
  document.addEventListener('fullscreenchange', () => canvas.focus());

  // ---- files in ------------------------------------------------------------

  dropZone.ownerDocument.addEventListener('dragover', (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    dropZone.classList.add('dragging');
  });
  dropZone.ownerDocument.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) dropZone.classList.remove('dragging');
  });
  dropZone.ownerDocument.addEventListener('drop', (event) => {
    event.preventDefault();
    dropZone.classList.remove('dragging');
    StartWithDrop(EntriesOf(event.dataTransfer));
  });

  for (const input of [document.getElementById('pictures'), document.getElementById('folder')]) {
    input.addEventListener('change', () => {
      // A folder's files by their paths from the folder's name on, which
      // the program walks as a dropped folder.
      const files = Array.from(input.files);
      StartWithDrop(files.map((file) => ({ file, path: input.webkitdirectory ? file.webkitRelativePath : file.name })));
      input.value = '';
    });
  }

  // A switch changed starts the viewer again with it; a V or a slideshow
  // time its rule refuses is marked and starts nothing. The focus stays on
  // the control, for a keyboard's user to go on from there.
  for (const control of [switchK, switchF]) {
    control.addEventListener('change', () => Start(currentFiles));
  }
  switchV.addEventListener('change', () => {
    if (Checked(switchV, switchVRule, ToneOf(switchV.value))) Start(currentFiles);
  });
  slideshowSeconds.addEventListener('change', () => {
    if (Checked(slideshowSeconds, slideshowRule, SecondsOf(slideshowSeconds.value)) && switchK.checked) {
      Start(currentFiles);
    }
  });

  // For scripts and tests: the state of the current run.
  globalThis.zedezoPage = {
    state: () => ({
      run: run ? run.number : 0,
      started: Boolean(run && run.machine && run.machine.started),
      keyWaits: run ? run.keyWaits : 0,
      firstKeyWaitMs: run ? run.firstKeyWaitAt : null,
      lastKeyWaitMs: run ? run.lastKeyWaitAt : null,
      status: run ? run.status : null,
      nameLine: run ? run.nameLine : '',
      text: run ? run.textDump : '',
      notes: run ? run.notes : [],
      pictures: run ? run.pictures : null,
      announced,
      firstPictureMs: firstPictureAt,
    }),
  };

  // The program ends through its machine's exit, which emscripten throws as
  // ExitStatus; from a resumed wait it arrives here. Ending is no fault.
  addEventListener('unhandledrejection', (event) => {
    if (event.reason && event.reason.name === 'ExitStatus') event.preventDefault();
  });

  TakeSwitches(address.get('switches') || '');
  Layout();
  canvas.focus();
  samplesReady.then((samples) => { if (!run) Start(samples); }).catch(CannotRun);
})();
