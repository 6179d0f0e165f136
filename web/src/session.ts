// The browser player's session without any DOM: the login, the room's and
// the game's messages, the chat input and the pad, as the desktop client
// handles them. The view reads the state and calls the actions; a transport
// carries the frames.

import {
  CLIENT_GREETING, FIELD_SEPARATOR, FrameReader, LIST_SEPARATOR, NO_PASSWORD, SERVER_GREETING, VERSION_TEXT,
  build, buildFrame, parseFrame, readInt32, splitFields,
} from "./codec.js";
import { DrawCommand, decodeRelayedDraw, encodeDraw, isDrawCode } from "./drawing.js";
import { Clock, DrawingPad, MEDIUM_BRUSH } from "./pad.js";
import { BLACK, RandomSource } from "./raster.js";

export const RED = 0xff0000, BLUE = 0x0000ff, MAGENTA = 0xff00ff, BROWN_RED = 0xa0321e;
export const ARTIST_GREEN = 0x00b400, FOUND_RED = 0xb40000;
export const MAX_TRANSCRIPT_LINES = 5000;
const MAX_REPEATS = 3;

export const T = {
  system: "System", server: "Server", admin: "ADMIN", administrator: "ADMINISTRATOR",
  connecting: "Connecting to server ", connectingEnd: " ...",
  connected: "Connected to server. Logging in...", sendingPassword: "Sending password...",
  requestingUserList: "Requesting userlist...", motd: "MOTD - ", disconnected: "Disconnected from server.",
  overflow: "The server sent more data than a message can hold without ending it. The connection has been closed.",
  oldVersion: "Sorry, but you are using an old version of the Doodlevox client. You will need to download the latest version.",
  quitting: "Quitting.", roundsOf: " of ", hasLeft: " has left (", hasLeftEnd: ").", actionPrefix: " * ",
  nickPrefix: " ** ", nowKnownAs: " is now known as ", madeAdmin: " has been made into an admin.",
  hasKicked: " has kicked ", kickedByOperator: "You have been kicked from the server by the operator for the following reason: ",
  serverHasQuit: "Server has quit: ", joinedPrefix: "** ", joinedSuffix: " has joined the room!",
  practice: "You are alone in this room, feel free to practice drawing. Your drawing actions will not be sent to the server. But anything you type will - use it as a rough indication of your ping.",
  setupGame: "Setup Game...", skipWord: "Skip Word!", settingUpGame: " is setting-up the game..",
  newRound: "A new round is starting!", roundsOfTen: " of 10", newArtist: "A new artist has been selected to draw: ",
  hintPrefix: "The word starts with ", ellipsis: "...", foundTheWord: " has found the word!",
  skippedTheWord: " has skipped the word: ", roundOver: "The round is over, the word was ", gameOverRule: "----------",
  winnerPrefix: "The game is over and the winner is ", winnerSuffix: " - well done!",
  nextGame: "Another game will be starting in 10 seconds!", noRounds: "-",
  notConnected: "Cannot send, not connected to a server.", repeatRefused: "You cannot send the same text more than 3 times in a row.",
  meSyntax: "Syntax is /ME <action>.", unknownCommand: "Unknown command - type /help for command list.",
  customColourNotice: "Note that other users will not see the newly selected colour.",
} as const;

export enum Form {
  Bracketed, // "<SPEAKER>: message"
  Plain, // "SPEAKER: message"
}

export interface ChatLine {
  speaker: string;
  message: string;
  colour: number;
  form: Form;
}

export interface Player {
  id: number;
  name: string;
  score: string;
  bold: boolean; // not away
  colour: number;
}

export interface Profile {
  nickname: string;
  password: string;
  age: string;
  gender: string;
  location: string;
  homepage: string;
  quote: string;
}

export enum Phase {
  Offline, Connecting, LoggingIn, InRoom,
}

export enum ButtonColour {
  Face, Green, Red,
}

// What the session needs of a connection. Frames go out as byte strings.
export interface Transport {
  open(): void;
  send(bytes: string): void;
  close(): void;
  readonly connected: boolean;
}

export interface WordListState {
  open: boolean;
  names: string[];
  complete: boolean;
  none: boolean;
}

