// The Synchronet launcher (examples/synchronet/holddraw.js) run under Node
// with stand-ins for the Synchronet objects it uses: bbs (exec runs the
// real built door, start_time), user.security.minutes, File, log and
// system.node_dir.  Each case checks what the caller's time became.
// Usage: node launcher_test.js HOLDDRAW_BINARY LAUNCHER_JS
"use strict";

const assert = require("assert");
const child = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const vm = require("vm");

const door = path.resolve(process.argv[2]);
const launcher = path.resolve(process.argv[3]);
const source = fs.readFileSync(launcher, "utf8");
const FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
const START = 1773144000;  // 2026-03-10 12:00:00 UTC: the frozen clock
const EX_STDIO = 0x0e, EX_NATIVE = 0x100;  // any two distinct bits

// Synchronet's File, as far as the launcher uses it.
class File {
  constructor(name) { this.name = name; this.lines = null; }
  get exists() { return fs.existsSync(this.name); }
  remove() {
    try { fs.unlinkSync(this.name); return true; } catch (e) { return false; }
  }
  open(mode) {
    assert.strictEqual(mode, "r");
    try {
      const text = fs.readFileSync(this.name, "latin1");
      this.lines = text.split(/\r?\n/);
      if (this.lines[this.lines.length - 1] === "") this.lines.pop();
      return true;
    } catch (e) { return false; }
  }
  readAll() { return this.lines.slice(); }
  close() {}
}

// A node directory and a door directory with the door's configuration.
const roots = [];
function scratch(configLines) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "holddraw-sbbs-"));
  roots.push(root);
  const node = path.join(root, "node1") + "/";
  const doorDir = path.join(root, "door") + "/";
  fs.mkdirSync(node);
  fs.mkdirSync(doorDir);
  // Synchronet's DOOR32.SYS for a standard-I/O door ("Lowercase Filename"
  // Yes): comm type 0, handle -1, 60 minutes left.
  fs.writeFileSync(node + "door32.sys",
                   ["0", "-1", "38400", "Synchronet BBS for Linux Version 3.22",
                    "1", "Test Caller", "Tester", "50", "60", "1", "1"]
                       .join("\r\n") + "\r\n");
  const config = doorDir + "HOLDDRAW.CFG";
  fs.writeFileSync(config, ["BBS_VERSION 1", "DOOR_PATH " + doorDir]
                               .concat(configLines).join("\n") + "\n");
  return {root, node, doorDir, config};
}

// An exit record of the first layout whose next event is at hh:mm.
function exitRecord(file, hhmm) {
  const rec = Buffer.alloc(1493);
  rec[400] = 5;
  rec.write(hhmm, 401, "latin1");
  rec.writeInt16LE(60, 435);
  fs.writeFileSync(file, rec);
}

// Runs the launcher once; keys are what the caller types, sysop the
// sysop's keys (comma-separated) typed before them on a terminal of the
// door's own.
function launch(s, args, keys, bank = 7, sysop = null) {
  const logged = [];
  const execs = [];
  const sandbox = {
    argv: args,
    EX_STDIO, EX_NATIVE,
    load(name) { throw new Error("load(" + name + ") with EX_STDIO defined"); },
    log(text) { logged.push(String(text)); },
    File,
    system: {node_dir: s.node},
    user: {alias: "Tester", security: {minutes: bank}},
    bbs: {
      start_time: START,
      exec(command, mode, dir) {
        execs.push({command, mode, dir});
        let words = command.split(" ");
        if (sysop !== null)
          words = ["python3", path.join(__dirname, "sysop_keys.py"), sysop, keys]
                      .concat(words);
        const r = child.spawnSync(words[0], words.slice(1), {
          cwd: dir,
          input: keys,
          timeout: 20000,
          env: Object.assign({}, process.env, {
            FAKETIME: "2026-03-10 12:00:00",
            DONT_FAKE_MONOTONIC: "1",
            LD_PRELOAD: FAKETIME_LIB,
            TZ: "UTC",
            // A door built with AddressSanitizer accepts the preloaded
            // clock library before its runtime.
            ASAN_OPTIONS: (process.env.ASAN_OPTIONS
                               ? process.env.ASAN_OPTIONS + ":"
                               : "") + "verify_asan_link_order=0",
          }),
        });
        return r.status === null ? -1 : r.status;
      },
    },
  };
  vm.runInNewContext(source, sandbox, {filename: launcher});
  return {logged, execs, bbs: sandbox.bbs, user: sandbox.user};
}

const cases = [];
function test(name, fn) { cases.push({name, fn}); }

