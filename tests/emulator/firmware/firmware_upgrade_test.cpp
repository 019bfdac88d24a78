// The firmware upgrade against the in-process emulator's boot loader: a file
// made by hand from the table is accepted and ends on firmware 2.62 with
// exactly its records in flash; each refusal shows its text and sends nothing
// and leaves the user's buffers alone; a model-2 programmer gets the second
// image; an unplug mid-write, a programmer that does not come back and a
// half-erased image all end in a failure from which a second run recovers.
#include "core/firmware/firmware_upgrade.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../../core/operations/recording_reporter.h"
#include "../../core/support/test_chips.h"
#include "core/firmware/update_file.h"
#include "core/link/protocol.h"
#include "core/workbench.h"
#include "emulator/in_process_transport.h"
#include "emulator/models/boot_loader.h"
#include "update_fixture.h"

namespace brenvo {
namespace {

using emu::BuildFirmwareImage;
using test::MakeUpdateByHand;

// The real waits are seconds; the in-process programmer comes back at once.
UpgradeTimings Fast() {
  UpgradeTimings t;
  t.settle = std::chrono::milliseconds(0);
  t.state_poll = std::chrono::milliseconds(1);
  t.state_polls = 300;
  t.event_step = std::chrono::milliseconds(1);
  t.before_erase = std::chrono::milliseconds(0);
  t.final_step = std::chrono::milliseconds(1);
  t.final_steps = 300;
  return t;
}

emu::EmulatedIdentity Identity(std::uint8_t model, std::uint8_t major, std::uint8_t minor) {
  emu::EmulatedIdentity s;
  s.model = model;
  s.fw_major = major;
  s.fw_minor = minor;
  return s;
}

struct Bench {
  explicit Bench(emu::EmulatedIdentity identity) : emu(1, identity) {
    wb.programmers.transport = emu.transport();
    wb.programmers.notifier = &notifier;
    EXPECT_TRUE(SelectChip(wb, test::Eprom()));
    for (std::size_t i = 0; i < wb.buffers.CodeBuffer.size(); ++i)
      wb.buffers.CodeBuffer[i] = static_cast<std::uint8_t>(i * 7);
    user_code.assign(wb.buffers.CodeBuffer.span().begin(), wb.buffers.CodeBuffer.span().end());
    OpenProgrammers(wb.programmers);
    IdentifyProgrammer(wb);
  }
  UpgradeResult Run(const std::filesystem::path& file, UpgradeTimings t = Fast()) {
    const UpdateReadResult read = PrepareFirmwareUpgrade(wb, file);
    if (!read.update) return {false, read.message};
    return UpgradeFirmware(wb, *read.update, reporter, t);
  }
  bool BuffersUntouched() const {
    return std::equal(user_code.begin(), user_code.end(), wb.buffers.CodeBuffer.span().begin());
  }
  // The 64 flash bytes of every record, as the boot loader must have stored them.
  static std::vector<std::uint8_t> FlashOf(const std::vector<std::uint8_t>& image) {
    std::vector<std::uint8_t> flash;
    for (std::size_t k = 0; k < kFirmwareRecordCount; ++k)
      flash.insert(flash.end(), image.begin() + k * 80, image.begin() + k * 80 + 64);
    return flash;
  }

