// Several nodes at once, with real processes: the update lock keeps other
// nodes out and gives up after its window, eight nodes recording sessions
// into one file lose none of them, and a node killed at any moment of a
// save never leaves a file that fails to load.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "records_fixture.h"

namespace {

using namespace records_test;

class ConcurrencyTest : public RecordsTest {};

// A child process that runs body and ends with _exit(code of body).
pid_t spawn(const std::function<int()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

int wait_code(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(ConcurrencyTest, LockKeepsOtherNodesOutAndGivesUpAfterItsWindow) {
  int held[2], release[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t holder = spawn([&] {
    clock_use_real();
    if (game_data_lock()) return 1;
    char c = 'h';
    if (write(held[1], &c, 1) != 1) return 2;
    if (read(release[0], &c, 1) != 1) return 3;
    // Leave a mark before letting go: whoever gets the lock next must see
    // it.
    write_file(dir_ + "/mark", "released");
    game_data_unlock();
    return 0;
  });
  char c;
  ASSERT_EQ(read(held[0], &c, 1), 1);

  // Fake clock: the 25-second window passes in pauses of fake time.
  int64_t before = clock_monotonic_ms();
  EXPECT_EQ(game_data_lock(), GAME_LOCK_GAVE_UP);
  EXPECT_GE(clock_monotonic_ms() - before, 25000);
  EXPECT_EQ(game_data_locked(), 0);
  // Said as it is: another program held the lock, nothing failed to open.
  EXPECT_EXIT(save_game_data(), ::testing::ExitedWithCode(5), "");
  EXPECT_NE(read_file("HOLDDRAW.LOG")
                .find("HOLDDRAW.LCK: the update lock was held too long by "
                      "another program"),
            std::string::npos);
  EXPECT_EQ(read_file("HOLDDRAW.LOG").find("Can't Open"), std::string::npos);
  EXPECT_FALSE(file_exists(data_path()));

  // With the real clock the lock waits for the holder and then gets it.
  clock_use_real();
  pid_t releaser = spawn([&] {
    usleep(100 * 1000);
    return write(release[1], "r", 1) == 1 ? 0 : 1;
  });
  EXPECT_EQ(game_data_lock(), 0);
  EXPECT_EQ(read_file(dir_ + "/mark"), "released");
  // Nested calls keep it until the outermost unlock.
  EXPECT_EQ(game_data_lock(), 0);
  game_data_unlock();
  EXPECT_EQ(game_data_locked(), 1);
  game_data_unlock();
  EXPECT_EQ(game_data_locked(), 0);
  EXPECT_EQ(wait_code(holder), 0);
  EXPECT_EQ(wait_code(releaser), 0);
}

// The profit of node k's session i: every value from -80 to 79 once.
int32_t profit_of(int node, int session) {
  return (node * 20 + session) * 37 % 160 - 80;
}

TEST_F(ConcurrencyTest, EightNodesRecordingAtOnceLoseNoSession) {
  const int NODES = 8, SESSIONS = 20;
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> nodes;
  for (int k = 0; k < NODES; k++) {
    nodes.push_back(spawn([&, k] {
      close(gate[1]);
      char c;
      if (read(gate[0], &c, 1) != 0) return 9;  // wait for the start
      clock_use_real();
      std::snprintf(user_info.user_name, sizeof user_info.user_name, "Node %d",
                    k);
      play_state.game_type = static_cast<uint16_t>(k % GAME_TYPES);
      for (int i = 0; i < SESSIONS; i++) {
        play_state.session_profit = profit_of(k, i);
        play_state.session_hands = 1;
        update_at_exit();
      }
      // As the door's exit does: its helpers' saves reach the disk first.
      update_wait_for_saves();
      return 0;
    }));
  }
  auto start = std::chrono::steady_clock::now();
  close(gate[1]);  // all nodes start together
  for (pid_t pid : nodes) EXPECT_EQ(wait_code(pid), 0);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  close(gate[0]);
  std::printf("[ figures  ] %d sessions from %d processes in %.3f s (%.0f/s)\n",
              NODES * SESSIONS, NODES, seconds, NODES * SESSIONS / seconds);

  struct Result {
    int32_t profit;
    std::string name;
  };
  std::vector<Result> all;
  int64_t sum = 0;
  for (int k = 0; k < NODES; k++)
    for (int i = 0; i < SESSIONS; i++) {
      all.push_back({profit_of(k, i), "Node " + std::to_string(k)});
      sum += profit_of(k, i);
    }
  std::sort(all.begin(), all.end(), [](const Result& a, const Result& b) {
    return a.profit > b.profit;
  });

  game_data_reset();
  load_game_data();
  EXPECT_EQ(+game_data.month_profit, sum);
  EXPECT_EQ(+game_data.total_profit, sum);
  for (int i = 0; i < SCORE_RANKED; i++) {
    EXPECT_EQ(+game_data.top_profit[i], all[i].profit) << "best slot " << i;
    EXPECT_EQ(std::string(game_data.top_name[i]), all[i].name);
    const Result& low = all[all.size() - 1 - i];
    EXPECT_EQ(+game_data.worst_profit[i], low.profit) << "worst slot " << i;
    EXPECT_EQ(std::string(game_data.worst_name[i]), low.name);
  }
  EXPECT_EQ(+game_data.best_ever_profit, all.front().profit);
  EXPECT_EQ(+game_data.worst_ever_profit, all.back().profit);

  // The bulletins on disk are those of the final record.
  std::string plain = read_file(settings.ascii_score_path);
  std::string ansi = read_file(settings.ansi_score_path);
  std::snprintf(settings.ascii_score_path, sizeof settings.ascii_score_path,
                "%s/check.asc", dir_.c_str());
  std::snprintf(settings.ansi_score_path, sizeof settings.ansi_score_path,
                "%s/check.ans", dir_.c_str());
  write_bulletins();
  EXPECT_EQ(plain, read_file(settings.ascii_score_path));
  EXPECT_EQ(ansi, read_file(settings.ansi_score_path));
  for (const std::string& name : dir_files(door_dir_))
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// Every byte of the reserved tail carries the low byte of month_profit, so
// a record mixed from two saves shows itself.
void stamp_record(int32_t n) {
  game_data.version = 1;
  game_data.month_profit = n;
  std::memset(game_data.reserved, n & 0xFF, sizeof game_data.reserved);
}

TEST_F(ConcurrencyTest, NodeKilledWhileSavingNeverLeavesABrokenFile) {
  const int KILLS = 300;
  const unsigned SEED = 20261222;
  std::mt19937 random(SEED);
  std::uniform_int_distribution<int> delay_us(0, 1500);
  int torn = 0, missing = 0, mid_save = 0;
  int32_t last = -1;
  int changes = 0;
  auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < KILLS; k++) {
    pid_t saver = spawn([&] {
      clock_use_real();
      for (int32_t n = (k + 1) * 100000;; n++) {
        stamp_record(n);
        save_game_data();
      }
      return 0;
    });
    usleep(static_cast<useconds_t>(delay_us(random)));
    kill(saver, SIGKILL);
    EXPECT_EQ(wait_code(saver), 128 + SIGKILL);

    if (file_exists(data_path() + ".tmp")) mid_save++;
    std::string bytes = read_file(data_path());
    if (bytes.empty() && !file_exists(data_path())) {
      missing++;  // killed before its first save: no data yet, not broken
      continue;
    }
    GameData d{};
    std::memcpy(&d, bytes.data(), std::min(bytes.size(), sizeof d));
    bool whole = bytes.size() == sizeof d && d.version == 1;
    for (uint8_t b : d.reserved)
      if (b != static_cast<uint8_t>(d.month_profit & 0xFF)) whole = false;
    if (!whole) {
      torn++;
      continue;
    }
    if (d.month_profit != last) changes++;
    last = d.month_profit;
  }
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  std::printf(
      "[ figures  ] %d kills (seed %u) in %.2f s: %d broken files, %d with no "
      "file yet, %d left a temporary file behind, the record changed %d "
      "times\n",
      KILLS, SEED, seconds, torn, missing, mid_save, changes);
  EXPECT_EQ(torn, 0);
  EXPECT_LT(missing, KILLS) << "no save ever finished: the test proves nothing";
  // The file that is left loads.
  game_data_reset();
  load_game_data();
  EXPECT_EQ(game_data.version, 1);
}

TEST_F(ConcurrencyTest, ReadersDuringSavesAlwaysSeeAWholeRecord) {
  stamp_record(1);
  save_game_data();
  pid_t saver = spawn([&] {
    clock_use_real();
    for (int32_t n = 2;; n++) {
      stamp_record(n);
      save_game_data();
    }
    return 0;
  });
  // At least 3000 reads, and on until ten saves have been seen (a slow
  // machine may start the saver late).
  const int READS = 3000, MAX_READS = 300000;
  int broken = 0, changes = 0, reads = 0;
  int32_t last = 1;
  for (; reads < MAX_READS && (reads < READS || changes < 10); reads++) {
    // The reading a node does at start-up: no lock, deny-none sharing.
    FILE* f = shared_fopen(OPEN_READ, GAME_DATA_FILE, settings.door_path, 1);
    if (!f) {
      broken++;
      continue;
    }
    GameData d{};
    size_t got = std::fread(&d, 1, sizeof d, f);
    std::fclose(f);
    bool whole = got == sizeof d && d.version == 1;
    for (uint8_t b : d.reserved)
      if (b != static_cast<uint8_t>(d.month_profit & 0xFF)) whole = false;
    if (!whole) {
      broken++;
      continue;
    }
    if (d.month_profit != last) changes++;
    last = d.month_profit;
  }
  kill(saver, SIGKILL);
  EXPECT_EQ(wait_code(saver), 128 + SIGKILL);
  std::printf(
      "[ figures  ] %d reads beside a saving node: %d broken, %d "
      "records seen change\n",
      READS, broken, changes);
  EXPECT_EQ(broken, 0);
  EXPECT_GT(changes, 0) << "the saves never overlapped the reads";
}

}  // namespace