// A loss is taken from the minute bank as far as it goes (that lasts), the
// rest from this call's time (that ends with the call).
test("a loss of 10 minutes: the bank first, then this call's time", () => {
  const cases = [
    {bank: 7, from_bank: 7, from_call: 3},    // larger than the bank
    {bank: 10, from_bank: 10, from_call: 0},  // equal to it
    {bank: 25, from_bank: 10, from_call: 0},  // smaller
    {bank: 0, from_bank: 0, from_call: 10},   // an empty bank
  ];
  for (const c of cases) {
    const s = scratch(["EXITINFO_FILE " + "EXITINFO.BBS"]);
    exitRecord(s.doorDir + "EXITINFO.BBS", "12:50");  // 60 left: 10 cut
    const r = launch(s, [s.config, door], "qyx", c.bank);
    assert.strictEqual(r.execs.length, 1);
    const e = r.execs[0];
    assert.strictEqual(e.mode, EX_STDIO | EX_NATIVE);
    assert.strictEqual(e.dir, s.doorDir);
    assert.strictEqual(e.command,
                       door + " " + s.config + " --stdio --drop-file " +
                           s.node + "DOOR32.SYS --moduser-file " + s.node +
                           "MODUSER.DAT");
    assert.strictEqual(r.user.security.minutes, c.bank - c.from_bank,
                       "bank " + c.bank);
    assert.strictEqual(r.bbs.start_time, START - 60 * c.from_call,
                       "bank " + c.bank);
    assert.ok(!fs.existsSync(s.node + "MODUSER.DAT"), "the result is removed");
    assert.deepStrictEqual(r.logged, [
      "HoldDraw: Tester lost 10 minutes: " + c.from_bank +
      " taken from the minute bank, " + c.from_call + " from this call's time"
    ]);
  }
});

test("every word after the configuration and program goes to the door", () => {
  const s = scratch(["EXITINFO_FILE NONE"]);
  const fake = fakeDoor(s, "0\\n\\n\\n\\n\\n\\n\\n\\n0\\n");
  let r = launch(s, [s.config, fake, "--sysop-tty", "/dev/pts/9"], "");
  assert.strictEqual(r.execs[0].command,
                     fake + " " + s.config + " --stdio --drop-file " + s.node +
                         "DOOR32.SYS --moduser-file " + s.node +
                         "MODUSER.DAT --sysop-tty /dev/pts/9");
  // Without a program named, the words right after the configuration.
  r = launch(s, [s.config, "--deal", "secure", "--no-sysop-console"], "");
  assert.ok(r.execs[0].command.startsWith("/usr/bin/holddraw " + s.config +
                                          " --stdio "));
  assert.ok(r.execs[0].command.endsWith(
      "MODUSER.DAT --deal secure --no-sysop-console"));
});

test("a caller who changed nothing keeps the time", () => {
  const s = scratch(["EXITINFO_FILE NONE"]);
  const r = launch(s, [s.config, door], "qy");
  assert.strictEqual(r.bbs.start_time, START);
  assert.strictEqual(r.user.security.minutes, 7);
  assert.deepStrictEqual(r.logged,
                         ["HoldDraw: Tester left with no change of time"]);
});

test("a stale result is removed first and never applied", () => {
  const s = scratch([]);  // no EXITINFO_FILE: the door stops at start-up
  fs.writeFileSync(s.node + "MODUSER.DAT", "0\n\n\n\n\n\n\n\n50\n");
  const r = launch(s, [s.config, door], "");
  assert.strictEqual(r.bbs.start_time, START);
  assert.strictEqual(r.user.security.minutes, 7);
  assert.ok(!fs.existsSync(s.node + "MODUSER.DAT"));
  assert.deepStrictEqual(r.logged, [
    "HoldDraw: the door ended with code 5 and left no result; the caller's " +
    "time is unchanged"
  ]);
  assert.ok(fs.readFileSync(s.doorDir + "HOLDDRAW.LOG", "latin1")
                .includes("EXITINFO_FILE not set"));
});

test("a win of 10 minutes goes to the minute bank", () => {
  // The sysop's Right key gives the caller ten minutes, as a win does.
  const s = scratch(["EXITINFO_FILE NONE"]);
  const r = launch(s, [s.config, door], "qy", 7, "\x1b[C");
  assert.strictEqual(r.user.security.minutes, 17);
  assert.strictEqual(r.bbs.start_time, START, "never given through start_time");
  assert.ok(!fs.existsSync(s.node + "MODUSER.DAT"));
  assert.deepStrictEqual(
      r.logged, ["HoldDraw: Tester won 10 minutes, added to the minute bank"]);
});

