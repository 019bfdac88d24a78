// The main window and every dialog that opens without a modal loop, in the
// language and at the font resolution the run gives (BRENVO_LAYOUT_LANGUAGE
// "en" or "zh", QT_FONT_DPI), checked for visible controls over one another,
// controls outside their box and captions cut short. A window that fails
// leaves its picture in the build folder (layout_<case>_<dpi>dpi_<lang>.png).
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "core/buffers/buffers.h"
#include "core/catalogue/catalogue.h"
#include "core/common/paths.h"
#include "core/operations/chip_operations.h"
#include "core/operations/multi_program_state.h"
#include "core/projects/project_layout.h"
#include "gui/catalogue/chip_select_dlg.h"
#include "gui/diagrams/connection_dlg.h"
#include "gui/editing/block_define_dlg.h"
#include "gui/editing/fill_block_dlg.h"
#include "gui/editing/find_dlg.h"
#include "gui/editing/goto_dlg.h"
#include "gui/files/load_options_dlg.h"
#include "gui/firmware/reflash_dlg.h"
#include "gui/multiprog/multiprog_dlg.h"
#include "gui/operations/mismatch_dlg.h"
#include "gui/operations/operation_dlg.h"
#include "gui/projects/change_password_dlg.h"
#include "gui/projects/password_dlg.h"
#include "gui/projects/project_attr_dlg.h"
#include "gui/serials/serial_number_dlg.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/tavolo_view.h"
#include "gui/testers/flash_detect_dlg.h"
#include "gui/testers/self_test_dlg.h"
#include "layout_check.h"

using namespace brenvo;
using namespace brenvo::gui;

namespace {

// The application as a user has it: the window on a chosen chip, switched
// to the run's language through its own menu command.
struct App {
  // The order counts here. The selection goes into the settings first, ApplyChipChange(false) then
  // acts on it, and the language is switched last, on a window that already has its chip.
  App(const Catalogue* catalogue_in, const char* chip_name, std::int32_t language) : catalogue(catalogue_in) {
    if (catalogue != nullptr && chip_name != nullptr) {
      std::string error;
      // A name the catalogue does not hold leaves the selection as it was, and nothing is reported
      // here. WindowIsLaidOut catches it by comparing the workbench's chip name with the one it
      // asked for.
      if (const auto where = catalogue->FindChip(chip_name, &error)) {
        workbench.settings.selected_mfc = where->mfc;
        workbench.settings.selected_chip = where->chip;
      }
    }
    frame = std::make_unique<CMainFrame>(workbench, catalogue, notifier, dir.path().toStdString());
    frame->View()->ApplyChipChange(false);
    frame->SetLanguage(language);
  }
  // Worked out from the chip the workbench holds at the moment of the call, so it has to be called
  // after the constructor has applied the chip.
  OperationOptions Options() const {
    OperationOptions options;
    SetWholeRange(workbench.chip, options);
    return options;
  }

