// Every user-visible text is a Chinese/English pair chosen when it is shown:
// LanguageFlag 1 means Chinese, every other value English. Dialogs and menus
// take their captions from tables of {control id, Chinese, English} rows.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace brenvo {

struct Bilingual {
  const char* zh;
  const char* en;
};

inline constexpr std::int32_t kLanguageChinese = 1;
inline constexpr std::int32_t kLanguageEnglish = 0;

inline bool IsChinese(std::int32_t language_flag) { return language_flag == kLanguageChinese; }

inline const char* Pick(const Bilingual& text, std::int32_t language_flag) {
  return IsChinese(language_flag) ? text.zh : text.en;
}

struct CaptionRow {
  int id;
  const char* zh;
  const char* en;
};

// Applies a caption table: `set(id, text)` returns false when the window has no
// control with that id, which is simply skipped.
template <class Setter>
int ApplyCaptions(std::span<const CaptionRow> rows, std::int32_t language_flag, Setter&& set) {
  int applied = 0;
  for (const CaptionRow& row : rows) {
    if (set(row.id, IsChinese(language_flag) ? row.zh : row.en)) ++applied;
  }
  return applied;
}

// Looks a row up by id; nullptr when the table has none.
const CaptionRow* FindCaption(std::span<const CaptionRow> rows, int id);

// printf-style formatting into a std::string; the system's own texts are
// printf formats ("Read Error Code:(%d)!"), so they are kept verbatim.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace brenvo
