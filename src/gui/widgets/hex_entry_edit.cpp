#include "gui/widgets/hex_entry_edit.h"

#include <QValidator>

#include "core/shell/view_rules.h"

namespace brenvo::gui {
namespace {

// Fixes up what is typed or pasted: drops every character that is not a
// hexadecimal digit and upper-cases the rest, so the field never holds
// anything else (a paste of "0x1f" becomes "01F").
class HexDigitsValidator : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& input, int& position) const override {
    QString kept;
    int kept_before_cursor = 0;
    for (int i = 0; i < input.size(); ++i) {
      const char16_t c = input.at(i).unicode();
      const auto digit = FilterHexKey(c < 0x80 ? static_cast<char>(c) : '\0');
      if (!digit) continue;
      kept.append(QLatin1Char(*digit));
      if (i < position) ++kept_before_cursor;
    }
    if (kept.size() > CHexEntryEdit::kMaxDigits) return Invalid;
    input = kept;
    position = kept_before_cursor;
    return Acceptable;
  }
};

}  // namespace

CHexEntryEdit::CHexEntryEdit(QWidget* parent) : QLineEdit(parent) {
  setMaxLength(kMaxDigits);
  setValidator(new HexDigitsValidator(this));
}

std::optional<std::uint32_t> CHexEntryEdit::Value() const {
  if (text().isEmpty()) return std::nullopt;
  bool ok = false;
  const std::uint32_t value = text().toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  return value;
}

void CHexEntryEdit::SetValue(std::uint32_t value) {
  setText(QString::number(value, 16).toUpper());
}

}  // namespace brenvo::gui
