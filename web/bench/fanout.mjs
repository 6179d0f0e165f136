// The server's fan-out to 40 browsers against 40 desktop players, in one run:
// an artist on the game port sends FRAMES freehand frames as fast as its
// socket takes them, and every receiver (on the game port's TCP, or on the
// web port's WebSocket) must get them all. Each run has a fresh server; the
// two kinds alternate. Printed: medians of the time to the last delivery and
// of the server's CPU time (user + system, /proc/PID/stat), and the ratios.
//
//   node web/bench/fanout.mjs [FRAMES] [ROUNDS] [RECEIVERS]   (DV_BIN_DIR: the server's folder)
// Receivers read raw bytes either way (the WebSocket's frame heads cut by
// hand), so the two differ only in what the server does.
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import net from "node:net";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

const frames = Number(process.argv[2] ?? 20000), rounds = Number(process.argv[3] ?? 3), count = Number(process.argv[4] ?? 40);
const bin = path.resolve(process.env.DV_BIN_DIR ?? "build/bin");
const freePort = () => new Promise((done) => {
  const probe = net.createServer().listen(0, "127.0.0.1", () => { const { port } = probe.address(); probe.close(() => done(port)); });
});
const frame = (command, ...fields) => Buffer.from(command + "\x02" + (fields.length ? fields.join("\x03") : "-") + "\x01", "latin1");
const login = (name) => Buffer.concat([frame("DOODLEVOX_CLIENT", "099305"), frame("USER", name, 0, 20, "Male", "-", "-", "-"),
  frame("PASS", "<none>"), frame("ULISTREQ")]);
const cpuSeconds = (pid) => {
  const fields = readFileSync(`/proc/${pid}/stat`, "latin1").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100; // utime + stime, in ticks of 1/100 s
};

// A player that counts the relayed freehand frames it gets, from bytes of
// the frame stream however they were cut.
class Receiver {
  constructor() { this.tail = ""; this.loggedIn = false; this.drawn = 0; }
  take(text) {
    const parts = (this.tail + text).split("\x01");
    this.tail = parts.pop();
    for (const part of parts) {
      if (part.startsWith("ULISTEND")) this.loggedIn = true;
      else if (part.startsWith("FH\x02")) ++this.drawn;
      else if (part.startsWith("PING")) this.send(frame("PONG"));
    }
  }
}

function tcpReceiver(port, name) {
  const r = new Receiver();
  const socket = net.connect(port, "127.0.0.1", () => socket.write(login(name)));
  socket.setEncoding("latin1");
  socket.on("data", (text) => r.take(text));
  r.send = (bytes) => socket.write(bytes);
  r.close = () => socket.destroy();
  return r;
}

// A WebSocket by hand: the upgrade, masked messages out (a zero mask), the
// server's unmasked frames cut by their heads.
function webReceiver(port, name) {
  const r = new Receiver();
  const socket = net.connect(port, "127.0.0.1", () => socket.write(
    `GET /ws HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n` +
    `Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n`));
  let buffer = Buffer.alloc(0), upgraded = false;
  r.send = (payload) => {
    const head = payload.length < 126 ? Buffer.from([0x82, 0x80 | payload.length])
      : Buffer.from([0x82, 0xfe, payload.length >> 8, payload.length & 255]);
    socket.write(Buffer.concat([head, Buffer.alloc(4), payload]));
  };
  socket.on("data", (chunk) => {
    buffer = Buffer.concat([buffer, chunk]);
    if (!upgraded) {
      const end = buffer.indexOf("\r\n\r\n");
      if (end < 0) return;
      upgraded = true;
      buffer = buffer.subarray(end + 4);
      r.send(login(name));
    }
    for (;;) {
      if (buffer.length < 2) return;
      let length = buffer[1] & 127, at = 2;
      if (length === 126) { if (buffer.length < 4) return; length = buffer.readUInt16BE(2); at = 4; }
      else if (length === 127) { if (buffer.length < 10) return; length = Number(buffer.readBigUInt64BE(2)); at = 10; }
      if (buffer.length < at + length) return;
      if ((buffer[0] & 15) === 2) r.take(buffer.toString("latin1", at, at + length));
      buffer = buffer.subarray(at + length);
    }
  });
  r.close = () => socket.destroy();
  return r;
}

async function until(check, ms) {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error("timed out");
    await sleep(2);
  }
}

async function run(kind) {
  const [gamePort, webPort] = [await freePort(), await freePort()];
  const server = spawn(path.join(bin, "doodlevox-server"), ["--port", String(gamePort), "--web-port", String(webPort)],
    { stdio: ["ignore", "pipe", "inherit"] });
  let output = "";
  server.stdout.on("data", (d) => (output += d));
  try {
    await until(() => output.includes(`:${webPort}/`), 10000);
    const receivers = Array.from({ length: count }, (_, i) =>
      kind === "tcp" ? tcpReceiver(gamePort, "r" + i) : webReceiver(webPort, "r" + i));
    const artist = tcpReceiver(gamePort, "artist");
    await until(() => artist.loggedIn && receivers.every((r) => r.loggedIn), 20000);
    const cpuBefore = cpuSeconds(server.pid);
    const start = performance.now();
    const stream = Buffer.concat(Array.from({ length: frames }, (_, i) => frame("FH", i % 500, 10, (i + 1) % 500, 12)));
    artist.send(stream);
    await until(() => receivers.every((r) => r.drawn === frames), 120000);
    const seconds = (performance.now() - start) / 1000;
    const cpu = cpuSeconds(server.pid) - cpuBefore;
    for (const r of [...receivers, artist]) r.close();
    return { seconds, cpu };
  } finally {
    server.kill("SIGTERM");
  }
}

const results = { tcp: [], websocket: [] };
for (let round = 0; round < rounds; ++round)
  for (const kind of round % 2 ? ["websocket", "tcp"] : ["tcp", "websocket"]) results[kind].push(await run(kind));
const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];
const summary = {};
for (const [kind, runs] of Object.entries(results))
  summary[kind] = { seconds: median(runs.map((r) => r.seconds)), cpu: median(runs.map((r) => r.cpu)) };
console.log(`fan-out of ${frames} frames to ${count} receivers, median of ${rounds}: ` +
  `TCP ${summary.tcp.seconds.toFixed(2)} s (server CPU ${summary.tcp.cpu.toFixed(2)} s), ` +
  `WebSocket ${summary.websocket.seconds.toFixed(2)} s (server CPU ${summary.websocket.cpu.toFixed(2)} s); ` +
  `WebSocket / TCP: time ${(summary.websocket.seconds / summary.tcp.seconds).toFixed(2)}, CPU ${(summary.websocket.cpu / summary.tcp.cpu).toFixed(2)}`);
console.log(JSON.stringify({ bench: "web_fanout", frames, receivers: count, rounds, ...Object.fromEntries(
  Object.entries(results).map(([k, runs]) => [k, runs.map((r) => ({ seconds: +r.seconds.toFixed(3), cpu: +r.cpu.toFixed(2) }))])) }));
