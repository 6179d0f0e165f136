import { test } from "node:test";
import assert from "node:assert/strict";
import { core } from "./load.mjs";

const { FrameReader, splitFields, parseFrame, readDrawNumber, readInt32, toWire, encodeDraw, decodeRelayedDraw, MAX_UNTERMINATED } = core;

function frames(...arrivals) {
  const reader = new FrameReader();
  const out = [];
  for (const a of arrivals) {
    assert.ok(reader.feed(a));
    for (let f = reader.next(); f !== undefined; f = reader.next()) out.push(f);
  }
  return { out, pending: reader.pending };
}

test("frames are cut at the terminator, in order, whatever the arrivals", () => {
  const cases = [
    { arrivals: ["A\x02x\x01B\x02y\x01"], out: ["A\x02x", "B\x02y"], pending: 0 },
    { arrivals: ["SA", "Y\x02", "hi", "\x01"], out: ["SAY\x02hi"], pending: 0 },
    { arrivals: ["A\x02x\x01B\x02"], out: ["A\x02x"], pending: 2 },
    { arrivals: ["\x01"], out: [""], pending: 0 },
  ];
  for (const c of cases) assert.deepEqual(frames(...c.arrivals), { out: c.out, pending: c.pending }, JSON.stringify(c.arrivals));
});

test("a frame is word and data split at the first byte 2; data splits into fields at byte 3", () => {
  assert.deepEqual(parseFrame("SAY\x02x\x02y"), { command: "SAY", data: "x\x02y" });
  assert.deepEqual(parseFrame("NOSEPARATOR"), { command: "NOSEPARATOR", data: "" });
  assert.deepEqual(splitFields("a\x03"), ["a", ""]);
  assert.deepEqual(splitFields(""), []);
});

test("a peer that never ends its frame is cut off at the bound, frames before it included", () => {
  const reader = new FrameReader();
  assert.ok(reader.feed("A\x02x\x01" + "y".repeat(MAX_UNTERMINATED)));
  assert.equal(reader.feed("y"), false);
  assert.equal(reader.next(), undefined);
  assert.equal(reader.pending, 0);
});

test("numbers read as the desktop reads them", () => {
  const draw = [["12.5", 12.5], ["  -4", -4], ["7abc", 7], ["", 0], ["x", 0], ["+3.25z", 3.25], ["1" + "0".repeat(400), Number.MAX_VALUE]];
  for (const [text, value] of draw) assert.equal(readDrawNumber(text), value, text);
  const ints = [["100000", 100000], ["-12x", -12], ["99999999999", 2147483647], ["-99999999999", -2147483648], ["", 0]];
  for (const [text, value] of ints) assert.equal(readInt32(text), value, text);
});

test("typed text goes out one byte a character", () => {
  assert.equal(toWire("café"), "caf\xe9");
  assert.equal(toWire("a☃b😀"), "a?b?");
});

test("drawing commands go out as whole numbers and come back with the sender's id", () => {
  assert.equal(encodeDraw({ code: "FH", values: [10.7, 20, -3.2, 1e20] }), "FH\x0210\x0320\x03-3\x032147483647\x01");
  assert.equal(encodeDraw({ code: "CU", values: [] }), "CU\x02-\x01");
  assert.deepEqual(decodeRelayedDraw("FH", "100000\x0310\x0320\x0311\x0321"), { code: "FH", values: [10, 20, 11, 21] });
  assert.deepEqual(decodeRelayedDraw("CL", "-"), { code: "CL", values: [] });
  assert.equal(decodeRelayedDraw("FH", "100000\x0310\x0320\x0311"), undefined);
  assert.equal(decodeRelayedDraw("XX", "1\x032"), undefined);
});
