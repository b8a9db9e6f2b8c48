/*
 * Maps the four-character telegram codes to their numbers and back-end lookups to one constant
 * table. Searches run row by row, since the rows are not sorted by number. The unsolicited codes
 * are the tail of that table, so the dispatch of received telegrams searches only those rows.
 */
#include "link/telegram_codes.h"

#include <array>
#include <cstring>

namespace zz {

namespace {

constexpr std::array<TelegramCode, kTelegramCodeCount> kCodes = {{
    {0, "A_LG"},
    {1, "A_LO"},
    {81, "T_OK"},
    {82, "T_ER"},
    {83, "T_BD"},
    {84, "T_WT"},
    {2, "R_VR"},
    {3, "R_PR"},
    {10, "R_DI"},
    {11, "R_FI"},
    {12, "R_DR"},
    {5, "R_MB"},
    {6, "R_MP"},
    {7, "R_DT"},
    {8, "R_LB"},
    {9, "R_RS"},
    {13, "R_FL"},
    {14, "R_NC"},
    {4, "R_ST"},
    {19, "R_SS"},
    {22, "R_SP"},
    {20, "R_SW"},
    {21, "R_SE"},
    {15, "R_WD"},
    {16, "R_PD"},
    {18, "R_CD"},
    {17, "R_FO"},
    {23, "R_SD"},
    {24, "R_ER"},
    {25, "R_TB"},
    {26, "S_VR"},
    {27, "S_PR"},
    {34, "S_DI"},
    {35, "S_DR"},
    {29, "S_MB"},
    {30, "S_MP"},
    {31, "S_DT"},
    {32, "S_LB"},
    {33, "S_RS"},
    {36, "S_FL"},
    {37, "S_NC"},
    {28, "S_ST"},
    {42, "S_SS"},
    {45, "S_SP"},
    {43, "S_SW"},
    {44, "S_SE"},
    {38, "S_WD"},
    {39, "S_PD"},
    {40, "S_FO"},
    {46, "S_SD"},
    {48, "S_TB"},
    {49, "C_ST"},
    {51, "C_SM"},
    {52, "C_DT"},
    {53, "C_FD"},
    {54, "C_FR"},
    {55, "C_FC"},
    {56, "C_FA"},
    {60, "C_FL"},
    {61, "C_NC"},
    {62, "C_CN"},
    {57, "C_DC"},
    {58, "C_DD"},
    {59, "C_DM"},
    {63, "C_EK"},
    {64, "C_LK"},
    {65, "C_RM"},
    {66, "C_RP"},
    {67, "C_RC"},
    {68, "C_TP"},
    {69, "C_TC"},
    {70, "M_SC"},
    {71, "M_LB"},
    {72, "M_TC"},
    {73, "M_CR"},
    {74, "M_DR"},
    {78, "X_PC"},
    {79, "X_OK"},
    {80, "X_ER"},
    {77, "M_RI"},
    {75, "M_TT"},
    {76, "M_TD"},
}};

// The M and X group closes the table.
constexpr size_t kUnsolicitedStart = kTelegramCodeCount - kUnsolicitedCodeCount;

}  // namespace

std::span<const TelegramCode> TelegramCodes() { return kCodes; }

std::span<const TelegramCode> UnsolicitedTelegramCodes() {
  return std::span<const TelegramCode>(kCodes).subspan(kUnsolicitedStart);
}

std::optional<uint16_t> FindUnsolicitedCode(std::span<const uint8_t> telegram) {
  // The comparison reads four bytes and received data has no terminator, so shorter telegrams are
  // turned away first. "M_TD" with data behind it gives 76.
  if (telegram.size() < 4) return std::nullopt;
  for (const TelegramCode& entry : UnsolicitedTelegramCodes()) {
    if (std::memcmp(entry.text, telegram.data(), 4) == 0) return entry.number;
  }
  return std::nullopt;
}

// The optional keeps "not found" apart from number 0, which belongs to "A_LG".
std::optional<uint16_t> TelegramCodeNumber(std::string_view code) {
  for (const TelegramCode& entry : kCodes) {
    if (entry.code() == code) return entry.number;
  }
  return std::nullopt;
}

}  // namespace zz
