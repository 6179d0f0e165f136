// Framing of the wire protocol: command word, byte 2, data, byte 1; fields
// inside the data split at byte 3. Text on the wire is one byte per
// character, so frames are held as "byte strings": JS strings whose every
// char code is 0-255.

export const FRAME_TERMINATOR = "\x01";
export const COMMAND_SEPARATOR = "\x02";
export const FIELD_SEPARATOR = "\x03";
export const LIST_SEPARATOR = "\x04";

// The largest frame a peer may send without ending it; the desktop's bound.
export const MAX_UNTERMINATED = 64 * 1024;

export const CLIENT_GREETING = "DOODLEVOX_CLIENT";
export const SERVER_GREETING = "DOODLEVOX_SERVER";
// Major, minor in two digits and revision in three, run together.
export const VERSION_TEXT = "099305";
export const NO_PASSWORD = "<none>";

// Typed text to wire bytes: the single-byte code page is Latin-1; a
// character outside it travels as "?".
export function toWire(text: string): string {
  let out = "";
  for (const ch of text) {
    const code = ch.codePointAt(0)!;
    out += code <= 0xff ? ch : "?";
  }
  return out;
}

export function bytesToWire(bytes: Uint8Array): string {
  let out = "";
  for (let i = 0; i < bytes.length; i += 8192)
    out += String.fromCharCode(...bytes.subarray(i, i + 8192));
  return out;
}

export function wireToBytes(text: string): Uint8Array {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xff;
  return bytes;
}

export function splitHead(text: string, separator: string): string {
  const at = text.indexOf(separator);
  return at < 0 ? text : text.slice(0, at);
}

export function splitTail(text: string, separator: string): string {
  const at = text.indexOf(separator);
  return at < 0 ? "" : text.slice(at + 1);
}

// n separators give n + 1 fields; empty data gives no fields at all.
export function splitFields(data: string, separator = FIELD_SEPARATOR): string[] {
  return data === "" ? [] : data.split(separator);
}

export function buildFrame(command: string, data: string): string {
  return command + COMMAND_SEPARATOR + data + FRAME_TERMINATOR;
}

// Fields cut to their lengths (0: whole) and joined into one frame.
export function build(command: string, fields: Array<[string, number]>): string {
  return buildFrame(command, fields.map(([value, cut]) => (cut > 0 ? value.slice(0, cut) : value)).join(FIELD_SEPARATOR));
}

export interface Frame {
  command: string;
  data: string;
}

export function parseFrame(text: string): Frame {
  return { command: splitHead(text, COMMAND_SEPARATOR), data: splitTail(text, COMMAND_SEPARATOR) };
}

// The receive buffer: arrivals in, whole frames out one at a time, so the
// caller handles a frame completely before the next is cut.
export class FrameReader {
  private buffer = "";

  // False when a frame (or the unterminated tail) is longer than the bound:
  // everything held is dropped and the caller ends the connection.
  feed(arrival: string): boolean {
    this.buffer += arrival;
    let start = 0;
    for (;;) {
      const at = this.buffer.indexOf(FRAME_TERMINATOR, start);
      const end = at < 0 ? this.buffer.length : at;
      if (end - start > MAX_UNTERMINATED) {
        this.buffer = "";
        return false;
      }
      if (at < 0) return true;
      start = at + 1;
    }
  }

  next(): string | undefined {
    const at = this.buffer.indexOf(FRAME_TERMINATOR);
    if (at < 0) return undefined;
    const frame = this.buffer.slice(0, at);
    this.buffer = this.buffer.slice(at + 1);
    return frame;
  }

  discardRest(): void {
    this.buffer = "";
  }

  get pending(): number {
    return this.buffer.length;
  }
}

const INT32_MAX = 2147483647;
const INT32_MIN = -2147483648;

function isDigit(c: string): boolean {
  return c >= "0" && c <= "9";
}

// Longest leading numeric prefix (optional sign, digits), clamped to 32
// bits; no prefix reads as 0. For ids, scores and counts.
export function readInt32(text: string): number {
  let i = 0;
  let negative = false;
  if (text[i] === "-" || text[i] === "+") negative = text[i++] === "-";
  let value = 0;
  for (; i < text.length && isDigit(text[i]); ++i) value = Math.min(value * 10 + (text.charCodeAt(i) - 48), 1e16);
  value = negative ? -value : value;
  return Math.max(INT32_MIN, Math.min(INT32_MAX, value)) | 0;
}

// Drawing fields: leading spaces, optional sign, digits, optional "." and
// fraction; reading stops at the first other character. "" reads 0.
export function readDrawNumber(text: string): number {
  let i = 0;
  while (text[i] === " ") ++i;
  let negative = false;
  if (text[i] === "-" || text[i] === "+") negative = text[i++] === "-";
  let value = 0;
  for (; i < text.length && isDigit(text[i]); ++i) value = value * 10 + (text.charCodeAt(i) - 48);
  if (text[i] === ".") {
    let scale = 0.1;
    for (++i; i < text.length && isDigit(text[i]); ++i, scale /= 10) value += (text.charCodeAt(i) - 48) * scale;
  }
  if (!Number.isFinite(value)) value = Number.MAX_VALUE;
  return negative ? -value : value;
}

