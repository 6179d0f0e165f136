// Replays the same drawing frames on the desktop pad (doodlevox_pad_replay,
// named by DV_PAD_REPLAY) and on the browser's pad, and compares the
// pictures: the share of pixels that differ (spray bursts masked: every
// client draws its own random points), and whether a browser flood fill ever
// coloured a patch that the desktop's fill left alone.
//
//   node agreement.mjs [scenes]      prints the figures, fails past the bounds

import { execFileSync } from "node:child_process";
import { core } from "../test/load.mjs";

const { DrawingPad, PAD_WIDTH, PAD_HEIGHT, PALETTE, decodeRelayedDraw, parseFrame, FrameReader, rgbOf } = core;
// The mean share of differing pixels over the scenes may not pass this.
export const MAX_DIFFERING_SHARE = 0.005;
// Outlines that disagree by a pixel or two make a fill's edge disagree too;
// a fill that ran through a gap the desktop's outline closes colours far more.
export const MAX_LEAK_PATCH = 64;

// A small seeded generator, so every run draws the same scenes.
function generator(seed) {
  let state = seed >>> 0 || 1;
  const next = () => {
    state ^= state << 13; state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5; state >>>= 0;
    return state / 4294967296;
  };
  return { below: (n) => Math.floor(next() * n), chance: (p) => next() < p, real: (lo, hi) => lo + next() * (hi - lo) };
}

// One scene: what an artist draws in a round, as the other players receive it.
export function scene(seed) {
  const r = generator(seed);
  const frames = [];
  const id = "100000";
  const send = (code, ...values) => frames.push(code + "\x02" + [id, ...(values.length ? values.map((v) => String(Math.trunc(v))) : ["-"])].join("\x03") + "\x01");
  const x = () => r.below(PAD_WIDTH + 40) - 20, y = () => r.below(PAD_HEIGHT + 40) - 20;
  const sprays = [];
  for (let action = 0; action < 40; ++action) {
    if (r.chance(0.25)) send("PA", r.below(PALETTE.length));
    if (r.chance(0.2)) { const b = 1 + r.below(4); send("DW", b, [1, 2, 4, 8][b - 1]); }
    if (r.chance(0.15)) send("FT", r.below(2));
    const kind = r.below(10);
    send("CU");
    if (kind <= 3) {
      // A freehand stroke of short pointer moves.
      let px = x(), py = y();
      const moves = 5 + r.below(40);
      for (let m = 0; m < moves; ++m) {
        const nx = px + r.below(25) - 12, ny = py + r.below(25) - 12;
        send("FH", px, py, nx, ny);
        px = nx; py = ny;
      }
    } else if (kind === 4) send("LI", x(), y(), x(), y());
    else if (kind === 5) { const l = x(), t = y(); send("BO", l, t, l + r.below(200) - 1, t + r.below(150) - 1); }
    else if (kind === 6) send("CI", x(), y(), x(), y());
    else if (kind === 7) for (let d = 0; d < 1 + r.below(6); ++d) send("ER", x(), y());
    else if (kind === 8) send("FL", r.below(PAD_WIDTH), r.below(PAD_HEIGHT));
    else if (r.chance(0.3)) send("UN");
    else send("FL", r.below(PAD_WIDTH), r.below(PAD_HEIGHT));
  }
  // Spray last: a flood fill after it would follow its random points.
  for (let s = 0; s < 3; ++s) {
    const sx = r.below(PAD_WIDTH), sy = r.below(PAD_HEIGHT);
    sprays.push([sx, sy]);
    send("SP", sx, sy);
  }
  return { stream: frames.join(""), sprays };
}

// The pictures before and after each frame of the watched code, then the
// last one; pixels as 0xRRGGBB.
export function browserPictures(stream, watched = "") {
  const pad = new DrawingPad(() => {}, { below: () => 0 }, { setTimeout: () => 0, clearTimeout: () => {} });
  const reader = new FrameReader();
  const pictures = [];
  const take = () => pictures.push(Uint32Array.from(pad.image.pixels, rgbOf));
  reader.feed(stream);
  for (let text = reader.next(); text !== undefined; text = reader.next()) {
    const frame = parseFrame(text);
    const command = decodeRelayedDraw(frame.command, frame.data);
    if (!command) continue;
    if (frame.command === watched) take();
    pad.replay(command);
    if (frame.command === watched) take();
  }
  take();
  return pictures;
}

