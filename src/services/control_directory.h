// The listing of the control's current directory.
//
//   R_DR  "R_DR", and the byte 0x01 when the control has feature flag 0x10
//   then  S_DR blocks, each answered by T_OK, until T_FD. An S_DR carries records back
//         to back, unaligned:
//           0  size, u32 big-endian
//           4  time stamp, u32 big-endian, seconds since 1970-01-01 00:00 (0: none)
//           8  attributes, u32 big-endian
//          12  name, NUL-terminated
//
// The list is kept in ascending byte order of the names; "." is never stored, and a
// name equal to a stored one goes in front of it. Inserting costs a logarithmic search,
// so that directories of many thousand files read in linear time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "common/result_code.h"

namespace zz {

struct ControlDirectoryEntry {
  std::string name;
  uint32_t size = 0;
  uint16_t date = 0;  // DOS date, 0 without a time stamp
  uint16_t time = 0;  // DOS time, 0 without a time stamp
  uint32_t attributes = 0;
};

// One directory record as it arrives, numbers in host order.
struct ControlDirectoryRecord {
  std::string_view name;
  uint32_t size = 0;
  uint32_t timeStamp = 0;
  uint32_t attributes = 0;
};

class ControlDirectoryList {
 public:
  // 0; 1 out of memory.
  int Insert(const ControlDirectoryRecord& record);
  void Free() { entries_.clear(); }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }

  class Iterator {
   public:
    using Inner = std::multimap<std::string, ControlDirectoryEntry>::const_iterator;
    explicit Iterator(Inner inner) : inner_(inner) {}
    const ControlDirectoryEntry& operator*() const { return inner_->second; }
    const ControlDirectoryEntry* operator->() const { return &inner_->second; }
    Iterator& operator++() {
      ++inner_;
      return *this;
    }
    bool operator==(const Iterator&) const = default;

   private:
    Inner inner_;
  };
  Iterator begin() const { return Iterator(entries_.begin()); }
  Iterator end() const { return Iterator(entries_.end()); }

 private:
  std::multimap<std::string, ControlDirectoryEntry> entries_;
};

// Reads the current directory into `list` (added to what it holds). `count` and `total`
// get the number of records (also ".") and the sum of their sizes; an empty directory
// leaves both as they were. Results: 0; 101 out of memory and 111 Escape after a block
// (the control is told with T_BD, the entries so far stay); 18 a block whose records
// do not end exactly at its end, damaged on the line, and 21 a telegram that is no
// listing (both told with T_BD 20); or the exchange's result. 18, like a link failure,
// is worth asking again.
ResultCode ReadControlDirectory(ControlDirectoryList& list, uint16_t& count, uint32_t& total);

// The DOS date and time of a time stamp in seconds since 1970 (taken as UTC).
void DosDateTimeOf(uint32_t timeStamp, uint16_t& date, uint16_t& time);

}  // namespace zz
