// The program's text decoder beside Chromium's TextDecoder: every label over random bodies, and
// every lead and trail byte of the double-byte encodings. Run by CTest as text_decoder_chromium
// with AMBROOK_DECODE_TEXT naming the decoder's probe (tests/net/decode_text_probe.cpp).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { after, before, test } from 'node:test';
import { startBrowser } from './harness.mjs';

const probe = process.env.AMBROOK_DECODE_TEXT;

// Pairs where Chromium follows the standard's later move to GB18030-2022 and the packaged
// index tables, which the program follows, keep the earlier private-use code points (README).
const GB18030_2022_PAIRS = new Set([
  0xa6d9, 0xa6da, 0xa6db, 0xa6dc, 0xa6dd, 0xa6de, 0xa6df, 0xa6ec, 0xa6ed, 0xa6f3, 0xfe59, 0xfe61,
  0xfe66, 0xfe67, 0xfe6d, 0xfe7e, 0xfe90, 0xfea0,
]);

// Big5's four pointers that stand for a letter and a combining mark: Chromium gives other code
// points for them (the unit tests check the standard's).
const BIG5_PAIRS_OF_TWO = new Set([0x8862, 0x8864, 0x88a3, 0x88a5]);

// Leaves out what Chromium decodes otherwise than the standard and the program: the pairs
// above, and (EUC-JP) a JIS X 0212 sequence whose third byte fails, after which Chromium goes
// on reading JIS X 0212.
function withoutKnownDifferences(encoding, body) {
  const inTrailRange = (byte) => byte >= 0xa1 && byte <= 0xfe;
  for (let i = 0; i + 1 < body.length; ++i) {
    const pair = body[i] << 8 | body[i + 1];
    if ((encoding === 'gb18030' || encoding === 'gbk') && GB18030_2022_PAIRS.has(pair)) body[i + 1] = 0x40;
    if (encoding === 'big5' && BIG5_PAIRS_OF_TWO.has(pair)) body[i + 1] = 0x40;
    if (encoding === 'euc-jp' && body[i] === 0x8f && inTrailRange(body[i + 1]) && i + 2 < body.length &&
        !inTrailRange(body[i + 2])) {
      body[i + 2] = 0xa1;
    }
  }
  return body;
}

// Same bodies on every run.
function random(seed) {
  let state = seed >>> 0;
  return (below) => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return (((t ^ (t >>> 14)) >>> 0) % below);
  };
}

const ISO_2022_JP_ESCAPES = [
  [0x1b, 0x28, 0x42], [0x1b, 0x28, 0x4a], [0x1b, 0x28, 0x49], [0x1b, 0x24, 0x40], [0x1b, 0x24, 0x42],
];

// A body of mostly the bytes an encoding gives meaning to: ASCII, high bytes, and for
// ISO-2022-JP its escape sequences. A failed escape sequence after one that left ASCII is left
// out: Chromium reads the bytes it gives back otherwise than the standard does.
function randomBody(next, encoding) {
  const body = [];
  const length = next(6) === 0 ? next(4) : next(160);
  while (body.length < length) {
    const kind = next(10);
    if (encoding === 'iso-2022-jp' && kind === 0) body.push(...ISO_2022_JP_ESCAPES[next(5)]);
    else if (encoding === 'iso-2022-jp' && kind === 1) body.push(0x1b, 0x20 + next(4));
    else if (kind < 4) body.push(0x20 + next(0x5f));
    else if (kind < 5) body.push(next(0x20));
    else body.push(0x80 + next(0x80));
  }
  return withoutKnownDifferences(encoding, body);
}

