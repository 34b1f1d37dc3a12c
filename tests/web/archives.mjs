// Archives for the web page's tests, made with Debian's archivers from the
// bundled samples: an LZH (-lh5-, level 0 headers) and a ZIP, each with a
// picture under a Shift-JIS name, its .DOC beside it, and a second picture.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { samples, TemporaryDirectory } from './browser.mjs';

// 夕暮れ, "evening", in Shift-JIS.
export const kShiftJisBase = Buffer.from([0x97, 0x5B, 0x95, 0xE9, 0x82, 0xEA]);
const kPlaceholder = 'EVENING';

function Run(command, args, cwd) {
  const result = spawnSync(command, args, { cwd, encoding: 'utf8' });
  if (result.error) throw result.error;
  if (result.status !== 0) throw new Error(`${command} ${args.join(' ')}: ${result.stderr || result.stdout}`);
}

// Renames the members of a level-0 LZH from one name to another: the header
// size, the name's length and the header's checksum follow.
function RenameLzhMembers(bytes, from, to) {
  const parts = [];
  let at = 0;
  while (at < bytes.length && bytes[at] !== 0) {
    const headerSize = bytes[at];
    const packed = bytes.readUInt32LE(at + 7);
    const nameLength = bytes[at + 21];
    const name = bytes.subarray(at + 22, at + 22 + nameLength);
    const newName = name.toString('latin1').startsWith(from + '.')
      ? Buffer.concat([to, name.subarray(from.length)]) : name;
    const header = Buffer.concat([bytes.subarray(at, at + 21), Buffer.from([newName.length]), newName,
      bytes.subarray(at + 22 + nameLength, at + 2 + headerSize)]);
    header[0] = header.length - 2;
    let sum = 0;
    for (let i = 2; i < header.length; ++i) sum = (sum + header[i]) & 0xFF;
    header[1] = sum;
    parts.push(header, bytes.subarray(at + 2 + headerSize, at + 2 + headerSize + packed));
    at += 2 + headerSize + packed;
  }
  parts.push(Buffer.from([0]));
  return Buffer.concat(parts);
}

// { lzh, zip }: the archives' bytes.
export function MakeArchives() {
  const directory = TemporaryDirectory('archives');
  try {
    const plain = path.join(directory, 'plain');
    fs.mkdirSync(plain);
    fs.copyFileSync(path.join(samples, 'LANDSCAP.MAG'), path.join(plain, `${kPlaceholder}.MAG`));
    fs.copyFileSync(path.join(samples, 'LANDSCAP.DOC'), path.join(plain, `${kPlaceholder}.DOC`));
    fs.copyFileSync(path.join(samples, 'TILES.MAG'), path.join(plain, 'TILES.MAG'));
    // jLHA's a0: -lh5- with level 0 headers.
    Run('lha', ['a0', '../pics.lzh', `${kPlaceholder}.MAG`, `${kPlaceholder}.DOC`, 'TILES.MAG'], plain);
    const lzhBytes = fs.readFileSync(path.join(directory, 'pics.lzh'));
    if (lzhBytes.subarray(2, 7).toString('latin1') !== '-lh5-') throw new Error('lha wrote no -lh5- member');
    const lzh = RenameLzhMembers(lzhBytes, kPlaceholder, kShiftJisBase);

    // zip stores the names' bytes as they are on the disk, unflagged: CP932.
    const named = Buffer.from(path.join(directory, 'named') + '/');
    fs.mkdirSync(named);
    const Named = (suffix) => Buffer.concat([named, kShiftJisBase, Buffer.from(suffix)]);
    fs.copyFileSync(path.join(samples, 'LANDSCAP.MAG'), Named('.MAG'));
    fs.copyFileSync(path.join(samples, 'LANDSCAP.DOC'), Named('.DOC'));
    fs.copyFileSync(path.join(samples, 'TILES.MAG'), Buffer.concat([named, Buffer.from('TILES.MAG')]));
    const zipResult = spawnSync('sh', ['-c', 'zip -q -X ../pics.zip * >/dev/null'], { cwd: named });
    if (zipResult.status !== 0) throw new Error('zip failed');
    const zip = fs.readFileSync(path.join(directory, 'pics.zip'));
    return { lzh, zip };
  } finally {
    fs.rmSync(directory, { recursive: true, force: true });
  }
}

// CRC-32 as ZIP keeps it (Debian's Node.js 18 has no zlib.crc32).
const kCrcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function Crc32(bytes) {
  let crc = 0xFFFFFFFF;
  for (const byte of bytes) crc = kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >>> 8);
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

// A ZIP of stored members as an MS-DOS archiver writes it (made on host 0,
// no UTF-8 flag): [{ name: Buffer of the name's bytes, bytes }].
export function MakeDosZip(members) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const { name, bytes } of members) {
    const crc = Crc32(bytes);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034B50, 0);
    local.writeUInt16LE(10, 4);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(bytes.length, 18);
    local.writeUInt32LE(bytes.length, 22);
    local.writeUInt16LE(name.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014B50, 0);
    central.writeUInt16LE(20, 4);  // version 2.0, made on MS-DOS
    central.writeUInt16LE(10, 6);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(bytes.length, 20);
    central.writeUInt32LE(bytes.length, 24);
    central.writeUInt16LE(name.length, 28);
    central.writeUInt32LE(0x20, 38);  // the archive attribute
    central.writeUInt32LE(offset, 42);
    locals.push(local, name, bytes);
    centrals.push(central, name);
    offset += local.length + name.length + bytes.length;
  }
  const directory = Buffer.concat(centrals);
  // More members than 16 bits count: the ZIP64 end record counts them.
  const zip64 = members.length > 0xFFFF;
  const tail = [];
  if (zip64) {
    const record = Buffer.alloc(56);
    record.writeUInt32LE(0x06064B50, 0);
    record.writeBigUInt64LE(44n, 4);
    record.writeUInt16LE(45, 12);
    record.writeUInt16LE(45, 14);
    record.writeBigUInt64LE(BigInt(members.length), 24);
    record.writeBigUInt64LE(BigInt(members.length), 32);
    record.writeBigUInt64LE(BigInt(directory.length), 40);
    record.writeBigUInt64LE(BigInt(offset), 48);
    const locator = Buffer.alloc(20);
    locator.writeUInt32LE(0x07064B50, 0);
    locator.writeBigUInt64LE(BigInt(offset + directory.length), 8);
    locator.writeUInt32LE(1, 16);
    tail.push(record, locator);
  }
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054B50, 0);
  end.writeUInt16LE(zip64 ? 0xFFFF : members.length, 8);
  end.writeUInt16LE(zip64 ? 0xFFFF : members.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, ...tail, end]);
}
