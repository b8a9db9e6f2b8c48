// Texts from the control come in ISO 8859-1; the program's texts are code page 437.
// The accented letters of the ranges C0h..CFh, D1h..D6h, E0h..EFh and F1h..F6h, and
// ° and µ, become the same letters in code page 850. Where code page 437 has the
// letter (Ä, Ö, é, ñ, ...) it sits at the same place there; the letters 437 lacks (À,
// Ã, Ò, ã, ...) keep their 850 place and show as other characters. Every other byte
// is kept as it is, Ü, ü and ß (DCh, FCh, DFh) among them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zz {

uint8_t ConvertControlChar(uint8_t latin1);

// Converts a NUL-terminated text in place, up to its NUL.
void ConvertControlText(char* text);
// Converts every byte of `text` (for texts held with their length).
void ConvertControlText(std::span<char> text);

}  // namespace zz