// A stand-in door that writes the given MODUSER.DAT text, for results
// the real door never writes.
function fakeDoor(s, text) {
  const script = s.root + "/fake-door";
  fs.writeFileSync(script,
                   "#!/bin/sh\nwhile [ $# -gt 0 ]; do\n" +
                       "  if [ \"$1\" = --moduser-file ]; then printf '" +
                       text + "' > \"$2\"; fi\n  shift\ndone\nexit 1\n",
                   {mode: 0o755});
  return script;
}

test("a door given as the second word is the one run", () => {
  const s = scratch(["EXITINFO_FILE NONE"]);
  const r = launch(s, [s.config, fakeDoor(s, "0\\n\\n\\n\\n\\n\\n\\n\\n10\\n")],
                   "");
  assert.ok(r.execs[0].command.startsWith(s.root + "/fake-door "));
  assert.strictEqual(r.user.security.minutes, 17);
});

test("a result that is no number changes nothing", () => {
  for (const text of ["0\\n\\n\\n\\n\\n\\n\\n\\nten\\n", "0\\n", "0\\n\\n\\n\\n\\n\\n\\n\\n\\n"]) {
    const s = scratch(["EXITINFO_FILE NONE"]);
    const r = launch(s, [s.config, fakeDoor(s, text)], "");
    assert.strictEqual(r.user.security.minutes, 7, text);
    assert.strictEqual(r.bbs.start_time, START, text);
    assert.ok(!fs.existsSync(s.node + "MODUSER.DAT"), text);
  }
});

// bbs.exec gets one command text, split at blanks and possibly read by a
// shell: a word that would not stay one plain word (a caller's name through
// a specifier, say) keeps the door from starting, with the reason logged.
test("a word that is not one plain word is refused", () => {
  const bad = [
    ["--sysop-tty", "/dev/pts/9;id"], ["--deal", "$(id)"], ["--deal", "a b"],
    ["`id`"], ["--x", "it's"], ["--x", "~root"], ["--x", "a|b"],
    ["--x", "a\nb"], ["--x", "\"q\""], ["--x", "*"],
  ];
  for (const extra of bad) {
    const s = scratch(["EXITINFO_FILE NONE"]);
    const r = launch(s, [s.config].concat(extra), "");
    assert.strictEqual(r.execs.length, 0, JSON.stringify(extra));
    assert.strictEqual(r.logged.length, 1, JSON.stringify(extra));
    assert.ok(r.logged[0].startsWith(
                  "HoldDraw: door not started: the command line's word " +
                  JSON.stringify(extra[extra.length - 1])),
              r.logged[0]);
    assert.strictEqual(r.user.security.minutes, 7);
    assert.strictEqual(r.bbs.start_time, START);
  }
  // The node directory and the configuration are words of it too.
  const s = scratch(["EXITINFO_FILE NONE"]);
  s.node = s.root + "/node 1/";
  fs.mkdirSync(s.node);
  let r = launch(s, [s.config], "");
  assert.strictEqual(r.execs.length, 0);
  assert.ok(r.logged[0].includes(JSON.stringify(s.node + "DOOR32.SYS")),
            r.logged[0]);
  r = launch(scratch([]), ["/srv/bbs/doors/hold draw.cfg"], "");
  assert.strictEqual(r.execs.length, 0);
});

// Synchronet runs the launcher on SpiderMonkey 1.8.5 (ES5): Node would take
// later syntax, so the source, its comments, strings and regular
// expressions left out, must hold none of it.
test("the launcher is plain ES5", () => {
  const code = source.replace(/\/\/.*$/gm, "")
                   .replace(/"(?:[^"\\\n]|\\.)*"/g, '""')
                   .replace(/\/(?:[^/\\\n]|\\.)+\/[gimy]*/g, "/x/");
  for (const later of [/\blet\b/, /\bconst\b/, /\bclass\b/, /=>/, /`/,
                       /\.\.\./, /\bof\b/, /\basync\b/, /\byield\b/]) {
    assert.ok(!later.test(code), "ES5 has no " + later);
  }
  assert.ok(/\bvar\b/.test(code) && /\bfunction\b/.test(code));
});

test("without a configuration the door is not started", () => {
  const s = scratch([]);
  const r = launch(s, [], "");
  assert.strictEqual(r.execs.length, 0);
  assert.deepStrictEqual(r.logged,
                         ["HoldDraw: no configuration given on the command line"]);
});

let failed = 0;
for (const c of cases) {
  try {
    c.fn();
    console.log("ok   " + c.name);
  } catch (e) {
    failed++;
    console.log("FAIL " + c.name + "\n" + e.stack);
  }
}
for (const root of roots) fs.rmSync(root, {recursive: true, force: true});
console.log(cases.length - failed + " passed, " + failed + " failed");
process.exit(failed ? 1 : 0);
