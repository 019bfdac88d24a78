#include "core/files/file_load.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <stdexcept>

#include "core/buffers/buffer_texts.h"
#include "core/buffers/buffers.h"
#include "core/catalogue/config_kinds.h"
#include "core/common/file_errors.h"
#include "core/config/config_defaults.h"
#include "core/files/binary_loader.h"
#include "core/files/jedec.h"
#include "core/workbench.h"

namespace brenvo {

namespace {

constexpr std::uint32_t kConfigAreaSize = 32;
// A file that failed part-way; followed by "path: reason".
constexpr Bilingual kFileReadError{"文件读取错误！", "File read error!"};

struct Destination {
  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;  // in-use size, never more than what is allocated
};

Destination TargetBuffer(Workbench& wb, int target) {
  switch (target) {
    case kTargetData:
    case kTargetExtra: {
      const AreaView v = AreaBuffer(wb.buffers, wb.chip, target == kTargetData ? kAreaData : kAreaExtra);
      return {v.data, v.length};
    }
    case kTargetConfig:
      return {wb.config_block.config().data(), kConfigAreaSize};
    default: {
      const AreaView v = AreaBuffer(wb.buffers, wb.chip, kAreaCode);
      return {v.data, v.length};
    }
  }
}

// Code, data, configuration or extra area, with the load's two offsets.
class AreaSink final : public HexSink {
 public:
  AreaSink(Destination dst, std::uint32_t file_start, std::uint32_t buffer_start)
      : dst_(dst), file_start_(file_start), buffer_start_(buffer_start) {}

  HexStore Store(const HexDataRecord& r) override {
    if (r.max_end + buffer_start_ > std::uint64_t{dst_.size} + file_start_) return HexStore::kOutOfAddress;
    if (r.address >= file_start_) {
      std::copy_n(r.data, r.count, dst_.data + buffer_start_ + (r.address - file_start_));
      return HexStore::kContinue;
    }
    for (std::uint32_t i = 0; i < r.count; ++i) {
      const std::uint64_t address = r.address + i;
      if (address >= file_start_) dst_.data[buffer_start_ + (address - file_start_)] = r.data[i];
    }
    return HexStore::kContinue;
  }

 private:
  Destination dst_;
  std::uint32_t file_start_;
  std::uint32_t buffer_start_;
};

// One HEX file spread over code, data EEPROM, configuration and user IDs at
// the addresses the PIC development tools use.
class AllMemorySink final : public HexSink {
 public:
  explicit AllMemorySink(Workbench& wb) : wb_(wb) {
    const AreaView code = AreaBuffer(wb.buffers, wb.chip, kAreaCode);
    code_ = code.data;
    code_size_ = code.length;
    data_ = wb.buffers.DataBuffer.data();
    data_size_ = std::min(wb.chip.data_size, kFixedAreaSize);
    if (wb.chip.config_kind == config_kind::kPic12 && Pic12WordCount(wb.chip.param_d) >= 2) k_ = 2;
  }

  HexStore Store(const HexDataRecord& r) override {
    if (r.max_end <= code_size_) {
      std::copy_n(r.data, r.count, code_ + r.address);
      return HexStore::kContinue;
    }
    switch (wb_.chip.config_kind) {
      case config_kind::kPic18:
        return Store18(r);
      case config_kind::kPic14:
        return Store14(r);
      case config_kind::kPic12:
        return Store12(r);
      default:
        return Store133(r);
    }
  }

 private:
  static void Put(std::uint8_t* area, std::uint64_t at, const HexDataRecord& r) {
    std::copy_n(r.data, r.count, area + at);
  }

  // Every second record byte (the low byte of each word) into the data EEPROM.
  void PutEvenBytes(std::uint64_t first_index, const HexDataRecord& r) {
    for (std::uint32_t i = 0; i < r.count; i += 2) {
      const std::uint64_t index = first_index + i / 2;
      if (index < data_size_) data_[index] = r.data[i];
    }
  }

