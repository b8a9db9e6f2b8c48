/*
 * Checks target names built from patterns against a table of cases, and path matching with single
 * calls that cover both the accepted and the refused side of each rule.
 */
#include "operations/name_patterns.h"

#include <gtest/gtest.h>

namespace zz {
namespace {

// Base name and extension follow the pattern separately: "PROG1.H" under "N?W*.?X" puts N over P,
// keeps R, puts W over O and keeps "G1", then keeps H and appends X, giving "NRWG1.HX".
TEST(ApplyNamePattern, BuildsTargetNamesFromThePattern) {
  struct Case {
    const char* found;
    const char* pattern;
    const char* out;
  } cases[] = {
      {"PROG1.H", "X*.H", "XROG1.H"},   {"PROG1.H", "*.BAK", "PROG1.BAK"},
      {"PROG1.H", "????.*", "PROG.H"},  {"PROG1.H", "*", "PROG1."},
      {"PROG1.H", "", "PROG1.H"},       {"PROG1.H", "FIXED.TXT", "FIXED.TXT"},
      {"AB.H", "????????.H", "AB.H"},   {"A.TXT", "*.??", "A.TX"},
      {"A.TXT", "*.????", "A.TXT"},     {"NOEXT", "*.H", "NOEXT.H"},
      {"PROG1.H", "*.*", "PROG1.H"},    {"PROG1.H", "N?W*.?X", "NRWG1.HX"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyNamePattern(c.found, c.pattern), c.out) << c.found << " " << c.pattern;
  }
}

TEST(MatchExtractName, ComparesWholePathsOrExtensionsIgnoringCase) {
  EXPECT_TRUE(MatchExtractName("QMX:\\PROG\\3211293.H", "qmx:\\prog\\3211293.h"));
  EXPECT_FALSE(MatchExtractName("QMX:\\PROG\\3211293.H", "QMX:\\PROG\\3211293"));
  EXPECT_TRUE(MatchExtractName("QMX:\\A.h", "*.H"));
  EXPECT_FALSE(MatchExtractName("QMX:\\A.HH", "*.H"));
  // A path without a dot has no extension, so even an empty one asked for does not match.
  EXPECT_FALSE(MatchExtractName("QMX:\\NODOT", "*."));
  // The text after the path's first dot is compared, dotted directories included.
  EXPECT_FALSE(MatchExtractName("QMX:\\D.X\\A.H", "*.H"));
  // Only a-z fold: CP437 umlauts keep their case.
  EXPECT_FALSE(MatchExtractName("QMX:\\\x84.H", "QMX:\\\x8E.H"));
}

}  // namespace
}  // namespace zz
