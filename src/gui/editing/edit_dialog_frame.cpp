#include "gui/editing/edit_dialog_frame.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include "gui/shell/controls.h"
#include "gui/widgets/hex_entry_edit.h"

namespace brenvo::gui {

void AddOkCancel(QDialog* dialog, QBoxLayout* layout, std::function<void()> on_ok) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* ok = WithId(new QPushButton(dialog), kOkButtonId);
  auto* cancel = WithId(new QPushButton(dialog), kCancelButtonId);
  ok->setDefault(true);
  ok->setAutoDefault(true);
  cancel->setAutoDefault(false);
  QObject::connect(ok, &QPushButton::clicked, dialog, std::move(on_ok));
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
}

std::uint32_t FieldValue(const CHexEntryEdit* field) { return field->Value().value_or(0); }

QString Hex8(std::uint32_t value) {
  return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace brenvo::gui