  emu::InProcessEmulator emu;
  RecordingNotifier notifier;
  Workbench wb;
  testing::RecordingReporter reporter;
  std::vector<std::uint8_t> user_code;
  test::TempDir tmp;
};

test::HandMadeUpdate Update262() {
  return MakeUpdateByHand(BuildFirmwareImage(1, 2, 62), BuildFirmwareImage(2, 2, 62), FirmwareErasePages(1),
                          FirmwareErasePages(2));
}

TEST(FirmwareUpgradeTest, HandMadeFileBringsEachModelTo262WithItsOwnImage) {
  const auto update = Update262();
  for (std::uint8_t model : {1, 2}) {
    SCOPED_TRACE(model);
    Bench b(Identity(model, 2, 61));
    update.Save(b.tmp.path() / "update.dat");
    const UpgradeResult r = b.Run(b.tmp.path() / "update.dat");
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, kReflashSuccessText.en);
    EXPECT_EQ(b.wb.identity.FirmwareVersion(), RequiredFirmwareVersion);  // re-identified after the event
    EXPECT_TRUE(b.emu.With(1, [&](emu::EmulatedProgrammer& p) {
      return p.boot_loader().flash() == Bench::FlashOf(update.plain[model - 1]);
    }));
    // The write phase ends full and its bar never went backwards.
    EXPECT_EQ(b.reporter.range_high, kFirmwareImageSize);
    EXPECT_EQ(b.reporter.position, kFirmwareImageSize);
    EXPECT_EQ(b.reporter.step, kFirmwareRecordSize);
    EXPECT_TRUE(b.BuffersUntouched());
    EXPECT_EQ(b.emu.Violations(), 0u) << b.emu.ViolationReport();
    EXPECT_FALSE(FirmwareUpgradeAllowed(b.wb.programmers, b.wb.identity));
  }
}

TEST(FirmwareUpgradeTest, RefusalsShowTheirTextSendNothingAndKeepTheBuffers) {
  struct Case {
    const char* what;
    emu::EmulatedIdentity identity;
    int damage;  // 0 none, 1 no file, 2 signature, 3 CRC, 4 short
    const char* text;
  };
  const Case cases[] = {
      {"already 2.62", Identity(1, 2, 62), 0, kNotNeedReflashText.en},
      {"unknown model", Identity(3, 2, 61), 0, kDeviceInaviableText.en},
      {"newer than supported", Identity(1, 2, 63), 0, kApplicationTooOldText.en},
      {"missing file", Identity(1, 2, 61), 1, kUpdateFileErrorText.en},
      {"bad signature", Identity(1, 2, 61), 2, kUpdateFileErrorText.en},
      {"bad CRC", Identity(1, 2, 61), 3, kUpdateCrcErrorText.en},
      {"short file", Identity(2, 2, 61), 4, kUpdateFileErrorText.en},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b(c.identity);
    auto update = Update262();
    if (c.damage == 2) update.bytes[0] ^= 1;
    if (c.damage == 3) update.bytes[2588 + 5000] ^= 0x10;  // one bit of model 1's image
    if (c.damage == 4) update.bytes.resize(200000);        // ends inside model 2's image
    if (c.damage != 1) update.Save(b.tmp.path() / "update.dat");
    const std::uint64_t before = b.emu.With(1, [](emu::EmulatedProgrammer& p) { return p.transfers(); });
    const UpgradeResult r = b.Run(b.tmp.path() / "update.dat");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, c.text);
    EXPECT_EQ(b.emu.With(1, [](emu::EmulatedProgrammer& p) { return p.transfers(); }), before);
    EXPECT_TRUE(b.BuffersUntouched());
  }
  // No programmer at all.
  Bench b(Identity(1, 2, 61));
  b.emu.Unplug(1);
  OpenProgrammers(b.wb.programmers);
  EXPECT_EQ(b.Run(b.tmp.path() / "update.dat").message, kDeviceNotAvailableText.en);
  // Chinese texts come with the language.
  Bench zh(Identity(1, 2, 62));
  zh.wb.LanguageFlag = kLanguageChinese;
  EXPECT_EQ(zh.Run(zh.tmp.path() / "update.dat").message, kNotNeedReflashText.zh);
}

