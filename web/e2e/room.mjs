// Browsers and a desktop player in one room on the real server, the browsers
// in real headless Chromium (one the size of a desktop window, one of a phone
// with a touch screen), the desktop player on the game port's TCP:
//   - the desktop player draws and each browser's pad shows the picture the
//     desktop pad shows for the same frames;
//   - a whole three-round game: each player draws once; the browsers draw with
//     the mouse and with a finger, and the desktop pad shows what they drew;
//     the others guess the word and score; the winner is announced.
//
//   DV_BIN_DIR=build/bin DV_WEB_CORE=build/src/server/web/client/core.mjs \
//   DV_PAD_REPLAY=build/bin/doodlevox_pad_replay node web/e2e/room.mjs
// The server takes ports 2020 and 2021: run it in a private network
// namespace (as ctest does under scripts/test.sh), or alone.
import net from "node:net";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";
import { core } from "../test/load.mjs";
import { scene, desktopPictures, differingShare, MAX_DIFFERING_SHARE } from "../tools/agreement.mjs";
import { launchBrowser, DESKTOP, PHONE } from "../tools/browser.mjs";

const { FrameReader, parseFrame, buildFrame, splitFields, isDrawCode, rgbOf, CLIENT_GREETING, VERSION_TEXT, PAD_WIDTH, PAD_HEIGHT } = core;
const bin = path.resolve(process.env.DV_BIN_DIR ?? "build/bin");
const GAME_PORT = 2020, WEB_PORT = 2021, WAIT_MS = 20000;

async function until(what, check, ms = WAIT_MS) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await sleep(50);
  }
}

// A player on the game port, speaking the desktop client's protocol; it keeps
// every frame it receives and, per round, the drawing frames as a desktop pad
// would replay them.
class DesktopPlayer {
  constructor(nickname) {
    this.nickname = nickname;
    this.frames = [];
    this.drawing = ""; // every drawing frame, as a desktop pad replays them
    this.roundStart = 0; // where this artist's drawing starts in it
    this.reader = new FrameReader();
    this.socket = net.connect(GAME_PORT, "127.0.0.1");
    this.socket.setEncoding("latin1");
    this.socket.on("data", (text) => {
      this.reader.feed(text);
      for (let frame = this.reader.next(); frame !== undefined; frame = this.reader.next()) {
        const { command, data } = parseFrame(frame);
        if (command === "PING") this.send("PONG", "-");
        if (command === "NEWARTIST") {
          // The desktop pad is cleared for each artist and keeps its pen.
          this.drawing += "CL\x02-\x01";
          this.roundStart = this.drawing.length;
        }
        if (isDrawCode(command)) this.drawing += frame + "\x01";
        this.frames.push({ command, fields: splitFields(data) });
      }
    });
  }
  send(command, data) {
    this.socket.write(buildFrame(command, data), "latin1");
  }
  // The fields of the first frame of this command after the given index.
  async next(command, after = 0) {
    const at = await until(command, () => {
      const i = this.frames.findIndex((f, n) => n >= after && f.command === command);
      return i >= 0 ? i + 1 : 0;
    });
    return { fields: this.frames[at - 1].fields, index: at };
  }
  async login() {
    this.send(CLIENT_GREETING, VERSION_TEXT);
    this.send("USER", [this.nickname, "0", "30", "Male", "Desk", "-", "-"].join("\x03"));
    this.send("PASS", "<none>");
    this.send("ULISTREQ", "-");
    this.id = (await this.next("USEROK")).fields[0];
    await this.next("ULISTEND");
  }
}

// What a browser shows: its pad's pixels as 0xRRGGBB, and its session's state.
const pixelsOf = async (page) => Uint32Array.from(await page.evaluate(() => Array.from(window.doodlevox.pad.image.pixels)), rgbOf);
const stateOf = (page) => page.evaluate(() => {
  const s = window.doodlevox.session;
  return { id: s.myUserId, artist: s.artistUserId, word: s.labels.word, players: s.players.map((p) => ({ ...p })),
    transcript: s.transcript.map((l) => l.speaker + ": " + l.message).join("\n") };
});

