// BBS directories of one league on this machine, for the tests that run
// the built records tool: each system's door directory, mailer inbound and
// outbound, its configuration with the league's keys, its key pair made by
// league-keygen, and the league definition that names them all.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e/door_run.h"
#include "recordtool/recordtool_fixture.h"

namespace league_test {

struct Bbs {
  int number;
  std::string dir;   // the BBS's own directory
  std::string name;  // its BBS name in the league
  std::string door() const { return dir + "/door"; }
  std::string inbound() const { return dir + "/inbound"; }
  std::string outbound_to(int system) const {
    return dir + "/league-out/" + std::to_string(system);
  }
  std::string bad() const { return dir + "/bad"; }
  std::string config() const { return dir + "/HOLDDRAW.CFG"; }
};

// The league's keys for bbs, the league file at league_file; extra is
// added to the configuration (DOOR_PATH and the door's own keys).
inline std::string league_keys(const Bbs& bbs, const std::string& league_file) {
  std::string cfg;
  cfg += "LEAGUE_FILE " + league_file + "\n";
  cfg += "LEAGUE_SYSTEM " + std::to_string(bbs.number) + "\n";
  cfg += "LEAGUE_KEY " + bbs.dir + "/league.key\n";
  cfg += "LEAGUE_OUTBOUND " + bbs.dir + "/league-out\n";
  cfg += "LEAGUE_INBOUND " + bbs.inbound() + "\n";
  cfg += "LEAGUE_ASCII_FILE " + bbs.door() + "/LEAGUE.ASC\n";
  cfg += "LEAGUE_ANSI_FILE " + bbs.door() + "/LEAGUE.ANS\n";
  cfg += "LEAGUE_HTML_FILE " + bbs.door() + "/league.html\n";
  return cfg;
}

// Makes the directories and, unless door_config is false (a door's test
// harness writes it), a records-only configuration.  Then league-keygen;
// its member line, address and BBS name filled in, into *line.  False
// with the reason in *why.
inline bool prepare(const Bbs& bbs, const std::string& league_file,
                    bool door_config, std::string* line, std::string* why,
                    const std::string& env = "") {
  for (const std::string& d :
       {bbs.dir, bbs.door(), bbs.inbound(), bbs.dir + "/league-out"})
    mkdir(d.c_str(), 0775);
  if (door_config)
    recordtool_test::write_file(
        bbs.config(),
        "DOOR_PATH " + bbs.door() + "\n" + league_keys(bbs, league_file));
  recordtool_test::ToolRun run =
      recordtool_test::run_tool(bbs.dir, {bbs.config(), "league-keygen"}, env);
  size_t at = run.out.find("member ");
  if (run.code != 0 || at == std::string::npos) {
    *why = "league-keygen: " + run.err + run.out;
    return false;
  }
  std::string l = run.out.substr(at);
  l = l.substr(0, l.find('\n'));
  l.replace(l.find("ADDRESS"), 7, "1:100/" + std::to_string(bbs.number));
  l.replace(l.find("BBS NAME"), 8, bbs.name);
  *line = l;
  return true;
}

// The environment that runs the records tool on a calendar frozen at when
// (UTC, "2026-03-20 12:00:00"), as the door harness freezes the door's;
// under AddressSanitizer the preloaded clock comes first.
inline std::string frozen_clock(const char* when) {
  std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  asan += (asan.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
  return std::string("LD_PRELOAD=") + e2e::FAKETIME_LIB + " FAKETIME='" + when +
         "' DONT_FAKE_MONOTONIC=1 ASAN_OPTIONS=" +
         recordtool_test::shell_quote(asan);
}

inline std::string definition_text(const std::vector<std::string>& members) {
  std::string def = "# The test league\nleague TESTLG The Test League\nhub 1\n";
  for (const std::string& m : members) def += m + "\n";
  return def;
}

}  // namespace league_test
