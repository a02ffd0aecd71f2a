// Start-up's configuration reading: read_configuration over a node's
// configuration with the built-in pay tables and with a pay-table file
// for every game style, so that what the files add to the door's start
// shows (they are read, parsed and checked, never analysed).  Reports the
// time of one whole reading.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/app.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "poker/poker.h"

namespace {

void write_text(const std::string& path, const char* text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fputs(text, f);
  std::fclose(f);
}

// A scratch directory with HOLDDRAW.CFG (pay-table keys when tables is
// set) and the four table files.
std::string make_config(bool tables) {
  char dir[] = "/tmp/holddraw-config-bench-XXXXXX";
  if (!mkdtemp(dir)) return "";
  std::string d = dir;
  const char* files[4][2] = {
      {"draw.txt",
       "game draw\nROYAL_FLUSH 800\nSTRAIGHT_FLUSH 50\nFOUR_OF_A_KIND 25\n"
       "FULL_HOUSE 9\nFLUSH 6\nSTRAIGHT 4\nTHREE_OF_A_KIND 3\nTWO_PAIR 2\n"
       "JACKS_OR_BETTER 1\n"},
      {"double.txt",
       "game double\nROYAL_FLUSH 400\nSTRAIGHT_FLUSH 40\nFOUR_OF_A_KIND 20\n"
       "FULL_HOUSE 8\nFLUSH 6\nSTRAIGHT 4\nTHREE_OF_A_KIND 2\nTWO_PAIR 1\n"},
      {"wild.txt",
       "game wild\nROYAL_FLUSH 1000\nFIVE_OF_A_KIND 200\nSTRAIGHT_FLUSH 75\n"
       "FOUR_OF_A_KIND 20\nFULL_HOUSE 7\nFLUSH 6\nSTRAIGHT 4\n"
       "THREE_OF_A_KIND 2\nTWO_PAIR 1\n"},
      {"deuces.txt",
       "game deuces\nROYAL_FLUSH 800\nFOUR_DEUCES 200\n"
       "ROYAL_FLUSH_WITH_WILD 25\nFIVE_OF_A_KIND 15\nSTRAIGHT_FLUSH 9\n"
       "FOUR_OF_A_KIND 5\nFULL_HOUSE 3\nFLUSH 2\nSTRAIGHT 2\n"
       "THREE_OF_A_KIND 1\n"},
  };
  std::string cfg =
      "DORINFO_FILE DORINFO1.DEF\nEXITINFO_FILE NONE\nBBS_VERSION 2\n"
      "DOOR_PATH " +
      d + "\nMAXIMUM_BET 20\nIDLE_LIMIT 5\n";
  for (int g = 0; g < 4; ++g) {
    write_text(d + "/" + files[g][0], files[g][1]);
    if (tables)
      cfg += std::string(pay_table_key(g)) + " " + d + "/" + files[g][0] + "\n";
  }
  write_text(d + "/HOLDDRAW.CFG", cfg.c_str());
  return d;
}

void read_config(benchmark::State& state) {
  const bool tables = state.range(0) != 0;
  std::string dir = make_config(tables);
  std::string path = dir + "/HOLDDRAW.CFG";
  for (auto _ : state) {
    settings_reset();
    play_state_reset();
    std::snprintf(settings.config_path, sizeof settings.config_path, "%s",
                  path.c_str());
    read_configuration();
    benchmark::DoNotOptimize(house_pays[GAME_DEUCES_WILD][HAND_ROYAL_FLUSH]);
  }
  if (tables && pay_multiplier(GAME_WILD_POKER, HAND_ROYAL_FLUSH) != 1000)
    state.SkipWithError("the tables were not read");
  state.SetLabel(tables ? "four pay-table files" : "built-in tables");
  std::string cmd = "rm -rf '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) state.SkipWithError("cleanup failed");
}
BENCHMARK(read_config)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