async function joinFromBrowser(browser, viewport, nickname) {
  const page = await browser.newPage();
  page.on("pageerror", (error) => { throw error; });
  await page.setViewport(viewport);
  await page.goto(`http://127.0.0.1:${WEB_PORT}/`);
  await page.type("#nickname", nickname);
  await page.click("#connect");
  await page.waitForFunction(() => document.body.dataset.phase === "InRoom", { timeout: WAIT_MS });
  page.nickname = nickname;
  return page;
}

// Waits until the browser's pad is the desktop pad's picture of these
// relayed frames (within the agreement bound, spray bursts masked).
async function expectSamePicture(what, page, stream, sprays = []) {
  const desktop = desktopPictures(stream).at(-1);
  let share = 1;
  try {
    await until(what, async () => (share = differingShare(desktop, await pixelsOf(page), sprays)) <= MAX_DIFFERING_SHARE);
  } catch {
    assert.fail(`${what}: ${(100 * share).toFixed(3)} % of the pixels differ`);
  }
  console.log(`${what}: ${(100 * share).toFixed(3)} % of the pixels differ`);
}

// Strokes on the browser's pad, in the pad's own coordinates, by mouse or finger.
async function drawOnPad(page, strokes, touch) {
  await page.bringToFront(); // a page in the background is not laid out, nor clicked
  for (const { tool, points } of strokes) {
    await page.click(`[data-tool="${tool}"]`);
    // Where the pad is shown now (the click may have scrolled the page).
    const box = await (await page.$("#pad")).boundingBox();
    const at = ([x, y]) => [box.x + ((x + 0.5) * box.width) / PAD_WIDTH, box.y + ((y + 0.5) * box.height) / PAD_HEIGHT];
    const [first, ...rest] = points.map(at);
    if (touch) {
      await page.touchscreen.touchStart(...first);
      for (const point of rest) await page.touchscreen.touchMove(...point);
      await page.touchscreen.touchEnd();
    } else {
      await page.mouse.move(...first);
      await page.mouse.down();
      for (const point of rest) await page.mouse.move(...point, { steps: 4 });
      await page.mouse.up();
    }
  }
}
const browserStrokes = [
  { tool: "FREEHAND", points: [[40, 40], [90, 70], [150, 60], [200, 120]] },
  { tool: "BOX", points: [[220, 50], [330, 140]] },
  { tool: "LINE", points: [[20, 300], [480, 180]] },
  { tool: "CIRCLE", points: [[300, 180], [420, 290]] },
  { tool: "FLOOD", points: [[260, 100]] },
];

const dir = mkdtempSync(path.join(tmpdir(), "dv-room-"));
const settings = path.join(dir, "Server.ini");
writeFileSync(settings, "[Information]\nServer Name=Web room\n");
const server = spawn(path.join(bin, "doodlevox-server"), ["--settings", settings, "--web-port", String(WEB_PORT)],
  { cwd: bin, stdio: ["ignore", "pipe", "pipe"] });