export function desktopPictures(stream, watched = "", tool = process.env.DV_PAD_REPLAY) {
  const bytes = execFileSync(tool, watched ? [watched] : [], { input: Buffer.from(stream, "latin1"), maxBuffer: 1 << 28 });
  const all = new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
  const size = PAD_WIDTH * PAD_HEIGHT;
  return Array.from({ length: all.length / size }, (_, i) => all.subarray(i * size, (i + 1) * size));
}

// The share of pixels that differ, spray bursts masked (they reach at most
// 10 + 7 pixels from their centre).
export function differingShare(desktop, browser, sprays) {
  const masked = new Uint8Array(PAD_WIDTH * PAD_HEIGHT);
  for (const [sx, sy] of sprays)
    for (let yy = Math.max(0, sy - 17); yy <= Math.min(PAD_HEIGHT - 1, sy + 17); ++yy)
      for (let xx = Math.max(0, sx - 17); xx <= Math.min(PAD_WIDTH - 1, sx + 17); ++xx) masked[yy * PAD_WIDTH + xx] = 1;
  let differing = 0, compared = 0;
  for (let i = 0; i < masked.length; ++i) {
    if (masked[i]) continue;
    ++compared;
    if (browser[i] !== desktop[i]) ++differing;
  }
  return differing / compared;
}

// The pixels each flood fill of the scene coloured in the browser but not on
// the desktop, beyond the outline pixels where the two disagree anyway: the
// largest such patch (pixels with a changed neighbour on every side), over
// all fills of the scene.
export function largestLeak(desktop, browser) {
  let largest = 0;
  for (let f = 0; f + 1 < desktop.length - 1; f += 2) {
    const [d0, d1, b0, b1] = [desktop[f], desktop[f + 1], browser[f], browser[f + 1]];
    const leaked = new Uint8Array(PAD_WIDTH * PAD_HEIGHT);
    for (let p = 0; p < leaked.length; ++p) leaked[p] = b1[p] !== b0[p] && d1[p] === d0[p] ? 1 : 0;
    largest = Math.max(largest, largestPatch(leaked));
  }
  return largest;
}

function largestPatch(marked) {
  const at = (x, y) => x >= 0 && y >= 0 && x < PAD_WIDTH && y < PAD_HEIGHT && marked[y * PAD_WIDTH + x] === 1;
  const inner = new Uint8Array(marked.length);
  for (let y = 0; y < PAD_HEIGHT; ++y)
    for (let x = 0; x < PAD_WIDTH; ++x)
      if (at(x, y) && at(x - 1, y) && at(x + 1, y) && at(x, y - 1) && at(x, y + 1)) inner[y * PAD_WIDTH + x] = 1;
  let largest = 0;
  const stack = [];
  for (let start = 0; start < inner.length; ++start) {
    if (inner[start] !== 1) continue;
    let size = 0;
    inner[start] = 2;
    stack.push(start);
    while (stack.length) {
      const i = stack.pop();
      ++size;
      const x = i % PAD_WIDTH;
      for (const n of [i - PAD_WIDTH, i + PAD_WIDTH, x > 0 ? i - 1 : -1, x < PAD_WIDTH - 1 ? i + 1 : -1])
        if (n >= 0 && n < inner.length && inner[n] === 1) { inner[n] = 2; stack.push(n); }
    }
    largest = Math.max(largest, size);
  }
  return largest;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const scenes = Number(process.argv[2] ?? 30);
  const shares = [];
  let worstLeak = 0;
  for (let seed = 1; seed <= scenes; ++seed) {
    const { stream, sprays } = scene(seed);
    const desktop = desktopPictures(stream, "FL"), browser = browserPictures(stream, "FL");
    shares.push(differingShare(desktop.at(-1), browser.at(-1), sprays));
    worstLeak = Math.max(worstLeak, largestLeak(desktop, browser));
  }
  const percent = (v) => (100 * v).toFixed(3) + " %";
  const sorted = [...shares].sort((a, b) => a - b);
  const mean = shares.reduce((a, b) => a + b, 0) / scenes;
  const over = shares.filter((v) => v > MAX_DIFFERING_SHARE).length;
  console.log(`${scenes} scenes: differing pixels mean ${percent(mean)}, median ${percent(sorted[scenes >> 1])}, ` +
    `worst ${percent(sorted[scenes - 1])}; ${over} scenes over ${percent(MAX_DIFFERING_SHARE)}; ` +
    `largest patch a browser fill coloured and the desktop's did not: ${worstLeak} px`);
  process.exit(mean <= MAX_DIFFERING_SHARE && worstLeak <= MAX_LEAK_PATCH ? 0 : 1);
}