  HexStore Store18(const HexDataRecord& r) {
    const std::uint64_t low20 = r.address & 0xFFFFF;
    if (r.upper == 0xF0) {
      data_max_ = std::max(data_max_, low20 + r.count);
      if (data_max_ > data_size_) return HexStore::kOutOfAddress;
      Put(data_, low20, r);
    } else if (r.upper == 0x20) {
      id_max_ = std::max(id_max_, low20 + r.count);
      if (id_max_ > kConfigAreaSize) return HexStore::kOutOfAddress;
      Put(wb_.config_block.user_id().data(), low20, r);
    } else if (r.upper == 0x30) {
      config_max_ = std::max(config_max_, low20 + r.count);
      if (config_max_ > kConfigAreaSize) return HexStore::kOutOfAddress;
      Put(wb_.config_block.config().data(), low20, r);
    } else if (r.upper <= 0x1F) {
      const std::uint64_t low21 = r.address & 0x1FFFFF;
      code_max_ = std::max(code_max_, low21 + r.count);
      if (code_max_ > code_size_) return HexStore::kOutOfAddress;
      Put(code_, low21, r);
    } else {
      return HexStore::kStop;
    }
    return HexStore::kContinue;
  }

  HexStore Store14(const HexDataRecord& r) {
    const std::uint64_t a = r.address;
    const std::uint64_t end = a + r.count;
    if (a >= 0x400E && a <= 0x4013) {
      if (end > 0x4014) return HexStore::kOutOfAddress;
      Put(wb_.config_block.config().data(), a - 0x400E, r);
    } else if (a >= 0x4000 && a <= 0x4007) {
      if (end > 0x4008) return HexStore::kOutOfAddress;
      Put(wb_.config_block.user_id().data(), a - 0x4000, r);
    } else if (a >= 0x4200 && a <= 0x4201 + 2 * std::uint64_t{data_size_}) {
      if (end > 0x4202 + 2 * std::uint64_t{data_size_}) return HexStore::kOutOfAddress;
      PutEvenBytes((a - 0x4200) / 2, r);
    } else {
      if (end > code_size_) return HexStore::kOutOfAddress;
      Put(code_, a, r);
    }
    return HexStore::kContinue;
  }

  HexStore Store12(const HexDataRecord& r) {
    const std::uint64_t a = r.address;
    const std::uint64_t end = a + r.count;
    const std::uint64_t e = std::uint64_t{code_size_} + 2 * std::uint64_t{data_size_} + k_;
    if (a == 0x1FFE) {
      if (r.count > 2) return HexStore::kOutOfAddress;
      Put(wb_.config_block.config().data(), 0, r);
    } else if (a >= e && a <= e + 7) {
      if (end > e + 8) return HexStore::kOutOfAddress;
      Put(wb_.config_block.user_id().data(), a - e, r);
    } else if (a >= std::uint64_t{code_size_} + k_ && a <= e + 1) {
      if (end > e) return HexStore::kOutOfAddress;
      PutEvenBytes((a - code_size_ - k_) / 2, r);
    } else if (k_ == 2 && a == code_size_ && r.count == 2) {
      // The reset-vector word of these chips sits right after the code.
      Put(wb_.config_block.config().data(), 2, r);
    } else {
      if (end > code_size_) return HexStore::kOutOfAddress;
      Put(code_, a, r);
    }
    return HexStore::kContinue;
  }

  HexStore Store133(const HexDataRecord& r) {
    if (r.max_end > std::uint64_t{code_size_} + 8) return HexStore::kOutOfAddress;
    if (r.address < code_size_) {
      // A record may run a few bytes past the code into the slack; it stays there unseen.
      Put(code_, r.address, r);
    } else {
      Put(wb_.config_block.config().data(), r.address & 7, r);
    }
    return HexStore::kContinue;
  }

