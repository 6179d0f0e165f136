// The drawing pad's model: the image, the pen state, the undo snapshot, the
// tools, the brushes, the palette selection and the clear confirmation. The
// view only shows this state and passes pointer events and clicks in.
//
// How the tools work: a press, the moves and the release of one pointer
// drag form one action.
//   Stroke  freehand, spray, eraser: the press takes the undo snapshot and
//           acts as a move; every move with the button held draws one
//           segment, burst or dab and sends it; the release does nothing.
//   Drag    line, box, circle: the press shows a preview, moves reshape it,
//           the release draws the shape and sends it.
//   Fill    the release fills.
// Every move updates the last pointer position. The replay of other
// players' commands calls the same operations.

import { DrawCommand, DrawCode } from "./drawing.js";
import {
  FillStyle, MAX_PEN_WIDTH, MIN_PEN_WIDTH, PadImage, PenState, RandomSource, WHITE, defaultPen, drawEllipse,
  drawEraserDab, drawRectangle, drawSegment, drawSprayBurst, floodFill, int32,
} from "./raster.js";

export enum Tool {
  Eraser = "ERASER", Freehand = "FREEHAND", Line = "LINE", Box = "BOX", Circle = "CIRCLE", Flood = "FLOOD", Spray = "SPRAY",
}
export const TOOLS: readonly Tool[] = [Tool.Eraser, Tool.Freehand, Tool.Line, Tool.Box, Tool.Circle, Tool.Flood, Tool.Spray];

export const BRUSH_WIDTHS = [1, 2, 4, 8] as const;
export const MEDIUM_BRUSH = 2;
export const PALETTE_SIZE = 24;
const CLEAR_MESSAGE_MS = 2000;

// The 24 palette colours by cell index (3 columns, 8 rows).
export const PALETTE: readonly number[] = [
  0x000000, 0x808080, 0xffffff, 0x500010, 0x8f402f, 0xbf804f, 0x800040, 0xe0b594,
  0xf0d0c0, 0x820046, 0xff008c, 0xff82c8, 0xff0000, 0xff9696, 0xffc8c8, 0xff8c1e,
  0xffc800, 0xffff00, 0x1f7a30, 0x00b400, 0x00f800, 0x0000ff, 0x3d86ff, 0x7fc0f0,
];

// The previews painted above the image; never part of it, never sent.
export interface Preview {
  kind: "line" | "box" | "circle";
  x1: number; y1: number; x2: number; y2: number;
  colour: number;
  width: number;
  filled: boolean;
}

export interface PadControls {
  tool: Tool;
  fillSolid: boolean; // the fill-type toggle is pressed
  brush: number; // 1-4; 0 when a replay set a width no button shows
  palette: number;
  currentColour: number;
  indicatorTextColour: number; // what "CC" carries
  customColourNoticeShown: boolean;
  clearMessageVisible: boolean;
}

export interface Clock {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export class DrawingPad {
  readonly image = new PadImage();
  undoImage = new PadImage();
  readonly pen: PenState = defaultPen();
  readonly controls: PadControls = {
    tool: Tool.Freehand, fillSolid: false, brush: MEDIUM_BRUSH, palette: 0, currentColour: 0,
    indicatorTextColour: 0, customColourNoticeShown: false, clearMessageVisible: false,
  };
  preview: Preview | null = null;
  changed: () => void = () => {};
  private oldX = 0;
  private oldY = 0;
  private clearTimer: unknown = null;

  constructor(private readonly send: (command: DrawCommand) => void, private readonly random: RandomSource,
              private readonly clock: Clock) {}

  private emit(code: DrawCode, values: number[] = []): void {
    this.send({ code, values });
  }

  private snapshotAndSend(): void {
    this.createUndoBuffer();
    this.emit("CU");
  }

  // ---- pointer events, in pad pixels ----

