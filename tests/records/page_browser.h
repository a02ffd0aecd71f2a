// Headless Chromium for the web-page tests: started with its DevTools
// protocol on a pipe, it lays a page out at a given width and reports
// what reaches past the window or is wider than its box, and every table
// row's cells as shown.  The pages themselves hold no script; the check is
// run in them by the test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "records/records_fixture.h"

namespace page_browser {

using records_test::read_file;

// The installed Chromium, or "".
inline std::string chromium_binary() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (access(path, X_OK) == 0) return path;
  return "";
}

// A JSON text for a string.
inline std::string json_quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

inline void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The first string value of key in a JSON message, unescaped ("" when
// there is none).
inline std::string json_string(const std::string& msg, const std::string& key) {
  size_t at = msg.find("\"" + key + "\":\"");
  if (at == std::string::npos) return "";
  std::string out;
  for (size_t i = at + key.size() + 4; i < msg.size(); i++) {
    char c = msg[i];
    if (c == '"') break;
    if (c != '\\' || i + 1 >= msg.size()) {
      out += c;
      continue;
    }
    char e = msg[++i];
    switch (e) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'u': {
        uint32_t cp = std::strtoul(msg.substr(i + 1, 4).c_str(), nullptr, 16);
        i += 4;
        if (cp >= 0xD800 && cp < 0xDC00 && msg.compare(i + 1, 2, "\\u") == 0) {
          uint32_t low =
              std::strtoul(msg.substr(i + 3, 4).c_str(), nullptr, 16);
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        }
        append_utf8(out, cp);
        break;
      }
      default:
        out += e;  // \" \\ \/
        break;
    }
  }
  return out;
}

// Headless Chromium with its DevTools protocol on descriptors 3 and 4:
// one JSON message per NUL-ended chunk each way.
class Browser {
 public:
  ~Browser() { stop(); }

