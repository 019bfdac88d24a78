// The device directory watch: a programmer socket appearing or leaving is
// reported once per burst, on the thread of the event loop.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "gui/shell/device_watch.h"

class DeviceWatchTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void ArrivalAndRemovalAreReported() {
    QTemporaryDir dir;
    const std::filesystem::path devices = std::filesystem::path(dir.path().toStdString()) / "programmers";
    brenvo::gui::DeviceWatch watch(devices);  // creates the folder it watches
    QVERIFY(std::filesystem::is_directory(devices));
    QSignalSpy changed(&watch, &brenvo::gui::DeviceWatch::DevicesChanged);

    std::ofstream(devices / "programmer-0").put('x');
    QVERIFY(changed.wait(5000));
    QCOMPARE(changed.count(), 1);

    // Unplug and plug again at once: one event.
    std::filesystem::remove(devices / "programmer-0");
    std::ofstream(devices / "programmer-0").put('x');
    QVERIFY(changed.wait(5000));
    QTest::qWait(300);
    QCOMPARE(changed.count(), 2);
  }
};

QTEST_MAIN(DeviceWatchTest)
#include "device_watch_test.moc"
