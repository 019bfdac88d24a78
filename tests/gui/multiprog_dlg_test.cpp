// The multi-programming dialog in the real window, over four programmers of
// a running brenvo-emu on real sockets: a slot without programmer fails red
// while the others work; a second press of a running slot's key is ignored;
// an SRAM cannot open the dialog (the command is disabled, and refused when
// given anyway); four successes raise the counter by four, which survives
// closing and opening the dialog; the dialog refuses to close while a slot
// runs; a device event in the middle of a run stops the running slots
// cleanly and counts nothing. Also run under ThreadSanitizer (label tsan).
#include "gui/multiprog/multiprog_dlg.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <mutex>

#include "core/buffers/buffers.h"
#include "core/catalogue/catalogue.h"
#include "core/link/device_link.h"
#include "core/shell/command_ids.h"
#include "core/workbench.h"
#include "emu_process.h"
#include "gui/multiprog/multiprog_opener.h"
#include "gui/shell/controls.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/tavolo_view.h"

using namespace brenvo;
using namespace brenvo::gui;

namespace {

constexpr const char* kChipName = "SST27SF512";  // 64 KiB, 256 pages, with an ID
constexpr int kRunLimitMs = 30000;

// Keeps the window's messages instead of showing boxes, and notes any asked
// for off the user-interface thread.
class KeptMessages final : public Notifier {
 public:
  void ShowMessage(std::string_view text) override {
    std::lock_guard lock(mutex_);
    messages_.emplace_back(text);
    if (QThread::currentThread() != qApp->thread()) ++off_thread_;
  }
  void Beep() override {}
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(messages_, {});
  }
  int off_thread() {
    std::lock_guard lock(mutex_);
    return off_thread_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> messages_;
  int off_thread_ = 0;
};

struct Bench {
  test::TempDir home;
  std::filesystem::path devices = home.path() / "programmers";
  std::unique_ptr<test::EmuProcess> emu;
  Workbench workbench;
  KeptMessages notifier;
  std::unique_ptr<Catalogue> catalogue;
  std::unique_ptr<CMainFrame> frame;

  explicit Bench(const char* latency_us = "1500") {
    qputenv("BRENVO_HOME", QByteArray::fromStdString(home.path().string()));
    qputenv("BRENVO_DEVICE_DIR", QByteArray::fromStdString(devices.string()));
    std::filesystem::create_directories(devices);
    emu = std::make_unique<test::EmuProcess>(
        devices,
        std::vector<std::string>{"--programmers", "4", "--chip", kChipName, "--latency-us", latency_us});
    workbench.programmers.transport = MakeSocketTransport(devices.string());
    workbench.programmers.notifier = &notifier;
    catalogue = Catalogue::Load(notifier, kLanguageEnglish);
    frame = std::make_unique<CMainFrame>(workbench, catalogue.get(), notifier, home.path(), devices);
    frame->show();
    frame->OnDeviceEvent();
    frame->View()->InitialUpdate();
  }
  ~Bench() {
    frame.reset();
    emu.reset();
  }
  bool Select(const char* name) {
    std::string error;
    const auto where = catalogue ? catalogue->FindChip(name, &error) : std::nullopt;
    if (!where) return false;
    workbench.settings.selected_mfc = where->mfc;
    workbench.settings.selected_chip = where->chip;
    frame->View()->ApplyChipChange(false);
    return true;
  }
  void FillBuffers() {
    std::uint8_t* code = workbench.buffers.CodeBuffer.data();
    for (std::uint32_t i = 0; i < workbench.chip.code_size; ++i)
      code[i] = static_cast<std::uint8_t>((i * 5 + i / 253) & 0x7F);
    ShowBufferSum(workbench.buffers, workbench.chip);
  }
  // Runs `script` with the dialog the Multi-programming command opens; false when none opened.
  bool WithDialog(const std::function<void(CMultiProgDlg&)>& script) {
    auto* opener = frame->View()->findChild<CMultiProgOpener*>();
    if (opener == nullptr) return false;
    bool opened = false;
    opener->SetRunner([&](CMultiProgDlg& dialog) {
      opened = true;
      dialog.show();
      script(dialog);
      dialog.reject();
    });
    frame->View()->OnCommand(cmd::kMultiProgramming);
    return opened;
  }
};

QListWidget* List(CMultiProgDlg& d, int slot) {
  return qobject_cast<QListWidget*>(FindControl(&d, CMultiProgDlg::kListIds[slot - 1]));
}
QPushButton* Button(CMultiProgDlg& d, int slot) {
  return qobject_cast<QPushButton*>(FindControl(&d, CMultiProgDlg::kStartIds[slot - 1]));
}
QString Counter(CMultiProgDlg& d) {
  return qobject_cast<QLabel*>(FindControl(&d, CMultiProgDlg::kCounterId))->text();
}
QString LastLine(CMultiProgDlg& d, int slot) {
  QListWidget* list = List(d, slot);
  return list->count() == 0 ? QString() : list->item(list->count() - 1)->text();
}
bool Red(CMultiProgDlg& d, int slot) {
  return List(d, slot)->palette().color(QPalette::Text) == QColor::fromRgb(CMultiProgDlg::kFailedText);
}
// Waits until `count` slots have ended (the spy's count).
bool WaitForEnds(QSignalSpy& ends, int count) {
  QElapsedTimer clock;
  clock.start();
  while (ends.count() < count && clock.elapsed() < kRunLimitMs) ends.wait(200);
  return ends.count() >= count;
}

}  // namespace

class MultiProgDlgTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY2(std::filesystem::exists(test::EmulatorBinary()), "brenvo-emu is not built");
  }

  // Programmer 2 is held by another process, so only slots 1, 3 and 4 open.
  void aSlotWithoutProgrammerFailsRedWhileTheOthersWork() {
    Bench b;
    QVERIFY(b.emu->running());
    auto other = MakeSocketTransport(b.devices.string());
    int error = 0;
    CloseProgrammers(b.workbench.programmers);  // the window lets go of every programmer first
    std::vector<std::string> paths;
    other->Enumerate(paths, kSlotCount);
    QCOMPARE(paths.size(), std::size_t{4});
    const int held = other->Open(paths[1], error);
    QVERIFY(held >= 0);
    b.frame->OnDeviceEvent();
    QVERIFY(b.workbench.programmers.IsOpen(1));
    QVERIFY(!b.workbench.programmers.IsOpen(2));
    QVERIFY(b.workbench.programmers.IsOpen(3));
    QVERIFY(b.Select(kChipName));
    b.FillBuffers();
    const bool opened = b.WithDialog([&](CMultiProgDlg& d) {
      QSignalSpy ends(&d, &CMultiProgDlg::SlotFinished);
      QTest::keyClick(&d, Qt::Key_X);
      QTest::keyClick(&d, Qt::Key_Z);
      QTest::keyClick(&d, Qt::Key_C);
      QVERIFY(WaitForEnds(ends, 3));
      QCOMPARE(List(d, 2)->item(0)->text(), Qs(Pick(kDeviceNotAvailableText, kLanguageEnglish)));
      QVERIFY(d.SlotFailed(2));
      QVERIFY(Red(d, 2));
      for (int slot : {1, 3}) {
        QCOMPARE(LastLine(d, slot), QString("Programming Successful! "));
        QVERIFY(!d.SlotFailed(slot));
        QVERIFY(!Red(d, slot));
      }
      QCOMPARE(Counter(d), QString("2"));
    });
    QVERIFY(opened);
    other->Close(held);
    QCOMPARE(b.notifier.off_thread(), 0);
  }

  // Z twice starts slot 1 once; lower case works as upper case.
  void aSecondPressOfARunningSlotIsIgnored() {
    Bench b;
    QVERIFY(b.Select(kChipName));
    b.FillBuffers();
    QVERIFY(b.WithDialog([&](CMultiProgDlg& d) {
      QSignalSpy ends(&d, &CMultiProgDlg::SlotFinished);
      QTest::keyClick(&d, 'z');
      QVERIFY(!Button(d, 1)->isEnabled());
      QTest::keyClick(&d, Qt::Key_Z);
      QVERIFY(WaitForEnds(ends, 1));
      QTest::qWait(300);  // a second run would have ended by now too
      QCOMPARE(ends.count(), 1);
      QCOMPARE(b.frame->View()->findChild<CMultiProgOpener*>()->Shared().ProgramCount.load(), 1u);
      QVERIFY(Button(d, 1)->isEnabled());
    }));
  }

  void anSramCannotOpenTheDialog() {
    Bench b;
    QVERIFY(b.Select("6264"));
    QCOMPARE(b.workbench.chip.chip_type, 4);
    QVERIFY(!b.frame->Command(cmd::kMultiProgramming)->isEnabled());
    b.notifier.Take();
    QVERIFY(!b.WithDialog([](CMultiProgDlg&) {}));
    QCOMPARE(b.notifier.Take(), std::vector<std::string>{"Not Support This kind of Device for multi prog.!"});
  }

  void fourSuccessesCountFourAndTheCountStays() {
    Bench b;
    QVERIFY(b.Select(kChipName));
    b.FillBuffers();
    QVERIFY(b.WithDialog([&](CMultiProgDlg& d) {
      QCOMPARE(Counter(d), QString("0"));
      QSignalSpy ends(&d, &CMultiProgDlg::SlotFinished);
      for (int key : {Qt::Key_Z, Qt::Key_X, Qt::Key_C, Qt::Key_V}) QTest::keyClick(&d, key);
      QVERIFY(WaitForEnds(ends, 4));
      for (int slot = 1; slot <= kSlotCount; ++slot) {
        QCOMPARE(LastLine(d, slot), QString("Programming Successful! "));
        // The chip-ID line in its short form.
        QVERIFY(!List(d, slot)->findItems("^ID: .*[^.]\\.\\.\\.OK!$", Qt::MatchRegularExpression).isEmpty());
      }
      QCOMPARE(Counter(d), QString("4"));
    }));
    QVERIFY(b.WithDialog([&](CMultiProgDlg& d) { QCOMPARE(Counter(d), QString("4")); }));
    QCOMPARE(b.notifier.off_thread(), 0);
  }

  void closingWhileASlotRunsIsRefused() {
    Bench b("4000");
    QVERIFY(b.Select(kChipName));
    b.FillBuffers();
    QVERIFY(b.WithDialog([&](CMultiProgDlg& d) {
      QSignalSpy ends(&d, &CMultiProgDlg::SlotFinished);
      QTest::keyClick(&d, Qt::Key_X);
      b.notifier.Take();
      d.reject();
      QTest::keyClick(&d, Qt::Key_Escape);
      QVERIFY(d.isVisible());
      QCOMPARE(b.notifier.Take(), std::vector<std::string>{"Now is Programming,can not be stopped!"});
      QVERIFY(WaitForEnds(ends, 1));
      QCOMPARE(LastLine(d, 2), QString("Programming Successful! "));
      d.reject();
      QVERIFY(!d.isVisible());
    }));
  }

  // The device event closes and re-opens every slot: the running slots end
  // stopped instead of talking to whatever programmer the slot now holds.
  void aDeviceEventStopsTheRunningSlotsCleanly() {
    Bench b("4000");
    QVERIFY(b.Select(kChipName));
    b.FillBuffers();
    QVERIFY(b.WithDialog([&](CMultiProgDlg& d) {
      QSignalSpy ends(&d, &CMultiProgDlg::SlotFinished);
      QTest::keyClick(&d, Qt::Key_Z);
      QTest::keyClick(&d, Qt::Key_C);
      QTest::qWait(400);
      QVERIFY(b.emu->Ctl("2 unplug"));
      b.frame->OnDeviceEvent();
      QVERIFY(WaitForEnds(ends, 2));
      for (int slot : {1, 3}) {
        QCOMPARE(LastLine(d, slot), QString("Programming Stopped! "));
        QVERIFY(Red(d, slot));
        QVERIFY(Button(d, slot)->isEnabled());
      }
      QCOMPARE(Counter(d), QString("0"));
    }));
    QCOMPARE(b.notifier.off_thread(), 0);
  }
};

QTEST_MAIN(MultiProgDlgTest)
#include "multiprog_dlg_test.moc"
