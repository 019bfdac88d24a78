#include "core/testers/selftest/self_test.h"

#include "core/common/text.h"
#include "core/workbench.h"

namespace brenvo {

namespace {

constexpr Bilingual kRemoveChipWarning{"测试前请取下40脚锁紧座上的芯片，并拔掉ICSP连接线！",
                                       "Remove any chip from the 40-pin ZIF socket and unplug the ICSP cable "
                                       "before starting the test!"};
constexpr Bilingual kCurrentWarning{"测试时VPP、VCC和GND电流将依次加到每个引脚上。", ""};
constexpr Bilingual kVppHeading{"VPP引脚驱动测试：", "VPP pin-driver test:"};
constexpr Bilingual kVccHeading{"VCC引脚驱动测试：", "VCC pin-driver test:"};
constexpr Bilingual kGndHeading{"GND引脚驱动测试：", "GND pin-driver test:"};
constexpr Bilingual kOvercurrentAction{"过流保护动作，短路", "Overcurrent protection action, Short circuit"};

// The numbered lines and the verdicts read the same in both languages.
constexpr const char* kLineOk = "   No.%.2d#-----------OK!";
constexpr const char* kLineError = "   No.%.2d#-----------ERROR!";
constexpr const char* kLineText = "   No.%.2d#-----------%s";
constexpr const char* kVppProtection = "VPP Overcurrent Protection Testing...... ";
constexpr const char* kVccProtection = "VCC Overcurrent Protection Testing...... ";
constexpr const char* kFinished = "           <TEST FINISHED ......SUCCESSFUL!>";
constexpr const char* kStopped = "            <TEST STOPPED.........ERROR!..ERROR!..ERROR!..ERROR!>";

// The socket's own ground pin, checked after the GND drivers.
constexpr int kGroundPin = 20;
constexpr int kGroundCheckNumber = 25;

// Level selectors of SelfTestSet.
constexpr std::uint8_t kLevelVpp = 1;
constexpr std::uint8_t kLevelSupply = 2;
constexpr std::uint8_t kLevelVppShort = 3;

class SelfTestRun {
 public:
  SelfTestRun(ProgrammerChannel& ch, OperationReporter& reporter)
      : ch_(ch), r_(reporter), lang_(ch.language()) {}

  SelfTestOutcome Run();

 private:
  bool Send(std::size_t length) {
    auto lock = ch_.Lock();
    return ch_.Send(length);
  }
  // One measurement; nullopt (and the link failure noted) when it did not come.
  std::optional<SelfTestReading> Measure() {
    std::optional<SelfTestReading> reading;
    {
      auto lock = ch_.Lock();
      if (ch_.Send(EncodeSelfTestMeasure(ch_.command()))) {
        const int got = ch_.Read(kSelfTestReplySize, kReplyTimeoutMs);
        if (got > 0) {
          reading = DecodeSelfTestReply(
              std::span<const std::uint8_t>(ch_.reply().data(), static_cast<std::size_t>(got)));
        }
      }
    }
    if (!reading) LinkFailed();
    return reading;
  }
  bool Prepare(std::uint8_t mode) {
    if (Send(EncodeSelfTestPrepare(ch_.command(), mode))) return true;
    LinkFailed();
    return false;
  }
  bool Set(const SelfTestSetting& setting) {
    if (Send(EncodeSelfTestSet(ch_.command(), setting))) return true;
    LinkFailed();
    return false;
  }
  void Close() { CloseTransaction(ch_); }

  void Line(const std::string& text) {
    r_.Log(text);
    r_.StepProgress();
  }
  // A transfer failed: the test stops with the device-unavailable reason, and
  // nothing more is sent (the transaction is not closed).
  void LinkFailed() {
    stopped_ = true;
    reason_ = Pick(kDeviceNotAvailableText, lang_);
  }
  // The protection tripped while a single driver was on: something shorts the
  // socket, the test cannot go on.
  void Overcurrent(int number) {
    const std::string line = Format(kLineText, number, Pick(kOvercurrentAction, lang_));
    Line(line);
    Close();
    stopped_ = true;
    reason_ = line;
  }
  // One driver phase; false when the run ends here.
  bool Phase(std::span<const SelfTestDriver> drivers, std::uint8_t selector, std::uint8_t expected) {
    int number = 0;
    for (const SelfTestDriver& d : drivers) {
      ++number;
      if (!Set({kSelfTestSwitchOne, selector, d.latch, d.pattern, 0, 0})) return false;
      const auto reading = Measure();
      if (!reading) return false;
      if (reading->overcurrent) {
        Overcurrent(number);
        return false;
      }
      Verdict(number, reading->Pin(d.pin) == expected);
    }
    return true;
  }
  void Verdict(int number, bool ok) {
    if (!ok) failed_ = true;
    Line(Format(ok ? kLineOk : kLineError, number));
  }
  // A short on purpose: the protection must trip.
  bool Protection(const char* lead, const SelfTestSetting& setting) {
    if (!Prepare(kSelfTestModeDrive) || !Set(setting)) return false;
    const auto reading = Measure();
    if (!reading) return false;
    if (!reading->overcurrent) failed_ = true;
    Line(std::string(lead) + (reading->overcurrent ? "OK!" : "ERROR!"));
    Close();
    return true;
  }

