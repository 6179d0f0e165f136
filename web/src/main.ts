// The browser's view: shows the session's state and passes the player's
// input in. Everything the game decides lives in the session and the pad.

import { bytesToWire, toWire, wireToBytes } from "./codec.js";
import { BRUSH_WIDTHS, PALETTE, TOOLS, Tool } from "./pad.js";
import { PAD_HEIGHT, PAD_WIDTH, mathRandom } from "./raster.js";
import { ButtonColour, Form, Phase, Session, Transport } from "./session.js";

const $ = <T extends HTMLElement>(id: string) => document.getElementById(id) as T;
const hex = (colour: number) => "#" + colour.toString(16).padStart(6, "0");
// Wire text is Latin-1; the page shows it as such.
const shown = (wire: string) => wire;

class SocketTransport implements Transport {
  private socket: WebSocket | null = null;
  session!: Session;

  get connected(): boolean {
    return this.socket?.readyState === WebSocket.OPEN;
  }

  open(): void {
    const url = new URL("ws", location.href);
    url.protocol = location.protocol === "https:" ? "wss:" : "ws:";
    const socket = new WebSocket(url);
    socket.binaryType = "arraybuffer";
    socket.onopen = () => this.session.onOpen();
    socket.onmessage = (e) =>
      this.session.onData(typeof e.data === "string" ? toWire(e.data) : bytesToWire(new Uint8Array(e.data)));
    socket.onclose = () => {
      if (this.socket === socket) this.socket = null;
      this.session.onClose();
    };
    this.socket = socket;
  }

  send(bytes: string): void {
    this.socket?.send(wireToBytes(bytes));
  }

  close(): void {
    const socket = this.socket;
    this.socket = null;
    socket?.close();
  }
}

const transport = new SocketTransport();
const session = new Session(transport, { nickname: "", password: "", age: "", gender: "Male", location: "", homepage: "", quote: "" },
  mathRandom, { setTimeout: (fn, ms) => window.setTimeout(fn, ms), clearTimeout: (h) => window.clearTimeout(h as number) });
transport.session = session;
const pad = session.pad;

// ---- the pad ----
const canvas = $<HTMLCanvasElement>("pad");
const overlay = $<HTMLCanvasElement>("overlay");
const context = canvas.getContext("2d")!;
const overlayContext = overlay.getContext("2d")!;
const picture = new ImageData(PAD_WIDTH, PAD_HEIGHT);
let padDirty = true;

function paintPad(): void {
  if (padDirty) {
    picture.data.set(pad.image.bytes());
    context.putImageData(picture, 0, 0);
    padDirty = false;
  }
  overlayContext.clearRect(0, 0, PAD_WIDTH, PAD_HEIGHT);
  const p = pad.preview;
  if (!p) return;
  overlayContext.strokeStyle = overlayContext.fillStyle = hex(p.colour);
  overlayContext.lineWidth = p.width;
  overlayContext.lineCap = "round";
  overlayContext.beginPath();
  if (p.kind === "line") {
    overlayContext.moveTo(p.x1 + 0.5, p.y1 + 0.5);
    overlayContext.lineTo(p.x2 + 0.5, p.y2 + 0.5);
  } else if (p.kind === "box") {
    overlayContext.rect(Math.min(p.x1, p.x2), Math.min(p.y1, p.y2), Math.abs(p.x2 - p.x1), Math.abs(p.y2 - p.y1));
  } else {
    overlayContext.ellipse((p.x1 + p.x2) / 2, (p.y1 + p.y2) / 2, Math.abs(p.x2 - p.x1) / 2, Math.abs(p.y2 - p.y1) / 2, 0, 0, 2 * Math.PI);
  }
  if (p.filled) overlayContext.fill();
  overlayContext.stroke();
}

// Pointer positions in the pad's own pixels, whatever size it is shown at.
function padPoint(e: PointerEvent): [number, number] {
  const box = canvas.getBoundingClientRect();
  return [Math.floor(((e.clientX - box.left) * PAD_WIDTH) / box.width), Math.floor(((e.clientY - box.top) * PAD_HEIGHT) / box.height)];
}

