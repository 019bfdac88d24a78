#include "core/files/file_save.h"

#include "core/buffers/buffer_texts.h"
#include "core/buffers/buffers.h"
#include "core/catalogue/config_kinds.h"
#include "core/common/atomic_file.h"
#include "core/common/file_errors.h"
#include "core/config/config_defaults.h"
#include "core/files/file_load.h"
#include "core/files/jedec.h"
#include "core/workbench.h"

namespace brenvo {

namespace {

// A name typed without the extension gets it in lower case, as Linux users
// name their files; either case typed counts as present.
void AppendUnlessPresent(std::string& path, const char* upper, const char* lower) {
  if (path.find(upper) == std::string::npos && path.find(lower) == std::string::npos) path += lower;
}

}  // namespace

SaveFormat ResolveSavePath(std::uint8_t protocol, int filter_index, std::string& path) {
  if (IsPldProtocol(protocol)) {
    AppendUnlessPresent(path, ".JED", ".jed");
    return kSaveJedec;
  }
  if (filter_index == kSaveFilterHex) {
    AppendUnlessPresent(path, ".HEX", ".hex");
    return kSaveHex;
  }
  AppendUnlessPresent(path, ".BIN", ".bin");
  return kSaveBinary;
}

std::span<const std::uint8_t> SaveAreaBytes(Buffers& buffers, const SelectedChip& chip,
                                            const ConfigBlock& config_block, int area) {
  if (area == kAreaConfig) return config_block.config();
  const AreaView view = AreaBuffer(buffers, chip, area);
  return {view.data, view.length};
}

void WriteAllAreasHex(HexTextWriter& out, Buffers& buffers, const SelectedChip& chip,
                      const ConfigBlock& config_block) {
  const auto code = SaveAreaBytes(buffers, chip, config_block, kAreaCode);
  const auto data = SaveAreaBytes(buffers, chip, config_block, kAreaData);
  const auto config = config_block.config();
  const auto user_id = config_block.user_id();
  const std::uint32_t code_size = static_cast<std::uint32_t>(code.size());
  const std::uint32_t data_size = static_cast<std::uint32_t>(data.size());
  switch (chip.config_kind) {
    case config_kind::kPic18:
      out.WriteHexBlock(code, 0);
      out.WriteHexBlock(data, 0xF00000);
      out.WriteHexBlock(config.first(14), 0x300000);
      out.WriteHexBlock(user_id.first(8), 0x200000);
      break;
    case config_kind::kPic14:
      out.WriteHexBlock(code, 0);
      out.WriteHexWordBlock(data, 0x4200);
      out.WriteHexBlock(config.first(Pic14TwoWordLayout(chip.param_d) ? 4 : 2), 0x400E);
      out.WriteHexBlock(user_id.first(8), 0x4000);
      break;
    case config_kind::kPic12: {
      const std::uint32_t k = Pic12WordCount(chip.param_d) >= 2 ? 2 : 0;
      out.WriteHexBlock(code, 0);
      out.WriteHexBlock(config.first(2), 0x1FFE);
      out.WriteHexBlock(user_id.first(8), code_size + 2 * data_size + k);
      if (k == 2) out.WriteHexBlock(config.subspan(2, 2), code_size);
      out.WriteHexWordBlock(data, code_size + k);
      break;
    }
    case config_kind::kPic18Short:
      out.WriteHexBlock(code, 0);
      out.WriteHexBlock(config.first(8), code_size);
      break;
    default:
      out.WriteHexBlock(SaveAreaBytes(buffers, chip, config_block, buffers.ActiveArea), 0);
      break;
  }
}

std::tm LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  return now;
}

bool SaveFile(Workbench& wb, const std::filesystem::path& path, SaveFormat format, Notifier& notifier,
              const LocalClock& clock) {
  AtomicFile file(path);
  bool ok = file.Open();
  if (ok) {
    switch (format) {
      case kSaveJedec: {
        const std::string text =
            JedecText(wb.chip, SaveAreaBytes(wb.buffers, wb.chip, wb.config_block, kAreaCode), clock());
        ok = file.Write(std::string_view(text));
        break;
      }
      case kSaveHex: {
        HexTextWriter out([&file](std::string_view text) { return file.Write(text); });
        if (HasAllMemoryTarget(wb.chip.config_kind)) {
          WriteAllAreasHex(out, wb.buffers, wb.chip, wb.config_block);
        } else {
          out.WriteHexBlock(SaveAreaBytes(wb.buffers, wb.chip, wb.config_block, wb.buffers.ActiveArea), 0);
        }
        out.WriteEndRecord();
        ok = out.Flush();
        break;
      }
      default:
        ok = file.Write(SaveAreaBytes(wb.buffers, wb.chip, wb.config_block, wb.buffers.ActiveArea));
        break;
    }
    ok = ok && file.Commit();
  }
  if (!ok) {
    // The system's text, then which file and why: a full disk and a folder
    // without write permission must not look alike.
    notifier.ShowMessage(WithFileError(
        Pick(format == kSaveHex ? texts::kSaveHexError : texts::kSaveFileError, wb.LanguageFlag), path,
        file.error(), wb.LanguageFlag));
    return false;
  }
  notifier.ShowMessage(std::string(Pick(texts::kSavedTo, wb.LanguageFlag)) + path.string());
  return true;
}

}  // namespace brenvo
