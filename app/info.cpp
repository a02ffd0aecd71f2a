// The instruction pages and the About screen: text, and sentences on what
// the door's pay tables pay, read a page at a time with a "More" question
// between pages, changing no state.  The main
// menu that calls them redraws itself afterwards.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/screens.h"
#include "door/door.h"
#include "poker/poker.h"

namespace {

// INSTRUCTION_PAGES counts the introduction, so pages holds one fewer, 8. The other two are array
// bounds: a section with fewer lines, or a page with fewer sections, leaves the rest null, and
// draw_page stops at the first null.
enum { SECTION_LINES = 6, PAGE_SECTIONS = 3, INSTRUCTION_PAGES = 9 };

// What a section says of the pay tables, made from the table the door
// pays by when the page is drawn.
enum PayNote : uint8_t {
  // Makes pay_note_text leave the text empty, so print_wrapped prints nothing under the section.
  NOTE_NONE,
  NOTE_ROYAL,         // the Deuces Wild royal flush with and without a two
  NOTE_TWO_PAIR,      // the games where two pair does not pay
  NOTE_SINGLE_PAIR,   // the games where no single pair pays
  NOTE_DEUCES_LEAST,  // the least hand that pays in Deuces Wild
};

struct Section {
  // Null in an unused section, which ends the page: the Wild One page has two sections and the
  // Summary page one.
  const char* title;
  const char* lines[SECTION_LINES];  // each at most 76 characters
  // The default lets a section in the pages table leave the note out. A section that names one
  // gets its sentence printed straight below its lines.
  PayNote note = NOTE_NONE;
};

struct Page {
  // Centred on 80 columns. Without one, the page starts with its first section below a single
  // blank line.
  const char* heading;  // yellow, above the sections; may be null
  Section sections[PAGE_SECTIONS];
};

// Pages 2 to 9; page 1 (the introduction) and the end of page 9 are drawn
// by show_instructions itself.
const Page pages[INSTRUCTION_PAGES - 1] = {
    {nullptr,
     {{"Object of the Game",
       {"The object of the game is to hold five cards that form one of the set",
        "combinations of Poker. The harder a combination is to get, the more",
        "it pays."}},
      {"The Cards",
       {"Every game is played with a full deck of 52 cards. Wild Poker, which",
        "these pages call the Wild One game, adds a joker to the deck, and in",
        "Deuces Wild the four twos are wild."}},
      {"The Deal",
       {"Five cards are dealt. Hold any of them with the keys 1 to 5; the",
        "others are replaced on the second deal when you draw. If the five",
        "cards you then hold make a winning hand, it is paid at once."}}}},
    {"Hands of Poker",
     {{"Royal Flush",
       {"The 10, Jack, Queen, King and Ace of one suit, the best hand of all."},
       NOTE_ROYAL},
      {"Four Deuces",
       {"Deuces Wild only: all four twos in one hand, whatever the fifth "
        "card."}},
      {"Five of a Kind",
       {"Five cards of one value, such as four kings and a wild card. It is",
        "only possible in the games with wild cards, Deuces Wild and Wild "
        "Poker."}}}},
    {nullptr,
     {{"Straight Flush",
       {"Five cards of consecutive values, all of one suit, such as the 5 to 9",
        "of hearts."}},
      {"Four of a Kind",
       {"Four cards of one value, such as four queens. In the wild game styles",
        "three cards of one value and a wild card make four of a kind too."}},
      {"Full House",
       {"Three of a kind and a pair together, such as three eights and two",
        "fours."}}}},
    {nullptr,
     {{"Flush", {"All five cards of one suit, in any order of values."}},
      {"Straight",
       {"Five cards of consecutive values in any suits. The ace ends a low",
        "straight, Ace to 5, or a high one, 10 to Ace; no straight runs on",
        "from the King to a 2."}},
      {"Three of a Kind",
       {"Three cards of one value, such as three sevens."}}}},
    {nullptr,
     {{"Two Pair",
       {"Two pairs of different values, such as two jacks and two fives."},
       NOTE_TWO_PAIR},
      {"Jacks or Better",
       {"A pair of jacks, queens, kings or aces. A lower pair does not pay."},
       NOTE_SINGLE_PAIR},
      {"Multiple Winners",
       {"A hand that fits several of these categories is paid by the one",
        "with the highest payout: a straight flush is never paid as a "
        "flush."}}}},
    {nullptr,
     {{"Game Styles",
       {"There are four styles of game, chosen at the main menu."}},
      {"Draw Poker", {"Plain draw poker, with no wild cards."}},
      {"Double Up Draw Poker",
       {"Played as Draw Poker, but after each win you may try to double your",
        "winnings. One card is shown face up and four face down, and you pick",
        "one of the face-down cards. If it is higher in value than the face-up",
        "card, your winnings are doubled; if it is lower, that hand's",
        "winnings are lost; equal cards are a standoff. Aces are high "
        "here."}}}},
    {nullptr,
     {{"Wild One Poker",
       {"A joker in the pack stands for any card you need. The best winning",
        "hand it can make is worked out for you automatically."}},
      {"Deuces Wild Poker",
       {"The four twos stand for any card you need, and the best winning",
        "hand they can make is worked out for you."},
       NOTE_DEUCES_LEAST}}},
    {nullptr,
     {{"Summary",
       {"At the end of a session its profit, or loss, in minutes is shown.",
        "The highest or the lowest profit of the month puts your name on the",
        "high score table. You may then play another session, perhaps in",
        "another style, which starts again at a profit of 0."}}}},
};

// The game styles in which the category pays nothing, as "A", "A and B"
// or "A, B and C"; empty when it pays in every one.
void games_not_paying(int rank, char* out, size_t len) {
  // Room for the case that no style pays the category, so the loop below cannot run past the end.
  int games[GAME_TYPES];
  int n = 0;
  for (int g = 0; g < GAME_TYPES; g++)
    if (pay_multiplier(static_cast<uint16_t>(g), static_cast<uint8_t>(rank)) ==
        0)
      games[n++] = g;
  // Leaves an empty text when n is 0, since the joining loop then does not run. The callers test
  // for it. It also means len must be at least 1.
  out[0] = '\0';
  size_t used = 0;
  for (int i = 0; i < n && used < len; i++) {
    // With three games the gaps are nothing, then ", ", then " and ", giving "A, B and C". With
    // two, the second is also the last and gets " and ".
    const char* gap = i == 0 ? "" : i == n - 1 ? " and " : ", ";
    // snprintf returns the length it wanted, not what fitted, so after a cut used can pass len.
    // The loop's used < len test then ends it before len - used could wrap round to a huge size.
    used += static_cast<size_t>(std::snprintf(out + used, len - used, "%s%s",
                                              gap, game_type_names[games[i]]));
  }
}

// The section's sentence on the pay tables (empty for none).
void pay_note_text(PayNote note, char* out, size_t len) {
  // Cleared first because several paths below return without writing, and the caller prints the
  // buffer whatever happened.
  out[0] = '\0';
  char games[80];
  const uint16_t deuces = GAME_DEUCES_WILD;
  switch (note) {
    case NOTE_NONE:
      return;
    case NOTE_ROYAL: {
      int natural = pay_multiplier(deuces, HAND_ROYAL_FLUSH);
      int wild = pay_multiplier(deuces, HAND_ROYAL_FLUSH_WITH_WILD);
      // Compared when the page is drawn, so the wording follows the pay table: equal payouts get
      // one number, different ones get both.
      if (natural == wild)
        std::snprintf(out, len,
                      "In Deuces Wild it pays %d times the wager with or "
                      "without a wild two.",
                      natural);
      else
        std::snprintf(out, len,
                      "In Deuces Wild it pays %d times the wager made without "
                      "a wild two, and %d times when it needs a wild two to "
                      "complete it.",
                      natural, wild);
      return;
    }
    case NOTE_TWO_PAIR:
      games_not_paying(HAND_TWO_PAIR, games, sizeof games);
      // When the category pays in each style the list is empty, and the sentence is dropped rather
      // than printed with a gap where the names belong.
      if (games[0])
        std::snprintf(out, len, "It is not a winning hand in %s.", games);
      return;
    case NOTE_SINGLE_PAIR:
      games_not_paying(HAND_JACKS_OR_BETTER, games, sizeof games);
      if (games[0])
        std::snprintf(out, len, "In %s no single pair pays.", games);
      return;
    case NOTE_DEUCES_LEAST:
      // Walks up from jacks or better and stops at the first rank with a payout. This relies on
      // the ranks being numbered from the weaker hand to the stronger: show_odds walks them
      // downwards for the same reason.
      for (int r = HAND_JACKS_OR_BETTER; r < HAND_RANKS; r++) {
        if (pay_multiplier(deuces, static_cast<uint8_t>(r)) == 0) continue;
        char name[sizeof hand_names[0]];
        // A copy, because the name is lower-cased to stand in mid-sentence while show_odds prints
        // the same table entry as it is.
        std::snprintf(name, sizeof name, "%s", hand_names[r]);
        for (char* c = name; *c; c++)
          if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
        std::snprintf(out, len,
                      "With four wild cards in the deck a hand must be %s or "
                      "better to pay.",
                      name);
        // Stops at the least paying hand; going on would overwrite the sentence with a better one.
        return;
      }
      // Reached when no rank from jacks or better up pays; the text stays empty.
      return;
  }
}

// Prints text in lines of at most 72 characters, broken at spaces.
void print_wrapped(const char* text) {
  enum { WIDTH = 72 };
  while (*text) {
    size_t len = std::strlen(text);
    // The rest of the text goes out whole when it is 72 characters or shorter.
    size_t cut = len;
    if (len > WIDTH) {
      // The search for a space starts at text[72], one past the widest line, so 72 characters
      // followed by a space are kept together. Otherwise it moves back to the space before the
      // word that does not fit.
      cut = WIDTH;
      while (cut > 0 && text[cut] != ' ') cut--;
      // No space was found, so the word is split at 72. With a cut of 0 the text would not advance
      // and the loop would not end.
      if (cut == 0) cut = WIDTH;
    }
    door_printf("%.*s\n\r", static_cast<int>(cut), text);
    // Moves past the printed part, then past the spaces at the break, so that the next line does
    // not start with a blank.
    text += cut;
    while (*text == ' ') text++;
  }
}

void draw_page(const Page& page) {
  door_cls();
  door_printf("\n\r");
  if (page.heading) {
    door_color(33);
    door_printf("%s\n\r\n\r", center_text(80, "%s", page.heading));
  }
  for (int s = 0; s < PAGE_SECTIONS; s++) {
    const Section& section = page.sections[s];
    // Unused sections come last in a page, so the first null title ends it.
    if (!section.title) break;
    // The blank line goes between sections, not after the last, where ask_more adds its own line
    // break.
    if (s > 0) door_printf("\n\r");
    door_color(32);
    door_printf("%s\n\r\n\r", section.title);
    door_color(36);
    for (int l = 0; l < SECTION_LINES && section.lines[l]; l++)
      door_printf("%s\n\r", section.lines[l]);
    // Holds the sentence before it is wrapped. The longer royal flush text is about 120
    // characters, so print_wrapped makes two lines of it, in the same cyan as the section's lines.
    char note[240];
    pay_note_text(section.note, note, sizeof note);
    print_wrapped(note);
  }
}

// The introduction after its first line (which names the product).
const char* const introduction[] = {
    "The rules and the payouts follow those of the poker machines of a",
    "real casino. At the main menu the numbers 1 to 4 choose the game type",
    "you play, and the letters A to D show the odds of each type: what a",
    "winning hand returns. Every hand is played for a wager of minutes,",
    "which you may change between hands. A winning hand is paid the odds",
    "of its type times your wager, and the winnings are added to your time",
    "online; a losing hand costs the wager.",
    "The next pages tell how a hand is dealt and drawn, and a description",
    "of each of the hands follows.",
};

// The name and credit texts come from the identity strings, so init_identity_strings must have run
// before this is drawn.
void draw_introduction() {
  door_cls();
  door_color(33);
  door_printf("\n\r\n\r%s\n\r",
              center_text(80, "%s V%s", id_product, id_version));
  door_color(34);
  door_printf("%s\n\r\n\r",
              center_text(80, "%s %s, %s", id_credit1, id_credit2, id_maker));
  door_color(36);
  door_printf("In %s you wager your BBS online time on a hand of Poker.\n\r",
              id_product);
  // Printed through "%s", so a percent sign added to the text would come out as it is.
  for (const char* line : introduction) door_printf("%s\n\r", line);
}

// About screen groups: a yellow heading and green lines, indented.
struct AboutGroup {
  const char* heading;
  // A group with one line has null as its second, which show_about skips.
  const char* lines[2];
};

const AboutGroup about_groups[] = {
    {"Licence", {"Free software, released under the MIT licence.", nullptr}},
    {"Source and Documentation",
     {"Its source and documentation come with it: README.md, docs/ and",
      "the manual page in the source distribution."}},
    {"Reporting a Problem",
     {"Tell your sysop. Sysops take it to whoever supplied the door, such",
      "as the maintainer of its package, with the lines of HOLDDRAW.LOG."}},
};

}  // namespace

