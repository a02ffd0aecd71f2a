// The PC character set: the Unicode form of each of its 256 codes (the
// glyphs of the control codes included, as the PC screen shows them) and
// the way back.  Drawing and charset translation use it; they own the rest.
#include "platform/platform.h"

namespace {

// Code 0 shows as a blank, as on the PC screen.
const char* const cp437_table[256] = {
    " ", "☺", "☻",  "♥", "♦",  "♣", "♠", "•",  // 00
    "◘", "○", "◙",  "♂", "♀",  "♪", "♫", "☼",  // 08
    "►", "◄", "↕",  "‼", "¶",  "§", "▬", "↨",  // 10
    "↑", "↓", "→",  "←", "∟",  "↔", "▲", "▼",  // 18
    " ", "!", "\"", "#", "$",  "%", "&", "'",  // 20
    "(", ")", "*",  "+", ",",  "-", ".", "/",  // 28
    "0", "1", "2",  "3", "4",  "5", "6", "7",  // 30
    "8", "9", ":",  ";", "<",  "=", ">", "?",  // 38
    "@", "A", "B",  "C", "D",  "E", "F", "G",  // 40
    "H", "I", "J",  "K", "L",  "M", "N", "O",  // 48
    "P", "Q", "R",  "S", "T",  "U", "V", "W",  // 50
    "X", "Y", "Z",  "[", "\\", "]", "^", "_",  // 58
    "`", "a", "b",  "c", "d",  "e", "f", "g",  // 60
    "h", "i", "j",  "k", "l",  "m", "n", "o",  // 68
    "p", "q", "r",  "s", "t",  "u", "v", "w",  // 70
    "x", "y", "z",  "{", "|",  "}", "~", "⌂",  // 78
    "Ç", "ü", "é",  "â", "ä",  "à", "å", "ç",  // 80
    "ê", "ë", "è",  "ï", "î",  "ì", "Ä", "Å",  // 88
    "É", "æ", "Æ",  "ô", "ö",  "ò", "û", "ù",  // 90
    "ÿ", "Ö", "Ü",  "¢", "£",  "¥", "₧", "ƒ",  // 98
    "á", "í", "ó",  "ú", "ñ",  "Ñ", "ª", "º",  // A0
    "¿", "⌐", "¬",  "½", "¼",  "¡", "«", "»",  // A8
    "░", "▒", "▓",  "│", "┤",  "╡", "╢", "╖",  // B0
    "╕", "╣", "║",  "╗", "╝",  "╜", "╛", "┐",  // B8
    "└", "┴", "┬",  "├", "─",  "┼", "╞", "╟",  // C0
    "╚", "╔", "╩",  "╦", "╠",  "═", "╬", "╧",  // C8
    "╨", "╤", "╥",  "╙", "╘",  "╒", "╓", "╫",  // D0
    "╪", "┘", "┌",  "█", "▄",  "▌", "▐", "▀",  // D8
    "α", "ß", "Γ",  "π", "Σ",  "σ", "µ", "τ",  // E0
    "Φ", "Θ", "Ω",  "δ", "∞",  "φ", "ε", "∩",  // E8
    "≡", "±", "≥",  "≤", "⌠",  "⌡", "÷", "≈",  // F0
    "°", "∙", "·",  "√", "ⁿ",  "²", "■", " ",  // F8
};

// Decodes the UTF-8 text of one table entry.
uint32_t code_point(const char* s) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  if (p[0] < 0x80) return p[0];
  if ((p[0] & 0xE0) == 0xC0) return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
  return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
}

}  // namespace

const char* cp437_utf8(uint8_t code) {
  return cp437_table[code];
}

int cp437_from_unicode(uint32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);  // ASCII, controls included
  for (int code = 1; code < 256; ++code) {
    if (code_point(cp437_table[code]) == cp) return code;
  }
  return -1;
}
