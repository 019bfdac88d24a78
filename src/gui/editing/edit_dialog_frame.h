// What the small modal dialogs of the hex editor share: the OK and Cancel
// buttons with their control ids and captions, and the way an address field
// is read (an empty field counts as 0, as a blank entry always has).
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

#include "core/common/text.h"

class QBoxLayout;

namespace brenvo::gui {

class CHexEntryEdit;

inline constexpr int kOkButtonId = 1;
inline constexpr int kCancelButtonId = 2;

inline constexpr CaptionRow kOkCaption{kOkButtonId, "确定", "OK"};
inline constexpr CaptionRow kCancelCaption{kCancelButtonId, "取消", "Cancel"};

// Adds the OK (default) and Cancel buttons to `layout`. OK calls `on_ok`,
// which decides whether the dialog closes; Cancel rejects.
void AddOkCancel(QDialog* dialog, QBoxLayout* layout, std::function<void()> on_ok);

// The field's value; 0 for an empty field.
std::uint32_t FieldValue(const CHexEntryEdit* field);

// "%.8X" of `value`, as the address fields show a number.
QString Hex8(std::uint32_t value);

}  // namespace brenvo::gui
