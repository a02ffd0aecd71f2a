// Keys and signatures: a packet signed by a member verifies with its
// public key only, any changed byte breaks it, and the secret key file is
// made 0600, never replaced, and refused when others may read it or when
// it is a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bbs/bbs.h"
#include "league/league_fixture.h"

namespace {

TEST(LeagueKeys, SignaturesVerifyOnlyWithTheSendersKey) {
  uint8_t pub[LEAGUE_KEY_SIZE], seed[LEAGUE_KEY_SIZE];
  uint8_t other_pub[LEAGUE_KEY_SIZE], other_seed[LEAGUE_KEY_SIZE];
  ASSERT_EQ(league_keypair(pub, seed), 0);
  ASSERT_EQ(league_keypair(other_pub, other_seed), 0);
  uint8_t again[LEAGUE_KEY_SIZE];
  // The public key can be worked out again from the seed alone; the key file tests below rely on
  // this to compare keys.
  ASSERT_EQ(league_public_key(seed, again), 0);
  EXPECT_EQ(std::memcmp(again, pub, sizeof pub), 0);

  std::string body = league_test::written(*league_test::scores(2, 7));
  // Points into body, so body must stay unchanged from here on; packet and raised are copies for
  // that reason.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(body.data());
  uint8_t sig[LEAGUE_SIGNATURE_SIZE];
  league_sign(seed, bytes, body.size(), sig);
  EXPECT_TRUE(league_verify(pub, bytes, body.size(), sig));
  EXPECT_FALSE(league_verify(other_pub, bytes, body.size(), sig));
  // Signing the whole packet text: the packet as read back checks too.
  std::string packet = body;
  // Makes room behind the body for the signature line. The append returns the packet's full
  // length, and the second resize cuts off the unused rest of the 200 bytes.
  packet.resize(body.size() + 200);
  packet.resize(
      league_append_signature(packet.data(), body.size(), packet.size(), sig));
  auto doc = league_test::new_doc(0);
  std::string why;
  ASSERT_EQ(league_test::parse(packet, doc.get(), &why), 0) << why;
  // The signature was made over the body alone, so this holds only if the parser's signed_len
  // stops where the body ended, before the signature line.
  EXPECT_TRUE(league_verify(pub,
                            reinterpret_cast<const uint8_t*>(packet.data()),
                            doc->signed_len, doc->signature));
  // A profit raised by one minute, or a truncated body.
  std::string raised = body;
  // Finds Alice's profit from the fixture's scores. at is the tab, at + 1 the 4 and at + 2 the 0,
  // so the change below turns 40 into 41 and keeps the length.
  size_t at = raised.find("\t40\t");
  ASSERT_NE(at, std::string::npos);
  raised[at + 2] = '1';
  EXPECT_FALSE(league_verify(pub,
                             reinterpret_cast<const uint8_t*>(raised.data()),
                             raised.size(), sig));
  EXPECT_FALSE(league_verify(pub, bytes, body.size() - 1, sig));
  // Flips a single bit of the signature over an unchanged body. This comes last because the checks
  // above share sig.
  sig[5] ^= 1;
  EXPECT_FALSE(league_verify(pub, bytes, body.size(), sig));
}

// Gives each test an empty directory of its own and points the global settings' door path at it,
// so no key file is left over from another test.
class LeagueKeyFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/holddraw-league-key-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    settings_reset();
    std::snprintf(settings.door_path, sizeof settings.door_path, "%s/",
                  dir_.c_str());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(LeagueKeyFile, MadePrivateReadBackAndNeverReplaced) {
  std::string path = dir_ + "/league.key";
  uint8_t pub[LEAGUE_KEY_SIZE];
  char why[600];
  ASSERT_EQ(league_write_secret(path.c_str(), pub, why, sizeof why), 0) << why;
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions to compare.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  uint8_t seed[LEAGUE_KEY_SIZE], derived[LEAGUE_KEY_SIZE];
  ASSERT_EQ(league_read_secret(path.c_str(), seed, why, sizeof why), 0) << why;
  // Links the two results of the write: the seed in the file must belong to the public key handed
  // back in pub.
  ASSERT_EQ(league_public_key(seed, derived), 0);
  EXPECT_EQ(std::memcmp(derived, pub, sizeof pub), 0);
  uint8_t pub2[LEAGUE_KEY_SIZE];
  EXPECT_EQ(league_write_secret(path.c_str(), pub2, why, sizeof why), 1);
  EXPECT_NE(std::string(why).find("never replaced"), std::string::npos) << why;
  // A refusal alone would not show that the file was left as it was, so the seed is read again and
  // compared with the first.
  uint8_t seed2[LEAGUE_KEY_SIZE];
  ASSERT_EQ(league_read_secret(path.c_str(), seed2, why, sizeof why), 0);
  EXPECT_EQ(std::memcmp(seed, seed2, sizeof seed), 0);
}

TEST_F(LeagueKeyFile, RefusedWhenOthersMayReadItOrWhenItIsALink) {
  std::string path = dir_ + "/league.key";
  uint8_t pub[LEAGUE_KEY_SIZE], seed[LEAGUE_KEY_SIZE];
  char why[600];
  ASSERT_EQ(league_write_secret(path.c_str(), pub, why, sizeof why), 0) << why;
  // Each mode lets the group or others read: 0640 and 0660 the group, 0604 and the last one (0704)
  // others, 0644 both. The owner can still read the file in all of them, so the refusal comes from
  // looking at the mode, not from a failed open.
  const mode_t refused[] = {0640, 0604, 0660, 0644, 0700 | 0004};
  for (mode_t m : refused) {
    ASSERT_EQ(chmod(path.c_str(), m), 0);
    EXPECT_EQ(league_read_secret(path.c_str(), seed, why, sizeof why), 1) << m;
    EXPECT_NE(std::string(why).find("readable by others"), std::string::npos)
        << why;
  }
  // Stricter than 0600 is accepted: the rule is that nobody else may read, not one exact mode.
  ASSERT_EQ(chmod(path.c_str(), 0400), 0);
  EXPECT_EQ(league_read_secret(path.c_str(), seed, why, sizeof why), 0) << why;
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  // The link's target was just read without trouble by its own path, so the link itself is the
  // reason for the refusal.
  std::string link = dir_ + "/link.key";
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  EXPECT_EQ(league_read_secret(link.c_str(), seed, why, sizeof why), 1);
  EXPECT_NE(std::string(why).find("link"), std::string::npos) << why;
  // A good key file with one line added. Appending keeps its private mode, so it is refused for
  // its content.
  std::string junk = dir_ + "/junk.key";
  ASSERT_EQ(league_write_secret(junk.c_str(), pub, why, sizeof why), 0);
  FILE* f = std::fopen(junk.c_str(), "ab");
  std::fputs("more\n", f);
  std::fclose(f);
  EXPECT_EQ(league_read_secret(junk.c_str(), seed, why, sizeof why), 1);
  EXPECT_NE(std::string(why).find("not a league secret key"),
            std::string::npos);
}

}  // namespace
