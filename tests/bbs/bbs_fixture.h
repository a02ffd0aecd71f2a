// Helpers for the BBS-interface tests: scratch directories, whole-file
// reads and writes, and running a piece of the door in a child process
// whose exit code and reported text the test then checks.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace bbs_test {

inline std::string make_temp_dir() {
  char templ[] = "/tmp/holddraw-bbs-XXXXXX";
  char* dir = mkdtemp(templ);
  return dir != nullptr ? std::string(dir) : std::string();
}

inline void write_file(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline std::string read_file(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

// 1 when fd has something to read right now.
inline bool readable_now(int fd) {
  struct pollfd p = {fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

inline bool file_exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

// A scratch directory that is also the working directory while it lives.
class ScratchDir {
 public:
  ScratchDir() : dir_(make_temp_dir()) {
    if (getcwd(old_, sizeof old_) == nullptr) old_[0] = 0;
    if (!dir_.empty() && chdir(dir_.c_str()) != 0) dir_.clear();
  }
  ~ScratchDir() {
    if (old_[0] != 0 && chdir(old_) != 0) {
    }
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  const std::string& path() const { return dir_; }
  std::string file(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
  char old_[4096];
};

// The write end of the pipe a child reports through.
inline int& child_report_fd() {
  static int fd = -1;
  return fd;
}

inline void child_report(const std::string& text) {
  int fd = child_report_fd();
  if (fd < 0) return;
  const char* p = text.data();
  size_t n = text.size();
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

struct ChildResult {
  int exit_code;  // 128 + signal when killed
  std::string report;
};

// Runs body in a forked child; a body that returns ends with code 0.
inline ChildResult run_child(const std::function<void()>& body) {
  ChildResult result{-1, {}};
  int fds[2];
  if (pipe(fds) != 0) return result;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    child_report_fd() = fds[1];
    // Keep the sysop's messages out of the test's output.
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
      dup2(null_fd, 1);
      dup2(null_fd, 2);
    }
    body();
    _exit(0);
  }
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0)
    result.report.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid) {
    result.exit_code =
        WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return result;
}

// Another process that opens a file with open_file and holds it until
// release() (or for hold_ms milliseconds when that is not negative).  It
// says so on released_fd() just before it closes the file, so whoever
// gets the file after it can be sure the word is already there.
class FileHolder {
 public:
  explicit FileHolder(const std::function<FILE*()>& open_file,
                      int hold_ms = -1) {
    int ready[2], release[2], done[2];
    if (pipe(ready) != 0 || pipe(release) != 0 || pipe(done) != 0) return;
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      close(done[0]);
      FILE* f = open_file();
      char ok = f != nullptr ? '1' : '0';
      if (write(ready[1], &ok, 1) != 1) _exit(2);
      if (hold_ms >= 0) {
        usleep(static_cast<useconds_t>(hold_ms) * 1000);
      } else {
        char c;
        while (read(release[0], &c, 1) > 0) {
        }
      }
      if (write(done[1], "r", 1) != 1) _exit(2);
      if (f != nullptr) std::fclose(f);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    close(done[1]);
    release_fd_ = release[1];
    released_fd_ = done[0];
    char ok = 0;
    held_ = read(ready[0], &ok, 1) == 1 && ok == '1';
    close(ready[0]);
  }
  ~FileHolder() {
    release();
    if (released_fd_ >= 0) close(released_fd_);
  }
  bool held() const { return held_; }
  int released_fd() const { return released_fd_; }
  void release() {
    if (release_fd_ >= 0) close(release_fd_);
    release_fd_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
  int released_fd_ = -1;
  bool held_ = false;
};

// The shared-file retry window as the manual page gives it: 25 seconds.
// The give-up is checked against this figure, not the code's constant.
constexpr int64_t DOCUMENTED_RETRY_WINDOW_MS = 25000;
// How far the measured give-up may lie from it on the fake clock: a few
// retry pauses.
constexpr int64_t RETRY_WINDOW_TOLERANCE_MS = 50;

// The last line of the error log, without its CR LF.
inline std::string last_log_message(const std::string& log_path) {
  std::string log = read_file(log_path);
  while (!log.empty() && (log.back() == '\n' || log.back() == '\r'))
    log.pop_back();
  size_t start = log.rfind('\n');
  std::string line = start == std::string::npos ? log : log.substr(start + 1);
  // "HH:MM:SS DD-MM-YY    message"
  size_t gap = line.find("    ");
  return gap == std::string::npos ? line : line.substr(gap + 4);
}

}  // namespace bbs_test
