// Identify, the firmware gate, the upgrade switch and the About lines for the
// firmware versions and identity replies that decide them, against emulated
// programmers in process.
#include "core/link/identity.h"

#include <gtest/gtest.h>

#include "core/workbench.h"
#include "emulator/in_process_transport.h"

namespace brenvo {
namespace {

struct Bench {
  explicit Bench(emu::EmulatedIdentity id, int count = 1) : emulator(count, id) {
    wb.programmers.transport = emulator.transport();
    wb.programmers.notifier = &notifier;
    OpenProgrammers(wb.programmers);
  }
  emu::InProcessEmulator emulator;
  RecordingNotifier notifier;
  Workbench wb;
};

TEST(IdentifyTest, FirmwareVersionDecidesMessagesGateAndUpgrade) {
  struct Case {
    std::uint8_t status, model, major, minor;
    const char* pane;
    const char* startup_message;  // nullptr: none
    bool gate;
    const char* gate_message;
    bool upgrade;
  };
  const char* reflash = "Please reflash fireware. Select:<main menu>--<tools>--<Reflash fireware>";
  const char* too_old = kApplicationTooOldText.en;
  const Case cases[] = {
      {1, 1, 2, 62, "Hardware Interface Ver: Corvel V07.2.62", nullptr, true, nullptr, false},
      {1, 1, 2, 61, "Hardware Interface Ver: Corvel V07.2.61", reflash, false, reflash, true},
      {1, 2, 2, 63, "Hardware Interface Ver: Danvik V07.2.63", too_old, false, too_old, false},
      {1, 1, 0, 0, "Hardware Interface Ver: Corvel V07.0.00", nullptr, false, reflash, true},
      {2, 1, 2, 62, "Hardware Interface Ver: Corvel V00.2.62", nullptr, true, nullptr, false},
      {1, 3, 2, 61, "Hardware Interface Ver: Unkown Device!", nullptr, true, nullptr, false},
      {5, 1, 2, 62, "Hardware Interface Ver: Error!", nullptr, true, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pane);
    emu::EmulatedIdentity identity_spec;
    identity_spec.status = c.status;
    identity_spec.model = c.model;
    identity_spec.fw_major = c.major;
    identity_spec.fw_minor = c.minor;
    identity_spec.hw_version = 7;
    Bench b(identity_spec);
    const IdentifyOutcome out = IdentifyProgrammer(b.wb);
    EXPECT_EQ(out.pane_text, c.pane);
    EXPECT_EQ(out.version_message, c.startup_message ? c.startup_message : "");
    RecordingNotifier gate;
    EXPECT_EQ(CheckFirmwareForOperation(b.wb.programmers, b.wb.identity, b.wb.LanguageFlag, gate), c.gate);
    EXPECT_EQ(gate.messages, c.gate_message ? std::vector<std::string>{c.gate_message} : std::vector<std::string>{});
    EXPECT_EQ(FirmwareUpgradeAllowed(b.wb.programmers, b.wb.identity), c.upgrade);
    EXPECT_TRUE(b.notifier.messages.empty());
  }
}

TEST(IdentifyTest, FillsTheRecordAndAboutLines) {
  emu::EmulatedIdentity identity_spec;
  identity_spec.device_code = "DC123456";
  identity_spec.serial = "SERIAL-0001";
  identity_spec.hw_version = 3;
  Bench b(identity_spec);
  IdentifyProgrammer(b.wb);
  EXPECT_STREQ(b.wb.identity.device_code.data(), "DC123456");
  EXPECT_EQ(std::string(b.wb.identity.serial.data()).rfind("SERIAL-0001", 0), 0u);
  EXPECT_EQ(b.wb.identity.hw_version, 3);
  AboutLines about = AboutDialogLines(b.wb.programmers, b.wb.identity, b.wb.LanguageFlag);
  EXPECT_EQ(about.programmer, "Software Ver: 6.00         Firmware Ver: 03.2.62         Model: Corvel");
  EXPECT_EQ(about.identity, std::string("Device Code: DC123456    Serial No.: ") + b.wb.identity.serial.data());

  // Every state of the programmer line, in both languages.
  struct Case {
    std::uint8_t status, model;
    bool open;
    const char* en;
    const char* zh;
  };
  const Case cases[] = {
      {2, 1, true, "Software Ver: 6.00         Firmware Ver: 2.62         Model: Corvel",
       "软件版本: 6.00         固件版本: 2.62         型号: Corvel"},
      {2, 9, true, "Software Ver: 6.00        Firmware Ver: Unkown Device! ",
       "软件版本: 6.00        固件版本: 未知设备！ "},
      {0, 9, true, "Software Ver: 6.00         Firmware Ver: Error! ",
       "软件版本: 6.00         固件版本: 错误！ "},
      {0, 9, false, "Software Ver: 6.00       Firmware Ver: No Device! ",
       "软件版本: 6.00       固件版本: 无设备！ "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.en);
    b.wb.identity.status = c.status;
    b.wb.identity.model = c.model;
    if (!c.open) CloseProgrammers(b.wb.programmers);
    b.wb.LanguageFlag = kLanguageEnglish;
    EXPECT_EQ(AboutDialogLines(b.wb.programmers, b.wb.identity, b.wb.LanguageFlag).programmer, c.en);
    b.wb.LanguageFlag = kLanguageChinese;
    EXPECT_EQ(AboutDialogLines(b.wb.programmers, b.wb.identity, b.wb.LanguageFlag).programmer, c.zh);
  }
  b.wb.LanguageFlag = kLanguageEnglish;
  EXPECT_EQ(AboutDialogLines(b.wb.programmers, b.wb.identity, b.wb.LanguageFlag).identity,
            "Device Code: --------    Serial No.: ------------------------");

  b.wb.LanguageFlag = kLanguageChinese;
  EXPECT_EQ(IdentifyProgrammer(b.wb).pane_text, kNotConnectedText.zh);
}

TEST(IdentifyTest, ExplicitSlotIsSilentAndClearsOnFailure) {
  emu::EmulatedIdentity identity_spec;
  Bench b(identity_spec, 2);
  ProgrammerIdentity id;
  ASSERT_EQ(IdentifyProgrammerAt(b.wb.programmers, b.wb.programmers.HandleOf(2), id), 64);
  EXPECT_EQ(id.FirmwareVersion(), RequiredFirmwareVersion);
  b.emulator.Unplug(2);
  EXPECT_EQ(IdentifyProgrammerAt(b.wb.programmers, b.wb.programmers.HandleOf(2), id), -1);
  EXPECT_EQ(id.status, 0);
  EXPECT_EQ(id.fw_major, 0);
  EXPECT_EQ(id.device_code[0], '\0');
  EXPECT_TRUE(b.notifier.messages.empty());
  // Status 3 keeps only the status.
  b.emulator.With(1, [](emu::EmulatedProgrammer& p) { p.identity().status = 3; });
  IdentifyProgrammerAt(b.wb.programmers, b.wb.programmers.HandleOf(1), id);
  EXPECT_EQ(id.status, 3);
  EXPECT_EQ(id.fw_major, 0);
}

}  // namespace
}  // namespace brenvo
