/*
 * Builds the voltage and pulse lists and the protect-chip box that the selected chip calls for,
 * and writes a choice back into the chip's record. Rebuild deletes the old controls and creates
 * new ones from BuildVoltageOptions, while Relabel only replaces texts. OnChosen applies a choice
 * before it signals the view.
 */
#include "gui/protection/voltage_options_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "core/catalogue/config_kinds.h"
#include "core/config/voltage_options.h"
#include "gui/shell/controls.h"

namespace brenvo::gui {
namespace {

// Every caption label has this one id, so captions_ pairs each label with the id of its list.
constexpr int kCaptionId = 8444;
// Inside the configuration panel, below its two option boxes: two caption
// and list pairs per row.
constexpr int kLeft = 8, kRowTop = 74, kRowHeight = 28, kCaptionWidth = 110, kListWidth = 80,
              kPairWidth = 195;

}  // namespace

CVoltageOptions::CVoltageOptions(Workbench& workbench, QWidget* panel, QObject* parent)
    : QObject(parent), workbench_(workbench), panel_(panel) {}

void CVoltageOptions::Rebuild() {
  // A QPointer is null once the panel has destroyed its control, and deleting null does nothing.
  // captions_ holds plain pointers to the same labels and must be emptied together with controls_.
  for (const QPointer<QWidget>& w : controls_) delete w.data();
  controls_.clear();
  captions_.clear();
  protect_box_ = nullptr;
  const SelectedChip& chip = workbench_.chip;
  const std::int32_t lang = workbench_.LanguageFlag;
  const std::vector<VoltageList> lists = BuildVoltageOptions(chip);

  int x = kLeft;
  if (HasProtectChipOption(chip)) {
    // Ticked when built, as every new chip starts protected.
    protect_box_ = WithId(new QCheckBox(panel_), kProtectChipBox);
    protect_box_->setText(Text(ProtectChipCaption(), lang));
    SetFormGeometry(protect_box_, kLeft, kRowTop, 120, 22);
    protect_box_->setChecked(true);
    protect_box_->show();
    controls_.emplace_back(protect_box_.data());
    x = kLeft + 130;
  }
  for (std::size_t i = 0; i < lists.size(); ++i) {
    const VoltageList& list = lists[i];
    // List index 3 of kVoltageLists gets row 1, column 1: left 8 + 195 = 203, top 74 + 28 = 102.
    // The other kinds have one place only, right of the protect-chip box if there is one.
    const int row = chip.config_kind == config_kind::kVoltageLists ? static_cast<int>(i / 2) : 0;
    const int column = chip.config_kind == config_kind::kVoltageLists ? static_cast<int>(i % 2) : 0;
    const int left = x + column * kPairWidth;
    const int top = kRowTop + row * kRowHeight;
    auto* caption = WithId(new QLabel(panel_), kCaptionId);
    caption->setText(Text(list.caption, lang));
    SetFormGeometry(caption, left, top, kCaptionWidth, 22);
    caption->show();
    auto* box = WithId(new QComboBox(panel_), list.id);
    for (const VoltageEntry& entry : list.entries)
      box->addItem(Qs(entry.text), static_cast<uint>(entry.code));
    box->setCurrentIndex(list.selected);  // -1: none matches the chip
    SetFormGeometry(box, left + kCaptionWidth, top, kListWidth, 22);
    box->show();
    // The lambda outlives the local lists, so it captures a copy of the id.
    const int id = list.id;
    connect(box, &QComboBox::activated, this, [this, id](int index) { OnChosen(id, index); });
    controls_.emplace_back(caption);
    controls_.emplace_back(box);
    captions_.emplace_back(caption, id);
  }
}

void CVoltageOptions::Relabel() {
  const std::int32_t lang = workbench_.LanguageFlag;
  if (protect_box_ != nullptr) protect_box_->setText(Text(ProtectChipCaption(), lang));
  const std::vector<VoltageList> lists = BuildVoltageOptions(workbench_.chip);
  // The lists are built afresh here, so labels are matched by list id; the chosen entries stay
  // untouched.
  for (const auto& [label, id] : captions_) {
    for (const VoltageList& list : lists) {
      if (list.id == id) label->setText(Text(list.caption, lang));
    }
  }
}

bool CVoltageOptions::ProtectChipTicked() const {
  return protect_box_ != nullptr && protect_box_->isChecked();
}

void CVoltageOptions::OnChosen(int list_id, int index) {
  ApplyVoltageChoice(list_id, index, workbench_.chip);
  Q_EMIT FocusToView();
}

}  // namespace brenvo::gui
