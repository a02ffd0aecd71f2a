// The parts every web page of the door is made of (the score page and the
// league's): the style sheet, the escaping of texts, the head and the foot,
// sections, tables of places and lists of records.  What a page holds is
// its writer's (bulletin.cpp, league/bulletin.cpp); nothing here opens a
// file.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/screens.h"
#include "door/door.h"
#include "platform/platform.h"
#include "records/records.h"

namespace {

// The BBS's colours on black, in a fixed-width font, each colour bright
// enough to read on black (the ANSI blue is lightened for that); at phone
// widths each table row becomes a block of labelled lines.  Nothing
// outside the page is loaded.
const char PAGE_STYLE[] =
    "html{background:#000;color:#d0d0d0}\n"
    "body{margin:0;font-family:\"DejaVu Sans Mono\",Menlo,Consolas,"
    "monospace;font-size:1rem;line-height:1.4}\n"
    "main{max-width:64rem;margin:0 auto;padding:1rem 1.25rem 2rem}\n"
    "header{border-bottom:1px solid #444;margin-bottom:1rem}\n"
    ".bbs{color:#5ff;font-size:1.6rem;font-weight:bold;margin:.2rem 0;"
    "overflow-wrap:anywhere}\n"
    "h1{color:#ff5;font-size:1.25rem;margin:.2rem 0}\n"
    ".credit{color:#99f;margin:.2rem 0 .8rem}\n"
    "h2{color:#ff5;font-size:1.1rem;margin:1.6rem 0 .5rem}\n"
    "table{border-collapse:collapse;width:100%;table-layout:fixed}\n"
    ".c1{width:6rem}\n.c3{width:6.5rem}\n.c4{width:9rem}\n.c5{width:9rem}\n"
    "th{color:#fff;text-align:left;padding:.25rem .8rem .25rem 0;"
    "border-bottom:1px solid #444}\n"
    "td{padding:.2rem .8rem .2rem 0;vertical-align:top;white-space:pre-wrap;"
    "overflow-wrap:anywhere}\n"
    "td.n,th.n{text-align:right}\n"
    ".gain{color:#5f5}\n.even{color:#ff5}\n.loss{color:#f77}\n"
    ".none{color:#aaa;font-style:italic}\n"
    "dl{margin:0}\n"
    "dt{color:#ff5;margin-top:.7rem}\n"
    "dd{margin:.1rem 0 0 1.5rem;overflow-wrap:anywhere}\n"
    "footer{color:#aaa;border-top:1px solid #444;margin-top:2rem;"
    "padding-top:.5rem}\n"
    "@media (max-width:40rem){\n"
    "main{padding:.75rem}\n"
    "thead{display:none}\n"
    "table,tbody,tr,td{display:block}\n"
    "tr{border:1px solid #444;margin:0 0 .6rem;padding:.3rem .6rem}\n"
    "td,td.n{text-align:left;padding:.05rem 0}\n"
    "td::before{content:attr(data-label);display:inline-block;"
    "min-width:6.5rem;color:#5ff}\n"
    "dd{margin-left:.8rem}\n"
    "}\n";

// 1 when text is well-formed UTF-8 (ASCII included).
int is_utf8(const char* text) {
  // Bytes are read as unsigned because plain char may be signed, and a negative value would pass
  // the test below 0x80 and count as ASCII.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    // The lead byte's high bits tell how many continuation bytes must follow: 0xC3 gives 1, 0xE2
    // gives 2. A stray continuation byte (0x80 to 0xBF) or 0xF8 and above gives -1.
    int more = *p < 0x80             ? 0
               : (*p & 0xE0) == 0xC0 ? 1
               : (*p & 0xF0) == 0xE0 ? 2
               : (*p & 0xF8) == 0xF0 ? 3
                                     : -1;
    // 0xC0 and 0xC1 could only begin a two-byte spelling of an ASCII character (C0 BC would be
    // "<"), which UTF-8 forbids.
    if (more < 0 || (more == 1 && *p < 0xC2)) return 0;
    ++p;
    // A sequence cut short by the end of the text meets the NUL here, which is no continuation
    // byte, so the function returns before p can run past the terminator.
    for (; more > 0; --more, ++p)
      if ((*p & 0xC0) != 0x80) return 0;
  }
  return 1;
}