let activePointer: number | null = null;
const frame = $<HTMLDivElement>("pad-frame");
frame.addEventListener("pointerdown", (e) => {
  if (!session.controls.padEnabled || activePointer !== null || (e.pointerType === "mouse" && e.button !== 0)) return;
  activePointer = e.pointerId;
  frame.setPointerCapture(e.pointerId);
  e.preventDefault();
  // The pointer is where it presses: a finger (or a mouse that was not over
  // the pad) has no earlier moves, so a freehand stroke would otherwise start
  // with a line from wherever the last one ended.
  pad.pointerMove(false, ...padPoint(e));
  pad.pointerPress(...padPoint(e));
});
frame.addEventListener("pointermove", (e) => {
  if (e.pointerId !== activePointer) return;
  for (const each of e.getCoalescedEvents?.() ?? [e]) pad.pointerMove(true, ...padPoint(each));
});
const release = (e: PointerEvent) => {
  if (e.pointerId !== activePointer) return;
  activePointer = null;
  pad.pointerRelease(...padPoint(e));
};
frame.addEventListener("pointerup", release);
frame.addEventListener("pointercancel", release);

// ---- tool bar, brushes, palette ----
function button(parent: HTMLElement, label: string, title: string, onClick: () => void): HTMLButtonElement {
  const b = document.createElement("button");
  b.type = "button";
  b.textContent = label;
  b.title = title;
  b.addEventListener("click", onClick);
  parent.append(b);
  return b;
}

const toolButtons = new Map<Tool, HTMLButtonElement>();
const tools = $("tools");
button(tools, "Clear", "Clear the pad (click twice)", () => pad.clearClicked()).dataset.tool = "CLEAR";
for (const tool of TOOLS) toolButtons.set(tool, button(tools, tool[0] + tool.slice(1).toLowerCase(), tool, () => pad.selectTool(tool)));
for (const [tool, b] of toolButtons) b.dataset.tool = tool;
button(tools, "Undo", "Undo the last action", () => pad.undo()).dataset.tool = "UNDO";
const fillButton = button(tools, "Fill", "Fill shapes", () => pad.toggleFillType());
fillButton.dataset.tool = "FILLTYPE";

const brushButtons = BRUSH_WIDTHS.map((width, i) => {
  const b = button($("brushes"), `${width}px`, `Brush ${i + 1}`, () => pad.brushClick(i + 1));
  b.dataset.brush = String(i + 1);
  return b;
});

const paletteButtons = PALETTE.map((colour, i) => {
  const b = button($("palette"), "", "Select this colour as the current drawing colour", () => pad.palettePress(i));
  b.style.background = hex(colour);
  b.dataset.palette = String(i);
  return b;
});
const custom = document.createElement("input");
custom.type = "color";
custom.title = "Display the custom palette window..";
custom.addEventListener("change", () => session.customColourChosen(parseInt(custom.value.slice(1), 16)));
$("palette").append(custom);

// ---- room ----
const transcript = $<HTMLDivElement>("transcript");
let linesShown = 0;

function showLines(): void {
  if (linesShown > session.transcript.length) {
    transcript.textContent = "";
    linesShown = 0;
  }
  const atEnd = transcript.scrollTop + transcript.clientHeight >= transcript.scrollHeight - 4;
  for (; linesShown < session.transcript.length; ++linesShown) {
    const line = session.transcript[linesShown];
    const row = document.createElement("div");
    if (line.message !== "") {
      const name = document.createElement("b");
      if (line.form === Form.Bracketed) {
        name.textContent = shown(line.speaker).toUpperCase();
        row.append("<", name, ">: ");
      } else {
        name.textContent = shown(line.speaker).toUpperCase() + ":";
        row.append(name, " ");
      }
      const text = document.createElement("span");
      text.style.color = hex(line.colour);
      text.textContent = shown(line.message);
      row.append(text);
    }
    transcript.append(row);
  }
  while (transcript.childElementCount > 5000) transcript.firstElementChild!.remove();
  if (atEnd) transcript.scrollTop = transcript.scrollHeight;
}

function showPlayers(): void {
  const list = $<HTMLUListElement>("players");
  list.replaceChildren(...session.players.map((p) => {
    const item = document.createElement("li");
    item.className = p.bold ? "bold" : "";
    item.style.color = hex(p.colour);
    const name = document.createElement("span");
    name.textContent = shown(p.name);
    const score = document.createElement("span");
    score.textContent = p.score;
    item.append(name, score);
    item.dataset.id = String(p.id);
    return item;
  }));
}

