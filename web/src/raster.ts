// The pad's drawing operations on a pixel buffer, with the rules the
// desktop's pad rasterises by: no anti-aliasing; a pen of width 1 draws
// one-pixel lines through the pixels whose coordinates lie nearest the path
// (pixel x sits at coordinate x, halves round down); wider pens (round caps
// and joins) and fills take a pixel when its centre lies inside the shape. Fills are exact colour matches, so a flood fill stops where
// the desktop's stops.
//
// Coordinates may be anything a peer sends: negative, huge, fractional. Every
// operation clips or clamps them first, so its cost is bounded by the pad's
// size, never by the numbers.

export const PAD_WIDTH = 507;
export const PAD_HEIGHT = 318;
export const WHITE = 0xffffff;
export const BLACK = 0x000000;

export const MIN_PEN_WIDTH = 1;
export const MAX_PEN_WIDTH = 8;
export const ERASER_RADIUS = 10;
export const SPRAY_POINTS = 40;

export enum FillStyle {
  Solid = 0,
  Hollow = 1,
}

export interface PenState {
  penColour: number; // 0xRRGGBB
  penWidth: number;
  fillStyle: FillStyle;
  fillColour: number;
}

export function defaultPen(): PenState {
  return { penColour: BLACK, penWidth: 2, fillStyle: FillStyle.Hollow, fillColour: BLACK };
}

// Pixels as 32-bit words laid out R, G, B, A in memory (little-endian), so
// the same buffer can go into a canvas's ImageData unchanged.
export class PadImage {
  readonly pixels: Uint32Array;

  constructor(readonly width = PAD_WIDTH, readonly height = PAD_HEIGHT, pixels?: Uint32Array) {
    this.pixels = pixels ?? new Uint32Array(width * height).fill(word(WHITE));
  }

  get(x: number, y: number): number {
    return rgbOf(this.pixels[y * this.width + x]);
  }

  fill(colour: number): void {
    this.pixels.fill(word(colour));
  }

  copy(): PadImage {
    return new PadImage(this.width, this.height, this.pixels.slice());
  }

  assign(other: PadImage): void {
    this.pixels.set(other.pixels);
  }

  bytes(): Uint8ClampedArray {
    return new Uint8ClampedArray(this.pixels.buffer, this.pixels.byteOffset, this.pixels.byteLength);
  }
}

// A number truncated and clamped into 32 bits.
export function int32(value: number): number {
  const t = Math.trunc(value);
  if (!(t >= -2147483648)) return -2147483648;
  return Math.min(t, 2147483647);
}

export function word(colour: number): number {
  return (0xff000000 | ((colour & 0xff) << 16) | (colour & 0xff00) | ((colour >> 16) & 0xff)) >>> 0;
}

export function rgbOf(pixel: number): number {
  return ((pixel & 0xff) << 16) | (pixel & 0xff00) | ((pixel >> 16) & 0xff);
}

// A wide pen or a fill takes pixel i when i + CENTRE lies inside.
const CENTRE = 0.5;
const FAR_AWAY = 1e12;
const LARGEST_SHAPE = 1 << 15;

function sane(v: number): number {
  return Math.min(FAR_AWAY, Math.max(-FAR_AWAY, v));
}

// How far a pen's outline reaches beyond a shape's geometry.
function margin(pen: PenState): number {
  return pen.penWidth + 2;
}

// Pixel spans [first, last] whose sample points lie in [lo, hi).
function firstSample(lo: number): number {
  return Math.floor(lo - CENTRE) + 1;
}
function lastSampleBelow(hi: number): number {
  return Math.ceil(hi - CENTRE) - 1;
}


function hline(image: PadImage, y: number, x0: number, x1: number, colour: number): void {
  if (y < 0 || y >= image.height) return;
  const from = Math.max(0, x0), to = Math.min(image.width - 1, x1);
  if (from > to) return;
  const row = y * image.width;
  image.pixels.fill(word(colour), row + from, row + to + 1);
}

function plot(image: PadImage, x: number, y: number, colour: number): void {
  if (x >= 0 && y >= 0 && x < image.width && y < image.height) image.pixels[y * image.width + x] = word(colour);
}

