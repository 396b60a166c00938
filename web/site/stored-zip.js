// A ZIP archive of files stored as they are (no compression): what the page hands over as one
// download for a set. Small icons' texts gain little from deflate, and storing needs no
// library. Used by the page and by the tests under Node (required as a module).
'use strict';

(function (exports) {
  const CRC_TABLE = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();

  function crc32(bytes) {
    let crc = 0xffffffff;
    for (let i = 0; i < bytes.length; ++i) crc = CRC_TABLE[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return (crc ^ 0xffffffff) >>> 0;
  }

  // The date and time of an entry in MS-DOS form; a fixed one gives the same archive for the
  // same files.
  const DOS_TIME = 0;
  const DOS_DATE = ((2020 - 1980) << 9) | (1 << 5) | 1;
  const UTF8_NAMES = 0x0800;  // general purpose flag: names are UTF-8
  const LIMIT = 0xffffffff;   // no ZIP64: sizes and offsets in 32 bits

  // `files`: [{ name, bytes (Uint8Array or string) }], in the order the archive lists them.
  // Returns the archive's bytes.
  function storedZip(files) {
    const encoder = new TextEncoder();
    const entries = files.map((file) => {
      const bytes = typeof file.bytes === 'string' ? encoder.encode(file.bytes) : file.bytes;
      return { name: encoder.encode(file.name), bytes, crc: crc32(bytes) };
    });
    let size = 22;
    for (const entry of entries) size += 30 + 46 + 2 * entry.name.length + entry.bytes.length;
    if (size > LIMIT || entries.length > 0xffff) throw new Error('Too much for one ZIP archive');
    const out = new Uint8Array(size);
    const view = new DataView(out.buffer);
    let at = 0;
    const u16 = (value) => { view.setUint16(at, value, true); at += 2; };
    const u32 = (value) => { view.setUint32(at, value, true); at += 4; };
    const put = (bytes) => { out.set(bytes, at); at += bytes.length; };
    // The fields both headers share, from the version needed to the name's length.
    const common = (entry) => {
      u16(20); u16(UTF8_NAMES); u16(0); u16(DOS_TIME); u16(DOS_DATE);
      u32(entry.crc); u32(entry.bytes.length); u32(entry.bytes.length); u16(entry.name.length);
    };
    for (const entry of entries) {
      entry.offset = at;
      u32(0x04034b50);
      common(entry);
      u16(0);  // extra field
      put(entry.name);
      put(entry.bytes);
    }
    const directory = at;
    for (const entry of entries) {
      u32(0x02014b50);
      u16(20);  // made by: MS-DOS attributes, version 2.0
      common(entry);
      u16(0); u16(0); u16(0); u16(0);  // extra, comment, disk, internal attributes
      u32(0);  // external attributes
      u32(entry.offset);
      put(entry.name);
    }
    const directorySize = at - directory;
    u32(0x06054b50);
    u16(0); u16(0); u16(entries.length); u16(entries.length);
    u32(directorySize); u32(directory); u16(0);
    return out;
  }

  exports.crc32 = crc32;
  exports.storedZip = storedZip;
})(typeof module === 'object' && module.exports ? module.exports : (self.PalvexZip = {}));