export class Session {
  phase = Phase.Offline;
  myUserId = 0;
  artistUserId = 0;
  adminUserId = 0;
  artistName = "";
  motd = "";
  readonly players: Player[] = [];
  readonly transcript: ChatLine[] = [];
  labels = { roomName: "", admin: "", word: "", rounds: "" };
  controls = {
    gameButtonEnabled: false, gameButtonCaption: T.setupGame as string, gameButtonColour: ButtonColour.Face,
    chatEnabled: true, padEnabled: true, autoSkipGo: false,
  };
  wordLists: WordListState = { open: false, names: [], complete: false, none: false };
  autoSkipGoChecked = false;
  readonly pad: DrawingPad;
  // Told after anything shown changed.
  changed: () => void = () => {};
  private readonly reader = new FrameReader();
  private generation = 0;
  // "CL"s sent on this connection whose echo has not come back yet.
  private clearsAwaitingEcho = 0;
  private lastSentChat = "";
  private repeatCount = 0;

  constructor(private readonly transport: Transport, public profile: Profile, random: RandomSource, clock: Clock) {
    this.pad = new DrawingPad((c) => this.sendDrawCommand(c), random, clock);
  }

  // ---- output ----

  get connected(): boolean {
    return this.transport.connected;
  }

  private sendFrame(frame: string): void {
    if (this.connected) this.transport.send(frame);
  }

  private sendDrawCommand(command: DrawCommand): void {
    if (!this.connected || this.players.length <= 1) return; // practice: drawn locally only
    this.transport.send(encodeDraw(command));
    if (command.code === "CL") ++this.clearsAwaitingEcho;
  }

  addLine(speaker: string, message: string, colour: number, form = Form.Bracketed): void {
    this.transcript.push({ speaker, message, colour, form });
    if (this.transcript.length > MAX_TRANSCRIPT_LINES) this.transcript.splice(0, this.transcript.length - MAX_TRANSCRIPT_LINES);
    this.changed();
  }

  // ---- connection ----

  connect(): void {
    if (this.phase !== Phase.Offline) return;
    this.phase = Phase.Connecting;
    this.addLine(T.system, T.connecting + "the web port" + T.connectingEnd, BLACK);
    this.transport.open();
  }

  disconnect(): void {
    this.sendFrame(build("PART", [[T.quitting, 0]]));
  }

  onOpen(): void {
    this.addLine(T.system, T.connected, BLACK);
    this.phase = Phase.LoggingIn;
    this.controls.padEnabled = true;
    this.sendFrame(buildFrame(CLIENT_GREETING, VERSION_TEXT));
  }

  onData(bytes: string): void {
    if (!this.reader.feed(bytes)) {
      this.transport.close();
      this.addLine(T.system, T.overflow, RED);
      this.reset();
      return;
    }
    const generation = this.generation;
    for (let frame = this.reader.next(); frame !== undefined; frame = this.reader.next()) {
      this.handleFrame(frame);
      if (generation !== this.generation) return; // the frame ended the connection
    }
  }

  onClose(): void {
    if (this.phase === Phase.Offline) return;
    this.endConnection();
  }

  private endConnection(): void {
    this.transport.close();
    this.addLine(T.system, T.disconnected, RED);
    this.reset();
  }

  private reset(): void {
    this.reader.discardRest();
    ++this.generation;
    this.myUserId = 0;
    this.clearsAwaitingEcho = 0;
    this.setArtist(0);
    this.controls.chatEnabled = true;
    this.players.length = 0;
    this.controls.gameButtonCaption = T.setupGame;
    this.controls.gameButtonColour = ButtonColour.Face;
    this.controls.gameButtonEnabled = false;
    this.controls.autoSkipGo = false;
    this.phase = Phase.Offline;
    this.changed();
  }

  // ---- dispatcher ----