  const Catalogue* catalogue;
  QTemporaryDir dir;
  Workbench workbench;
  RecordingNotifier notifier;
  // Members are destroyed in reverse order, so the frame goes before the notifier, the workbench
  // and the temporary directory it was built with. Keep it declared after them.
  std::unique_ptr<CMainFrame> frame;
  ProgramAreaChoices choices;
  MultiProgramShared shared;
  ProjectHeader header{};
};

using Opener = std::function<QWidget*(App&)>;

// One row of the test. The name labels the row and goes into the picture's file name, so it must
// be unique and fit for a file name; the chip must be spelt exactly as the catalogue has it.
struct Case {
  const char* name;
  const char* chip;
  // An opener may also just prepare the main window and return nullptr, which leaves that window
  // as the one checked. A widget it does return is the caller's to delete.
  Opener open;  // nullptr: the main window itself
};

// The interface byte is set before the dialog is built on the same workbench, and the default of 0
// overwrites whatever an earlier call left. The caller deletes the dialog: a deleted QWidget
// leaves its parent's list of children, so the frame does not delete it a second time.
QWidget* Operation(App& app, OperationCode code, std::uint8_t interface_byte = 0) {
  app.workbench.InterfaceByte = interface_byte;
  return new COperationDlg(app.workbench, app.notifier, app.choices, code, app.Options(), app.frame.get());
}

// The list is built once, on the first call, and is not changed after. That lets the data function
// pass on a plain index and the test hold a reference to the entry.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"main_window", "AT28C256", nullptr},
      {"main_window_config", "ATmega328P",
       [](App& app) -> QWidget* {
         // Changes the area shown in the main window and opens nothing, so the check runs on the
         // main window with its configuration area in view.
         app.frame->View()->SwitchArea(kAreaConfig);
         return nullptr;
       }},
      {"chip_select", "AT28C256",
       [](App& app) -> QWidget* {
         return new CChipSelectDlg(app.catalogue, app.workbench.settings.chip_dialog,
                                   app.workbench.LanguageFlag, app.frame.get());
       }},
      {"program", "AT28C256", [](App& app) { return Operation(app, OperationCode::kProgram); }},
      {"program_avr", "ATmega328P", [](App& app) { return Operation(app, OperationCode::kProgram); }},
      {"read_icsp", "AT24C02",
       [](App& app) { return Operation(app, OperationCode::kRead, kInterfaceIcspVcc); }},
      {"verify", "W25Q80DV", [](App& app) { return Operation(app, OperationCode::kVerify); }},
      {"blank_check", "AT28C256", [](App& app) { return Operation(app, OperationCode::kBlankCheck); }},
      {"erase", "W25Q80DV", [](App& app) { return Operation(app, OperationCode::kErase); }},
      {"sram_test", "62256", [](App& app) { return Operation(app, OperationCode::kTest); }},
      {"logic_test", "7400", [](App& app) { return Operation(app, OperationCode::kTest); }},
      {"fill", "AT28C256",
       [](App& app) -> QWidget* {
         return new CFillBlockDlg(
             app.workbench, app.workbench.hex_editor, app.notifier, [] { return 0u; }, app.frame.get());
       }},
      {"goto", "AT28C256",
       [](App& app) -> QWidget* {
         return new CGotoDlg(app.workbench, app.workbench.hex_editor, app.notifier, app.frame.get());
       }},
      {"find", "AT28C256",
       [](App& app) -> QWidget* {
         return new CFindDlg(app.workbench, app.workbench.hex_editor, app.notifier, app.frame.get());
       }},
      {"block_define", "AT28C256",
       [](App& app) -> QWidget* {
         return new CBlockDefineDlg(app.workbench, app.workbench.hex_editor, app.notifier, app.frame.get());
       }},
      {"load_options", "ATmega328P",
       [](App& app) -> QWidget* {
         return new CLoadOptionsDlg(app.workbench, app.notifier, "image.hex", app.frame.get());
       }},
      {"serial_numbers", "AT28C256",
       [](App& app) -> QWidget* {
         return new CSerialNumberDlg(app.workbench, app.notifier, app.dir.path().toStdString(),
                                     app.frame.get());
       }},
      {"multi_programming", "AT28C256",
       [](App& app) -> QWidget* {
         return new CMultiProgDlg(app.workbench, app.shared, app.notifier, app.Options(), app.frame.get());
       }},
      {"self_test", "AT28C256",
       [](App& app) -> QWidget* { return new CSelfTestDlg(app.workbench, app.notifier, app.frame.get()); }},
      {"flash_detect", "W25Q80DV",
       [](App& app) -> QWidget* {
         return new CFlashDetectDlg(app.workbench, app.catalogue, app.notifier,
                                    (app.dir.path() + "/flash.idx").toStdString(), app.frame.get());
       }},
      {"reflash", "AT28C256",
       [](App& app) -> QWidget* { return new CReflashDlg(app.workbench, app.notifier, app.frame.get()); }},
      {"mismatch", "AT28C256",
       [](App& app) -> QWidget* {
         return new CMismatchDlg("Verify error at 0x00001234", app.workbench.LanguageFlag, app.frame.get());
       }},
      {"connection", "AT28C256",
       [](App& app) -> QWidget* {
         return new CConnectionDlg(app.workbench.chip.Name(), app.workbench.chip.package, 0,
                                   app.workbench.LanguageFlag, DataDir(), app.frame.get());
       }},
      {"project_attributes", "AT28C256",
       [](App& app) -> QWidget* {
         return new CProjectAttrDlg(
             app.header, true, app.workbench.LanguageFlag, app.notifier,
             [](const ProjectHeader&) { return true; }, app.frame.get());
       }},
      {"project_password", "AT28C256",
       [](App& app) -> QWidget* {
         return new CPasswordDlg(app.header, app.workbench.LanguageFlag, app.notifier, app.frame.get());
       }},
      {"change_password", "AT28C256",
       [](App& app) -> QWidget* {
         return new CChangePasswordDlg(app.header, app.workbench.LanguageFlag, app.notifier, app.frame.get());
       }},
      {"about", "AT28C256", [](App& app) -> QWidget* { return app.frame->CreateAboutDialog(); }},
  };
  return cases;
}

// Just the exact text "zh" gives Chinese. An unset variable, "en" or "ZH" all give English.
std::int32_t RunLanguage() {
  return qEnvironmentVariable("BRENVO_LAYOUT_LANGUAGE") == QLatin1String("zh") ? kLanguageChinese
                                                                               : kLanguageEnglish;
}