function showControls(): void {
  $("room-name").textContent = shown(session.labels.roomName);
  $("admin").textContent = shown(session.labels.admin);
  $("word").textContent = shown(session.labels.word);
  $("rounds").textContent = session.labels.rounds;
  const game = $<HTMLButtonElement>("game-button");
  game.textContent = session.controls.gameButtonCaption;
  game.disabled = !session.controls.gameButtonEnabled;
  game.className = session.controls.gameButtonColour === ButtonColour.Green ? "green" : session.controls.gameButtonColour === ButtonColour.Red ? "red" : "";
  const skip = $<HTMLInputElement>("auto-skip");
  skip.disabled = !session.controls.autoSkipGo;
  skip.checked = session.autoSkipGoChecked;
  $<HTMLInputElement>("chat").disabled = !session.controls.chatEnabled;
  frame.classList.toggle("disabled", !session.controls.padEnabled);
  for (const [tool, b] of toolButtons) b.setAttribute("aria-pressed", String(pad.controls.tool === tool));
  fillButton.setAttribute("aria-pressed", String(pad.controls.fillSolid));
  brushButtons.forEach((b, i) => b.setAttribute("aria-pressed", String(pad.controls.brush === i + 1)));
  paletteButtons.forEach((b, i) => b.setAttribute("aria-pressed", String(pad.controls.palette === i)));
  $("clear-message").hidden = !pad.controls.clearMessageVisible;
  document.body.dataset.phase = Phase[session.phase];
  showSetup();
}

// ---- game setup ----
const setup = $<HTMLDialogElement>("setup");
let listsShown = -1;

function showSetup(): void {
  const lists = session.wordLists;
  if (!lists.open) {
    if (setup.open) setup.close();
    listsShown = -1;
    return;
  }
  if (!setup.open) {
    $<HTMLInputElement>("setup-room").value = session.profile.nickname.slice(0, 1).toUpperCase() + session.profile.nickname.slice(1) + "'s room!";
    setup.showModal();
  }
  const status = lists.none ? "No wordlists available." : lists.complete ? "Wordlist downloaded." : "Downloading wordlist...";
  $("setup-status").textContent = status;
  if (listsShown === lists.names.length) return;
  listsShown = lists.names.length;
  $("setup-lists").replaceChildren(...lists.names.map((name) => {
    const label = document.createElement("label");
    const box = document.createElement("input");
    box.type = "checkbox";
    box.value = name;
    label.append(box, " " + name);
    return label;
  }));
}

$("setup-form").addEventListener("submit", (e) => {
  e.preventDefault();
  const chosen = [...document.querySelectorAll<HTMLInputElement>("#setup-lists input:checked")].map((b) => b.value);
  if (chosen.length === 0) {
    $("setup-status").textContent = "Select at least 1 wordlist!";
    return;
  }
  const number = (id: string, low: number, high: number) => Math.min(high, Math.max(low, Number($<HTMLInputElement>(id).value) | 0));
  session.startGame(toWire($<HTMLInputElement>("setup-room").value), toWire($<HTMLInputElement>("setup-description").value),
    number("setup-limit", 0, 40), number("setup-rounds", 5, 100), chosen);
});
$("setup-cancel").addEventListener("click", () => session.cancelSetup());
setup.addEventListener("cancel", () => session.cancelSetup());

// ---- input ----
$("game-button").addEventListener("click", () => session.gameButtonClicked());
$<HTMLInputElement>("auto-skip").addEventListener("change", (e) => session.autoSkipGoClicked((e.target as HTMLInputElement).checked));
$("chat-form").addEventListener("submit", (e) => {
  e.preventDefault();
  const input = $<HTMLInputElement>("chat");
  session.sendChatLine(toWire(input.value));
  input.value = "";
});

const login = $<HTMLDialogElement>("login");
$("login-form").addEventListener("submit", () => {
  session.profile = {
    nickname: toWire($<HTMLInputElement>("nickname").value.trim()), password: toWire($<HTMLInputElement>("password").value),
    age: toWire($<HTMLInputElement>("age").value), gender: $<HTMLSelectElement>("gender").value,
    location: toWire($<HTMLInputElement>("location").value), homepage: "", quote: "",
  };
  session.connect();
});

// Repaint at most once a frame, however many frames arrived.
let scheduled = false;
function changed(): void {
  padDirty = true;
  if (scheduled) return;
  scheduled = true;
  requestAnimationFrame(() => {
    scheduled = false;
    paintPad();
    showLines();
    showPlayers();
    showControls();
    if (session.phase === Phase.Offline && !login.open) login.showModal();
  });
}
session.changed = changed;
pad.changed = changed;
changed();

// For tests and benchmarks driven from outside the page.
(window as unknown as { doodlevox: unknown }).doodlevox = { session, pad };