// Returns Y, N or Enter. Enter counts as yes because show_instructions tests for N alone, whereas
// in the quit and option questions Enter means no.
uint8_t ask_more() {
  door_color(31);
  door_printf("\n\rMore [Yes/no] :");
  return read_choice("YN\r");
}

// Asks before each page of the table, so the nine pages bring eight questions and none follows the
// last. N returns at once to the caller, without the closing line or the key wait.
void show_instructions() {
  draw_introduction();
  for (const Page& page : pages) {
    if (ask_more() == 'N') return;
    draw_page(page);
  }
  door_printf("\n\r");
  door_color(36);
  door_printf(
      "I hope you enjoy playing %s as much as I enjoyed writing it.\n\r\n\r",
      id_product);
  door_color(31);
  door_printf("Press Any Key To Continue.");
  // The key is not looked at: whichever one door_getkey returns ends the screen.
  uint8_t key = 0;
  door_getkey(&key);
}

void show_about() {
  // Black is set before the clear because many terminals fill the cleared screen with the current
  // background.
  door_color(40);
  door_cls();
  // Column 5, row 3. The lines placed by door_gotoxy line up with the groups further down, which
  // are printed from column 1 and carry four spaces of their own.
  door_gotoxy(5, 3);
  door_color(33);
  door_printf("%s V%s", id_product, id_version);
  door_gotoxy(5, 5);
  door_printf("%s %s, %s", id_credit1, id_credit2, id_maker);
  door_gotoxy(5, 7);
  door_color(37);
  door_printf(
      "%s is a video poker door played for minutes of BBS time.\n\r\n\r",
      id_product);
  // From here the position follows from the line breaks, so a longer group pushes the later ones
  // and the key prompt down.
  for (const AboutGroup& group : about_groups) {
    door_color(33);
    door_printf("    %s\n\r\n\r", group.heading);
    door_color(32);
    for (const char* line : group.lines)
      if (line) door_printf("    %s\n\r", line);
    door_printf("\n\r");
  }
  door_color(37);
  door_printf("    Press Any Key.");
  uint8_t key = 0;
  door_getkey(&key);
}