  private handleFrame(text: string): void {
    const frame = parseFrame(text);
    const fields = splitFields(frame.data);
    this.wholeData = frame.data;
    if (isDrawCode(frame.command)) {
      // A clear comes back to its sender too. The pad cleared itself when it
      // sent it; taken again, the echo would wipe what was drawn since on this
      // pad alone and leave it an undo snapshot the others do not have.
      if (frame.command === "CL" && this.clearsAwaitingEcho > 0) {
        --this.clearsAwaitingEcho;
        return;
      }
      const command = decodeRelayedDraw(frame.command, frame.data);
      if (command) this.pad.replay(command);
      return;
    }
    const route = ROUTES[frame.command];
    if (!route || fields.length < route.needs) return; // unknown, or short of a field its handler needs
    route.handle.call(this, fields);
  }

  // ---- login ----

  onServerGreeting(): void {
    const p = this.profile;
    this.sendFrame(build("USER", [[p.nickname, 20], [this.autoSkipGoChecked ? "1" : "0", 0], [p.age, 2], [p.gender, 10],
      [p.location, 64], [p.homepage, 1024], [p.quote, 1024]]));
  }

  onOldVersion(): void {
    this.addLine(T.system, T.oldVersion, BROWN_RED);
    this.endConnection();
  }

  onUserOk(f: string[]): void {
    this.myUserId = readInt32(f[0]);
    this.addLine(T.system, T.sendingPassword, BLACK);
    this.sendFrame(build("PASS", [[this.profile.password || NO_PASSWORD, 0]]));
  }

  onPassOk(f: string[]): void {
    this.motd = f[0];
    this.labels.roomName = f[1];
    this.labels.word = f[2];
    this.labels.rounds = f[3] + T.roundsOf + f[4];
    this.addLine(T.system, T.requestingUserList, BLACK);
    this.sendFrame(buildFrame("ULISTREQ", "-"));
  }

  onUserList(f: string[]): void {
    // Groups of id, name ("@" in front for the admin), away flag, score.
    for (let at = 0; at + 4 <= f.length; at += 4) {
      const id = readInt32(f[at]);
      let name = f[at + 1];
      if (name.startsWith("@")) {
        name = name.slice(1);
        this.labels.admin = name;
        this.adminUserId = id;
      }
      this.addPlayer(id, name, f[at + 3] === "" ? "0" : f[at + 3], readInt32(f[at + 2]) === 0);
    }
    if (this.players.length === 1) this.enterPracticeMode();
    this.changed();
  }

  private enterPracticeMode(): void {
    this.labels.admin = this.profile.nickname;
    this.adminUserId = this.myUserId;
    this.controls.autoSkipGo = true;
    this.sendFrame(build("ADMIN", [[this.profile.nickname, 0]]));
    this.addLine(T.system, T.practice, RED);
  }

  onUserListEnd(): void {
    this.addLine(T.server, T.motd + this.motd, MAGENTA);
    this.pad.clear();
    this.controls.autoSkipGo = true;
    this.phase = Phase.InRoom;
    this.changed();
  }

  // ---- room ----

  player(id: number): Player | undefined {
    return this.players.find((p) => p.id === id);
  }

  private addPlayer(id: number, name: string, score: string, bold: boolean): boolean {
    if (this.player(id)) return false;
    this.players.push({ id, name, score, bold, colour: BLACK });
    return true;
  }

  onJoin(f: string[]): void {
    const id = readInt32(f[0]);
    this.addLine(T.system, T.joinedPrefix + f[1] + T.joinedSuffix, BLUE);
    if (!this.addPlayer(id, f[1], "0", false)) return;
    if (this.players.length === 2) {
      this.controls.gameButtonEnabled = true;
      this.controls.gameButtonColour = ButtonColour.Green;
    }
    if (readInt32(f[2]) === 0) this.player(id)!.bold = true;
    this.changed();
  }

  onPart(f: string[]): void {
    const id = readInt32(f[0]);
    this.addLine(T.server, (this.player(id)?.name ?? "") + T.hasLeft + f[1] + T.hasLeftEnd, BLUE);
    const at = this.players.findIndex((p) => p.id === id);
    if (at >= 0) this.players.splice(at, 1);
    if (this.players.length < 2) {
      this.controls.gameButtonColour = ButtonColour.Face;
      this.controls.gameButtonCaption = T.setupGame;
      this.controls.gameButtonEnabled = false;
      this.controls.padEnabled = true;
      this.sendFrame(build("ADMIN", [[this.profile.nickname, 0]]));
    }
    this.changed();
  }

