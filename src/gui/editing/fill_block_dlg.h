// The fill dialog: the region (code, data, or the third area: encryption
// table or user row), start and end addresses in the units of the hex view, a
// value of up to eight hexadecimal digits and the pattern that repeats its
// low one to four bytes (or random bytes). It starts from the active area and
// the selected block; OK runs FillBlock, and any refusal keeps it open.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

#include "core/buffers/edit_commands.h"
#include "core/common/notifier.h"
#include "core/workbench.h"

class QButtonGroup;
class QRadioButton;

namespace brenvo::gui {

class CHexEntryEdit;

class CFillBlockDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 160;
  static constexpr int kStartId = 1103;
  static constexpr int kEndId = 1104;
  static constexpr int kValueId = 1105;
  static constexpr int kCodeRadioId = 1106;
  static constexpr int kDataRadioId = 1107;
  static constexpr int kThirdRadioId = 1108;
  static constexpr int kRegionGroupId = 1109;
  static constexpr int kPatternGroupId = 1110;
  static constexpr int kStartLabelId = 1191;
  static constexpr int kEndLabelId = 1192;
  static constexpr int kValueLabelId = 1193;
  // The pattern radios carry the pattern codes FillBlock takes.
  static constexpr int kOneByteId = kFillOneByte;
  static constexpr int kTwoBytesId = kFillTwoBytes;
  static constexpr int kThreeBytesId = kFillThreeBytes;
  static constexpr int kFourBytesId = kFillFourBytes;
  static constexpr int kRandomId = kFillRandom;

  // `tick_count` seeds the random pattern when OK is pressed.
  CFillBlockDlg(Workbench& workbench, const HexEditorState& state, Notifier& notifier,
                std::function<std::uint32_t()> tick_count, QWidget* parent = nullptr);

  // The request as the fields and radios stand.
  FillRequest Request() const;

 private:
  void OnOk();

  Workbench& workbench_;
  Notifier& notifier_;
  std::function<std::uint32_t()> tick_count_;
  CHexEntryEdit* start_ = nullptr;
  CHexEntryEdit* end_ = nullptr;
  CHexEntryEdit* value_ = nullptr;
  QButtonGroup* regions_ = nullptr;
  QButtonGroup* patterns_ = nullptr;
};

}  // namespace brenvo::gui
