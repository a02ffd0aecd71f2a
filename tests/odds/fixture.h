// Shared helpers of the odds analyzer's tests: the tables of each game
// style built once per test program, a scratch directory, and odds_main run
// with its output captured.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "odds/odds.h"

inline int test_threads() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 2 : static_cast<int>(n > 16 ? 16 : n);
}

// The tables of a game style, built on first use and kept for the program.
inline const OddsTables& game_tables(uint16_t game_type) {
  static OddsTables tables[GAME_TYPES];
  static int built[GAME_TYPES];
  if (!built[game_type]) {
    odds_build_tables(&tables[game_type], game_type, test_threads());
    built[game_type] = 1;
  }
  return tables[game_type];
}

// A fresh directory under the system's temporary directory.
inline std::string scratch_dir() {
  char path[] = "/tmp/holddraw-odds-XXXXXX";
  const char* made = mkdtemp(path);
  return made ? std::string(made) : std::string();
}

inline void write_text(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

struct MainRun {
  int code;
  std::string out;
  std::string err;
};

// Runs odds_main on the words (argv[0] added) and captures both streams.
inline MainRun run_odds(std::vector<std::string> words) {
  words.insert(words.begin(), "holddraw-odds");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  char* out_text = nullptr;
  size_t out_len = 0;
  char* err_text = nullptr;
  size_t err_len = 0;
  FILE* out = open_memstream(&out_text, &out_len);
  FILE* err = open_memstream(&err_text, &err_len);
  MainRun run;
  run.code = odds_main(static_cast<int>(words.size()), argv.data(), out, err);
  std::fclose(out);
  std::fclose(err);
  run.out.assign(out_text, out_len);
  run.err.assign(err_text, err_len);
  free(out_text);
  free(err_text);
  return run;
}

// The card numbers of five cards written as text ("AH KH ...").
inline std::vector<uint8_t> cards_of(const char* text, uint16_t game_type) {
  uint8_t cards[5];
  char reason[200];
  if (odds_parse_cards(text, game_type, cards, reason, sizeof reason))
    return {};
  return std::vector<uint8_t>(cards, cards + 5);
}
