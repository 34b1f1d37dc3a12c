// Lays out the built web page in its output folder, which then holds the
// page alone: index.html and the service worker under fixed names, every
// other file under a name that carries its content's hash (so a server and
// the browser may keep it for ever), the app's icons, and a .gz and a .br
// beside each file of more than a kilobyte for servers that send those.
// scripts/build-web runs it:
//
//   node scripts/web-page-output.mjs PAGE_SOURCES MODULE DATA OUT_DIR
//
// PAGE_SOURCES: src/host/web/page; MODULE: emscripten's zedezo.js; DATA:
// the zedezo-data.js that build-web made.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const [sources, module, data, out] = process.argv.slice(2);
if (!out) {
  console.error('usage: web-page-output.mjs PAGE_SOURCES MODULE DATA OUT_DIR');
  process.exit(2);
}

const kCompressFrom = 1024;

function HashOf(bytes) { return crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 12); }

// name.ext as name.HASH.ext.
function HashedName(name, bytes) {
  const dot = name.lastIndexOf('.');
  return `${name.slice(0, dot)}.${HashOf(bytes)}${name.slice(dot)}`;
}

// ---- the icons ----------------------------------------------------------

// The CRC of PNG chunks.
const kCrcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function Crc(bytes) {
  let c = 0xFFFFFFFF;
  for (const byte of bytes) c = kCrcTable[(c ^ byte) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

function Chunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(Crc(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, crc]);
}

// An RGB picture (size x size, 3 bytes a pixel) as PNG.
function Png(size, rgb) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;  // bits a sample
  header[9] = 2;  // RGB
  const rows = Buffer.alloc(size * (size * 3 + 1));
  for (let y = 0; y < size; ++y) rgb.copy(rows, y * (size * 3 + 1) + 1, y * size * 3, (y + 1) * size * 3);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), Chunk('IHDR', header),
    Chunk('IDAT', zlib.deflateSync(rows, { level: 9 })), Chunk('IEND', Buffer.alloc(0))]);
}

// The app's icon: a PC-98 screen at dusk, a sun over hills and water, in
// 16 colours; the screen fills the middle four fifths, so that a round or
// squircle mask of the phone's leaves it whole.
function Icon(size) {
  const rgb = Buffer.alloc(size * size * 3);
  const sky = [[0x22, 0x33, 0x99], [0x33, 0x55, 0xBB], [0x55, 0x77, 0xDD], [0x88, 0x99, 0xEE]];
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) {
      const u = x / size;
      const v = y / size;
      let colour = [0x20, 0x20, 0x24];
      if (u >= 0.1 && u < 0.9 && v >= 0.2 && v < 0.8) {
        const s = (v - 0.2) / 0.6;
        colour = sky[Math.min(3, Math.floor(s * 8))];
        const dx = u - 0.62;
        const dy = v - 0.43;
        if (dx * dx + dy * dy < 0.005) colour = [0xFF, 0xEE, 0x55];
        const hill = 0.6 - 0.06 * Math.sin(u * 19) - 0.04 * Math.sin(u * 7 + 1);
        if (s > hill) colour = [0x66, 0x55, 0xAA];
        if (s > 0.7) colour = [0x22, 0x99, 0x33];
        if (s > 0.8) colour = (Math.floor(y / Math.max(1, size / 64)) % 2) ? [0x22, 0x55, 0xBB] : [0x22, 0x44, 0xAA];
      }
      rgb.set(colour, (y * size + x) * 3);
    }
  }
  return Png(size, rgb);
}

// ---- the output ------------------------------------------------------------

fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(out, { recursive: true });

const written = [];
function Write(name, bytes) {
  fs.writeFileSync(path.join(out, name), bytes);
  written.push(name);
  return name;
}

// The hashed files, by the names the sources use.
const renamed = new Map();
function WriteHashed(name, bytes) { renamed.set(name, Write(HashedName(name, bytes), bytes)); }

for (const size of [192, 512]) WriteHashed(`icon-${size}.png`, Icon(size));
WriteHashed('page.css', fs.readFileSync(path.join(sources, 'page.css')));
WriteHashed('page.js', fs.readFileSync(path.join(sources, 'page.js')));
WriteHashed('machine_worker.js', fs.readFileSync(path.join(sources, 'machine_worker.js')));
const moduleBytes = fs.readFileSync(module);
const dataBytes = fs.readFileSync(data);
WriteHashed('zedezo.js', moduleBytes);
WriteHashed('zedezo-data.js', dataBytes);

const Rename = (text) => text.replace(/"(icon-\d+\.png|page\.css|page\.js|manifest\.webmanifest)"/g,
  (whole, name) => `"${renamed.get(name)}"`);
WriteHashed('manifest.webmanifest', Buffer.from(Rename(fs.readFileSync(path.join(sources, 'manifest.webmanifest'), 'utf8'))));

// index.html names the hashed files, and tells page.js which parts to load
// and their sizes, for the progress it shows.
const parts = {
  data: { file: renamed.get('zedezo-data.js'), bytes: dataBytes.length },
  module: { file: renamed.get('zedezo.js'), bytes: moduleBytes.length },
  worker: { file: renamed.get('machine_worker.js') },
};
const index = Rename(fs.readFileSync(path.join(sources, 'index.html'), 'utf8'))
  .replace(/<script id="page-parts" type="application\/json">[^<]*<\/script>/,
    `<script id="page-parts" type="application/json">${JSON.stringify(parts)}</script>`);
Write('index.html', Buffer.from(index));

// The service worker keeps every file of this build in a cache named for
// the build.
const kept = ['./', ...written];
const build = HashOf(Buffer.from(kept.join('\n')));
const worker = fs.readFileSync(path.join(sources, 'sw.js'), 'utf8')
  .replace("'zedezo-build'", `'zedezo-${build}'`)
  .replace('const kFiles = [];', `const kFiles = ${JSON.stringify(kept)};`);
Write('sw.js', Buffer.from(worker));

for (const name of [...written]) {
  const bytes = fs.readFileSync(path.join(out, name));
  if (bytes.length <= kCompressFrom || name.endsWith('.png')) continue;
  fs.writeFileSync(path.join(out, `${name}.gz`), zlib.gzipSync(bytes, { level: 9 }));
  fs.writeFileSync(path.join(out, `${name}.br`), zlib.brotliCompressSync(bytes, {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
  }));
}