TEST(FirmwareUpgradeTest, UnplugMidWriteLeavesTheBootLoaderAndASecondRunRecovers) {
  Bench b(Identity(1, 2, 61));
  Update262().Save(b.tmp.path() / "update.dat");
  // Identify, reset, erase, then 500 records: the cable goes there.
  b.emu.With(1, [](emu::EmulatedProgrammer& p) { return p.ApplyFault("vanish=503", nullptr); });
  UpgradeResult r = b.Run(b.tmp.path() / "update.dat");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, kReflashFailedText.en);
  EXPECT_TRUE(b.reporter.status_stopped);
  EXPECT_EQ(b.reporter.log.back(), kReflashAgainHint.en);

  b.emu.Plug(1);
  HandleDeviceChange(b.wb);
  EXPECT_EQ(b.wb.identity.FirmwareVersion(), 0);  // the boot loader
  EXPECT_TRUE(FirmwareUpgradeAllowed(b.wb.programmers, b.wb.identity));
  r = b.Run(b.tmp.path() / "update.dat");
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(b.wb.identity.FirmwareVersion(), RequiredFirmwareVersion);
  EXPECT_TRUE(b.BuffersUntouched());
  EXPECT_EQ(b.emu.Violations(), 0u) << b.emu.ViolationReport();
}

TEST(FirmwareUpgradeTest, NoReturnAfterResetTellsTheUserAndTheNextRunRecovers) {
  Bench b(Identity(2, 2, 61));
  Update262().Save(b.tmp.path() / "update.dat");
  b.emu.With(1, [](emu::EmulatedProgrammer& p) { return p.ApplyFault("no-return", nullptr); });
  UpgradeResult r = b.Run(b.tmp.path() / "update.dat");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, kResetErrorText.en);
  EXPECT_TRUE(r.message.ends_with("! Please Remove  Programmer."));

  b.emu.With(1, [](emu::EmulatedProgrammer& p) {
    p.ClearFaults();
    return 0;
  });
  b.emu.Plug(1);
  HandleDeviceChange(b.wb);
  EXPECT_EQ(b.wb.identity.FirmwareVersion(), 573);  // nothing was erased yet
  r = b.Run(b.tmp.path() / "update.dat");
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(b.emu.Violations(), 0u) << b.emu.ViolationReport();
}

TEST(FirmwareUpgradeTest, AHalfErasedImageIsAFailureNotASuccess) {
  Bench b(Identity(1, 2, 61));
  // Too few pages: the records land on unerased flash and the image is damaged.
  MakeUpdateByHand(BuildFirmwareImage(1, 2, 62), BuildFirmwareImage(2, 2, 62), 100, FirmwareErasePages(2))
      .Save(b.tmp.path() / "update.dat");
  const UpgradeResult r = b.Run(b.tmp.path() / "update.dat");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, kReflashFailedText.en);
  EXPECT_EQ(b.wb.identity.FirmwareVersion(), 0);  // came back in the boot loader
  EXPECT_EQ(b.emu.Violations(), 0u) << b.emu.ViolationReport();
}

// The boot loader's rules: its commands only after a reset, records only
// after an erase and only on record boundaries, no chip commands inside it.
TEST(FirmwareUpgradeTest, BootLoaderRefusesCommandsOutOfTurn) {
  emu::EmulatedProgrammer p(Identity(1, 2, 61));
  std::array<std::uint8_t, kBlockSize> block{};
  const std::array<std::uint8_t, 80> record{};
  auto send = [&](std::size_t n) { return p.Handle(std::span(block).first(n)).violation.has_value(); };
  EXPECT_TRUE(send(EncodeFirmwareErase(block, 121)));  // the running firmware takes no erase
  EXPECT_FALSE(send(EncodeReset(block)));
  EXPECT_TRUE(send(EncodeFirmwareBlock(block, 0x1800, record)));  // nothing erased yet
  EXPECT_TRUE(send(EncodeFirmwareErase(block, 122)));             // past the firmware area
  EXPECT_TRUE(send(EncodeQueryStatus(block)) == false);
  EXPECT_TRUE(send(EncodeCloseTransaction(block)));  // a chip command
  EXPECT_FALSE(send(EncodeFirmwareErase(block, 121)));
  EXPECT_TRUE(send(EncodeFirmwareBlock(block, 0x1820, record)));  // not a record boundary
  EXPECT_TRUE(send(EncodeFirmwareBlock(block, 130048, record)));  // past the end
  EXPECT_FALSE(send(EncodeFirmwareBlock(block, 130048 - 64, record)));
  EXPECT_EQ(p.violations(), 6u);
}

}  // namespace
}  // namespace brenvo
