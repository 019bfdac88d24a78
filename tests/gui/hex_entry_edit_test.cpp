// The hexadecimal entry field with real key events: what is typed, pasted and
// refused.
#include <QApplication>
#include <QTest>

#include "gui/widgets/hex_entry_edit.h"

using brenvo::gui::CHexEntryEdit;

class HexEntryEditTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void TypingKeepsOnlyHexDigitsUpperCased() {
    const struct {
      const char* typed;
      const char* shown;
    } cases[] = {
        {"1a2b", "1A2B"},
        {"xyz-g!9f", "9F"},
        {"123456789", "12345678"},  // the ninth digit does not fit
        {"0x10", "010"},
    };
    for (const auto& c : cases) {
      CHexEntryEdit edit;
      edit.show();
      QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
      QCOMPARE(edit.text(), QString::fromLatin1(c.shown));
    }
  }

  void BackspaceAndValue() {
    CHexEntryEdit edit;
    edit.show();
    QVERIFY(!edit.Value().has_value());
    QTest::keyClicks(&edit, QStringLiteral("ffffffff"));
    QCOMPARE(edit.Value(), std::optional<std::uint32_t>(0xFFFFFFFFu));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.Value(), std::optional<std::uint32_t>(0xFFFFFFFu));
    edit.SetValue(0xabc);
    QCOMPARE(edit.text(), QStringLiteral("ABC"));
  }

  void PasteIsCleaned() {
    CHexEntryEdit edit;
    edit.show();
    edit.insert(QStringLiteral("0x1f zz"));
    QCOMPARE(edit.text(), QStringLiteral("01F"));
  }
};

QTEST_MAIN(HexEntryEditTest)
#include "hex_entry_edit_test.moc"
