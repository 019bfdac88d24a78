#include "core/link/identity.h"

#include <algorithm>
#include <cstring>

#include "core/link/device_directory.h"
#include "core/workbench.h"

namespace brenvo {

const Bilingual kInterfaceVersionLabel = {"硬件接口版本: ", "Hardware Interface Ver: "};
const Bilingual kNotConnectedText = {"编程器未连接", "Programmer not connected"};
const Bilingual kInterfaceErrorText = {"硬件接口版本: 错误!", "Hardware Interface Ver: Error!"};
const Bilingual kUnknownDeviceText = {"未知设备!", "Unkown Device!"};
const Bilingual kReflashText = {"请重新烧写固件。选择:<主菜单>--<工具>--<重新烧写固件>",
                                "Please reflash fireware. Select:<main menu>--<tools>--<Reflash fireware>"};
const Bilingual kApplicationTooOldText = {
    "编程器的固件比本软件支持的版本更新，请下载最新版本的软件。",
    "The programmer's firmware is newer than this application supports. Please download the latest application."};

namespace {

const Bilingual kSoftwareVersionLabel = {"软件版本: ", "Software Ver: "};
const Bilingual kFirmwareVersionLabel = {"固件版本: ", "Firmware Ver: "};
const Bilingual kModelLabel = {"型号: ", "Model: "};
const Bilingual kDeviceCodeLabel = {"设备编码: ", "Device Code: "};
const Bilingual kSerialLabel = {"序列号: ", "Serial No.: "};
const Bilingual kProductTitle = {"Brenvo 通用编程器", "Brenvo Universal Programmer"};
const Bilingual kMakerContact = {"技术支持: support@brenvo.example", "Support: support@brenvo.example"};
// The About dialog's programmer states, after the firmware label.
const Bilingual kAboutNoDevice = {"无设备！ ", "No Device! "};
const Bilingual kAboutUnknownDevice = {"未知设备！ ", "Unkown Device! "};
const Bilingual kAboutError = {"错误！ ", "Error! "};

constexpr std::size_t kIdentifyLength = 5;
constexpr std::size_t kIdentifyReplyLength = 64;

std::string PaneFor(const ProgrammerIdentity& id, std::int32_t lang, std::string* message) {
  if (!id.KnownModel()) return std::string(Pick(kInterfaceVersionLabel, lang)) + Pick(kUnknownDeviceText, lang);
  const std::uint16_t v = id.FirmwareVersion();
  if (v >= 1 && v < RequiredFirmwareVersion) *message = Pick(kReflashText, lang);
  if (v > RequiredFirmwareVersion) *message = Pick(kApplicationTooOldText, lang);
  return std::string(Pick(kInterfaceVersionLabel, lang)) +
         Format("%s V%.2d.%d.%.2d", ModelName(id.model), id.hw_version, id.fw_major, id.fw_minor);
}

}  // namespace

void ProgrammerIdentity::Clear() {
  status = fw_major = fw_minor = model = hw_version = 0;
  device_code[0] = '\0';
  serial[0] = '\0';
}

const char* ModelName(std::uint8_t model) {
  switch (model) {
    case kModelCorvel:
      return "Corvel";
    case kModelDanvik:
      return "Danvik";
    default:
      return nullptr;
  }
}

std::size_t EncodeIdentify(std::span<std::uint8_t> block) {
  std::fill_n(block.begin(), kIdentifyLength, std::uint8_t{0});
  return kIdentifyLength;
}

void DecodeIdentifyReply(std::span<const std::uint8_t> reply, ProgrammerIdentity& id) {
  auto at = [&](std::size_t i) -> std::uint8_t { return i < reply.size() ? reply[i] : 0; };
  id.status = at(1);
  if (!id.Valid()) return;
  id.fw_minor = at(4);
  id.fw_major = at(5);
  id.model = at(6);
  id.device_code.fill('\0');
  id.serial.fill('\0');
  for (std::size_t i = 0; i < 8; ++i) id.device_code[i] = static_cast<char>(at(7 + i));
  for (std::size_t i = 0; i < 24; ++i) id.serial[i] = static_cast<char>(at(15 + i));
  id.hw_version = id.status == 2 ? 0 : at(39);
}

IdentifyOutcome IdentifyProgrammer(Workbench& wb) {
  IdentifyOutcome out;
  const std::int32_t lang = wb.LanguageFlag;
  auto& slots = wb.programmers;
  auto lock = slots.Lock(1);  // the identify never interleaves with another slot-1 exchange
  if (slots.slots[0].handle == kNoHandle) {
    out.pane_text = Pick(kNotConnectedText, lang);
    return out;
  }
  // Blocks of its own: a device event's identify runs on the user-interface
  // thread while a worker may still be reading its last reply out of the
  // shared ReplyBlock.
  std::array<std::uint8_t, kIdentifyReplyLength> command{};
  std::array<std::uint8_t, kIdentifyReplyLength> reply{};
  const std::size_t n = EncodeIdentify(command);
  SendCommand(slots, std::span<const std::uint8_t>(command.data(), n));
  const int got = ReadReply(slots, reply, kReplyTimeoutMs);
  if (got < 2) {
    // A failed read leaves no identity: it counts as invalid.
    wb.identity.status = 0;
    out.pane_text = Pick(kInterfaceErrorText, lang);
    return out;
  }
  ProgrammerIdentity& id = wb.identity;
  const std::uint8_t status = reply[1];
  if (status != 1 && status != 2) {
    id.status = status;  // the other fields keep their previous values
    out.pane_text = Pick(kInterfaceErrorText, lang);
    return out;
  }
  DecodeIdentifyReply(std::span<const std::uint8_t>(reply.data(), static_cast<std::size_t>(got)), id);
  out.pane_text = PaneFor(id, lang, &out.version_message);
  return out;
}

int IdentifyProgrammerAt(ProgrammerSlots& slots, ProgrammerHandle handle, ProgrammerIdentity& identity) {
  identity.Clear();
  std::array<std::uint8_t, kIdentifyReplyLength> command{};
  std::array<std::uint8_t, kIdentifyReplyLength> reply{};
  auto lock = slots.Lock(handle.slot);
  const std::size_t n = EncodeIdentify(command);
  SendCommandTo(slots, handle, std::span<const std::uint8_t>(command.data(), n));
  const int got = ReadReplyFrom(slots, handle, reply, kReplyTimeoutMs);
  if (got < 1) return got;
  DecodeIdentifyReply(std::span<const std::uint8_t>(reply.data(), static_cast<std::size_t>(got)), identity);
  return got;
}

bool CheckFirmwareForOperation(const ProgrammerSlots& programmers, const ProgrammerIdentity& id,
                               std::int32_t language_flag, Notifier& notifier) {
  if (!programmers.IsOpen(1) || !id.Valid() || !id.KnownModel()) return true;
  const std::uint16_t v = id.FirmwareVersion();
  if (v < RequiredFirmwareVersion) {
    notifier.ShowMessage(Pick(kReflashText, language_flag));
    return false;
  }
  if (v > RequiredFirmwareVersion) {
    notifier.ShowMessage(Pick(kApplicationTooOldText, language_flag));
    return false;
  }
  return true;
}

bool FirmwareUpgradeAllowed(const ProgrammerSlots& programmers, const ProgrammerIdentity& id) {
  return programmers.IsOpen(1) && id.Valid() && id.KnownModel() &&
         id.FirmwareVersion() < RequiredFirmwareVersion;
}

IdentifyOutcome HandleDeviceChange(Workbench& wb) {
  OpenProgrammers(wb.programmers);
  if (!wb.programmers.IsOpen(1)) {
    wb.link.LinkState = 1;
    // A programmer that is there but not ours to use (another process has
    // it, another user serves it) is said so, not passed off as missing.
    const ProgrammerSlot& first = wb.programmers.slots[0];
    const std::string problem =
        wb.programmers.count > 0
            ? ProgrammerOpenProblem(std::string(first.Path()), first.open_error, wb.LanguageFlag)
            : std::string();
    return {Pick(kNotConnectedText, wb.LanguageFlag), problem};
  }
  IdentifyOutcome out = IdentifyProgrammer(wb);
  wb.link.LinkEventSeen = 1;
  wb.link.LinkState = 3;
  return out;
}

AboutLines AboutDialogLines(const ProgrammerSlots& programmers, const ProgrammerIdentity& id,
                            std::int32_t lang) {
  const char* sw = Pick(kSoftwareVersionLabel, lang);
  const char* fw = Pick(kFirmwareVersionLabel, lang);
  AboutLines lines;
  lines.title = Pick(kProductTitle, lang);
  lines.contact = Pick(kMakerContact, lang);
  if (!programmers.IsOpen(1)) {
    lines.programmer = Format("%s%.1d.%.2d       %s%s", sw, kAppVersionMajor, kAppVersionMinor, fw,
                              Pick(kAboutNoDevice, lang));
  } else if (id.Valid() && id.KnownModel()) {
    if (id.status == 1) {
      lines.programmer = Format("%s%.1d.%.2d         %s%.2d.%.1d.%.2d         ", sw, kAppVersionMajor,
                                kAppVersionMinor, fw, id.hw_version, id.fw_major, id.fw_minor);
    } else {
      lines.programmer = Format("%s%.1d.%.2d         %s%.1d.%.2d         ", sw, kAppVersionMajor, kAppVersionMinor,
                                fw, id.fw_major, id.fw_minor);
    }
    lines.programmer += std::string(Pick(kModelLabel, lang)) + ModelName(id.model);
  } else if (id.Valid()) {
    lines.programmer = Format("%s%.1d.%.2d        %s%s", sw, kAppVersionMajor, kAppVersionMinor, fw,
                              Pick(kAboutUnknownDevice, lang));
  } else {
    lines.programmer = Format("%s%.1d.%.2d         %s%s", sw, kAppVersionMajor, kAppVersionMinor, fw,
                              Pick(kAboutError, lang));
  }
  if (programmers.IsOpen(1) && id.Valid() && id.KnownModel()) {
    lines.identity = std::string(Pick(kDeviceCodeLabel, lang)) + id.device_code.data() + "    " +
                     Pick(kSerialLabel, lang) + id.serial.data();
  } else {
    lines.identity = std::string(Pick(kDeviceCodeLabel, lang)) + "--------    " + Pick(kSerialLabel, lang) +
                     "------------------------";
  }
  return lines;
}

}  // namespace brenvo
