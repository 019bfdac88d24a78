#include "core/testers/detect/flash_detect.h"

#include <array>

#include "core/common/text.h"
#include "core/link/protocol.h"
#include "core/workbench.h"

namespace brenvo {

namespace {

constexpr Bilingual kUnknownDevice{" 未知器件 ", " unkown device "};
constexpr Bilingual kDeviceId{"器件ID：%.2X %.2X %.2X", "Device ID: %.2X %.2X %.2X"};

constexpr std::size_t kProbeLayout = 7;
constexpr std::size_t kProbeMode = 8;
constexpr std::size_t kFirstIdByte = 2;

}  // namespace

std::size_t EncodeFlashProbe(std::span<std::uint8_t> block, int pins, int probe) {
  std::array<std::uint8_t, kFlashProbeSize - 1> fields{};  // from byte 1
  fields[kProbeLayout - 1] = pins == 16 ? 1 : 0;
  fields[kProbeMode - 1] = probe == 0 ? 0 : 1;
  return EncodeRawCommand(block, op::kFlashProbe, kFlashProbeSize, fields);
}

std::uint32_t ProbeKey(std::span<const std::uint8_t> reply, int probe, int pins) {
  const auto at = [&](std::size_t i) -> std::uint32_t { return i < reply.size() ? reply[i] : 0; };
  std::uint32_t key = at(kFirstIdByte) | (at(kFirstIdByte + 1) << 8);
  if (probe == 0) key |= at(kFirstIdByte + 2) << 16;
  if (pins == 16) key |= kSixteenPinKey;
  return key;
}

std::vector<FlashMatch> MatchFlashIndex(std::span<const FlashIndexEntry> entries, std::uint32_t key,
                                        const Catalogue& catalogue) {
  std::vector<FlashMatch> matches;
  for (const FlashIndexEntry& e : entries) {
    if (matches.size() >= kMaxFlashMatches) break;
    if (e.match_key != key) continue;
    const auto maker = catalogue.Manufacturer(e.mfc);
    const auto chip = catalogue.Record({e.mfc, e.chip});
    if (!maker || !chip) continue;
    matches.push_back(
        {{e.mfc, e.chip}, Format("%-8s %s", maker->short_name.c_str(), std::string(chip->Name()).c_str())});
  }
  return matches;
}

FlashDetection DetectFlash(Workbench& wb, const Catalogue& catalogue, const std::filesystem::path& index_path,
                           int pins, Notifier& notifier) {
  const std::int32_t lang = wb.LanguageFlag;
  FlashDetection result;
  FlashIndexFile index = ReadFlashIndex(index_path);
  if (index.state == FlashIndexState::kMissing || index.state == FlashIndexState::kBadMagic) {
    if (!BuildFlashIndex(catalogue, index_path, notifier, lang)) return result;
    index = ReadFlashIndex(index_path);
  }
  if (index.state != FlashIndexState::kValid) {
    result.end = FlashDetection::End::kDamagedIndex;
    return result;
  }
  if (!wb.programmers.IsOpen(1)) {
    result.end = FlashDetection::End::kNoProgrammer;
    result.status = Pick(kDeviceNotAvailableText, lang);
    notifier.Beep();
    return result;
  }

  ProgrammerChannel ch = ProgrammerChannel::SlotOne(wb);
  for (int probe = 0; probe < 2; ++probe) {
    int got = -1;
    {
      auto lock = ch.Lock();
      if (ch.Send(EncodeFlashProbe(ch.command(), pins, probe)))
        got = ch.Read(kFlashProbeReplySize, kReplyTimeoutMs);
    }
    ++result.probes;
    // The reply block would still hold whatever came before: a probe that
    // was not answered in full must not match anything.
    if (got < static_cast<int>(kFirstIdByte + (probe == 0 ? 3 : 2))) {
      result.end = FlashDetection::End::kLinkFailed;
      result.status = Pick(kDeviceNotAvailableText, lang);
      return result;
    }
    result.key = ProbeKey(std::span<const std::uint8_t>(ch.reply().data(), static_cast<std::size_t>(got)),
                          probe, pins);
    result.matches = MatchFlashIndex(index.entries, result.key, catalogue);
    if (!result.matches.empty()) {
      result.end = FlashDetection::End::kFound;
      return result;
    }
  }
  result.end = FlashDetection::End::kUnknown;
  result.status = Pick(kUnknownDevice, lang);
  return result;
}

std::string FlashDeviceIdText(const SelectedChip& chip, std::int32_t lang) {
  return Format(Pick(kDeviceId, lang), chip.chip_id & 0xFF, (chip.chip_id >> 8) & 0xFF,
                (chip.chip_id >> 16) & 0xFF);
}

std::string FlashUnknownText(std::int32_t lang) { return Pick(kUnknownDevice, lang); }

}  // namespace brenvo
