// IM0 texts that the page's IM0 view and `palvex view` must read alike: the same verdict,
// description or error line, and picture. Each case is a file's content (a string of bytes,
// one character a byte) and what it must give: `kind` for a text that is read, or `error`,
// the error line's words after "Error... NAME: ".
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const examples = path.join(__dirname, '..', '..', 'examples');
const example = (name) => fs.readFileSync(path.join(examples, name), 'latin1');

const heartHex = example('heart_rgb.hex').trim();  // 37 bytes: 8x8, 4 colours, 2 bits
const heartDec = example('heart_rgb.dec');
const heartCmd = example('heart_rgb.cmd');
// The heart's bytes as hexadecimal text with a space (or `between`) after every value.
const spaced = (hex, between = ' ') => hex.match(/../g).join(between);
// 3x1 pixels of colours 0, 1 and 2 of four: colour 3 is in the palette, but no pixel has it.
const unusedColor = '73 77 48 22 21 3 1 2 4 255 0 0 0 255 0 0 0 255 9 9 9 24\n';
// 3x3 pixels of nine greys at 4 bits: the palette takes two lines.
const nineGreys = `73 77 48 41 36 3 3 4 9 ${[0, 1, 2, 3, 4, 5, 6, 7, 8].map((i) => `${i * 30} `.repeat(3)).join('')}1 35 69 103 128\n`;
// 16x17 pixels at 2 bits: 89 bytes, more than one command carries.
const overBudget = `494D30591510110204000000FF000000FF000000FF${'1B'.repeat(68)}`;

// The heart as `palvex fit --format c` writes it, and as 0x values alone.
const heartC = `/* IM0 image 8x8, 37 bytes */\nconst unsigned char heart_rgb[] = {\n${
  heartHex.toLowerCase().match(/../g).map((byte) => `0x${byte},`).join(' ')}\n};\nconst unsigned int heart_rgb_len = 37;\n`;
const heartBytes = heartHex.match(/../g).map((byte) => `0x${byte}`).join(', ');

const IM0_TEXTS = [
  // Read: every kind, and the spellings each one allows.
  { name: 'heart.dec', text: heartDec, kind: 'decimal IM0 text' },
  { name: 'heart-lines.dec', text: heartDec.trim().split(' ').join('\n'), kind: 'decimal IM0 text' },
  { name: 'heart.hex', text: example('heart_rgb.hex'), kind: 'hexadecimal IM0 text' },
  { name: 'heart-spaced.hex', text: `${spaced(heartHex)}\n`, kind: 'hexadecimal IM0 text' },
  { name: 'heart-lower.hex', text: spaced(heartHex.toLowerCase(), '\n'), kind: 'hexadecimal IM0 text' },
  { name: 'heart.cmd', text: heartCmd, kind: 'command file' },
  { name: 'heart-lines.cmd', text: heartCmd.replace(/,/g, ',\n'), kind: 'command file' },
  { name: 'tick.hex', text: example('tick_palette.hex'), kind: 'hexadecimal IM0 text' },
  { name: 'tick.cmd', text: example('tick_palette.cmd'), kind: 'command file' },
  { name: 'unused.dec', text: unusedColor, kind: 'decimal IM0 text' },
  { name: 'nine-greys.dec', text: nineGreys, kind: 'decimal IM0 text' },
  { name: 'over-budget.hex', text: overBudget, kind: 'hexadecimal IM0 text' },
  { name: 'heart.c', text: heartC, kind: 'C array of IM0 data' },
  { name: 'heart-bytes.txt', text: `// pasted\n${heartBytes}\n`, kind: 'C array of IM0 data' },

  // Refused: the text's form.
  { name: 'empty.txt', text: ' \n\t\n', error: 'empty' },
  { name: 'words.txt', text: 'an icon\n', error: 'neither IM0 text (decimal, hexadecimal or a command file) nor a PNG' },
  { name: 'odd-digits.hex', text: `${heartHex}0`, error: 'line 1, column 75: a value of one digit: hexadecimal values are two digits each' },
  { name: 'odd-spaced.hex', text: spaced(heartHex).replace('E0 20', 'E0 2 0'), error: 'line 1, column 40: a value of one digit: hexadecimal values are two digits each' },
  { name: 'not-digit.hex', text: heartHex.replace('E020', 'E0G0'), error: 'line 1, column 27: "G" is not a hexadecimal digit' },
  { name: 'byte.hex', text: `${heartHex.slice(0, 10)}\xff${heartHex.slice(10)}`, error: 'line 1, column 11: byte 0xFF is not a hexadecimal digit' },
  { name: 'nul.hex', text: `${heartHex.slice(0, 8)}\0${heartHex.slice(8)}`, error: 'line 1, column 9: byte 0x00 is not a hexadecimal digit' },
  { name: 'over-255.dec', text: heartDec.replace('224', '256'), error: 'line 1, column 36: "256" is more than a byte holds (255)' },
  { name: 'word.dec', text: heartDec.replace(' 128 ', ' 12a '), error: 'line 1, column 58: "12a" is not a decimal number' },
  { name: 'count.cmd', text: '"CMDS","26","12","15","04","13","27","DLD","8","52","57","52","61",', error: 'line 1, column 44: field 9 (the count of data fields) is 8, but 4 data fields follow' },
  { name: 'field.cmd', text: heartCmd.replace('"52","57"', '"52","99"'), error: 'line 1, column 54: field 11 is "99", not 48 to 63 (48 plus four bits of a byte)' },
  { name: 'no-brace.c', text: heartC.replace('}', ''), error: 'line 4, column 1: ";" where a value should start' },
  { name: 'start.cmd', text: heartCmd.replace('"CMDS"', '"CMDX"'), error: 'line 1, column 1: field 1 is "CMDX", where a command file starts with "CMDS"' },

  // Refused: the data the text holds.
  { name: 'signature.hex', text: heartHex.replace(/^494D30/, '494D31'), error: 'line 1, column 5: byte 2 (signature) is 49 (0x31), where IM0 data starts with 73 77 48 ("IM0")' },
  { name: 'signature.dec', text: heartDec.replace(/^73 77 48/, '73 77 49'), error: 'line 1, column 7: byte 2 (signature) is 49 (0x31), where IM0 data starts with 73 77 48 ("IM0")' },
  { name: 'truncated.hex', text: heartHex.slice(0, 60), error: 'line 1, column 61: the data ends after 30 of its 37 bytes, in the pixels' },
  { name: 'truncated.cmd', text: heartCmd.replace(/"74"(.*)(,"\d\d","\d\d",)$/s, '"72"$1,'), error: 'line 1, column 409: the data ends after 36 of its 37 bytes, in the pixels' },
  { name: 'too-many.hex', text: `${heartHex}00`, error: 'line 1, column 75: the data has 38 bytes, 1 more than byte 3 (total size) states: byte 37 on is left over' },
  { name: 'too-many.dec', text: `${heartDec} 0 0`, error: 'line 1, column 117: the data has 39 bytes, 2 more than byte 3 (total size) states: byte 37 on is left over' },
  { name: 'depth.dec', text: heartDec.replace(/^73 77 48 37 21 8 8 2/, '73 77 48 37 21 8 8 3'), error: 'line 1, column 20: byte 7 (bits per index) is 3, not 1, 2, 4 or 8' },
];

module.exports = { IM0_TEXTS };
