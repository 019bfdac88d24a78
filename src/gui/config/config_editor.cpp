#include "gui/config/config_editor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <functional>

#include "core/catalogue/config_kinds.h"
#include "core/config/config_control_ids.h"
#include "core/config/config_model.h"
#include "core/config/control_grid.h"
#include "gui/shell/controls.h"

namespace brenvo::gui {

namespace {

using namespace config_ids;

// The form's page: the grids of controls, and the guide lines the PIC
// families draw between their bit cells.
class ConfigPage final : public QWidget {
 public:
  ConfigPage(std::uint8_t family, std::function<QWidget*(int)> control, QWidget* parent)
      : QWidget(parent), family_(family), control_(std::move(control)) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(QColor(0xAA, 0xAA, 0xAA), 1));
    if (family_ == config_kind::kPic18 || family_ == config_kind::kPic18Short) {
      PaintGrid(painter);
    } else if (config_kind::IsPicNarrowWord(family_)) {
      PaintWordFrame(painter);
    }
  }

 private:
  QRect At(int id) const {
    QWidget* w = control_(id);
    if (w == nullptr || w->isHidden()) return {};
    return QRect(w->mapTo(this, QPoint(0, 0)), w->size());
  }

  // A cell around every bit of the 8-column byte grid.
  void PaintGrid(QPainter& painter) {
    std::vector<int> ys, xs;
    for (int row = 0; row < 14; ++row) {
      const QRect r = At(kGroupBase + 8 + row);
      if (r.isNull()) break;
      ys.push_back(r.top() - 2);
    }
    for (int column = 0; column < 8; ++column) xs.push_back(At(kGroupBase + column).left() - 3);
    if (ys.empty()) return;
    ys.push_back(At(kGroupBase + 8 + static_cast<int>(ys.size()) - 1).bottom() + 2);
    xs.push_back(At(kGroupBase + 7).right() + 3);
    for (int y : ys) painter.drawLine(0, y, xs.back(), y);
    for (int x : xs) painter.drawLine(x, 0, x, ys.back());
  }

  // Columns between the bit cells of the word and a line under the bits and
  // one under the user IDs.
  void PaintWordFrame(QPainter& painter) {
    const int per_row = family_ == config_kind::kPic14 ? 7 : 6;
    int bottom = 0;
    for (int id = kBitBase; id < kBitBase + 28; ++id) {
      const QRect r = At(id);
      if (!r.isNull()) bottom = std::max(bottom, r.bottom());
    }
    if (bottom == 0) return;
    bottom += 4;
    for (int k = 0; k <= per_row; ++k) {
      const QRect r = At(kGroupBase + std::min(k, per_row - 1));
      const int x = k < per_row ? r.left() - 3 : r.right() + 3;
      painter.drawLine(x, 0, x, bottom);
    }
    painter.drawLine(0, bottom, width(), bottom);
    int ids_bottom = 0;
    for (int id = kWordEditBase; id < kWordEditBase + 4; ++id)
      ids_bottom = std::max(ids_bottom, At(id).bottom());
    if (ids_bottom > bottom) painter.drawLine(0, ids_bottom + 4, width(), ids_bottom + 4);
  }

  std::uint8_t family_;
  std::function<QWidget*(int)> control_;
};

bool IsWordEdit(int id) { return id >= kWordEditBase && id <= kWordEditLast; }

// Notes and headers wider than a caption may wrap.
bool WrapsText(const ConfigControl& c) {
  return c.rect.right - c.rect.left >= 250 && c.caption.size() > 45 &&
         c.caption.find('\n') == std::string::npos;
}

}  // namespace

CConfigEditor::CConfigEditor(Workbench& workbench, Notifier& notifier, QWidget* parent)
    : QScrollArea(parent), workbench_(workbench), notifier_(notifier), family_(workbench.chip.config_kind) {
  WithId(static_cast<QWidget*>(this), kDialogId);
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  Build();
  RefreshControls();
}

