#include "core/common/text.h"

#include <cstdarg>
#include <cstdio>

namespace brenvo {

const CaptionRow* FindCaption(std::span<const CaptionRow> rows, int id) {
  for (const CaptionRow& row : rows) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

std::string Format(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<std::size_t>(n));
    std::vsnprintf(out.data(), out.size() + 1, format, args);
  }
  va_end(args);
  return out;
}

}  // namespace brenvo
