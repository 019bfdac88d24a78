// The catalogue library binding: libpellora.so opened with dlopen, every
// export resolved and the interface version checked before anything is
// called. A library that fails any of these is closed again at once.
#include "core/catalogue/catalogue.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "catalogue/name_folding.h"
#include "catalogue/pellora.h"
#include "core/catalogue/record_rules.h"
#include "core/common/paths.h"
#include "core/common/text.h"

namespace brenvo {

namespace {

constexpr Bilingual kCatalogueLibraryError{"芯片库文件错误！", "IC List Dll file error!"};

using AbiVersionFn = uint32_t (*)();
using GetDllInfoFn = int32_t (*)(uint32_t*, int32_t*);
using GetMfcStruFn = int32_t (*)(int32_t, ManufacturerRecord*);
using GetIcMfcFn = int32_t (*)(const char*, int32_t*, int32_t);
using GetIcListFn = int32_t (*)(const char*, int32_t*, int32_t, int32_t);
using GetIcStruFn = int32_t (*)();
using SetRecordCheckFn = void (*)(PelloraRecordCheck);

std::string_view Bounded(const char* text, std::size_t size) { return {text, strnlen(text, size)}; }

class PelloraCatalogue final : public Catalogue {
 public:
  PelloraCatalogue(void* handle, GetDllInfoFn info, GetMfcStruFn mfc, GetIcMfcFn ic_mfc, GetIcListFn ic_list)
      : handle_(handle), info_(info), mfc_(mfc), ic_mfc_(ic_mfc), ic_list_(ic_list) {}
  ~PelloraCatalogue() override { dlclose(handle_); }
  PelloraCatalogue(const PelloraCatalogue&) = delete;
  PelloraCatalogue& operator=(const PelloraCatalogue&) = delete;

  std::int32_t ChipTotal() const override {
    std::uint32_t info = 0;
    std::int32_t makers = 0;
    return info_(&info, &makers);
  }

  std::int32_t ManufacturerCount() const override {
    std::uint32_t info = 0;
    std::int32_t makers = 0;
    info_(&info, &makers);
    return makers;
  }

  std::optional<ManufacturerInfo> Manufacturer(std::int32_t mfc) const override {
    ManufacturerRecord record{};
    if (!Fetch(mfc, record)) return std::nullopt;
    return ManufacturerInfo{record.logo_id, std::string(Bounded(record.short_name, sizeof record.short_name)),
                            std::string(Bounded(record.full_name, sizeof record.full_name)), record.chip_count};
  }

  std::vector<std::int32_t> MatchingManufacturers(std::string_view text, std::int32_t type_filter) const override {
    std::vector<std::int32_t> out(PELLORA_MAX_MANUFACTURERS);
    const std::string t(text);
    const std::int32_t n = ic_mfc_(t.c_str(), out.data(), type_filter);
    out.resize(static_cast<std::size_t>(std::clamp(n, 0, PELLORA_MAX_MANUFACTURERS)));
    return out;
  }

  std::vector<std::int32_t> MatchingChips(std::string_view text, std::int32_t mfc,
                                          std::int32_t type_filter) const override {
    std::vector<std::int32_t> out(PELLORA_MAX_CHIPS);
    const std::string t(text);
    const std::int32_t n = ic_list_(t.c_str(), out.data(), mfc, type_filter);
    out.resize(static_cast<std::size_t>(std::clamp(n, 0, PELLORA_MAX_CHIPS)));
    return out;
  }

  std::optional<SelectedChip> Record(ChipLocation where, const SelectedChip& previous) const override {
    ManufacturerRecord record{};
    if (!Fetch(where.mfc, record) || record.chips == nullptr || where.chip < 0 || where.chip >= record.chip_count) {
      return std::nullopt;
    }
    const ChipRecord& c = record.chips[where.chip];
    // A name must end inside its 40 bytes; a record without a terminator is
    // damaged and is not taken.
    const std::size_t name_length = strnlen(c.name, sizeof c.name);
    if (name_length == sizeof c.name) return std::nullopt;
    SelectedChip chip = previous;
    chip.protocol = static_cast<std::uint8_t>(c.protocol & 0xFF);
    chip.code_size = c.code_size;
    // The name is copied up to and including its terminator; the bytes after
    // it keep what the previous chip left there (project files carry them).
    std::memcpy(chip.name.data(), c.name, name_length + 1);
    chip.variant = c.variant;
    chip.data_size = c.data_size;
    chip.extra_size = c.extra_size;
    chip.config_kind = c.config_kind;
    chip.read_block = c.read_block;
    chip.write_block = c.write_block;
    chip.voltage_a = c.voltage_a;
    chip.voltage_b = c.voltage_b;
    chip.param_c = c.param_c;
    chip.param_d = c.param_d;
    chip.chip_id = c.chip_id;
    chip.id_length = c.id_length;
    chip.config_index = c.config_index;
    chip.package = c.package;
    chip.flags = c.flags;
    chip.chip_type = c.chip_type;
    return chip;
  }