server.output = "";
server.stdout.on("data", (d) => (server.output += d));
server.stderr.on("data", (d) => (server.output += d));
let browser, desk;
try {
  await until("the web port", async () => server.output.includes(`:${WEB_PORT}/`));
  browser = await launchBrowser();
  const webby = await joinFromBrowser(browser, DESKTOP, "Webby");
  const phone = await joinFromBrowser(browser, PHONE, "Pho");
  const pages = [webby, phone];
  desk = new DesktopPlayer("Desk");
  await desk.login();
  for (const page of pages)
    await page.waitForFunction(() => window.doodlevox.session.players.some((p) => p.name === "Desk"), { timeout: WAIT_MS });
  assert.match(server.output, /connected, from IP address: 127\.0\.0\.1 \(browser\)/, "the log names the browsers' transport");

  // The desktop player draws a scene of every tool; both browsers show the
  // desktop pad's picture of it.
  const { stream, sprays } = scene(7);
  let sent = 0;
  for (const text of stream.split("\x01").filter(Boolean)) {
    const { command, data } = parseFrame(text);
    desk.send(command, splitFields(data).slice(1).join("\x03")); // as sent: without the sender's ID
    ++sent;
  }
  for (const page of pages) await expectSamePicture(`desktop drawing on ${page.nickname}'s pad`, page, stream, sprays);
  // The desktop player's own pad drew the same, its pen included.
  desk.drawing = stream + desk.drawing;
  // A brush picked before the game, kept by every pad: the first artist is
  // named without a new round, so only its own pad resets the width.
  desk.send("DW", "4\x038");
  desk.drawing += `DW\x02${desk.id}\x034\x038\x01`;

  // A whole game of three rounds: each of the three draws once.
  desk.send("STARTGAME", ["Web room", "nodesc", "0", "3", "\x04Animals\x04Food"].join("\x03"));
  const players = { [desk.id]: "Desk" };
  for (const page of pages) players[(await stateOf(page)).id] = page.nickname;
  const drew = new Set(), scored = new Set();
  let seen = 0;
  for (let round = 1; round <= 3; ++round) {
    const artist = await desk.next("NEWARTIST", seen);
    seen = artist.index;
    const artistId = artist.fields[0];
    const artistPage = pages.find((p) => players[artistId] === p.nickname);
    let word;
    if (artistPage) {
      // The word the page shows once it has taken this round's artist: before
      // that its label is the last round's, or the login's "-" (no word yet).
      word = await until("the artist's word", async () => {
        const state = await stateOf(artistPage);
        return state.artist === Number(artistId) && state.word !== "-" && state.word;
      });
      await drawOnPad(artistPage, browserStrokes, artistPage === phone);
      const relayed = await until("the relayed drawing", () => desk.drawing.slice(desk.roundStart).includes("FL\x02") && desk.drawing);
      await expectSamePicture(`${artistPage.nickname}'s drawing (${artistPage === phone ? "touch" : "mouse"}) on the desktop pad`,
        artistPage, relayed);
      // A stroke starts where the pointer pressed, not where the last one ended.
      const firstSegment = relayed.slice(desk.roundStart).split("\x01").find((f) => f.startsWith("FH\x02"));
      assert.deepEqual(splitFields(parseFrame(firstSegment).data).slice(1, 3).map(Number), browserStrokes[0].points[0],
        `${artistPage.nickname}'s first stroke starts where it pressed`);
      desk.send("SAY", word);
    } else {
      word = (await desk.next("NEWWORD", seen)).fields[0];
      desk.send("LI", "10\x0310\x03400\x03300");
    }
    drew.add(players[artistId]);
    console.log(`round ${round}: ${players[artistId]} drew "${word}"`);
    for (const page of pages.filter((p) => p !== artistPage)) {
      await page.bringToFront();
      // Typed once the page knows the new artist (its chat line is shut while it draws itself).
      await page.waitForFunction((id) => window.doodlevox.session.artistUserId === Number(id) && !document.querySelector("#chat").disabled,
        { timeout: WAIT_MS }, artistId);
      await page.type("#chat", word);
      await page.keyboard.press("Enter");
      const me = (await stateOf(page)).id;
      await until(`${page.nickname} to find the word`, () => desk.frames.slice(seen).some((f) => f.command === "WORDFOUND" && f.fields[1] === String(me)));
      await page.waitForFunction((id) => Number(window.doodlevox.session.players.find((p) => p.id === id)?.score) > 0,
        { timeout: WAIT_MS }, me);
      scored.add(page.nickname);
    }
    await desk.next("ENDOFROUND", seen);
  }
  const winner = (await desk.next("WINNER", seen)).fields[0];
  for (const page of pages)
    await page.waitForFunction(() => window.doodlevox.session.transcript.some((l) => l.message.includes("winner is")), { timeout: WAIT_MS });
  assert.deepEqual([...drew].sort(), ["Desk", "Pho", "Webby"], "each player drew once");
  assert.deepEqual([...scored].sort(), ["Pho", "Webby"], "both browsers guessed and scored");
  console.log(`room: ${sent} desktop frames agreed on two browsers; a three-round game, won by ${players[winner]}`);
} catch (error) {
  console.error(server.output);
  throw error;
} finally {
  desk?.socket.destroy();
  await browser?.close();
  server.kill("SIGTERM");
  rmSync(dir, { recursive: true, force: true });
}
