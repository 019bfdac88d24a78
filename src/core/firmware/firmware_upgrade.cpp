#include "core/firmware/firmware_upgrade.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <thread>

#include "core/link/device_link.h"
#include "core/link/protocol.h"
#include "core/workbench.h"

namespace brenvo {

const Bilingual kNotNeedReflashText = {"固件已是最新版本，无需升级", "Not need Reflashing"};
const Bilingual kDeviceInaviableText = {"设备不可用！", "Device is inaviable!"};
const Bilingual kReflashingText = {"正在升级固件！大约需要 15 秒",
                                   "Reflashing fireware! Elapsed time about 15s"};
const Bilingual kEraseFirmwareText = {"正在擦除固件......", "Erasing the fireware......"};
const Bilingual kWriteFirmwareText = {"正在写入固件......", "Reflashing the fireware......"};
const Bilingual kResetErrorText = {"编程器复位失败！请拔下编程器。",
                                   "Reset programmer error! Please Remove  Programmer."};
const Bilingual kResetRestartText = {"编程器复位失败！请重新启动计算机。",
                                     "Reset programmer error! Please restart  computer."};
const Bilingual kReflashSuccessText = {"固件升级成功！", "Reflash fireware Successful!"};
const Bilingual kReflashFailedText = {"固件升级失败！请拔下编程器。",
                                      "Reflash fireware failed! Please Remove  Programmer."};
const Bilingual kReflashAgainHint = {"重新插上编程器后再升级一次，即可恢复。",
                                     "Plug the programmer in again and upgrade once more to recover it."};

namespace {

using std::chrono::milliseconds;

template <class Pred>
bool WaitFor(Pred&& done, milliseconds step, int steps) {
  for (int i = 0; i < steps; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(step);
  }
  return done();
}

UpgradeResult Fail(OperationReporter& reporter, const Bilingual& text, std::int32_t lang) {
  reporter.StopTimedStepping();
  reporter.Beep();
  reporter.SetStatus(Pick(text, lang), true);
  reporter.Log(Pick(kReflashAgainHint, lang));
  return {false, Pick(text, lang)};
}

}  // namespace

std::optional<std::string> UpgradeRefusal(const ProgrammerSlots& programmers, const ProgrammerIdentity& id,
                                          std::int32_t lang) {
  if (!programmers.IsOpen(1)) return Pick(kDeviceNotAvailableText, lang);
  if (!id.Valid() || !id.KnownModel()) return Pick(kDeviceInaviableText, lang);
  if (id.FirmwareVersion() == RequiredFirmwareVersion) return Pick(kNotNeedReflashText, lang);
  if (id.FirmwareVersion() > RequiredFirmwareVersion) return Pick(kApplicationTooOldText, lang);
  return std::nullopt;
}

UpdateReadResult PrepareFirmwareUpgrade(const Workbench& wb, const std::filesystem::path& update_file) {
  if (auto refusal = UpgradeRefusal(wb.programmers, wb.identity, wb.LanguageFlag))
    return {std::nullopt, *refusal};
  return ReadUpdateFile(update_file, wb.identity.model, wb.LanguageFlag);
}

std::size_t EncodeFirmwareErase(std::span<std::uint8_t> block, std::uint8_t erase_parameter) {
  const std::size_t n = EncodeFirmwareStart(block);
  block[7] = erase_parameter;
  return n;
}

void SendFirmwareReset(Workbench& wb) {
  // Both are cleared before the reset goes out: an event that came between
  // the reset and the clearing would otherwise be lost.
  wb.link.LinkState = 0;
  wb.link.LinkEventSeen = 0;
  std::array<std::uint8_t, 4> block{};
  SendCommand(wb.programmers, std::span(block).first(EncodeReset(block)));
}

UpgradeResult RunFirmwareUpgradeWorker(Workbench& wb, const FirmwareUpdate& update,
                                       OperationReporter& reporter, const UpgradeTimings& t) {
  const std::int32_t lang = wb.LanguageFlag;
  ProgrammerSlots& slots = wb.programmers;
  std::this_thread::sleep_for(t.settle);

  if (!WaitFor([&] { return wb.link.LinkState == 3; }, t.state_poll, t.state_polls))
    return Fail(reporter, kResetErrorText, lang);
  if (!slots.IsOpen(1)) return Fail(reporter, kResetRestartText, lang);
  if (!WaitFor([&] { return wb.link.LinkEventSeen == 1; }, t.event_step, t.event_steps))
    return Fail(reporter, kResetErrorText, lang);
  std::this_thread::sleep_for(t.before_erase);

  // The handle of the programmer as it came back; a later re-open makes it fail.
  const ProgrammerHandle handle = slots.HandleOf(1);
  std::array<std::uint8_t, 96> command{};
  std::array<std::uint8_t, kStatusReplySize> reply{};

  reporter.SetStatus(Pick(kEraseFirmwareText, lang), false);
  reporter.SetProgressRange(0, 400);
  reporter.SetProgressStep(1);
  reporter.StartTimedStepping(milliseconds(100));
  int got = -1;
  {
    auto lock = slots.Lock(1);
    if (SendCommandTo(slots, handle,
                      std::span(command).first(EncodeFirmwareErase(command, update.erase_parameter))) == 1)
      got = ReadReplyFrom(slots, handle, reply, t.erase_timeout_ms);
  }
  reporter.StopTimedStepping();
  reporter.SetProgressPosition(0);
  // Writing over firmware that was not erased would only leave a damaged image.
  if (got < static_cast<int>(kStatusReplySize)) return Fail(reporter, kReflashFailedText, lang);

  reporter.SetStatus(Pick(kWriteFirmwareText, lang), false);
  reporter.SetProgressRange(0, static_cast<std::uint32_t>(kFirmwareImageSize));
  reporter.SetProgressStep(static_cast<std::uint32_t>(kFirmwareRecordSize));
  for (std::size_t k = 0; k < kFirmwareRecordCount; ++k) {
    reporter.StepProgress();
    const std::span<const std::uint8_t, kFirmwareRecordSize> record(
        update.image.data() + k * kFirmwareRecordSize, kFirmwareRecordSize);
    const std::size_t n = EncodeFirmwareBlock(command, FirmwareRecordAddress(k), record);
    if (SendCommandTo(slots, handle, std::span(command).first(n)) != 1)
      return Fail(reporter, kReflashFailedText, lang);
  }

  wb.link.LinkState = 0;
  wb.link.LinkEventSeen = 0;
  {
    std::array<std::uint8_t, 4> reset{};
    SendCommandTo(slots, handle, std::span(reset).first(EncodeReset(reset)));
  }
  if (!WaitFor([&] { return wb.link.LinkState == 3; }, t.final_step, t.final_steps))
    return Fail(reporter, kResetErrorText, lang);

  // Coming back is not enough: a damaged image leaves the boot loader, which
  // does not report the new version.
  ProgrammerIdentity now;
  if (IdentifyProgrammerAt(slots, slots.HandleOf(1), now) < 0 || !now.Valid() ||
      now.FirmwareVersion() != RequiredFirmwareVersion) {
    return Fail(reporter, kReflashFailedText, lang);
  }
  reporter.SetStatus(Pick(kReflashSuccessText, lang), false);
  return {true, Pick(kReflashSuccessText, lang)};
}

UpgradeResult UpgradeFirmware(Workbench& wb, const FirmwareUpdate& update, OperationReporter& reporter,
                              const UpgradeTimings& timings,
                              const std::function<void(const IdentifyOutcome&)>& on_event) {
  const std::shared_ptr<Transport> transport = wb.programmers.transport;
  // Watching starts before the reset, so its removal and arrival are seen.
  std::unique_ptr<DeviceWatch> watch = transport ? transport->Watch() : nullptr;
  reporter.SetStatus(Pick(kReflashingText, wb.LanguageFlag), false);
  SendFirmwareReset(wb);
  UpgradeResult result;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = RunFirmwareUpgradeWorker(wb, update, reporter, timings);
    done = true;
  });
  while (!done) {
    if (!watch) {
      std::this_thread::sleep_for(milliseconds(20));
      continue;
    }
    if (WaitForDeviceEvents(*watch, 20).empty()) continue;
    const IdentifyOutcome outcome = HandleDeviceChange(wb);
    if (on_event) on_event(outcome);
  }
  worker.join();
  return result;
}

}  // namespace brenvo
