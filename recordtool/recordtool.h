// The sysop's records tool, holddraw-records: shows the shared game record
// as text or JSON, takes a player out of the tables, starts the month again
// and rewrites the bulletins, all through the door's own records code
// (records/records.h) and under its update lock.  This header is the map of
// recordtool/; the entry in main.cpp only hands over to records_main.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

/* cli.cpp: the command line, the configuration and the commands */

// Runs holddraw-records with argv: CONFIG COMMAND [ARG].  Returns the exit
// code: 0 done, 2 a bad command line, 3 a remove that found nothing held
// by the name (nothing written).  A file that cannot be used ends the
// process at once with exit code 1, its name and the reason on err.
int records_main(int argc, char** argv, FILE* out, FILE* err);
void records_usage(FILE* out);

/* text.cpp: texts from the record for a UTF-8 terminal or a script */

// A text field of the record as shown (control bytes as spaces, cut at
// the field) converted from CP437 to UTF-8.  Returns the characters it
// holds (CP437 bytes), for padding columns.
size_t field_utf8(const char* field, size_t size, char* out, size_t out_len);

/* show.cpp: the record as plain text */

// The month's tables (every ranked place), the all-time records, the last
// royal flush and the profit totals, dates with four-digit years.
void print_records(FILE* out, const char* data_path);

/* json.cpp: the record as one JSON document */

// The whole record in the shape the manual page documents.
void print_json(FILE* out);

/* remove.cpp: taking a player out of the tables and records */

// Takes every place and record held by name out of both monthly tables,
// the all-time records and the last royal flush of game_data, printing
// each on out; the profit totals stay.  The name is taken with "F-" in
// front when fake is set and cut to the record's field as the door cuts
// it, and matches every stored name equal to it but for the case of
// letters and trailing blanks (caller_names_match); a UTF-8 name also
// matches its CP437 form.  Each stored name taken is printed first, quoted.
// Returns how many places and records were taken out.
int remove_player(const char* name, int fake, FILE* out);