  std::optional<ChipLocation> FindChip(std::string_view name, std::string* error) const override {
    std::string_view maker;
    std::string_view chip = name;
    if (const auto colon = name.find(':'); colon != std::string_view::npos) {
      maker = name.substr(0, colon);
      chip = name.substr(colon + 1);
    }
    std::vector<ChipLocation> found;
    std::vector<std::string> labels;
    const std::int32_t makers = ManufacturerCount();
    for (std::int32_t m = 0; m < makers; ++m) {
      ManufacturerRecord record{};
      if (!Fetch(m, record) || record.chips == nullptr) continue;
      const std::string_view short_name = Bounded(record.short_name, sizeof record.short_name);
      if (!maker.empty() && !pellora::SameNameFolded(short_name, maker)) continue;
      for (std::int32_t k = 0; k < record.chip_count; ++k) {
        const std::string_view chip_name = Bounded(record.chips[k].name, sizeof record.chips[k].name);
        if (pellora::SameNameFolded(chip_name, chip)) {
          found.push_back({m, k});
          labels.push_back(std::string(short_name) + ":" + std::string(chip_name));
        }
      }
    }
    if (found.size() == 1) return found.front();
    if (error != nullptr) {
      if (found.empty()) {
        error->assign("no chip named \"").append(name).append("\"");
        // Offer the chips whose names contain the text, as the dialog would.
        std::string candidates;
        constexpr int kMaxCandidates = 20;
        int shown = 0;
        for (std::int32_t m : MatchingManufacturers(chip, 0)) {
          ManufacturerRecord record{};
          if (shown == kMaxCandidates) break;
          if (!Fetch(m, record)) continue;
          for (std::int32_t k : MatchingChips(chip, m, 0)) {
            if (shown == kMaxCandidates) break;
            ++shown;
            candidates.append("\n  ")
                .append(Bounded(record.short_name, sizeof record.short_name))
                .append(":")
                .append(Bounded(record.chips[k].name, sizeof record.chips[k].name));
          }
        }
        if (!candidates.empty()) error->append("; similar names:").append(candidates);
      } else {
        error->assign(1, '"').append(name).append("\" is ambiguous; use one of:");
        for (const std::string& label : labels) error->append("\n  ").append(label);
      }
    }
    return std::nullopt;
  }

 private:
  bool Fetch(std::int32_t mfc, ManufacturerRecord& record) const {
    if (mfc < 0 || mfc >= ManufacturerCount()) return false;
    return mfc_(mfc, &record) != 0 && record.chip_count >= 0;
  }

  void* handle_;
  GetDllInfoFn info_;
  GetMfcStruFn mfc_;
  GetIcMfcFn ic_mfc_;
  GetIcListFn ic_list_;
};

}  // namespace

std::unique_ptr<Catalogue> Catalogue::Load(Notifier& notifier, std::int32_t language_flag) {
  const char* override_path = std::getenv("BRENVO_CATALOGUE");
  void* handle = nullptr;
  // Only an absolute path overrides the library: a relative one would be
  // looked up from whatever the current directory happens to be.
  if (override_path != nullptr && override_path[0] == '/') {
    handle = dlopen(override_path, RTLD_NOW | RTLD_LOCAL);
  } else {
    handle = dlopen("libpellora.so", RTLD_NOW | RTLD_LOCAL);
    // The ordinary search uses the caller's RUNPATH; when a sanitizer runtime
    // intercepts dlopen that caller is the runtime, so look where the RUNPATH
    // points as well: lib/brenvo/ (installed) and lib/ (the build tree)
    // beside the executable's bin/.
    for (const char* folder : {"lib/brenvo", "lib"}) {
      if (handle != nullptr) break;
      const auto beside = ExecutableDir().parent_path() / folder / "libpellora.so";
      handle = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
  }
  auto fail = [&]() -> std::unique_ptr<Catalogue> {
    if (handle != nullptr) dlclose(handle);
    notifier.ShowMessage(Pick(kCatalogueLibraryError, language_flag));
    return nullptr;
  };
  if (handle == nullptr) return fail();
  auto version = reinterpret_cast<AbiVersionFn>(dlsym(handle, "PelloraAbiVersion"));
  auto info = reinterpret_cast<GetDllInfoFn>(dlsym(handle, "GetDllInfo"));
  auto mfc = reinterpret_cast<GetMfcStruFn>(dlsym(handle, "GetMfcStru"));
  auto ic_mfc = reinterpret_cast<GetIcMfcFn>(dlsym(handle, "GetIcMFC"));
  auto ic_list = reinterpret_cast<GetIcListFn>(dlsym(handle, "GetIcList"));
  auto ic_stru = reinterpret_cast<GetIcStruFn>(dlsym(handle, "GetIcStru"));
  if (version == nullptr || info == nullptr || mfc == nullptr || ic_mfc == nullptr || ic_list == nullptr ||
      ic_stru == nullptr) {
    return fail();
  }
  if (version() != PELLORA_ABI_VERSION) return fail();
  // The rules of our own tables go in before the library first reads its
  // files; a library without the export only applies its own.
  if (auto set_check = reinterpret_cast<SetRecordCheckFn>(dlsym(handle, "PelloraSetRecordCheck"))) {
    set_check(&ApplicationRecordCheck);
  }
  return std::make_unique<PelloraCatalogue>(handle, info, mfc, ic_mfc, ic_list);
}

}  // namespace brenvo