  ProgrammerChannel& ch_;
  OperationReporter& r_;
  std::int32_t lang_;
  bool failed_ = false;
  bool stopped_ = false;
  std::string reason_;
};

SelfTestOutcome SelfTestRun::Run() {
  r_.SetProgressRange(0, kSelfTestSteps);
  r_.SetProgressStep(1);
  r_.SetProgressPosition(0);

  const auto drivers = [&]() {
    if (!Prepare(kSelfTestModeDrive) || !Phase(VppDrivers(), kLevelVpp, 1)) return false;
    r_.Log(Pick(kVccHeading, lang_));
    if (!Prepare(kSelfTestModeDrive) || !Phase(VccDrivers(), kLevelSupply, 1)) return false;
    r_.Log(Pick(kGndHeading, lang_));
    if (!Prepare(kSelfTestModeGround) || !Phase(GndDrivers(), kLevelSupply, 0)) return false;
    if (!Set({kSelfTestGroundCheck, kLevelSupply, 0, 0, 0, 0})) return false;
    const auto ground = Measure();
    if (!ground) return false;
    if (ground->overcurrent) {
      Overcurrent(kGroundCheckNumber);
      return false;
    }
    Verdict(kGroundCheckNumber, ground->Pin(kGroundPin) == 0);
    // VPP on pin 1 against the GND driver of pin 1; VCC on pin 40 against the
    // GND driver of pin 40.
    return Protection(kVppProtection, {kSelfTestShort, kLevelVppShort, 1, 0x04, 6, 0x04}) &&
           Protection(kVccProtection, {kSelfTestShort, kLevelSupply, 2, 0xFD, 7, 0x01});
  };
  drivers();

  r_.Log(" ");
  if (!failed_ && !stopped_) {
    r_.Log(kFinished);
    return SelfTestOutcome::kPassed;
  }
  if (!reason_.empty()) r_.Log(reason_);
  r_.Log(kStopped);
  r_.Beep();
  return stopped_ ? SelfTestOutcome::kStopped : SelfTestOutcome::kFailed;
}

}  // namespace

std::size_t EncodeSelfTestPrepare(std::span<std::uint8_t> block, std::uint8_t mode) {
  const std::uint8_t fields[] = {mode};
  return EncodeRawCommand(block, op::kSelfTestA, kSelfTestPrepareSize, fields);
}

std::size_t EncodeSelfTestSet(std::span<std::uint8_t> block, const SelfTestSetting& s) {
  std::array<std::uint8_t, 12> fields{};  // bytes 1-12
  fields[6] = s.action;
  fields[7] = s.selector;
  fields[8] = s.latch;
  fields[9] = s.pattern;
  fields[10] = s.extra1;
  fields[11] = s.extra2;
  return EncodeRawCommand(block, op::kSelfTestB, kSelfTestSetSize, fields);
}

std::size_t EncodeSelfTestMeasure(std::span<std::uint8_t> block) {
  return EncodeRawCommand(block, op::kSelfTestRead, kSelfTestMeasureSize);
}

std::optional<SelfTestReading> DecodeSelfTestReply(std::span<const std::uint8_t> reply) {
  if (reply.size() < kSelfTestReplySize) return std::nullopt;
  SelfTestReading reading;
  reading.overcurrent = reply[1] != 0;
  for (std::size_t i = 0; i < kSelfTestPins; ++i) reading.pins[i] = reply[7 + i];
  return reading;
}

std::vector<std::string> SelfTestOpeningLines(std::int32_t lang) {
  return {Pick(kRemoveChipWarning, lang), Pick(kCurrentWarning, lang)};
}

bool BeginSelfTest(Workbench& wb, OperationReporter& reporter) {
  reporter.ClearLog();
  if (!wb.programmers.IsOpen(1)) {
    reporter.Beep();
    reporter.Log(Pick(kDeviceNotAvailableText, wb.LanguageFlag));
    return false;
  }
  reporter.Log(Pick(kVppHeading, wb.LanguageFlag));
  return true;
}

SelfTestOutcome RunSelfTest(ProgrammerChannel& ch, OperationReporter& reporter) {
  return SelfTestRun(ch, reporter).Run();
}

}  // namespace brenvo