  Workbench& wb_;
  std::uint8_t* code_ = nullptr;
  std::uint32_t code_size_ = 0;
  std::uint8_t* data_ = nullptr;
  std::uint32_t data_size_ = 0;
  std::uint32_t k_ = 0;
  std::uint64_t code_max_ = 0;
  std::uint64_t data_max_ = 0;
  std::uint64_t id_max_ = 0;
  std::uint64_t config_max_ = 0;
};

void FillBytes(std::uint8_t* p, std::size_t n, std::uint8_t v) { std::fill_n(p, n, v); }

// A file of `file_length` bytes about to be loaded: the code area is blanked
// in resident memory when the file may well cover most of it (writing into a
// lazily blank area costs a fault per page), lazily otherwise.
void ClearBeforeLoad(Workbench& wb, int target, int clear_mode, std::uint64_t file_length) {
  Buffers& b = wb.buffers;
  // Whether the target is filled first, and with what.
  const bool clear = clear_mode == kClearDefault || clear_mode == kClearFF || clear_mode == kClearZero;
  const std::uint8_t fill_value = clear_mode == kClearZero ? 0x00 : 0xFF;
  const std::size_t code_fill = std::min<std::size_t>(b.CodeFillLength, b.CodeBuffer.size());
  const auto code_mode = file_length >= code_fill / 2 ? ByteArray::FillMode::kResident : ByteArray::FillMode::kLazy;
  switch (target) {
    case kTargetCode:
      if (clear) b.CodeBuffer.Fill(0, code_fill, fill_value, code_mode);
      b.CodeMarks.Fill(0, code_fill, 0);
      break;
    case kTargetData:
    case kTargetExtra: {
      ByteArray& buffer = target == kTargetData ? b.DataBuffer : b.ExtraBuffer;
      ByteArray& marks = target == kTargetData ? b.DataMarks : b.ExtraMarks;
      if (clear) FillBytes(buffer.data(), buffer.size(), fill_value);
      FillBytes(marks.data(), marks.size(), 0);
      break;
    }
    case kTargetConfig:
      if (clear) FillBytes(wb.config_block.config().data(), kConfigAreaSize, fill_value);
      if (clear_mode == kClearDefault) SetConfigDefaults(wb.chip, wb.config_block);
      break;
    case kTargetAll:
      if (clear) {
        FillBytes(wb.config_block.config().data(), kConfigAreaSize, fill_value);
        FillBytes(wb.config_block.user_id().data(), kConfigAreaSize, fill_value);
        FillBytes(b.DataBuffer.data(), b.DataBuffer.size(), fill_value);
        b.CodeBuffer.Fill(0, code_fill, fill_value, code_mode);
      }
      if (clear_mode == kClearDefault) SetConfigDefaults(wb.chip, wb.config_block);
      FillBytes(b.DataMarks.data(), b.DataMarks.size(), 0);
      b.CodeMarks.Fill(0, code_fill, 0);
      break;
    default:
      break;
  }
}

// What the dialog would have offered: "All  Memory" only for HEX files of the
// PIC families; binary loads into it fall back to the code area.
int EffectiveTarget(const Workbench& wb, const LoadRequest& request) {
  if (request.target == kTargetAll &&
      (request.format != kFormatHex || !HasAllMemoryTarget(wb.chip.config_kind))) {
    return kTargetCode;
  }
  if (request.target < kTargetCode || request.target > kTargetAll) return kTargetCode;
  return request.target;
}

}  // namespace

bool HasAllMemoryTarget(std::uint8_t config_kind) {
  return config_kind >= config_kind::kPic18 && config_kind <= config_kind::kPic18Short;
}

std::uint32_t LoadTargetSize(const SelectedChip& chip, int target) {
  switch (target) {
    case kTargetData:
      return chip.data_size;
    case kTargetConfig:
      return kConfigAreaSize;
    case kTargetExtra:
      return chip.extra_size;
    default:
      return chip.code_size;
  }
}

std::string HexErrorMessage(int code, std::int32_t language_flag) {
  return std::string(Pick(texts::kFileFormatError, language_flag)) + Format("(%d)", code);
}

HexResult LoadHexInto(Workbench& wb, const LoadRequest& request, InputSource& in, const LoadProgress& progress) {
  const int target = EffectiveTarget(wb, request);
  std::function<void(std::uint64_t)> every_100_lines;
  if (target == kTargetCode && progress) {
    const std::uint32_t code_size = wb.chip.code_size;
    every_100_lines = [&progress, code_size](std::uint64_t lines) {
      progress(static_cast<std::uint32_t>(std::min<std::uint64_t>(lines / 100 * 1600, code_size)));
    };
  }
  if (target == kTargetAll) {
    AllMemorySink sink(wb);
    return ReadIntelHex(in, sink, every_100_lines);
  }
  AreaSink sink(TargetBuffer(wb, target), request.file_start, request.buffer_start);
  return ReadIntelHex(in, sink, every_100_lines);
}

LoadResult LoadFrom(Workbench& wb, const LoadRequest& request, InputSource* in, Notifier& notifier,
                    const LoadProgress& progress) {
  LoadResult result;
  auto tell = [&](const std::string& text, LoadStatus status) {
    result.status = status;
    result.message = text;
    notifier.ShowMessage(text);
  };
  const int target = EffectiveTarget(wb, request);
  LoadRequest req = request;
  req.target = target;
  if (target == kTargetAll) {
    req.file_start = 0;
    req.buffer_start = 0;
  } else if (req.buffer_start >= LoadTargetSize(wb.chip, target)) {
    tell(Pick(texts::kStartOutOfSize, wb.LanguageFlag), LoadStatus::kStartOutOfSize);
    return result;
  }

  // The file is opened before the target is cleared: a file that vanished,
  // a folder, a FIFO or an unreadable file must not cost the user the buffer.
  wb.last_load = {};
  std::optional<FileSource> file;
  if (in == nullptr) {
    file.emplace(req.file_name);
    if (!file->is_open()) {
      tell(WithFileError(Pick(texts::kFileOpenError, wb.LanguageFlag), req.file_name, file->open_error(),
                         wb.LanguageFlag),
           LoadStatus::kOpenError);
      ShowBufferSum(wb.buffers, wb.chip);
      return result;
    }
    in = &*file;
  }

  ClearBeforeLoad(wb, target, req.clear_mode, in->Length());

  LoadFindings& findings = result.findings;
  findings.file = req.file_name;
  if (req.format == kFormatHex) {
    const HexResult hex = LoadHexInto(wb, req, *in, progress);
    if (hex.status == HexStatus::kFormatError) {
      tell(HexErrorMessage(hex.error_code, wb.LanguageFlag), LoadStatus::kFormatError);
    } else if (hex.status == HexStatus::kOutOfAddress) {
      tell(Pick(texts::kOutOfAddress, wb.LanguageFlag), LoadStatus::kOutOfAddress);
    } else if (hex.status == HexStatus::kReadError) {
      tell(WithFileError(Pick(kFileReadError, wb.LanguageFlag), req.file_name, hex.read_error,
                         wb.LanguageFlag),
           LoadStatus::kReadError);
    } else if (hex.status == HexStatus::kStopped) {
      result.status = LoadStatus::kStopped;
    } else {
      findings.no_data = hex.data_bytes == 0;
      findings.no_end_record = !findings.no_data && !hex.end_record;
    }
  } else {
    const Destination dst = TargetBuffer(wb, target);
    const std::uint32_t size = std::min(dst.size, LoadTargetSize(wb.chip, target));
    const std::uint64_t written =
        LoadBinary(*in, dst.data, size, req.load_mode, req.file_start, req.buffer_start);
    if (in->error() != 0) {
      tell(WithFileError(Pick(kFileReadError, wb.LanguageFlag), req.file_name, in->error(), wb.LanguageFlag),
           LoadStatus::kReadError);
    } else {
      findings.no_data = written == 0;
      findings.beyond_area =
          BinaryBytesBeyondArea(in->Length(), size, req.load_mode, req.file_start, req.buffer_start);
    }
  }

  MaskCodeWords(wb.buffers, wb.chip);
  CheckReservedRange(wb, notifier);
  ShowBufferSum(wb.buffers, wb.chip);
  if (findings.Any()) wb.last_load = {findings, wb.buffers.BufferSum, std::string(wb.chip.Name())};
  return result;
}

std::vector<std::string> PendingLoadWarnings(const LastLoad& last, const Buffers& buffers,
                                             const SelectedChip& chip, std::int32_t language_flag) {
  if (!last.findings.Any() || last.chip != chip.Name()) return {};
  if (ComputeBufferSum(buffers, chip) != last.buffer_sum) return {};
  return LoadFindingTexts(last.findings, language_flag);
}

LoadRequest DefaultLoadRequest(const SelectedChip& chip, int active_area, const std::filesystem::path& path) {
  LoadRequest req;
  req.file_name = path;
  const std::string text = path.string();
  const bool hex = text.find(".hex") != std::string::npos || text.find(".HEX") != std::string::npos;
  req.format = hex ? kFormatHex : kFormatBinary;
  if (hex && HasAllMemoryTarget(chip.config_kind)) {
    req.target = kTargetAll;
  } else {
    switch (active_area) {
      case kAreaData:
        req.target = kTargetData;
        break;
      case kAreaConfig:
        req.target = kTargetConfig;
        break;
      case kAreaExtra:
        req.target = kTargetExtra;
        break;
      default:
        req.target = kTargetCode;
        break;
    }
  }
  return req;
}

LoadResult LoadJedecFile(Workbench& wb, const std::filesystem::path& path, bool& protect_chip, Notifier& notifier) {
  LoadResult result;
  // FileSource refuses a folder, which a stream would open and read as an
  // empty, well-formed file.
  wb.last_load = {};
  FileSource in(path);
  std::string text;
  int error = in.is_open() ? 0 : in.open_error();
  if (error == 0) {
    try {
      text.resize(static_cast<std::size_t>(in.Length()));
      // A file cut short or failing while it is read counts as unreadable.
      const std::size_t got = in.Read(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
      if (in.error() != 0) {
        error = in.error();
      } else if (got != text.size()) {
        error = EIO;  // shorter than the size it had a moment ago
      }
    } catch (const std::bad_alloc&) {
      error = ENOMEM;  // larger than memory: no fuse map is, and the view must survive it
    } catch (const std::length_error&) {
      error = EFBIG;
    }
  }
  if (error != 0) {
    const bool opened = in.is_open();
    result.status = opened ? LoadStatus::kReadError : LoadStatus::kOpenError;
    result.message = WithFileError(Pick(opened ? kFileReadError : texts::kFileOpenError, wb.LanguageFlag),
                                   path, error, wb.LanguageFlag);
  } else {
    const AreaView code = AreaBuffer(wb.buffers, wb.chip, kAreaCode);
    const std::size_t used = ReadJedec({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                                       code.data, code.length, protect_chip);
    if (used != text.size()) {
      result.status = LoadStatus::kFormatError;
      result.message = Pick(texts::kFileFormatError, wb.LanguageFlag);
    }
  }
  if (!result.message.empty()) notifier.ShowMessage(result.message);
  ShowBufferSum(wb.buffers, wb.chip);
  return result;
}

LoadResult LoadFile(Workbench& wb, const LoadRequest& request, Notifier& notifier, const LoadProgress& progress) {
  return LoadFrom(wb, request, nullptr, notifier, progress);
}

}  // namespace brenvo
