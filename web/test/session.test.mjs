import { test } from "node:test";
import assert from "node:assert/strict";
import { core } from "./load.mjs";

const { Session, Tool, Phase } = core;
const F = (word, ...fields) => word + "\x02" + fields.join("\x03") + "\x01";

// A session on a transport that records what it sends.
function connected(nickname = "Ann") {
  const sent = [];
  const transport = { connected: false, open() { this.connected = true; }, send: (b) => sent.push(b), close() { this.connected = false; } };
  const profile = { nickname, password: "", age: "100", gender: "Female", location: "here", homepage: "", quote: "" };
  const session = new Session(transport, profile, { below: () => 0 }, { setTimeout: () => 0, clearTimeout: () => {} });
  session.connect();
  session.onOpen();
  return { session, sent, transport };
}

function loggedIn(others = [[7, "Bob"]]) {
  const c = connected();
  c.session.onData(F("DOODLEVOX_SERVER", "099305") + F("USEROK", "5") + F("PASSOK", "Hello", "Room", "", "0", "0"));
  c.session.onData(F("ULIST", "5", "Ann", "1", "0", ...others.flatMap(([id, n]) => [String(id), n, "0", "3"])) + F("ULISTEND", ""));
  c.sent.length = 0;
  return c;
}

test("the login speaks each step after the server's answer to the last", () => {
  const { session, sent } = connected("A".repeat(30));
  assert.deepEqual(sent, ["DOODLEVOX_CLIENT\x02099305\x01"]);
  // A greeting cut across arrivals is handled once, whole.
  session.onData("DOODLEVOX_SER");
  assert.equal(sent.length, 1);
  session.onData("VER\x02099305\x01USEROK\x02");
  assert.equal(sent[1], F("USER", "A".repeat(20), "0", "10", "Female", "here", "", ""));
  session.onData("42\x01");
  assert.equal(sent[2], F("PASS", "<none>"));
  session.onData(F("PASSOK", "Welcome", "Room", "", "2", "10"));
  assert.equal(sent[3], F("ULISTREQ", "-"));
  session.onData(F("ULIST", "42", "@" + "A".repeat(20), "1", "0", "9", "Bob", "0", "") + F("ULISTEND", ""));
  assert.equal(session.phase, Phase.InRoom);
  assert.equal(session.myUserId, 42);
  assert.deepEqual(session.players.map((p) => [p.id, p.name, p.score, p.bold]), [[42, "A".repeat(20), "0", false], [9, "Bob", "", true].map((v, i) => (i === 2 ? "0" : v))]);
  assert.equal(session.labels.rounds, "2 of 10");
  assert.match(session.transcript.at(-1).message, /^MOTD - Welcome/);
});

test("alone in the room the player practises: claims the admin role and sends no drawing", () => {
  const { session, sent } = connected();
  session.onData(F("DOODLEVOX_SERVER", "1") + F("USEROK", "5") + F("PASSOK", "", "", "", "0", "0"));
  session.onData(F("ULIST", "5", "Ann", "1", "0") + F("ULISTEND", ""));
  assert.equal(sent.at(-1), F("ADMIN", "Ann"));
  sent.length = 0;
  session.pad.pointerPress(10, 10);
  session.pad.pointerMove(true, 12, 12);
  assert.deepEqual(sent, []);
});

test("chat, actions and the repeat guard", () => {
  const { session, sent } = loggedIn();
  session.onData(F("SAY", "7", "hello") + F("SAY", "99", "ghost") + F("USERACTION", "7", "waves"));
  assert.deepEqual(session.transcript.slice(-2).map((l) => [l.speaker, l.message]), [["Bob", "hello"], ["System", " * Bob waves"]]);
  for (let i = 0; i < 4; ++i) session.sendChatLine("same");
  assert.deepEqual(sent, [F("SAY", "same"), F("SAY", "same"), F("SAY", "same")]);
  assert.equal(session.transcript.at(-1).message, "You cannot send the same text more than 3 times in a row.");
  session.sendChatLine("/me dances  now");
  assert.equal(sent.at(-1), F("USERACTION", "dances now"));
  session.sendChatLine("x".repeat(600));
  assert.equal(sent.at(-1), F("SAY", "x".repeat(512)));
});

