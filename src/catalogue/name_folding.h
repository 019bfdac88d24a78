// How chip and manufacturer names are compared: ASCII case folded to upper
// case, byte by byte. Shared by libpellora (its search and duplicate checks)
// and the core (lookups and listings past the library's limits), header-only
// so both sides fold alike without linking each other.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace pellora {

inline char FoldChar(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

inline std::string FoldName(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = FoldChar(c);
  return out;
}

inline bool SameNameFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldChar(x) == FoldChar(y); });
}

}  // namespace pellora
