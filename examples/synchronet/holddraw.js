// HoldDraw launcher for Synchronet: runs the door on the caller's terminal
// and makes the minutes the caller won or lost real.  The door writes the
// net change of the caller's time to MODUSER.DAT in the node directory;
// this module applies it: a win goes to the caller's minute bank; a loss
// is taken from the minute bank first (that lasts) and only what the bank
// cannot pay from this call's time (that ends with the call: Synchronet's
// logoff counts only real time as used today).  Plain ES5 for
// Synchronet's JavaScript.
//
// Copy this file to Synchronet's mods/ directory and give the external
// program the command line
//     ?holddraw.js /srv/bbs/doors/holddraw/HOLDDRAW.CFG
// ("Native Executable" Yes, "Modify User Data" No: this module applies the
// result itself).  A second argument not starting with "--" names the door
// program (default /usr/bin/holddraw); every word after them goes to the
// door as it stands (--sysop-tty /dev/pts/3, say).  Words are letters,
// digits and _ . / : = + , @ % - only: a door whose command line would hold
// anything else (a blank, a quote, a shell character) is not started.

if (typeof EX_STDIO === "undefined") load("sbbsdefs.js");

var HOLDDRAW_DOOR = "/usr/bin/holddraw";

// bbs.exec takes the door's command line as one text, split at blanks and
// possibly read by a shell, so every word must stay one plain word: a text
// from elsewhere (a caller's name through a specifier, say) must never
// become a shell word or split in two.
var HOLDDRAW_PLAIN_WORD = /^[A-Za-z0-9_.\/:=+,@%-]+$/;

// The directory part of a path, with its trailing slash ("" for none).
function holddraw_dir_of(path) {
  var slash = path.lastIndexOf("/");
  return slash < 0 ? "" : path.substr(0, slash + 1);
}

// Removes a file if it is there; true when it is gone.
function holddraw_remove(path) {
  var f = new File(path);
  return !f.exists || f.remove();
}

// Line 9 of the door's MODUSER.DAT as a whole number of minutes, or null
// when the file is missing or line 9 is no number.  The file is removed.
function holddraw_read_result(path) {
  var f = new File(path);
  if (!f.exists) return null;
  var lines = null;
  if (f.open("r")) {
    lines = f.readAll();
    f.close();
  }
  f.remove();
  if (lines === null || lines.length < 9) return null;
  var text = String(lines[8]).replace(/^\s+|\s+$/g, "");
  if (!/^[+-]?[0-9]{1,6}$/.test(text)) return null;
  return parseInt(text, 10);
}

// Applies a change of minutes to the caller.  A win goes to the minute
// bank, which Synchronet adds to every call's time left.  A loss is taken
// from the minute bank as far as it goes; the rest moves this call's start
// back, so the time already used grows by it (for this call only).  Time
// is never given that way, since Synchronet counts a later start only as
// time given back of this call, and adds it to the user's extra time at
// logoff.
function holddraw_apply(minutes) {
  var who = user.alias;
  if (minutes > 0) {
    user.security.minutes += minutes;
    log("HoldDraw: " + who + " won " + minutes +
        " minutes, added to the minute bank");
  } else if (minutes < 0) {
    var loss = -minutes;
    var bank = user.security.minutes > 0 ? user.security.minutes : 0;
    var from_bank = loss < bank ? loss : bank;
    var from_call = loss - from_bank;
    if (from_bank > 0) user.security.minutes -= from_bank;
    if (from_call > 0) bbs.start_time -= 60 * from_call;
    log("HoldDraw: " + who + " lost " + loss + " minutes: " + from_bank +
        " taken from the minute bank, " + from_call +
        " from this call's time");
  } else {
    log("HoldDraw: " + who + " left with no change of time");
  }
}

function holddraw_main(args) {
  if (args.length < 1) {
    log("HoldDraw: no configuration given on the command line");
    return 1;
  }
  var config = String(args[0]);
  var door = HOLDDRAW_DOOR;
  var rest = 1;
  if (args.length > 1 && String(args[1]).substr(0, 2) !== "--") {
    door = String(args[1]);
    rest = 2;
  }
  var node_dir = system.node_dir;
  var moduser = node_dir + "MODUSER.DAT";
  var words = [door, config, "--stdio", "--drop-file", node_dir + "DOOR32.SYS",
               "--moduser-file", moduser];
  for (var i = rest; i < args.length; i++) {
    if (String(args[i]) !== "") words.push(String(args[i]));
  }
  for (var w = 0; w < words.length; w++) {
    if (!HOLDDRAW_PLAIN_WORD.test(words[w])) {
      log("HoldDraw: door not started: the command line's word " +
          JSON.stringify(words[w]) + " holds a character other than " +
          "letters, digits and _ . / : = + , @ % -");
      return 1;
    }
  }
  // A result left from an earlier run must not be applied again.
  if (!holddraw_remove(moduser)) {
    log("HoldDraw: cannot remove the old " + moduser + "; door not started");
    return 1;
  }
  var code = bbs.exec(words.join(" "), EX_STDIO | EX_NATIVE,
                      holddraw_dir_of(config));
  var minutes = holddraw_read_result(moduser);
  if (minutes === null) {
    log("HoldDraw: the door ended with code " + code +
        " and left no result; the caller's time is unchanged");
    return code;
  }
  holddraw_apply(minutes);
  return code;
}

holddraw_main(typeof argv === "undefined" ? [] : argv);