  onSay(f: string[]): void {
    const speaker = this.player(readInt32(f[0]));
    if (speaker) this.addLine(speaker.name, f[1], BLACK);
  }

  onUserAction(f: string[]): void {
    const actor = this.player(readInt32(f[0]));
    if (actor) this.addLine(T.system, T.actionPrefix + actor.name + " " + f[1], BLUE, Form.Plain);
  }

  onAway(f: string[]): void {
    const p = this.player(readInt32(f[0]));
    if (p) p.bold = readInt32(f[1]) === 0;
    this.changed();
  }

  onNickChange(f: string[]): void {
    const id = readInt32(f[0]);
    const p = this.player(id);
    if (!p) return;
    this.addLine(T.system, T.nickPrefix + p.name + T.nowKnownAs + f[1] + ".", BLUE);
    p.name = f[1];
    if (id === this.adminUserId) this.labels.admin = f[1];
    this.changed();
  }

  onAdmin(f: string[]): void {
    const id = readInt32(f[0]);
    const p = this.player(id);
    if (!p) return;
    this.addLine(T.system, p.name + T.madeAdmin, BLUE);
    this.labels.admin = p.name;
    this.adminUserId = id;
    this.changed();
  }

  onKickInfo(f: string[]): void {
    const kicker = this.player(readInt32(f[0])), kicked = this.player(readInt32(f[1]));
    if (kicker && kicked) this.addLine(T.system, kicker.name + T.hasKicked + kicked.name + ": " + f[2], BLUE);
  }

  onNotice(f: string[]): void {
    this.addLine(T.system, f[0], RED);
  }

  onServerMessage(): void {
    this.addLine(T.admin, this.dataOf(), MAGENTA);
  }

  onKickOp(): void {
    this.addLine(T.system, T.kickedByOperator + this.dataOf(), RED);
    this.sendFrame(build("NOP", [["NOP", 0]]));
  }

  onServerQuit(): void {
    this.addLine(T.administrator, T.serverHasQuit + this.dataOf() + ".", RED);
    this.endConnection();
  }

  onPing(): void {
    this.sendFrame(buildFrame("PONG", "-"));
  }

  // "SERVERMSG", "KICKOP" and "SERVERQUIT" show their whole data.
  private wholeData = "";
  private dataOf(): string {
    return this.wholeData.slice(0, 512);
  }

  // ---- game ----

  private setArtist(id: number): void {
    this.artistUserId = id;
    const artist = this.player(id);
    if (artist) this.artistName = artist.name;
    const isArtist = this.myUserId === id;
    this.controls.padEnabled = isArtist;
    this.controls.chatEnabled = !isArtist;
    if (id !== 0) {
      if (isArtist) {
        this.controls.gameButtonEnabled = true;
        this.controls.gameButtonColour = ButtonColour.Red;
        this.controls.gameButtonCaption = T.skipWord;
        this.pad.resetDrawingTools();
        // The others' pads keep the width they were last sent (only a new
        // round resets every pad), so the medium brush is sent as a click sends it.
        this.pad.brushClick(MEDIUM_BRUSH);
      } else {
        this.controls.gameButtonColour = ButtonColour.Face;
        this.controls.gameButtonEnabled = false;
      }
    }
    this.changed();
  }

  private markArtist(id: number): void {
    this.player(id)!.colour = ARTIST_GREEN;
    this.pad.clear();
    this.setArtist(id);
  }

  onGameRunning(f: string[]): void {
    const id = readInt32(f[0]);
    if (!this.player(id)) return;
    this.markArtist(id);
    this.labels.word = f[1] + T.ellipsis;
    this.changed();
  }

  onGameIsBeingSetUp(): void {
    this.addLine(T.system, this.labels.admin + T.settingUpGame, RED);
  }

  onNewRound(f: string[]): void {
    this.addLine(T.system, T.newRound, BLUE);
    this.labels.rounds = f[0] + T.roundsOfTen;
    this.labels.word = "";
    this.pad.resetDrawingTools();
    this.changed();
  }

