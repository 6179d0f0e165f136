// The fourteen drawing codes. The artist's client sends each action as one
// frame; the server relays it to the others with the artist's connection id
// as the first field ("CL" goes to everybody, without the id).

import { FIELD_SEPARATOR, buildFrame, readDrawNumber, splitFields } from "./codec.js";
import { int32 } from "./raster.js";

export type DrawCode = "CL" | "CU" | "UN" | "FH" | "LI" | "CI" | "BO" | "ER" | "SP" | "FL" | "FT" | "DW" | "PA" | "CC";

// How many numbers each code carries.
export const DRAW_FIELDS: Readonly<Record<DrawCode, number>> = {
  CL: 0, CU: 0, UN: 0, FH: 4, LI: 4, CI: 4, BO: 4, ER: 2, SP: 2, FL: 2, FT: 1, DW: 2, PA: 1, CC: 1,
};

export function isDrawCode(word: string): word is DrawCode {
  return Object.prototype.hasOwnProperty.call(DRAW_FIELDS, word);
}

export interface DrawCommand {
  code: DrawCode;
  values: number[];
}

// The frame the drawing client sends: values as whole numbers, "-" for a
// code without fields.
export function encodeDraw(command: DrawCommand): string {
  const count = DRAW_FIELDS[command.code];
  const data = count === 0 ? "-" : command.values.slice(0, count).map((v) => String(int32(v))).join(FIELD_SEPARATOR);
  return buildFrame(command.code, data);
}

// A relayed drawing frame as a receiver gets it: the sender id, then the
// fields. Nothing when the word is no drawing code or fields are missing.
export function decodeRelayedDraw(word: string, data: string): DrawCommand | undefined {
  if (!isDrawCode(word)) return undefined;
  if (word === "CL") return { code: word, values: [] };
  const fields = splitFields(data);
  const needed = DRAW_FIELDS[word];
  if (fields.length < 1 + needed) return undefined;
  const values: number[] = [];
  for (let i = 0; i < needed; ++i) values.push(readDrawNumber(fields[i + 1]));
  return { code: word, values };
}