// One body per lead byte: the lead before every trail byte.
function everyPair(encoding) {
  const bodies = [];
  for (let lead = 0x80; lead <= 0xff; ++lead) {
    const body = [];
    for (let trail = 0; trail <= 0xff; ++trail) body.push(lead, trail);
    bodies.push(withoutKnownDifferences(encoding, body));
  }
  if (encoding === 'euc-jp') {  // JIS X 0212: every row with every third byte
    for (let row = 0xa1; row <= 0xfe; ++row) {
      const body = [];
      for (let trail = 0; trail <= 0xff; ++trail) body.push(0x8f, row, trail);
      bodies.push(withoutKnownDifferences(encoding, body));
    }
  }
  if (encoding === 'gb18030') {  // four bytes: every first byte with random second to fourth
    const next = random(18030);
    for (let first = 0x81; first <= 0xfe; ++first) {
      const body = [];
      for (let k = 0; k < 200; ++k) {
        body.push(first, 0x30 + next(10), 0x81 + next(126), 0x30 + next(10));
      }
      bodies.push(body);
    }
  }
  return bodies;
}

function decodeWithProbe(records) {
  const parts = [];
  for (const { label, body } of records) parts.push(Buffer.from(`${label} ${body.length}\n`), Buffer.from(body));
  const run = spawnSync(probe, [], { input: Buffer.concat(parts), maxBuffer: 1 << 30 });
  assert.equal(run.status, 0, run.stderr.toString());
  const texts = [];
  let at = 0;
  const out = run.stdout;
  while (at < out.length) {
    const line = out.indexOf(10, at);
    const size = Number(out.subarray(at, line).toString());
    texts.push(out.subarray(line + 1, line + 1 + size).toString('utf8'));
    at = line + 1 + size;
  }
  return texts;
}

function hex(body) {
  return body.map((b) => b.toString(16).padStart(2, '0')).join(' ');
}

function codePoints(text) {
  return Array.from(text, (c) => 'U+' + c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')).join(' ');
}

let browser;
let page;
before(async () => {
  assert.ok(probe, 'AMBROOK_DECODE_TEXT names no decoder probe');
  browser = await startBrowser();
  page = await browser.context.newPage();
});
after(async () => {
  await browser?.stop();
});

// Chromium's text of each record; null where TextDecoder refuses the label (the replacement
// encoding's labels) and its encoding's name otherwise.
async function decodeInChromium(records) {
  return page.evaluate((records) => records.map(({ label, body }) => {
    let decoder;
    try {
      decoder = new TextDecoder(label, { ignoreBOM: true });
    } catch {
      return null;
    }
    return { encoding: decoder.encoding, text: decoder.decode(new Uint8Array(body)) };
  }), records);
}

async function compare(records) {
  const ours = decodeWithProbe(records);
  const chromium = await decodeInChromium(records);
  const faults = [];
  records.forEach(({ label, body }, k) => {
    const expected = chromium[k] === null ? (body.length === 0 ? '' : '\ufffd') : chromium[k].text;
    if (ours[k] !== expected && faults.length < 10) {
      const a = Array.from(ours[k]), b = Array.from(expected);
      let i = 0;
      while (i < a.length && a[i] === b[i]) ++i;
      faults.push(`${label} [${hex(body.slice(0, 64))}${body.length > 64 ? ' …' : ''}]: ` +
                  `from code point ${i} ours ${codePoints(a.slice(i, i + 4).join(''))}, ` +
                  `Chromium's ${codePoints(b.slice(i, i + 4).join(''))}`);
    }
  });
  assert.deepEqual(faults, []);
}

test('every label decodes random bodies as Chromium does', async () => {
  const labels = spawnSync(probe, ['--labels']).stdout.toString().trim().split('\n');
  assert.ok(labels.length > 200);
  const names = await page.evaluate((labels) => labels.map((label) => {
    try {
      return new TextDecoder(label).encoding;
    } catch {
      return null;
    }
  }), labels);
  const records = [];
  labels.forEach((label, k) => {
    const encoding = names[k];
    const next = random(k + 1);
    for (let n = 0; n < 40; ++n) records.push({ label, body: randomBody(next, encoding) });
  });
  await compare(records);
});

test('the double-byte encodings decode every lead and trail byte as Chromium does', async () => {
  for (const label of ['gb18030', 'gbk', 'big5', 'euc-jp', 'shift_jis', 'euc-kr']) {
    const encoding = label === 'gbk' ? 'gb18030' : label;
    await compare(everyPair(encoding).map((body) => ({ label, body })));
  }
});