  bool start(const std::string& binary, const std::string& profile) {
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0) return false;
    log_ = profile + "/../chromium.log";
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      // Out of the way of 3 and 4 first, then onto them.
      int in = fcntl(to[0], F_DUPFD, 10), out = fcntl(from[1], F_DUPFD, 10);
      dup2(in, 3);
      dup2(out, 4);
      int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(log >= 0 ? log : null, 1);
      dup2(log >= 0 ? log : null, 2);
      for (int fd = 5; fd < 1024; fd++) close(fd);
      std::vector<std::string> args = {binary,
                                       "--headless",
                                       "--disable-gpu",
                                       "--no-first-run",
                                       "--disable-background-networking",
                                       "--disable-component-update",
                                       "--disable-sync",
                                       "--hide-scrollbars",
                                       "--remote-debugging-pipe",
                                       "--user-data-dir=" + profile};
      if (geteuid() == 0) args.push_back("--no-sandbox");
      args.push_back("about:blank");
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(to[0]);
    close(from[1]);
    to_ = to[1];
    from_ = from[0];
    return true;
  }

  // Sends a command (to the page's session when session is set) and
  // returns its answer, or "" when none comes within the bound.
  std::string call(const std::string& method, const std::string& params,
                   const std::string& session = "") {
    int id = ++last_id_;
    std::string msg = "{\"id\":" + std::to_string(id) + ",";
    if (!session.empty()) msg += "\"sessionId\":" + json_quote(session) + ",";
    msg += "\"method\":" + json_quote(method) + ",\"params\":" + params + "}";
    msg.push_back('\0');
    if (write(to_, msg.data(), msg.size()) != static_cast<ssize_t>(msg.size()))
      return "";
    const std::string head = "{\"id\":" + std::to_string(id) + ",";
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      size_t nul;
      while ((nul = buffer_.find('\0')) != std::string::npos) {
        std::string one = buffer_.substr(0, nul);
        buffer_.erase(0, nul + 1);
        if (one.compare(0, head.size(), head) == 0) return one;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      end - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) return "";
      pollfd p = {from_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[65536];
      ssize_t n = read(from_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  std::string log() const { return read_file(log_); }

  void stop() {
    if (pid_ <= 0) return;
    call("Browser.close", "{}");
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
    to_ = from_ = -1;
    // Chromium leaves once its pipe is closed; one that does not within
    // the bound is ended.
    for (int i = 0; i < 200; i++) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      usleep(50000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  int last_id_ = 0;
  std::string buffer_;
  std::string log_;
};

// Run in the page by the test (never part of the page): the window's
// width, the document's, every element that reaches past the window or is
// wider inside than its box, every table row's cells and the stored names
// as the browser shows them.  One line per finding.
inline const char CHECK[] =
    "(() => {"
    " const w = window.innerWidth, out = [];"
    " out.push('width ' + w);"
    " out.push('scroll ' + document.documentElement.scrollWidth);"
    " for (const e of document.querySelectorAll('body *')) {"
    "  const r = e.getBoundingClientRect();"
    "  const what = e.tagName + (e.className ? '.' + e.className : '') +"
    "   ' ' + (e.textContent || '').trim().slice(0, 30);"
    "  if (r.right > w + 0.5 || r.left < -0.5) out.push('past ' + what);"
    "  if (e.scrollWidth > e.clientWidth + 1 && e.clientWidth > 0)"
    "   out.push('wider ' + what);"
    " }"
    " for (const t of document.querySelectorAll('table'))"
    "  for (const tr of t.tBodies[0].rows) {"
    "   const r = tr.getBoundingClientRect();"
    "   if (r.width === 0 || r.height === 0) out.push('hidden row');"
    "   out.push('row ' + [...tr.cells].map(c => c.textContent).join('|'));"
    "  }"
    " return out.join('\\n');"
    "})()";

struct Layout {
  int width = 0;
  int scroll = 0;
  std::vector<std::string> overflow;  // "past ..." and "wider ..." lines
  std::vector<std::string> rows;      // cells joined by '|'
  std::string error;
};

inline Layout lay_out(Browser& b, const std::string& session,
                      const std::string& url, int width, bool mobile) {
  Layout l;
  std::string metrics = "{\"width\":" + std::to_string(width) +
                        ",\"height\":900,\"deviceScaleFactor\":1,"
                        "\"mobile\":" +
                        (mobile ? "true" : "false") + "}";
  if (b.call("Emulation.setDeviceMetricsOverride", metrics, session).empty() ||
      b.call("Page.navigate", "{\"url\":" + json_quote(url) + "}", session)
          .empty()) {
    l.error = "no answer to the page set-up";
    return l;
  }
  std::string ready;
  for (int i = 0; i < 200 && ready != "complete|" + url; i++) {
    ready = json_string(b.call("Runtime.evaluate",
                               "{\"expression\":\"document.readyState + '|' + "
                               "location.href\",\"returnByValue\":true}",
                               session),
                        "value");
    if (ready != "complete|" + url) usleep(50000);
  }
  if (ready != "complete|" + url) {
    l.error = "the page did not load: " + ready;
    return l;
  }
  std::string text = json_string(b.call("Runtime.evaluate",
                                        "{\"expression\":" + json_quote(CHECK) +
                                            ",\"returnByValue\":true}",
                                        session),
                                 "value");
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    std::string line =
        text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    at = nl == std::string::npos ? text.size() : nl + 1;
    if (line.rfind("width ", 0) == 0) l.width = std::atoi(line.c_str() + 6);
    if (line.rfind("scroll ", 0) == 0) l.scroll = std::atoi(line.c_str() + 7);
    if (line.rfind("past ", 0) == 0 || line.rfind("wider ", 0) == 0 ||
        line == "hidden row")
      l.overflow.push_back(line);
    if (line.rfind("row ", 0) == 0) l.rows.push_back(line.substr(4));
  }
  if (l.width == 0) l.error = "no layout figures: " + text;
  return l;
}

// Lays the page at url out at a phone's 360 px and a desktop's 1280 px and
// expects at each: a layout for that width (at the phone's, for 360 px by
// its viewport tag, not a desktop's window scaled down), no horizontal
// scroll, nothing past the window or wider than its box, and exactly the
// table rows want.
inline void expect_rows_fit_phone_and_desktop(
    Browser& b, const std::string& session, const std::string& url,
    const std::vector<std::string>& want) {
  struct Width {
    int px;
    bool mobile;
  } widths[] = {{360, true}, {1280, false}};
  for (const Width& w : widths) {
    SCOPED_TRACE(w.px);
    Layout l = lay_out(b, session, url, w.px, w.mobile);
    ASSERT_EQ(l.error, "") << b.log();
    EXPECT_EQ(l.width, w.px);
    EXPECT_LE(l.scroll, w.px);
    EXPECT_TRUE(l.overflow.empty()) << testing::PrintToString(l.overflow);
    EXPECT_EQ(l.rows, want);
  }
}

// Starts the browser with its profile in profile and opens a page to lay
// out; false when either fails (the browser's log says why).
inline bool open_page(Browser& b, const std::string& binary,
                      const std::string& profile, std::string* session) {
  if (!b.start(binary, profile)) return false;
  std::string target = json_string(
      b.call("Target.createTarget", "{\"url\":\"about:blank\"}"), "targetId");
  if (target.empty()) return false;
  *session = json_string(
      b.call("Target.attachToTarget",
             "{\"targetId\":" + json_quote(target) + ",\"flatten\":true}"),
      "sessionId");
  return !session->empty();
}

// A test of a page in the browser: the records tests' scratch directory
// with a browser profile in it; skipped, with a word, without Chromium.
class BrowserTest : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    binary_ = chromium_binary();
    if (binary_.empty())
      GTEST_SKIP() << "Chromium is not installed (Debian package chromium): "
                      "the web page was not checked in a browser";
    profile_ = dir_ + "/profile";
    std::filesystem::create_directory(profile_);
  }

  bool open_page(Browser& b, std::string* session) {
    return page_browser::open_page(b, binary_, profile_, session);
  }

  std::string binary_;
  std::string profile_;
};

}  // namespace page_browser