  onNewArtist(f: string[]): void {
    const id = readInt32(f[0]);
    const p = this.player(id);
    if (!p) return;
    this.addLine(T.system, T.newArtist + p.name, BLUE);
    this.markArtist(id);
  }

  onNewWord(f: string[]): void {
    this.labels.word = f[0];
    this.changed();
  }

  onHint(f: string[]): void {
    this.addLine(T.system, T.hintPrefix + f[0] + T.ellipsis, RED);
    if (this.myUserId === this.artistUserId) return; // the artist keeps the whole word
    this.labels.word = f[0] + T.ellipsis;
    this.changed();
  }

  onWordFound(f: string[]): void {
    const p = this.player(readInt32(f[1]));
    if (!p) return;
    this.addLine(T.system, p.name + T.foundTheWord, RED);
    p.colour = FOUND_RED;
    this.changed();
  }

  onPointsChange(f: string[]): void {
    const p = this.player(readInt32(f[0]));
    if (p) p.score = f[1];
    this.changed();
  }

  onResetScores(): void {
    for (const p of this.players) p.score = "0";
    this.changed();
  }

  onWordSkipped(f: string[]): void {
    this.addLine(T.system, this.artistName + T.skippedTheWord + f[0] + ".", RED);
    for (const p of this.players) p.colour = BLACK;
    this.changed();
  }

  onEndOfRound(f: string[]): void {
    this.controls.gameButtonEnabled = false;
    this.addLine(T.system, T.roundOver + f[0] + "!", RED);
    this.controls.chatEnabled = true;
    for (const p of this.players) p.colour = BLACK;
    this.changed();
  }

  onWinner(f: string[]): void {
    const p = this.player(readInt32(f[0]));
    if (!p) return;
    this.controls.gameButtonEnabled = false;
    this.addLine(T.system, T.gameOverRule, BLACK);
    this.addLine(T.system, T.winnerPrefix + p.name + T.winnerSuffix, RED);
    this.addLine(T.system, T.nextGame, BLUE);
    this.labels.rounds = T.noRounds;
    this.controls.chatEnabled = true;
    this.changed();
  }

  onNoWordLists(): void {
    this.wordLists = { ...this.wordLists, none: true, complete: true };
    this.changed();
  }

  onWordList(f: string[]): void {
    this.wordLists.names.push(...f.map((n) => n.split(".txt").join("")).filter((n) => n !== ""));
    this.changed();
  }

  onWordListEnd(): void {
    this.wordLists.complete = true;
    this.changed();
  }

  // ---- the player's actions ----

  // A typed line: "/me" an action, another "/" command unknown here, else
  // chat, unless it is the same text for the fourth time in a row.
  sendChatLine(line: string): void {
    if (line === "") return;
    if (line.startsWith("/")) {
      const words = line.slice(1).split(" ").filter((w) => w !== "");
      if ((words[0] ?? "").toUpperCase() !== "ME") {
        this.addLine(T.system, T.unknownCommand, BLACK);
        return;
      }
      if (words.length < 2) {
        this.addLine(T.system, T.meSyntax, BLACK);
        return;
      }
      const action = words.slice(1).join(" ").slice(0, 256);
      this.addLine(T.system, T.actionPrefix + this.profile.nickname + " " + action, BLUE);
      this.sendFrame(build("USERACTION", [[action, 0]]));
      return;
    }
    if (!this.connected) {
      this.addLine(T.system, T.notConnected, BLACK);
      return;
    }
    this.repeatCount = line === this.lastSentChat ? this.repeatCount + 1 : 0;
    if (this.repeatCount >= MAX_REPEATS) {
      this.addLine(T.system, T.repeatRefused, RED);
      return;
    }
    this.lastSentChat = line;
    this.sendFrame(build("SAY", [[line, 512]]));
  }

  // The game button: "Skip Word!" for the artist, else the game setup.
  gameButtonClicked(): void {
    if (!this.controls.gameButtonEnabled) return;
    if (this.controls.gameButtonCaption === T.skipWord) {
      this.controls.gameButtonEnabled = false;
      this.changed();
      this.sendFrame(buildFrame("SKIPWORD", "-"));
      return;
    }
    this.wordLists = { open: true, names: [], complete: false, none: false };
    this.changed();
    this.sendFrame(buildFrame("GETWORDLISTS", "-"));
  }