test("the artist's actions go out as the desktop sends them, and relayed ones replay", () => {
  const { session, sent } = loggedIn();
  session.onData(F("NEWARTIST", "5") + F("NEWWORD", "cat"));
  assert.equal(session.controls.padEnabled, true);
  assert.equal(session.controls.gameButtonCaption, "Skip Word!");
  assert.equal(session.labels.word, "cat");
  sent.length = 0;
  const pad = session.pad;
  pad.pointerPress(10, 20);
  pad.pointerMove(true, 11, 21);
  pad.pointerRelease(11, 21);
  pad.brushClick(4);
  pad.selectTool(Tool.Box);
  pad.pointerPress(5, 5);
  pad.pointerRelease(5, 5); // a click without a drag
  pad.clearClicked();
  pad.clearClicked();
  assert.deepEqual(sent, [F("CU", "-"), F("FH", "0", "0", "10", "20"), F("FH", "10", "20", "11", "21"), F("DW", "4", "8"),
    F("CU", "-"), F("BO", "5", "5", "4", "4"), F("CL", "-")]);

  const other = loggedIn();
  other.session.onData(F("PA", "5", "12") + F("DW", "5", "4", "8") + F("FH", "5", "100", "100", "200", "100"));
  assert.equal(other.session.pad.image.get(150, 100), 0xff0000);
  other.session.onData(F("UN", "5", "-"));
  assert.equal(other.session.pad.image.get(150, 100), 0xffffff);
});

test("a new artist's pad and the others' agree on the pen, without a new round", () => {
  const artist = loggedIn();
  const receiver = loggedIn();
  // The pen a player picked before the game: every pad draws with width 8.
  artist.session.pad.brushClick(4);
  receiver.session.onData(F("DW", "5", "4", "8"));
  artist.sent.length = 0;
  // The game's first round names the artist with no "NEWROUND" before it.
  artist.session.onData(F("NEWARTIST", "5"));
  receiver.session.onData(F("NEWARTIST", "7"));
  artist.session.pad.pointerPress(100, 100);
  artist.session.pad.pointerMove(true, 200, 100);
  // The server relays each drawing frame with its sender's id in front.
  for (const frame of artist.sent) {
    const [code, data] = frame.slice(0, -1).split("\x02");
    receiver.session.onData(code === "CL" ? frame : F(code, "5", ...data.split("\x03")));
  }
  assert.equal(receiver.session.pad.image.get(150, 102), artist.session.pad.image.get(150, 102));
  assert.deepEqual(receiver.session.pad.image.pixels, artist.session.pad.image.pixels);
});

test("the server's echo of the player's own clear changes nothing; another player's clear does", () => {
  const { session, sent } = loggedIn();
  const pad = session.pad;
  const clear = () => {
    pad.clearClicked();
    pad.clearClicked();
    assert.equal(sent.at(-1), F("CL", "-"));
  };
  pad.pointerPress(30, 30);
  clear();
  session.onData(F("CL", "-")); // the echo
  pad.undo();
  assert.equal(pad.image.get(30, 30), 0x000000, "undo brings the picture back, as on the others' pads");
  clear();
  pad.pointerPress(60, 60); // drawn before the echo comes back
  session.onData(F("CL", "-"));
  assert.equal(pad.image.get(60, 60), 0x000000);
  session.onData(F("CL", "-")); // no clear of ours awaits its echo
  assert.equal(pad.image.get(60, 60), 0xffffff);
});

test("the game's messages reach the player list, the word line and the transcript", () => {
  const { session, sent } = loggedIn();
  session.onData(F("NEWARTIST", "7") + F("HINT", "c") + F("WORDFOUND", "2", "5") + F("POINTSCHG", "5", "10"));
  assert.equal(session.labels.word, "c...");
  assert.equal(session.controls.padEnabled, false);
  const me = session.player(5);
  assert.equal(me.score, "10");
  assert.equal(me.colour, 0xb40000);
  assert.equal(session.player(7).colour, 0x00b400);
  session.onData(F("ENDOFROUND", "cat") + F("WINNER", "5") + F("RESETSCORES", "-"));
  assert.equal(me.score, "0");
  assert.equal(session.labels.rounds, "-");
  session.onData(F("PING", "-"));
  assert.equal(sent.at(-1), F("PONG", "-"));
  session.onData(F("SERVERQUIT", "Server has been closed."));
  assert.equal(session.phase, Phase.Offline);
  assert.equal(session.players.length, 0);
});

test("the setup dialog gets the lists and starts the game", () => {
  const { session, sent } = loggedIn([]);
  session.gameButtonClicked(); // alone: nothing to set up
  assert.equal(sent.at(-1), undefined);
  session.onData(F("JOIN", "8", "Cy", "0"));
  session.gameButtonClicked();
  assert.equal(sent.at(-1), F("GETWORDLISTS", "-"));
  session.onData(F("WORDLIST", "Animals", "Food.txt") + F("WORDLISTEND", "-"));
  assert.deepEqual(session.wordLists.names, ["Animals", "Food"]);
  session.startGame("Ann's room!", "nodesc", 0, 5, ["Animals", "Food"]);
  assert.equal(sent.at(-1), F("STARTGAME", "Ann's room!", "nodesc", "0", "5", "\x04Animals\x04Food"));
});