  pointerPress(x: number, y: number): void {
    switch (this.controls.tool) {
      case Tool.Freehand:
      case Tool.Spray:
      case Tool.Eraser:
        this.snapshotAndSend();
        this.pointerMove(true, x, y);
        return;
      case Tool.Line:
      case Tool.Box:
      case Tool.Circle: {
        const kind = this.controls.tool === Tool.Line ? "line" : this.controls.tool === Tool.Box ? "box" : "circle";
        this.preview = {
          kind, x1: x, y1: y, x2: x, y2: y, colour: this.pen.penColour, width: this.pen.penWidth,
          filled: kind !== "line" && this.pen.fillStyle === FillStyle.Solid,
        };
        this.changed();
        return;
      }
      default:
        return;
    }
  }

  pointerMove(held: boolean, x: number, y: number): void {
    let shown = false;
    if (held) {
      switch (this.controls.tool) {
        case Tool.Freehand:
          drawSegment(this.image, this.pen, this.oldX, this.oldY, x, y);
          this.emit("FH", [this.oldX, this.oldY, x, y]);
          shown = true;
          break;
        case Tool.Eraser:
          drawEraserDab(this.image, this.pen, x, y);
          this.emit("ER", [x, y]);
          shown = true;
          break;
        case Tool.Spray:
          drawSprayBurst(this.image, this.pen, x, y, this.random);
          this.emit("SP", [x, y]);
          shown = true;
          break;
        default:
          if (this.preview) {
            this.preview.x2 = x;
            this.preview.y2 = y;
            shown = true;
          }
      }
    }
    this.oldX = x;
    this.oldY = y;
    if (shown) this.changed();
  }

  pointerRelease(x: number, y: number): void {
    const p = this.preview;
    switch (this.controls.tool) {
      case Tool.Line:
        if (!p) return;
        this.snapshotAndSend();
        drawSegment(this.image, this.pen, p.x1, p.y1, p.x2, p.y2);
        this.emit("LI", [p.x1, p.y1, p.x2, p.y2]);
        break;
      case Tool.Circle:
        if (!p) return;
        this.snapshotAndSend();
        drawEllipse(this.image, this.pen, p.x1, p.y1, x, y);
        this.emit("CI", [p.x1, p.y1, x, y]);
        break;
      case Tool.Box: {
        if (!p) return;
        this.snapshotAndSend();
        // The preview's box, as whole pixels: right and bottom are the last
        // pixels inside it.
        const left = Math.min(p.x1, p.x2), top = Math.min(p.y1, p.y2);
        const right = left + Math.abs(p.x2 - p.x1) - 1, bottom = top + Math.abs(p.y2 - p.y1) - 1;
        drawRectangle(this.image, this.pen, left, top, right, bottom);
        this.emit("BO", [left, top, right, bottom]);
        break;
      }
      case Tool.Flood:
        this.snapshotAndSend();
        this.floodKeepingStyle(x, y);
        this.emit("FL", [x, y]);
        break;
      default:
        return;
    }
    this.preview = null;
    this.changed();
  }

  // The fill leaves the style solid; every pad sets back the style it had
  // before, the one rule a receiver can follow (no frame carries the toggle).
  private floodKeepingStyle(x: number, y: number): void {
    const remembered = this.pen.fillStyle;
    floodFill(this.image, this.pen, x, y);
    this.pen.fillStyle = remembered;
  }

  // ---- bars and palette ----

  // The fill colour stays as it is (white after an eraser dab): a tool click
  // sends nothing, and the receivers keep theirs.
  selectTool(tool: Tool): void {
    this.controls.tool = tool;
    this.preview = null;
    this.changed();
  }

  toggleFillType(): void {
    this.controls.fillSolid = !this.controls.fillSolid;
    this.pen.fillStyle = this.controls.fillSolid ? FillStyle.Solid : FillStyle.Hollow;
    this.changed();
    this.emit("FT", [this.controls.fillSolid ? 0 : 1]);
  }

  brushClick(position: number): void {
    if (!(position >= 1 && position <= BRUSH_WIDTHS.length)) return;
    const width = BRUSH_WIDTHS[position - 1];
    this.pen.penWidth = width;
    this.controls.brush = position;
    this.changed();
    this.emit("DW", [position, width]);
  }

  private selectPalette(index: number): void {
    this.controls.palette = index;
    this.controls.currentColour = PALETTE[index];
    this.pen.penColour = this.pen.fillColour = PALETTE[index];
    this.changed();
  }

