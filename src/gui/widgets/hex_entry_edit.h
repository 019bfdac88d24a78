// A line edit for hexadecimal numbers: keys other than 0-9, A-F, a-f and the
// editing keys are dropped as they are typed, a-f become upper case, and at
// most eight characters fit (a 32-bit value).
#pragma once

#include <QLineEdit>
#include <cstdint>
#include <optional>

namespace brenvo::gui {

class CHexEntryEdit : public QLineEdit {
  Q_OBJECT

 public:
  static constexpr int kMaxDigits = 8;

  explicit CHexEntryEdit(QWidget* parent = nullptr);

  // The value typed; nullopt for an empty field.
  std::optional<std::uint32_t> Value() const;
  // Shows `value` in upper-case hexadecimal without leading zeros.
  void SetValue(std::uint32_t value);
};

}  // namespace brenvo::gui
