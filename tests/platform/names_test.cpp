// Finding a BBS file whose name is written in another case: the exact name
// first, else the one entry that matches ignoring case; several or none
// find nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbs/bbs_fixture.h"
#include "platform/platform.h"

using bbs_test::ScratchDir;
using bbs_test::write_file;

namespace {

TEST(Names, OneMatchIgnoringCaseIsFound) {
  struct Case {
    const char* what;
    std::vector<std::string> present;
    const char* asked;
    const char* found;  // null: nothing found
  } cases[] = {
      {"exact", {"DOOR32.SYS"}, "DOOR32.SYS", "DOOR32.SYS"},
      {"lower case on disk", {"door32.sys"}, "DOOR32.SYS", "door32.sys"},
      {"upper case on disk", {"DORINFO1.DEF"}, "dorinfo1.def", "DORINFO1.DEF"},
      {"exact wins over variants",
       {"door32.sys", "DOOR32.SYS", "Door32.Sys"},
       "DOOR32.SYS",
       "DOOR32.SYS"},
      {"two variants refused",
       {"door32.sys", "Door32.Sys"},
       "DOOR32.SYS",
       nullptr},
      {"none", {"door32.txt", "DOOR32"}, "DOOR32.SYS", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    for (const std::string& name : c.present) write_file(dir.file(name), "x");
    // As a full path and as a name in the current directory.
    for (const std::string& prefix : {dir.path() + "/", std::string()}) {
      std::string asked = prefix + c.asked;
      char found[256] = "";
      int rc = find_name_any_case(asked.c_str(), found, sizeof found);
      if (c.found == nullptr) {
        EXPECT_EQ(rc, 1) << found;
      } else {
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(std::string(found), prefix + c.found);
      }
    }
  }
}

TEST(Names, AMissingDirectoryFindsNothing) {
  char found[256] = "";
  EXPECT_EQ(find_name_any_case("/nonexistent-holddraw/DOOR32.SYS", found,
                               sizeof found),
            1);
  EXPECT_EQ(find_name_any_case("/tmp/", found, sizeof found), 1);
}

}  // namespace
