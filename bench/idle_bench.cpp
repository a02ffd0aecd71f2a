// The cost of a door that waits for a key: a caller on a real socket who
// types nothing for 30 seconds (HOLDDRAW_IDLE_SECONDS to change it), then
// one key.  Reports the CPU time the waiting door used and how often the
// wait woke; a waiting door should cost a few milliseconds.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "door/door.h"
#include "platform/platform.h"

namespace {

double cpu_ms() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000.0 +
         (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000.0;
}

void BM_WaitForOneKey(benchmark::State& state) {
  const char* env = getenv("HOLDDRAW_IDLE_SECONDS");
  int seconds = env != nullptr ? atoi(env) : 30;
  for (auto _ : state) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) {
      state.SkipWithError("socketpair failed");
      return;
    }
    door_reset();
    console_init(80, 25);
    command_line = CommandLine{};
    command_line.link = LINK_SOCKET;
    command_line.socket_fd = sv[0];
    command_line.telnet = TELNET_OFF;
    command_line.no_sysop_console = 1;
    door_ctl(255, CTL_LOCAL_OUTPUT);
    door_ctl(255, CTL_LOCAL_INPUT);
    door_ctl(255, CTL_REMOTE_OUTPUT);
    door_ctl(255, CTL_REMOTE_INPUT);
    door_ctl(10, CTL_IDLE_LIMIT);
    door_ctl(1, CTL_COM_PORT);
    time_end = static_cast<int32_t>(clock_now() + 3600);
    fossil_init("HOLDDRAW.LOG");
    status_init("Waiting Caller", "idle bench", 0, 2);

    std::thread caller([&] {
      std::this_thread::sleep_for(std::chrono::seconds(seconds));
      char key = 'k';
      if (write(sv[1], &key, 1) != 1) abort();
    });
    uint32_t polls_before = fossil_call_count[3];
    double cpu_before = cpu_ms();
    uint8_t key = 0;
    door_getkey(&key);
    double cpu = cpu_ms() - cpu_before;
    caller.join();
    if (key != 'k') state.SkipWithError("wrong key");
    state.counters["cpu_ms"] = cpu;
    state.counters["wait_s"] = seconds;
    state.counters["carrier_checks"] = fossil_call_count[3] - polls_before;
    fossil_deinit();
    close(sv[1]);
  }
}

BENCHMARK(BM_WaitForOneKey)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
