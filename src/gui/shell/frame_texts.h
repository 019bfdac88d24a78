// The main frame's text tables: the menu relabel table (kind 0 a top-level
// title, kind 1 an item of that title's drop-down, by position), the toolbar
// order, the toolbar tooltips and the status-bar prompts of every command.
#pragma once

#include <span>

#include "core/common/text.h"

namespace brenvo::gui {

struct MenuRelabelRow {
  int kind;      // 0 top-level title, 1 drop-down item
  int position;  // top-level position
  int sub;       // position inside the drop-down (separators count)
  int id;        // command id of the item (0 for a title)
  const char* zh;
  const char* en;
};

// The 43 rows applied on every language switch.
std::span<const MenuRelabelRow> MenuRelabelTable();

// Items the relabel table does not reach but that still speak both
// languages: the language menu's title and its English item.
inline constexpr int kLanguageMenuPosition = 6;
inline constexpr Bilingual kLanguageMenuTitle{"语言(&L)", "Language(&L)"};
inline constexpr Bilingual kEnglishItem{"English", "English"};

// Toolbar order: 25 entries, 0 for a separator.
std::span<const int> ToolbarLayout();

// Tooltip of a toolbar button; an empty pair for ids without one.
Bilingual ToolTipText(int id);
// Status-bar prompt of a command; an empty pair when it has none.
Bilingual StatusTipText(int id);

}  // namespace brenvo::gui