// Cuts the segment to the pad widened by the margin (Liang-Barsky); null
// when nothing of it is left.
function clipSegment(ax: number, ay: number, bx: number, by: number, m: number): [number, number, number, number] | null {
  const x0 = sane(ax), y0 = sane(ay);
  const dx = sane(bx) - x0, dy = sane(by) - y0;
  let enter = 0, leave = 1;
  const p = [-dx, dx, -dy, dy];
  const q = [x0 + m, PAD_WIDTH + m - x0, y0 + m, PAD_HEIGHT + m - y0];
  for (let i = 0; i < 4; ++i) {
    if (p[i] === 0) {
      if (q[i] < 0) return null;
      continue;
    }
    const t = q[i] / p[i];
    if (p[i] < 0) enter = Math.max(enter, t);
    else leave = Math.min(leave, t);
  }
  if (enter > leave) return null;
  return [x0 + enter * dx, y0 + enter * dy, x0 + leave * dx, y0 + leave * dy];
}

// A one-pixel line, stepped along its longer axis in 26.6 fixed point the
// way the desktop's thin pen walks it: half a pixel added at each end (the
// caps), one pixel per step, the other coordinate in 16.16 and floored.
function thinLine(image: PadImage, ax: number, ay: number, bx: number, by: number, colour: number): void {
  const fixed = (v: number) => Math.trunc(v * 64 + 0.5);
  let x1 = fixed(ax), y1 = fixed(ay), x2 = fixed(bx), y2 = fixed(by);
  const steep = Math.abs(x2 - x1) < Math.abs(y2 - y1);
  if (steep) [x1, y1, x2, y2] = [y1, x1, y2, x2];
  if (x1 > x2) [x1, y1, x2, y2] = [x2, y2, x1, y1];
  const inc = x2 === x1 ? 0 : Math.trunc(((y2 - y1) * 65536) / (x2 - x1));
  let y = y1 * 1024;
  x1 -= 32;
  y -= Math.floor(inc / 2);
  x2 += 32;
  let x = Math.floor((x1 + 32) / 64);
  const xs = Math.floor((x2 + 32) / 64);
  if (x === xs) return;
  y += Math.floor(((x * 64 + (inc > 0 ? 32 : 0) - x1) * inc) / 64);
  const last = (steep ? image.height : image.width) - 1;
  if (x < 0) {
    y += -x * inc;
    x = 0;
  }
  for (; x < xs && x <= last; ++x, y += inc) {
    const other = Math.floor(y / 65536);
    if (steep) plot(image, other, x, colour);
    else plot(image, x, other, colour);
  }
}

// The pixels whose centres lie within radius r of the segment: a wide
// line with round caps.
function capsule(image: PadImage, ax: number, ay: number, bx: number, by: number, r: number, colour: number): void {
  const top = Math.max(0, firstSample(Math.min(ay, by) - r));
  const bottom = Math.min(image.height - 1, lastSampleBelow(Math.max(ay, by) + r + 1));
  const dx = bx - ax, dy = by - ay;
  const len2 = dx * dx + dy * dy;
  const r2 = r * r;
  const left = Math.max(0, firstSample(Math.min(ax, bx) - r));
  const right = Math.min(image.width - 1, lastSampleBelow(Math.max(ax, bx) + r + 1));
  for (let py = top; py <= bottom; ++py) {
    const sy = py + CENTRE;
    let first = -1, last = -2;
    for (let px = left; px <= right; ++px) {
      const sx = px + CENTRE;
      let t = len2 > 0 ? ((sx - ax) * dx + (sy - ay) * dy) / len2 : 0;
      t = t < 0 ? 0 : t > 1 ? 1 : t;
      const ex = ax + t * dx - sx, ey = ay + t * dy - sy;
      if (ex * ex + ey * ey < r2) {
        if (first < 0) first = px;
        last = px;
      } else if (first >= 0) break;
    }
    if (first >= 0) hline(image, py, first, last, colour);
  }
}

// 1. A straight line from a to b in the pen colour and width.
export function drawSegment(image: PadImage, pen: PenState, ax: number, ay: number, bx: number, by: number): void {
  const clipped = clipSegment(ax, ay, bx, by, margin(pen));
  if (!clipped) return;
  const [x0, y0, x1, y1] = clipped;
  if (pen.penWidth <= 1) thinLine(image, x0, y0, x1, y1, pen.penColour);
  else capsule(image, x0, y0, x1, y1, pen.penWidth / 2, pen.penColour);
}

