#include "platform/dos/dos_wildcard.h"

#include <gtest/gtest.h>

namespace zz::dos {
namespace {

struct WildcardCase {
  const char* name;
  const char* pattern;
  bool matches;
};

TEST(DosWildcard, MatchesNameAndExtensionApart) {
  const WildcardCase cases[] = {
      {"B00.BCK", "*.*", true},
      {"README", "*.*", true},
      {"a.b.c", "*.*", true},
      {"README", "*", true},
      {"B00.BCK", "*", false},  // '*' alone means no extension
      {"b00.bck", "B00.BCK", true},
      {"B00.BCK", "b00.bck", true},
      {"B00.BCK", "B00", false},
      {"B00", "B00.", true},
      {"PROG1.H", "*.H", true},
      {"PROG1.HPP", "*.H", false},
      {"PROG1.H", "P*.H", true},
      {"XPROG.H", "P*.H", false},
      {"PROG1.H", "P*X.H", true},  // characters after '*' are ignored
      {"A.H", "A?.H", true},       // '?' matches nothing at the part's end
      {"AB.H", "A?.H", true},
      {"ABC.H", "A?.H", false},
      {"AB", "A??B", false},  // but not in the middle
      {"ABCB", "A??B", true},
      {"F.C", "F.?", true},
      {"F", "F.?", true},
      {"F.CC", "F.?", false},
      {"F.CPP", "F.C*", true},
      {"a.b.c", "A.B.*", true},  // the last dot splits
      {"a.b.c", "A.*", false},
      {".hidden", "*.*", true},
      {"\x94" "L.TXT", "\x94" "l.txt", true},  // bytes above 0x7F compare exactly
      {"\x99" "L.TXT", "\x94" "L.TXT", false},
  };
  for (const WildcardCase& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.name, c.pattern), c.matches)
        << "name " << c.name << " pattern " << c.pattern;
  }
}

TEST(DosWildcard, TellsPatternsFromNames) {
  EXPECT_TRUE(HasWildcards("*.H"));
  EXPECT_TRUE(HasWildcards("A?.H"));
  EXPECT_FALSE(HasWildcards("A:\\DIR\\NAME.H"));
}

}  // namespace
}  // namespace zz::dos