QWidget* CConfigEditor::Control(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

void CConfigEditor::Build() {
  const ConfigControlSet set =
      BuildConfigControls(workbench_.chip, workbench_.config_block, workbench_.config);
  auto* page = new ConfigPage(
      family_, [this](int id) { return Control(id); }, this);
  page_ = page;
  // Every control of the form shares the fixed-pitch font.
  page_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  // Containers: the form itself (index = size) and each group box, which
  // holds the controls its rectangle holds.
  const std::size_t form = set.controls.size();
  std::vector<QWidget*> container(set.controls.size() + 1, nullptr);
  std::vector<std::vector<std::size_t>> members(set.controls.size() + 1);
  container[form] = page_;
  std::vector<std::size_t> owner(set.controls.size(), form);
  for (std::size_t i = 0; i < set.controls.size(); ++i) {
    if (set.controls[i].kind == ControlKind::kGroup) continue;
    if (const ConfigControl* g = EnclosingGroup(set, set.controls[i])) {
      owner[i] = static_cast<std::size_t>(g - set.controls.data());
    }
  }
  std::vector<QWidget*> widgets(set.controls.size(), nullptr);
  for (bool groups : {true, false}) {
    for (std::size_t i = 0; i < set.controls.size(); ++i) {
      const ConfigControl& c = set.controls[i];
      if ((c.kind == ControlKind::kGroup) != groups) continue;
      widgets[i] = MakeControl(c, container[owner[i]]);
      controls_[c.id] = widgets[i];
      if (groups) container[i] = widgets[i];
      members[owner[i]].push_back(i);
    }
  }
  // Each container lays out its members in the grid their rectangles make.
  for (std::size_t k = 0; k < container.size(); ++k) {
    if (container[k] == nullptr) continue;
    auto* grid = new QGridLayout(container[k]);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(k == form ? 6 : 1);
    grid->setContentsMargins(6, k == form ? 4 : 2, 6, 4);
    std::vector<ControlRect> rects;
    for (std::size_t i : members[k]) rects.push_back(set.controls[i].rect);
    const std::vector<GridCell> cells = PlaceInGrid(rects);
    int rows = 0, columns = 0;
    for (std::size_t m = 0; m < members[k].size(); ++m) {
      const GridCell& cell = cells[m];
      const ConfigControl& c = set.controls[members[k][m]];
      const Qt::Alignment align =
          c.kind == ControlKind::kGroup ? Qt::Alignment() : Qt::AlignLeft | Qt::AlignVCenter;
      grid->addWidget(widgets[members[k][m]], cell.row, cell.column, cell.row_span, cell.column_span, align);
      rows = std::max(rows, cell.row + cell.row_span);
      columns = std::max(columns, cell.column + cell.column_span);
    }
    // The controls keep to the top left of their box (a box stretched by its
    // neighbours does not spread them out) and the form to the top left of the area.
    grid->setRowStretch(rows, 1);
    grid->setColumnStretch(columns, 1);
  }
  setWidget(page_);
}

QWidget* CConfigEditor::MakeControl(const ConfigControl& c, QWidget* parent) {
  const int id = c.id;
  QWidget* w = nullptr;
  switch (c.kind) {
    case ControlKind::kGroup:
      w = new QGroupBox(parent);
      break;
    case ControlKind::kStatic: {
      auto* label = new QLabel(parent);
      if (WrapsText(c)) {
        label->setWordWrap(true);
        label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 36);
      }
      if (c.caption == "-") label->setAlignment(Qt::AlignCenter);
      // The PIC word captions stand on grey; the 8051 option captions are copper.
      if (config_kind::IsPicNarrowWord(family_) && id >= kGroupBase && id <= kGroupBase + 27) {
        label->setStyleSheet(
            QStringLiteral("QLabel { background-color: #BEBEBE; color: #646464; padding: 0 2px; }"));
      } else if (family_ == config_kind::k8051OptionLists && id >= kOptionListBase &&
                 id <= kOptionStaticLast) {
        label->setStyleSheet(QStringLiteral("QLabel { color: #B87333; }"));
      }
      w = label;
      break;
    }
    case ControlKind::kCheckBox: {
      auto* box = new QCheckBox(parent);
      connect(box, &QCheckBox::clicked, this, [this, id](bool ticked) { OnClick(id, ticked); });
      w = box;
      break;
    }
    case ControlKind::kRadio: {
      auto* radio = new QRadioButton(parent);
      QButtonGroup*& group = radio_groups_[c.group];
      if (group == nullptr) group = new QButtonGroup(this);
      group->addButton(radio);
      connect(radio, &QRadioButton::clicked, this, [this, id] { OnClick(id, true); });
      w = radio;
      break;
    }
    case ControlKind::kEdit: {
      auto* edit = new QLineEdit(parent);
      if (c.max_length > 0) edit->setMaxLength(c.max_length);
      const int digits = std::max(c.max_length, 2) + 2;
      edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('D'))));
      edit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
      edit->installEventFilter(this);
      connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) { OnText(id, text); });
      w = edit;
      break;
    }
    case ControlKind::kList: {
      auto* list = new QComboBox(parent);
      for (const std::string& choice : c.choices) list->addItem(Qs(choice));
      connect(list, &QComboBox::activated, this, [this, id](int chosen) { OnListChoice(id, chosen); });
      w = list;
      break;
    }
  }
  return WithId(w, id);
}