// An optional class attribute.
void put_class(FILE* f, const char* cls) {
  // The class goes out unescaped, so cls must be a fixed name from the style sheet, not a text
  // from a record.
  if (cls) std::fprintf(f, " class=\"%s\"", cls);
}

}  // namespace

void page_text(FILE* f, const char* text) {
  // SPECIAL and REFERENCES run in the same order, since a character's position in one is the index
  // into the other. Both quotes are included because page_row also writes labels inside an
  // attribute.
  static const char SPECIAL[] = "&<>\"'";
  static const char* const REFERENCES[] = {"&amp;", "&lt;", "&gt;", "&quot;",
                                           "&#39;"};
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
       *p; ++p) {
    // strchr would also find the terminating NUL, but the loop stops before one, so the index
    // stays within 0 to 4: ">" is at 2 and gives "&gt;".
    const char* special = std::strchr(SPECIAL, *p);
    std::fputs(special ? REFERENCES[special - SPECIAL] : cp437_utf8(*p), f);
  }
}

void page_sysop_text(FILE* f, const char* text) {
  // The whole text is judged at once: a single malformed byte sends all of it through the CP437
  // conversion, so the two encodings are not mixed within one name.
  if (!is_utf8(text)) {
    page_text(f, text);
    return;
  }
  char one[2] = {0, 0};
  for (const char* p = text; *p; ++p) {
    one[0] = *p;
    // Bytes from 0x80 up already belong to checked UTF-8 sequences and pass unchanged; page_text
    // would convert each one as a CP437 character and garble the name.
    if (static_cast<unsigned char>(*p) < 0x80)
      page_text(f, one);  // control bytes show as the door shows them
    else
      std::fputc(*p, f);
  }
}

// The strings must match the .gain, .even and .loss rules in PAGE_STYLE, or the row loses its
// colour.
const char* page_profit_class(int32_t profit) {
  if (profit > 0) return "gain";
  if (profit == 0) return "even";
  return "loss";
}

// Leaves main and body open for the sections; page_end closes them. The name may be empty but not
// null, as its first byte is read.
void page_begin(FILE* f, const char* what, const char* name) {
  std::fputs(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\">\n"
      "<meta name=\"color-scheme\" content=\"dark\">\n<title>",
      f);
  page_text(f, id_product);
  std::fputs(" ", f);
  page_text(f, what);
  if (name[0]) {
    std::fputs(" \xe2\x80\x94 ", f);  // an em dash
    page_sysop_text(f, name);
  }
  std::fputs("</title>\n<style>\n", f);
  // Written raw: browsers don't decode character references inside a style element, so escaping
  // would break the quoted font name and the quoted empty label rule.
  std::fputs(PAGE_STYLE, f);
  std::fputs("</style>\n</head>\n<body>\n<main>\n<header>\n", f);
  if (name[0]) {
    std::fputs("<p class=\"bbs\">", f);
    page_sysop_text(f, name);
    std::fputs("</p>\n", f);
  }
  std::fputs("<h1>", f);
  page_text(f, id_product);
  std::fputs(" V", f);
  page_text(f, id_version);
  std::fputs(" ", f);
  page_text(f, what);
  std::fputs("</h1>\n<p class=\"credit\">", f);
  page_text(f, id_credit1);
  std::fputs(" ", f);
  page_text(f, id_credit2);
  std::fputs(", ", f);
  page_text(f, id_maker);
  std::fputs("</p>\n</header>\n", f);
}

