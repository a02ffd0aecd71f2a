// Test doubles of the machine: the scripted caller (bytes in, the door's
// bytes collected) and the scripted local keyboard.  The link and keyboard
// layers treat them as one more backend; nothing here touches the system.
#include <string>

#include "platform/platform.h"

namespace {

std::string rx;  // what the caller "types", not yet read
size_t rx_pos = 0;
int hangup_asked = 0;  // the carrier drops once rx is used up
std::string tx;        // what the door sent

}  // namespace

void script_link_reset() {
  link_reset();
  rx.clear();
  rx_pos = 0;
  hangup_asked = 0;
  tx.clear();
  command_line.link = LINK_SCRIPT;
  char reason[8];
  link_open(1, reason, sizeof reason);
}

void script_link_input(const char* bytes, size_t len) {
  rx.append(bytes, len);
}

void script_link_hangup() {
  hangup_asked = 1;
}

size_t script_link_output(char* out, size_t out_len) {
  size_t n = tx.size() < out_len ? tx.size() : out_len;
  tx.copy(out, n);
  return tx.size();
}

void script_link_clear_output() {
  tx.clear();
}

const char* script_link_text() {
  return tx.c_str();
}

size_t script_link_output_len() {
  return tx.size();
}

void script_kbd_reset() {
  kbd_queue_clear();
}

void script_kbd_push(uint16_t code) {
  kbd_queue_push(code);
}

int script_rx_pending() {
  return rx_pos < rx.size();
}

int script_rx_take() {
  if (rx_pos >= rx.size()) return -1;
  return static_cast<uint8_t>(rx[rx_pos++]);
}

int script_rx_hung_up() {
  return hangup_asked && rx_pos >= rx.size();
}

void script_tx_capture(const uint8_t* bytes, size_t len) {
  tx.append(reinterpret_cast<const char*>(bytes), len);
}