  palettePress(index: number): void {
    if (!(index >= 0 && index < PALETTE_SIZE)) return;
    this.selectPalette(index);
    this.emit("PA", [index]);
  }

  // The colour dialog set the current colour. True the first time in the run
  // (the player is told nobody else sees it; nothing is sent); later ones
  // send "CC".
  customColourChosen(colour: number): boolean {
    this.controls.currentColour = colour;
    this.pen.penColour = this.pen.fillColour = colour;
    const firstTime = !this.controls.customColourNoticeShown;
    this.controls.customColourNoticeShown = true;
    this.changed();
    if (!firstTime) this.emit("CC", [this.controls.indicatorTextColour]);
    return firstTime;
  }

  resetDrawingTools(): void {
    this.palettePress(0);
    this.controls.tool = Tool.Freehand;
    this.controls.fillSolid = false;
    this.controls.brush = MEDIUM_BRUSH;
    this.pen.penWidth = BRUSH_WIDTHS[MEDIUM_BRUSH - 1];
    this.preview = null;
    this.changed();
  }

  // ---- undo and clear ----

  createUndoBuffer(): void {
    this.undoImage = this.image.copy();
  }

  undo(): void {
    this.image.assign(this.undoImage);
    this.changed();
    this.emit("UN");
  }

  // The first click asks for a second one within two seconds; the second
  // clears the pad for everybody.
  clearClicked(): void {
    const confirming = this.controls.clearMessageVisible;
    this.toggleClearMessage();
    if (!confirming) return;
    this.createUndoBuffer();
    this.emit("CL");
    this.clear();
  }

  private toggleClearMessage(): void {
    this.controls.clearMessageVisible = !this.controls.clearMessageVisible;
    if (this.controls.clearMessageVisible && this.clearTimer === null) {
      this.clearTimer = this.clock.setTimeout(() => {
        this.clearTimer = null;
        this.controls.clearMessageVisible = false;
        this.changed();
      }, CLEAR_MESSAGE_MS);
    }
    this.changed();
  }

  // Plain white, without a snapshot; a drag in progress ends unsent.
  clear(): void {
    this.preview = null;
    this.image.fill(WHITE);
    this.changed();
  }

  // ---- replay of a relayed command ----

  replay(command: DrawCommand): void {
    const v = command.values;
    switch (command.code) {
      case "CL":
        this.createUndoBuffer();
        this.image.fill(WHITE);
        break;
      case "CU":
        this.createUndoBuffer();
        return;
      case "UN":
        this.image.assign(this.undoImage);
        break;
      case "FH":
      case "LI":
        drawSegment(this.image, this.pen, v[0], v[1], v[2], v[3]);
        break;
      case "CI":
        drawEllipse(this.image, this.pen, v[0], v[1], v[2], v[3]);
        break;
      case "BO":
        drawRectangle(this.image, this.pen, v[0], v[1], v[2], v[3]);
        break;
      case "ER":
        drawEraserDab(this.image, this.pen, v[0], v[1]);
        break;
      case "SP":
        drawSprayBurst(this.image, this.pen, v[0], v[1], this.random);
        break;
      case "FL":
        this.floodKeepingStyle(v[0], v[1]);
        break;
      case "FT":
        // The toggle stays as the local player left it.
        this.pen.fillStyle = v[0] === 1 ? FillStyle.Hollow : FillStyle.Solid;
        break;
      case "DW":
        // Only 1, 2, 4 and 8 are ever sent; any other width is pulled into
        // the brushes' range, so a huge one cannot stall the pad.
        this.controls.brush = 0;
        this.pen.penWidth = Math.min(MAX_PEN_WIDTH, Math.max(MIN_PEN_WIDTH, int32(v[1])));
        break;
      case "PA":
        if (!(v[0] >= 0 && v[0] < PALETTE_SIZE)) return; // no such cell
        this.selectPalette(Math.trunc(v[0]));
        return;
      case "CC":
        this.controls.indicatorTextColour = int32(v[0]);
        break;
    }
    this.changed();
  }
}
