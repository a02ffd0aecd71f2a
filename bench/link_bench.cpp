// What the caller's line and the sysop's terminal cost: writes and bytes
// per screen through a real socket, the telnet decoder's speed, and the
// bytes a redraw of the sysop's terminal takes.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

// A play screen's worth of ANSI output: 24 rows of colour and text.
std::string screen() {
  std::string s = "\x1b[H\x1b[J";
  for (int y = 1; y <= 24; ++y) {
    s += "\x1b[" + std::to_string(y) + ";1H\x1b[1m\x1b[3" +
         std::to_string(y % 8) + "m";
    for (int x = 0; x < 79; ++x) s.push_back(static_cast<char>(0xB0 + x % 4));
    s += "\n\r";
  }
  return s;
}

void drain(int fd) {
  char buf[65536];
  struct pollfd p = {fd, POLLIN, 0};
  while (poll(&p, 1, 0) > 0 && read(fd, buf, sizeof buf) > 0) {
  }
}

void BM_ScreenThroughSocket(benchmark::State& state) {
  int sv[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
  int big = 1 << 20;
  setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  command_line_reset();
  link_reset();
  command_line.link = LINK_SOCKET;
  command_line.socket_fd = sv[0];
  command_line.telnet = state.range(0) ? TELNET_ON : TELNET_OFF;
  char reason[100];
  link_open(1, reason, sizeof reason);
  drain(sv[1]);
  std::string s = screen();
  uint64_t writes = link_write_calls(), bytes = link_bytes_sent();
  for (auto _ : state) {
    for (unsigned char c : s) link_put(c);
    link_flush();
    drain(sv[1]);
  }
  state.counters["writes_per_screen"] = benchmark::Counter(
      double(link_write_calls() - writes) / double(state.iterations()));
  state.counters["bytes_per_screen"] = benchmark::Counter(
      double(link_bytes_sent() - bytes) / double(state.iterations()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
  link_reset();
  close(sv[1]);
}
BENCHMARK(BM_ScreenThroughSocket)->Arg(0)->Arg(1);

void BM_TelnetDecode(benchmark::State& state) {
  std::string in;
  while (in.size() < 65536) {
    in += "hold 1 3 5\r\n";
    in += "\xff\xfd\x01\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0";
    in += "\xff\xff";
  }
  std::vector<uint8_t> out(in.size()), reply(3 * in.size());
  TelnetDecoder d;
  telnet_reset(&d);
  for (auto _ : state) {
    size_t reply_len = 0;
    size_t n = telnet_decode(&d, reinterpret_cast<const uint8_t*>(in.data()),
                             in.size(), out.data(), reply.data(), &reply_len);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}
BENCHMARK(BM_TelnetDecode);

// Redraws of an 80 x 24 sysop terminal on a pty: one changed cell, or
// every cell changed.  A thread plays the terminal, reading all it gets.
void BM_SysopRedraw(benchmark::State& state) {
  int master, slave;
  openpty(&master, &slave, nullptr, nullptr, nullptr);
  struct winsize ws = {24, 80, 0, 0};
  ioctl(master, TIOCSWINSZ, &ws);
  std::atomic<uint64_t> bytes{0};
  std::thread reader([&] {
    char buf[65536];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) bytes += n;
  });
  char reason[100];
  terminal_attach(slave, nullptr, reason, sizeof reason);
  console_present();
  int all = static_cast<int>(state.range(0));
  uint8_t ch = 'a';
  uint64_t start = 0;
  for (auto _ : state) {
    if (start == 0) start = bytes;
    ch = ch == 'z' ? 'a' : static_cast<uint8_t>(ch + 1);
    console_gotoxy(1, 1);
    console_set_scroll(0);
    int cells = all ? 80 * 24 : 1;
    for (int i = 0; i < cells; ++i) {
      console_set_fg(i % 16);
      console_putc(ch);
    }
    console_present();
  }
  usleep(100000);  // let the reader catch up before counting
  state.counters["bytes_per_redraw"] =
      benchmark::Counter(double(bytes - start) / double(state.iterations()));
  terminal_restore();
  close(slave);  // the reader sees the end
  reader.join();
  close(master);
}
BENCHMARK(BM_SysopRedraw)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
