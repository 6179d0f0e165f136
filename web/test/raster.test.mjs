import { test } from "node:test";
import assert from "node:assert/strict";
import { core } from "./load.mjs";

const { PadImage, FillStyle, drawSegment, drawRectangle, drawEllipse, drawEraserDab, drawSprayBurst, floodFill, DrawingPad, WHITE } = core;

const pen = (over = {}) => ({ penColour: 0x000000, penWidth: 2, fillStyle: FillStyle.Hollow, fillColour: 0, ...over });
const inked = (image) => image.pixels.reduce((n, p, i) => n + (image.get(i % image.width, Math.floor(i / image.width)) !== WHITE), 0);
const noRandom = { below: () => 0 };

test("pens draw the desktop's pixels on whole coordinates", () => {
  const image = new PadImage();
  drawRectangle(image, pen({ penWidth: 1 }), 10, 10, 20, 20); // one-pixel outline, corners included
  for (const [x, y] of [[10, 10], [20, 10], [20, 20], [10, 20], [15, 10]]) assert.equal(image.get(x, y), 0, `${x},${y}`);
  assert.equal(image.get(15, 15), WHITE);
  assert.equal(image.get(21, 10), WHITE);

  const wide = new PadImage();
  drawSegment(wide, pen({ penWidth: 4 }), 10, 10, 10, 10); // a dot with round ends
  const rows = [8, 9, 10, 11].map((y) => [...Array(6).keys()].filter((i) => wide.get(8 + i, y) === 0).map((i) => 8 + i));
  assert.deepEqual(rows, [[9, 10], [8, 9, 10, 11], [8, 9, 10, 11], [9, 10]]);

  const thin = new PadImage();
  drawSegment(thin, pen({ penWidth: 1 }), 10, 10, 20, 15);
  const ys = [...Array(11).keys()].map((i) => [...Array(8).keys()].find((j) => thin.get(10 + i, 8 + j) === 0) + 8);
  assert.deepEqual(ys, [10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15]);
});

test("a flood fill takes the 4-connected area and stops at a diagonal wall", () => {
  const image = new PadImage();
  drawSegment(image, pen({ penWidth: 1 }), 0, 100, 100, 0); // a one-pixel diagonal: touching only at corners
  const fillPen = pen({ penColour: 0xff0000 });
  floodFill(image, fillPen, 0, 0);
  assert.equal(image.get(0, 0), 0xff0000);
  assert.equal(image.get(60, 60), WHITE, "leaked through the diagonal");
  assert.equal(fillPen.fillStyle, FillStyle.Solid);
  const before = image.copy();
  floodFill(image, pen(), -1, 5); // off the pad: nothing
  floodFill(image, pen(), 507, 5);
  assert.deepEqual(image.pixels, before.pixels);
});

test("hostile numbers end quickly and change nothing they should not", () => {
  const cases = [
    (i) => drawSegment(i, pen({ penWidth: 8 }), -1e300, -1e300, 1e300, 1e300),
    (i) => drawSegment(i, pen({ penWidth: 1 }), NaN, 5, 5, NaN),
    (i) => drawRectangle(i, pen({ fillStyle: FillStyle.Solid }), -1e300, -1e300, 1e300, 1e300),
    (i) => drawEllipse(i, pen({ penWidth: 8 }), -1e300, -1e300, 1e300, 1e300),
    (i) => drawEllipse(i, pen(), 5, 5, 5, 50),
    (i) => drawEraserDab(i, pen(), Infinity, -Infinity),
    (i) => drawSprayBurst(i, pen({ penWidth: 8 }), 1e300, NaN, noRandom),
    (i) => floodFill(i, pen(), NaN, NaN),
  ];
  for (const draw of cases) {
    const started = performance.now();
    draw(new PadImage());
    assert.ok(performance.now() - started < 2000, draw.toString());
  }
  const pad = new DrawingPad(() => {}, noRandom, { setTimeout: () => 0, clearTimeout: () => {} });
  pad.replay({ code: "DW", values: [1, 1e12] });
  assert.equal(pad.pen.penWidth, 8);
  pad.replay({ code: "PA", values: [24] });
  pad.replay({ code: "PA", values: [-1] });
  assert.equal(pad.pen.penColour, 0);
  pad.replay({ code: "FT", values: [0] });
  assert.equal(pad.pen.fillStyle, FillStyle.Solid);
});

test("the eraser paints white and leaves the fill style as it was", () => {
  const image = new PadImage();
  image.fill(0);
  const p = pen();
  drawEraserDab(image, p, 50, 50);
  assert.equal(image.get(50, 50), WHITE);
  assert.equal(image.get(50, 39), WHITE);
  assert.equal(image.get(50, 36), 0);
  assert.equal(p.fillStyle, FillStyle.Hollow);
  assert.equal(p.fillColour, WHITE);
  assert.ok(inked(image) > 0);
});