// Names the run in the picture's file name, so runs at other resolutions or in the other language
// do not overwrite each other. QT_FONT_DPI=144 with "zh" gives "144dpi_zh"; with neither variable
// set it is "96dpi_en".
QString RunTag() {
  const QString dpi = qEnvironmentVariableIsSet("QT_FONT_DPI") ? qEnvironmentVariable("QT_FONT_DPI") : "96";
  return QStringLiteral("%1dpi_%2").arg(dpi, RunLanguage() == kLanguageChinese ? "zh" : "en");
}

}  // namespace

class LayoutShot : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // Qt Test runs this function first and skips the test functions if it fails, so they can use
    // catalogue_ without a check for null.
    catalogue_ = Catalogue::Load(silent_, kLanguageEnglish);
    QVERIFY2(catalogue_ != nullptr, "the chip catalogue library did not load");
    // The font resolution of the run reaches the widgets: at 144 dpi a
    // caption is half as tall again as at 96.
    const int dpi = qEnvironmentVariableIntValue("QT_FONT_DPI");
    // An unset or non-numeric variable reads as 0 and skips the check. Otherwise the least height
    // grows with the resolution: over 10 px at 96 dpi, over 15 px at 144 (10.0 * 144 / 96).
    if (dpi > 0) {
      const QFontMetricsF fm(QApplication::font());
      QVERIFY2(fm.height() > 10.0 * dpi / 96, qPrintable(QStringLiteral("font height %1").arg(fm.height())));
    }
  }

  // Qt Test pairs this with WindowIsLaidOut by the _data suffix and runs that once per row. The
  // row carries the case's index; its name lets one case be run alone.
  void WindowIsLaidOut_data() {
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < Cases().size(); ++i) {
      QTest::newRow(Cases()[i].name) << static_cast<int>(i);
    }
  }
  void WindowIsLaidOut() {
    QFETCH(int, index);
    const Case& c = Cases()[static_cast<std::size_t>(index)];
    // Each row gets its own App, so a selection, interface byte or dialog setting from one case
    // does not reach the next.
    App app(catalogue_.get(), c.chip, RunLanguage());
    // Without this, a failed lookup would go on to check the layout for some other chip. The
    // string_view makes it a comparison of the text, not of two pointers.
    QVERIFY2(std::string_view(app.workbench.chip.Name()) == c.chip, c.chip);
    app.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.frame.get()));
    QWidget* window = app.frame.get();
    // Declared after app, so it is destroyed first. The other way round the frame would delete the
    // dialog as its child and this pointer would delete it again.
    std::unique_ptr<QWidget> dialog;
    if (c.open) {
      if (QWidget* opened = c.open(app)) {
        // Ownership is taken before the dialog is shown: a QVERIFY that fails returns from the
        // function, and the dialog is still deleted.
        dialog.reset(opened);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        window = dialog.get();
      }
    }
    // Handles the layout and resize events still queued after showing, so that the geometries read
    // next are the final ones.
    QApplication::processEvents();
    const QStringList faults = test::LayoutFaults(window);
    // With BRENVO_LAYOUT_SHOTS set, to whatever value, a window that passes is saved too. Only a
    // failing one has its path printed.
    if (!faults.isEmpty() || qEnvironmentVariableIsSet("BRENVO_LAYOUT_SHOTS")) {
      const QString shot = QStringLiteral(BRENVO_ARTEFACT_DIR "/layout_%1_%2.png").arg(c.name, RunTag());
      // The picture has to be saved before the QVERIFY2 below, which leaves the function when
      // there are faults.
      window->grab().save(shot);
      if (!faults.isEmpty()) qWarning("%s", qPrintable(QStringLiteral("picture: ") + shot));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
  }

  // The operation dialog can be made larger, and the log takes the height:
  // it shows more lines rather than the dialog growing empty space.
  void OperationDialogGivesItsLogTheSpace() {
    App app(catalogue_.get(), "AT28C256", RunLanguage());
    std::unique_ptr<QWidget> dialog(Operation(app, OperationCode::kProgram));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Equal minimum and maximum sizes would mean a fixed dialog, and the resize below would have
    // no effect.
    QVERIFY(dialog->minimumSize() != dialog->maximumSize());
    const QWidget* log = FindControl(dialog.get(), COperationDlg::kLogId);
    QVERIFY(log->height() >= 4 * log->fontMetrics().height());
    const QSize before = log->size();
    dialog->resize(dialog->size() + QSize(200, 300));
    // The layout may pass the new size on only with later events, so the height is polled. All 300
    // added pixels must reach the log: one that was 120 px high must get to 420.
    QTRY_VERIFY(log->height() >= before.height() + 300);
    QVERIFY(log->width() > before.width());
    QVERIFY2(test::LayoutFaults(dialog.get()).isEmpty(),
             qPrintable(test::LayoutFaults(dialog.get()).join('\n')));
  }

 private:
  // Declared before catalogue_, which is loaded with it, and so destroyed after it.
  SilentNotifier silent_;
  std::unique_ptr<Catalogue> catalogue_;
};

QTEST_MAIN(LayoutShot)
#include "layout_shot.moc"
