/*
 * Checks the result texts from three sides: sampled codes against literal code page 437 bytes, the
 * edges of the gaps for empty results, and a count over the whole 16-bit range that notices an
 * entry added or lost outside the samples.
 */
#include "common/result_text.h"

#include <gtest/gtest.h>

#include "charset/cp437.h"

namespace zz {
namespace {

TEST(ResultTextTest, TextsAreTheTablesInCodePage437) {
  struct Case {
    ResultCode code;
    const char* cp437;
  };
  // Some literals are split because a hex escape takes in every hex digit that follows: without
  // the break, the b of "bertragung" would become part of \x81. Where the next letter is s or g,
  // no split is needed.
  const Case cases[] = {
      {1, "Allgemeiner Timeout"},
      {2, "Zeichen\x81" "bertragung ohne ENQ"},
      {5, "Block zu gro\xE1"},
      {8, "QMX antwortet nicht"},
      {11, "Fehlerhafte \x9A" "bertragung (drei Versuche)"},
      {13, "Schnittstelle noch nicht ge\x94" "ffnet"},
      {17, "Message noch nicht quittiert"},
      {20, "Formatfehler"},
      {24, "vom Benutzer abgebrochen"},
      {30, "Falsches Passwort"},
      {35, "Dateityp nicht zul\x84ssig"},
      {44, "Tastenemulation nicht zul\x84ssig (QMX Tastatur nicht gesperrt)"},
      {55, "Verzeichnis nicht vorhanden"},
      {65, "Bin\x84rcode auf Steuerung nicht aktuell"},
      {100, "Datei kann nicht angelegt werden"},
      {101, "Nicht gen\x81gend Speicher"},
      {103, "Telegramm nicht erwartet"},
      {111, "\x9A" "bertragung abgebrochen"},
      {112, "Daten\x81" "berlauf Oszilloskop"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResultText(c.code), c.cp437) << c.code;
  EXPECT_EQ(ResultText(kResultAborted), ResultText(111));
}

TEST(ResultTextTest, CodesWithoutTextGiveNone) {
  for (ResultCode code : {0, 18, 19, 25, 29, 56, 64, 66, 99, 109, 113, 199, 200, 255, 65535}) {
    EXPECT_TRUE(ResultText(static_cast<ResultCode>(code)).empty()) << code;
  }
}

TEST(ResultTextTest, ExactlySixtyOneCodesHaveText) {
  int withText = 0;
  // The counter is an int because a 16-bit one would wrap from 65535 to 0 and never end the loop.
  for (int code = 0; code <= 0xFFFF; ++code) {
    withText += !ResultText(static_cast<ResultCode>(code)).empty();
  }
  EXPECT_EQ(withText, 61);
}

}  // namespace
}  // namespace zz
