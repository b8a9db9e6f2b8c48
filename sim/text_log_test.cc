/*
 * Checks when TextLog's lines reach the file, by writing through a stream buffer that shows a
 * reader only flushed text. The same calls run with and without holding, and a counter replaces
 * the clock, so the stamps t1 to t4 show the order in which they were taken.
 */
#include "sim/text_log.h"

#include <gtest/gtest.h>

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace zz::sim {
namespace {

// A file as a reader sees it: only what the stream has flushed.
class FlushedText final : public std::streambuf {
 public:
  const std::string& text() const { return flushed_; }

 protected:
  // No put area is ever set, so each single character put to the stream arrives here.
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) pending_ += traits_type::to_char_type(c);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<size_t>(n));
    return n;
  }
  // Flushing the stream ends up here; until then the text stays in pending_, unseen by text().
  int sync() override {
    flushed_ += pending_;
    pending_.clear();
    return 0;
  }

 private:
  std::string pending_;
  std::string flushed_;
};

TEST(TextLogTest, HeldTelegramLinesWaitForTheFlushOrTheNextNoteAndKeepTheirStamps) {
  const std::vector<uint8_t> ok = {'T', '_', 'O', 'K'};
  for (const bool hold : {false, true}) {
    SCOPED_TRACE(hold ? "held" : "written at once");
    FlushedText file;
    std::ostream out(&file);
    int stamps = 0;
    TextLog log(out, [&] { return "t" + std::to_string(++stamps); });
    if (hold) log.HoldTelegramLines();
    log.Telegram(true, ok);
    log.Telegram(false, ok);
    // Read before any Flush: without holding, Telegram itself must have flushed both lines.
    EXPECT_EQ(file.text(), hold ? "" : "t1 PC   T_OK 4 bytes\nt2 QMX  T_OK 4 bytes\n");
    log.Flush();
    EXPECT_EQ(file.text(), "t1 PC   T_OK 4 bytes\nt2 QMX  T_OK 4 bytes\n");
    log.Telegram(true, ok);
    log.Note("reset");
    // No Flush precedes this check: the note itself must bring out the held t3 line, ahead of its
    // own t4.
    EXPECT_EQ(file.text(),
              "t1 PC   T_OK 4 bytes\nt2 QMX  T_OK 4 bytes\nt3 PC   T_OK 4 bytes\nt4 ---- reset\n");
  }
}

}  // namespace
}  // namespace zz::sim