void CConfigEditor::RefreshControls() {
  const ConfigControlSet set =
      BuildConfigControls(workbench_.chip, workbench_.config_block, workbench_.config);
  const std::int32_t lang = workbench_.LanguageFlag;
  for (auto& [group_id, group] : radio_groups_) group->setExclusive(false);
  for (const ConfigControl& c : set.controls) {
    QWidget* w = Control(c.id);
    if (w == nullptr) continue;
    const QSignalBlocker quiet(w);
    const QString caption = Qs(CaptionFor(c, lang));
    w->setEnabled(c.enabled);
    if (w->isHidden() == c.visible) w->setVisible(c.visible);
    switch (c.kind) {
      case ControlKind::kGroup:
        static_cast<QGroupBox*>(w)->setTitle(caption);
        break;
      case ControlKind::kStatic: {
        auto* label = static_cast<QLabel*>(w);
        label->setText(caption);
        // A wrapped note keeps the height its lines need at its narrowest.
        if (label->wordWrap()) label->setMinimumHeight(label->heightForWidth(label->minimumWidth()));
        break;
      }
      case ControlKind::kCheckBox:
      case ControlKind::kRadio: {
        auto* button = static_cast<QAbstractButton*>(w);
        button->setText(caption);
        button->setChecked(c.checked);
        break;
      }
      case ControlKind::kEdit:
        if (!w->hasFocus()) static_cast<QLineEdit*>(w)->setText(Qs(c.text));
        break;
      case ControlKind::kList:
        static_cast<QComboBox*>(w)->setCurrentIndex(c.selected);
        break;
    }
  }
  for (auto& [group_id, group] : radio_groups_) group->setExclusive(true);
}

template <class Result>
void CConfigEditor::Report(const Result& r) {
  if (!r.message.empty())
    notifier_.ShowMessage(IsChinese(workbench_.LanguageFlag) ? r.message_zh : r.message);
  if (r.notify == ConfigNotify::kUserIdChanged) {
    Q_EMIT UserIdChanged();
  } else {
    Q_EMIT ConfigChanged();
  }
  if (r.return_focus) Q_EMIT FocusToView();
}

void CConfigEditor::OnClick(int id, bool ticked) {
  workbench_.edits.RecordConfig(workbench_.config_block, workbench_.config, id);
  const ConfigEditResult r =
      ApplyConfigClick(id, ticked, workbench_.chip, workbench_.config_block, workbench_.config);
  workbench_.edits.DropIfUnchanged(workbench_);
  if (!r.handled) {
    RefreshControls();  // a control the family does not let change shows its value again
    return;
  }
  Report(r);
}

void CConfigEditor::OnListChoice(int id, int index) {
  workbench_.edits.RecordConfig(workbench_.config_block, workbench_.config, id);
  const ConfigEditResult r =
      ApplyConfigListChoice(id, index, workbench_.chip, workbench_.config_block, workbench_.config);
  workbench_.edits.DropIfUnchanged(workbench_);
  if (!r.handled) {
    RefreshControls();
    return;
  }
  Report(r);
}

void CConfigEditor::OnText(int id, const QString& text) {
  // The characters typed into one field are one step.
  workbench_.edits.RecordConfig(workbench_.config_block, workbench_.config, id, /*merge=*/true);
  const ConfigEditResult r =
      ApplyConfigText(id, text.toStdString(), workbench_.chip, workbench_.config_block, workbench_.config);
  workbench_.edits.DropIfUnchanged(workbench_);
  if (r.handled) Report(r);
}

bool CConfigEditor::eventFilter(QObject* watched, QEvent* event) {
  // Leaving an edit (not a message box or another window taking the focus)
  // rewrites it from the stored value: a word edit shows its masked word.
  if (event->type() == QEvent::FocusOut) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit != nullptr && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      const int id = ControlId(edit);
      const std::string text = IsWordEdit(id)
                                   ? ConfigTextOnFocusLoss(id, workbench_.chip, workbench_.config_block)
                                   : std::string();
      if (!text.empty()) {
        edit->setText(Qs(text));
      } else {
        QMetaObject::invokeMethod(this, &CConfigEditor::RefreshControls, Qt::QueuedConnection);
      }
    }
  }
  return QScrollArea::eventFilter(watched, event);
}

}  // namespace brenvo::gui