// 2. A white disc of radius 10 around the centre, outlined in white with the
// pen width. The fill colour stays white afterwards; the fill style is kept.
export function drawEraserDab(image: PadImage, pen: PenState, cx: number, cy: number): void {
  const remembered = pen.fillStyle;
  pen.fillColour = WHITE;
  pen.fillStyle = FillStyle.Solid;
  const white: PenState = { ...pen, penColour: WHITE };
  drawEllipse(image, white, cx - ERASER_RADIUS, cy - ERASER_RADIUS, cx + ERASER_RADIUS, cy + ERASER_RADIUS);
  pen.fillStyle = remembered;
}

export interface RandomSource {
  below(n: number): number; // 0 .. n-1
}

export const mathRandom: RandomSource = { below: (n) => Math.floor(Math.random() * n) };

// 3. 40 points at offsets -10..+9 around the centre, each (w - 1) pixels wide
// for a pen width w of 2 or more, else 1.
export function drawSprayBurst(image: PadImage, pen: PenState, cx: number, cy: number, random: RandomSource): void {
  const size = pen.penWidth >= 2 ? pen.penWidth - 1 : 1;
  const x = Math.floor(Math.min(1e6, Math.max(-1e6, cx))), y = Math.floor(Math.min(1e6, Math.max(-1e6, cy)));
  for (let i = 0; i < SPRAY_POINTS; ++i) {
    const dx = random.below(20) - 10, dy = random.below(20) - 10;
    const left = x + dx - Math.floor((size - 1) / 2), top = y + dy - Math.floor((size - 1) / 2);
    for (let py = top; py < top + size; ++py) hline(image, py, left, left + size - 1, pen.penColour);
  }
}

// The outline of an axis-aligned rectangle with a pen of width w >= 2:
// a band of half-width w/2 around the edges, corners rounded.
function rectangleOutline(image: PadImage, pen: PenState, x1: number, y1: number, x2: number, y2: number): void {
  const c = pen.penColour;
  if (pen.penWidth <= 1) {
    thinLine(image, x1, y1, x2, y1, c);
    thinLine(image, x2, y1, x2, y2, c);
    thinLine(image, x2, y2, x1, y2, c);
    thinLine(image, x1, y2, x1, y1, c);
    return;
  }
  const r = pen.penWidth / 2;
  capsule(image, x1, y1, x2, y1, r, c);
  capsule(image, x2, y1, x2, y2, r, c);
  capsule(image, x2, y2, x1, y2, r, c);
  capsule(image, x1, y2, x1, y1, r, c);
}

// 4. The rectangle with these corners, outlined with the pen, its interior
// filled with the fill colour when the fill style is solid.
export function drawRectangle(image: PadImage, pen: PenState, left: number, top: number, right: number, bottom: number): void {
  const m = margin(pen);
  const inX = (v: number) => Math.min(PAD_WIDTH + m, Math.max(-m, v));
  const inY = (v: number) => Math.min(PAD_HEIGHT + m, Math.max(-m, v));
  const x1 = inX(Math.min(left, right)), x2 = inX(Math.max(left, right));
  const y1 = inY(Math.min(top, bottom)), y2 = inY(Math.max(top, bottom));
  if (pen.fillStyle === FillStyle.Solid) {
    const fx0 = firstSample(x1), fx1 = lastSampleBelow(x2);
    for (let py = Math.max(0, firstSample(y1)); py <= Math.min(image.height - 1, lastSampleBelow(y2)); ++py)
      hline(image, py, fx0, fx1, pen.fillColour);
  }
  rectangleOutline(image, pen, x1, y1, x2, y2);
}

