// Replay rate of the browser client in headless Chromium: relayed drawing
// frames through the session's dispatcher into the pad and onto the canvas,
// against a bare loop that writes the same segments into an ImageData and
// puts it on a canvas. Both run in the same page, alternately; medians and
// the ratio are printed, and one JSON line.
//
//   node web/bench/replay.mjs [FRAMES] [ROUNDS]     (DV_BIN_DIR: the server's folder)
// After one warm-up of each; the time includes the paint that follows.
// The page comes from a server started here on free ports.
import { spawn } from "node:child_process";
import net from "node:net";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { launchBrowser, DESKTOP } from "../tools/browser.mjs";

const frames = Number(process.argv[2] ?? 100000), rounds = Number(process.argv[3] ?? 7);
const bin = path.resolve(process.env.DV_BIN_DIR ?? "build/bin");
const freePort = () => new Promise((done) => {
  const probe = net.createServer().listen(0, "127.0.0.1", () => { const { port } = probe.address(); probe.close(() => done(port)); });
});
const [gamePort, webPort] = [await freePort(), await freePort()];
const server = spawn(path.join(bin, "doodlevox-server"), ["--port", String(gamePort), "--web-port", String(webPort)],
  { stdio: ["ignore", "pipe", "inherit"] });
let output = "";
server.stdout.on("data", (d) => (output += d));
const browser = await launchBrowser();
try {
  for (let i = 0; i < 100 && !output.includes(`:${webPort}/`); ++i) await sleep(100);
  const page = await browser.newPage();
  await page.setViewport(DESKTOP);
  await page.goto(`http://127.0.0.1:${webPort}/`);
  await page.type("#nickname", "Bench");
  await page.click("#connect");
  await page.waitForFunction(() => document.body.dataset.phase === "InRoom", { timeout: 10000 });
  const results = await page.evaluate(async (frames, rounds) => {
    // Short freehand segments of a 2-pixel pen, as an artist's drag sends them.
    const segments = [];
    let x = 250, y = 150, seed = 7;
    const step = () => ((seed = (seed * 1103515245 + 12345) >>> 0) >>> 16) % 13 - 6;
    for (let i = 0; i < frames; ++i) {
      const nx = Math.min(506, Math.max(0, x + step())), ny = Math.min(317, Math.max(0, y + step()));
      segments.push([x, y, nx, ny]);
      x = nx; y = ny;
    }
    const stream = "DW\x02100000\x032\x032\x01" + segments.map((s) => "FH\x02100000\x03" + s.join("\x03") + "\x01").join("");
    const painted = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    const { session } = window.doodlevox;
    const client = async () => {
      const start = performance.now();
      for (let at = 0; at < stream.length; at += 16384) session.onData(stream.slice(at, at + 16384)); // arrivals as the socket gives them
      await painted();
      return performance.now() - start;
    };
    const canvas = document.createElement("canvas");
    canvas.width = 507; canvas.height = 318;
    document.body.append(canvas);
    const context = canvas.getContext("2d");
    const bare = async () => {
      const start = performance.now();
      const image = new ImageData(507, 318);
      const pixels = new Uint32Array(image.data.buffer);
      pixels.fill(0xffffffff);
      for (const [x1, y1, x2, y2] of segments) {
        // Bresenham, a 2x2 dot per step.
        let cx = x1, cy = y1;
        const dx = Math.abs(x2 - x1), dy = -Math.abs(y2 - y1), sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
        let error = dx + dy;
        for (;;) {
          for (const [ox, oy] of [[0, 0], [1, 0], [0, 1], [1, 1]])
            if (cx + ox < 507 && cy + oy < 318) pixels[(cy + oy) * 507 + cx + ox] = 0xff000000;
          if (cx === x2 && cy === y2) break;
          const e2 = 2 * error;
          if (e2 >= dy) { error += dy; cx += sx; }
          if (e2 <= dx) { error += dx; cy += sy; }
        }
      }
      context.putImageData(image, 0, 0);
      await painted();
      return performance.now() - start;
    };
    await client(); await bare(); // warm-up, not counted
    const times = { client: [], bare: [] };
    for (let r = 0; r < rounds; ++r) {
      if (r % 2) { times.bare.push(await bare()); times.client.push(await client()); }
      else { times.client.push(await client()); times.bare.push(await bare()); }
    }
    return times;
  }, frames, rounds);
  const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];
  const rate = (ms) => Math.round(frames / (ms / 1000));
  const client = rate(median(results.client)), bare = rate(median(results.bare));
  console.log(`replay of ${frames} frames, median of ${rounds}: client ${client} frames/s, bare loop ${bare} frames/s, ` +
    `client / bare ${(client / bare).toFixed(2)}`);
  console.log(JSON.stringify({ bench: "web_replay", frames, rounds, client_fps: client, bare_fps: bare,
    ratio: +(client / bare).toFixed(3), client_ms: results.client.map(Math.round), bare_ms: results.bare.map(Math.round) }));
} finally {
  await browser.close();
  server.kill("SIGTERM");
}