  startGame(roomName: string, description: string, playerLimit: number, rounds: number, lists: string[]): void {
    if (lists.length === 0) return;
    this.wordLists = { ...this.wordLists, open: false };
    this.changed();
    const chosen = lists.map((n) => LIST_SEPARATOR + n).join("");
    this.sendFrame(buildFrame("STARTGAME",
      [roomName, description, String(playerLimit), String(rounds), chosen].join(FIELD_SEPARATOR)));
  }

  cancelSetup(): void {
    this.wordLists = { ...this.wordLists, open: false };
    this.changed();
  }

  autoSkipGoClicked(checked: boolean): void {
    this.autoSkipGoChecked = checked;
    const me = this.player(this.myUserId);
    if (me) me.bold = !checked;
    this.sendFrame(build("AWAY", [[checked ? "1" : "0", 0]]));
    this.changed();
  }

  customColourChosen(colour: number): void {
    if (this.pad.customColourChosen(colour)) this.addLine(T.system, T.customColourNotice, RED);
  }
}

interface Route {
  needs: number;
  handle: (this: Session, fields: string[]) => void;
}

const ROUTES: Record<string, Route> = {
  [SERVER_GREETING]: { needs: 0, handle: Session.prototype.onServerGreeting },
  OLDVERSION: { needs: 0, handle: Session.prototype.onOldVersion },
  USEROK: { needs: 1, handle: Session.prototype.onUserOk },
  PASSOK: { needs: 5, handle: Session.prototype.onPassOk },
  ULIST: { needs: 0, handle: Session.prototype.onUserList },
  ULISTEND: { needs: 0, handle: Session.prototype.onUserListEnd },
  JOIN: { needs: 3, handle: Session.prototype.onJoin },
  PART: { needs: 2, handle: Session.prototype.onPart },
  SAY: { needs: 2, handle: Session.prototype.onSay },
  USERACTION: { needs: 2, handle: Session.prototype.onUserAction },
  AWAY: { needs: 2, handle: Session.prototype.onAway },
  NICKCHG: { needs: 2, handle: Session.prototype.onNickChange },
  ADMIN: { needs: 1, handle: Session.prototype.onAdmin },
  KICKINFO: { needs: 3, handle: Session.prototype.onKickInfo },
  NOTICE: { needs: 1, handle: Session.prototype.onNotice },
  SERVERMSG: { needs: 0, handle: Session.prototype.onServerMessage },
  KICKOP: { needs: 0, handle: Session.prototype.onKickOp },
  SERVERQUIT: { needs: 0, handle: Session.prototype.onServerQuit },
  PING: { needs: 0, handle: Session.prototype.onPing },
  GAMERUNNING: { needs: 2, handle: Session.prototype.onGameRunning },
  GAMEISBEINGSETUP: { needs: 0, handle: Session.prototype.onGameIsBeingSetUp },
  NEWROUND: { needs: 1, handle: Session.prototype.onNewRound },
  NEWARTIST: { needs: 1, handle: Session.prototype.onNewArtist },
  NEWWORD: { needs: 1, handle: Session.prototype.onNewWord },
  HINT: { needs: 1, handle: Session.prototype.onHint },
  WORDFOUND: { needs: 2, handle: Session.prototype.onWordFound },
  POINTSCHG: { needs: 2, handle: Session.prototype.onPointsChange },
  RESETSCORES: { needs: 0, handle: Session.prototype.onResetScores },
  WORDSKIPPED: { needs: 1, handle: Session.prototype.onWordSkipped },
  ENDOFROUND: { needs: 1, handle: Session.prototype.onEndOfRound },
  WINNER: { needs: 1, handle: Session.prototype.onWinner },
  NOWORDLISTS: { needs: 0, handle: Session.prototype.onNoWordLists },
  WORDLIST: { needs: 0, handle: Session.prototype.onWordList },
  WORDLISTEND: { needs: 0, handle: Session.prototype.onWordListEnd },
};