void page_end(FILE* f) {
  // The clock is read once, so the datetime attribute and the visible text can't disagree. tm_mon
  // counts from 0: a value of 2 is written as 03 in the attribute, while month_name takes it as it
  // is.
  struct tm now;
  clock_local(clock_now(), &now);
  std::fprintf(f,
               "<footer>\n<p>Written <time datetime=\"%04d-%02d-%02dT"
               "%02d:%02d:%02d\">%d ",
               1900 + now.tm_year, now.tm_mon + 1, now.tm_mday, now.tm_hour,
               now.tm_min, now.tm_sec, now.tm_mday);
  page_text(f, month_name(now.tm_mon));
  std::fprintf(f,
               " %d, %02d:%02d</time></p>\n</footer>\n</main>\n</body>\n"
               "</html>\n",
               1900 + now.tm_year, now.tm_hour, now.tm_min);
}

void page_section(FILE* f, const char* heading) {
  std::fputs("<section>\n<h2>", f);
  page_text(f, heading);
  std::fputs("</h2>\n", f);
}

void page_section_end(FILE* f) {
  std::fputs("</section>\n", f);
}

void page_nothing(FILE* f, const char* text) {
  std::fputs("<p class=\"none\">", f);
  page_text(f, text);
  std::fputs("</p>\n", f);
}

// The rows that follow need the same columns and n, since cells and headings are matched by
// position alone.
void page_table_begin(FILE* f, const PageColumn* columns, int n) {
  std::fputs("<table>\n<colgroup>", f);
  for (int i = 0; i < n; i++) {
    std::fputs("<col", f);
    put_class(f, columns[i].width);
    std::fputs(">", f);
  }
  std::fputs("</colgroup>\n<thead><tr>", f);
  for (int i = 0; i < n; i++) {
    std::fputs("<th", f);
    put_class(f, columns[i].number ? "n" : nullptr);
    std::fputs(">", f);
    page_text(f, columns[i].label);
    std::fputs("</th>", f);
  }
  std::fputs("</tr></thead>\n<tbody>\n", f);
}

void page_row(FILE* f, const PageColumn* columns, int n, int32_t profit,
              const PageCell* cells) {
  std::fprintf(f, "<tr class=\"%s\">", page_profit_class(profit));
  for (int i = 0; i < n; i++) {
    // Each cell repeats its column's heading because the narrow layout hides thead and shows this
    // attribute before the cell instead.
    std::fputs("<td data-label=\"", f);
    page_text(f, columns[i].label);
    std::fputs("\"", f);
    // A number column takes class "n" and its own cell class is ignored.
    put_class(f, columns[i].number ? "n" : columns[i].cell);
    std::fputs(">", f);
    if (cells[i].sysop)
      page_sysop_text(f, cells[i].text);
    else
      page_text(f, cells[i].text);
    std::fputs("</td>", f);
  }
  std::fputs("</tr>\n", f);
}

void page_table_end(FILE* f) {
  std::fputs("</tbody>\n</table>\n", f);
}

// Opens a section and a dl inside it, so it must be paired with page_list_end, which closes both,
// and not with page_section_end alone.
void page_list_begin(FILE* f, const char* heading) {
  page_section(f, heading);
  std::fputs("<dl>\n", f);
}

void page_term(FILE* f, const char* title) {
  std::fputs("<dt>", f);
  page_text(f, title);
  std::fputs("</dt>\n", f);
}

// The dd stays open so that a detail can be put together from several writes; those must go
// through page_text or page_sysop_text to be escaped.
void page_detail_begin(FILE* f, const char* cls) {
  std::fputs("<dd", f);
  put_class(f, cls);
  std::fputs(">", f);
}

void page_detail_end(FILE* f) {
  std::fputs("</dd>\n", f);
}

void page_none_yet(FILE* f) {
  page_detail_begin(f, "none");
  page_text(f, "None yet.");
  page_detail_end(f);
}

void page_list_end(FILE* f) {
  std::fputs("</dl>\n", f);
  page_section_end(f);
}