// 5. The ellipse inscribed in the box spanned by the two corners; nothing
// when the corners share their x.
export function drawEllipse(image: PadImage, pen: PenState, ax: number, ay: number, bx: number, by: number): void {
  if (ax === bx) return;
  const cut = (v: number) => Math.min(LARGEST_SHAPE, Math.max(-LARGEST_SHAPE, v));
  const x1 = cut(Math.min(ax, bx)), x2 = cut(Math.max(ax, bx));
  const y1 = cut(Math.min(ay, by)), y2 = cut(Math.max(ay, by));
  const m = margin(pen);
  if (x2 + m < 0 || x1 - m > PAD_WIDTH || y2 + m < 0 || y1 - m > PAD_HEIGHT) return;
  const cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  const a = (x2 - x1) / 2, b = (y2 - y1) / 2;
  const thin = pen.penWidth <= 1;
  const half = thin ? 0 : pen.penWidth / 2;
  const solid = pen.fillStyle === FillStyle.Solid;
  const top = Math.max(0, firstSample(y1 - half)), bottom = Math.min(image.height - 1, lastSampleBelow(y2 + half));
  const left = Math.max(0, firstSample(x1 - half)), right = Math.min(image.width - 1, lastSampleBelow(x2 + half));
  for (let py = top; py <= bottom; ++py) {
    const dy = py + CENTRE - cy;
    for (let px = left; px <= right; ++px) {
      const d = ellipseDistance(px + CENTRE - cx, dy, a, b);
      if (!thin && Math.abs(d) < half) plot(image, px, py, pen.penColour);
      else if (solid && d < 0) plot(image, px, py, pen.fillColour);
    }
  }
  // The thin pen walks the curve half a pixel further right and down.
  if (thin) ellipseOutline(image, cx + 0.5, cy + 0.5, a, b, pen.penColour);
}

// A one-pixel ellipse outline: thin lines between points of the curve a
// pixel or two apart.
function ellipseOutline(image: PadImage, cx: number, cy: number, a: number, b: number, colour: number): void {
  const steps = Math.max(16, Math.min(4096, Math.ceil((a + b) * 2)));
  let px = cx + a, py = cy;
  for (let i = 1; i <= steps; ++i) {
    const t = (2 * Math.PI * i) / steps;
    const x = cx + a * Math.cos(t), y = cy - b * Math.sin(t);
    thinLine(image, px, py, x, y, colour);
    px = x;
    py = y;
  }
}

// Signed distance (approximately) from a point to the ellipse with these
// half-axes around the origin: negative inside.
function ellipseDistance(dx: number, dy: number, a: number, b: number): number {
  if (b <= 0) {
    // A flat ellipse is the segment along the x axis.
    const ex = Math.max(0, Math.abs(dx) - a);
    return Math.hypot(ex, dy);
  }
  // The normalised radius k is 1 on the curve; (k - 1) / |grad k| is exact
  // for a circle and close for an ellipse on both sides of the curve.
  const k = Math.hypot(dx / a, dy / b);
  if (k === 0) return -Math.min(a, b);
  const g = Math.hypot(dx / (a * a), dy / (b * b)) / k;
  return (k - 1) / g;
}

// 6. Fills the 4-connected area of the seed pixel's colour with the pen
// colour (a scanline fill with its own stack). Leaves the fill style solid
// and the fill colour the pen colour; the caller sets the style back as its
// rule says. A seed off the pad fills nothing.
export function floodFill(image: PadImage, pen: PenState, seedX: number, seedY: number): void {
  pen.fillStyle = FillStyle.Solid;
  pen.fillColour = pen.penColour;
  if (!(seedX >= 0 && seedX < image.width && seedY >= 0 && seedY < image.height)) return;
  const sx = Math.trunc(seedX), sy = Math.trunc(seedY);
  const w = image.width, h = image.height, px = image.pixels;
  const target = px[sy * w + sx];
  const fill = word(pen.fillColour);
  if (target === fill) return;
  const stack: number[] = [sx, sy];
  while (stack.length > 0) {
    const y = stack.pop()!, x = stack.pop()!;
    const row = y * w;
    if (px[row + x] !== target) continue;
    let left = x, right = x;
    while (left > 0 && px[row + left - 1] === target) --left;
    while (right + 1 < w && px[row + right + 1] === target) ++right;
    px.fill(fill, row + left, row + right + 1);
    for (const ny of [y - 1, y + 1]) {
      if (ny < 0 || ny >= h) continue;
      const next = ny * w;
      let inRun = false;
      for (let nx = left; nx <= right; ++nx) {
        const match = px[next + nx] === target;
        if (match && !inRun) stack.push(nx, ny);
        inRun = match;
      }
    }
  }
}
