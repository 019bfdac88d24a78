// The C exports of libpellora. The catalogue is built on the first call that
// needs it: the built-in files first, then the user's catalogue.d/*.toml, a
// malformed user file being reported (stderr and PelloraLoadReport) and
// skipped. Nothing here throws through the C boundary or ends the process.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "catalogue/catalogue_table.h"
#include "catalogue/pellora.h"
#include "core/common/application_dir_path.h"

namespace {

// A user file larger than this is not a catalogue; refuse it rather than
// read it into memory.
constexpr std::uintmax_t kMaxUserFileSize = 64u << 20;

struct State {
  pellora::Table table;
  std::string report;
};

// Set by the application before the catalogue is first built.
std::atomic<PelloraRecordCheck> g_record_check{nullptr};

void LoadUserFiles(State& state) {
  std::error_code ec;
  const std::filesystem::path dir = brenvo::ApplicationDirPath() / "catalogue.d";
  if (!std::filesystem::is_directory(dir, ec)) return;
  std::vector<std::filesystem::path> files;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".toml" && it->is_regular_file(ec)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    const std::string shown = file.string();
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxUserFileSize) {
      state.report += shown + ":0: cannot be read or is too large\n";
      continue;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
      state.report += shown + ":0: cannot be read\n";
      continue;
    }
    state.table.AddText(text.str(), shown, &state.report);
  }
}

State* Build() {
  try {
    auto* state = new State;
    state->table.SetRecordCheck(g_record_check.load());
    for (std::size_t i = 0; i < pellora::kEmbeddedFileCount; ++i) {
      state->table.AddText(pellora::kEmbeddedFiles[i].text, pellora::kEmbeddedFiles[i].name, &state->report);
    }
    LoadUserFiles(*state);
    state->table.Finish();
    if (!state->report.empty()) std::fprintf(stderr, "libpellora: skipped catalogue files:\n%s", state->report.c_str());
    return state;
  } catch (...) {
    return nullptr;
  }
}

// Built once, freed with the library (the static's destructor runs at dlclose).
const State* Catalogue() {
  static const std::unique_ptr<State> state(Build());
  return state.get();
}

}  // namespace

extern "C" {

PELLORA_EXPORT uint32_t PelloraAbiVersion(void) { return PELLORA_ABI_VERSION; }

PELLORA_EXPORT int32_t GetDllInfo(uint32_t* info, int32_t* manufacturer_count) {
  const State* s = Catalogue();
  if (info != nullptr) *info = PELLORA_ABI_VERSION;
  if (manufacturer_count != nullptr) *manufacturer_count = s != nullptr ? s->table.MakerCount() : 0;
  return s != nullptr ? s->table.ChipTotal() : 0;
}

PELLORA_EXPORT int32_t GetMfcStru(int32_t index, ManufacturerRecord* record) {
  const State* s = Catalogue();
  const pellora::Maker* m = s != nullptr ? s->table.FindMaker(index) : nullptr;
  if (m == nullptr || record == nullptr) return 0;
  *record = m->record;
  return 1;
}

PELLORA_EXPORT int32_t GetIcMFC(const char* text, int32_t* indexes, int32_t type_filter) {
  const State* s = Catalogue();
  if (s == nullptr || indexes == nullptr) return 0;
  const std::string_view t = text != nullptr ? std::string_view(text) : std::string_view();
  return s->table.MatchMakers(t, type_filter, indexes, PELLORA_MAX_MANUFACTURERS);
}

PELLORA_EXPORT int32_t GetIcList(const char* text, int32_t* indexes, int32_t manufacturer, int32_t type_filter) {
  const State* s = Catalogue();
  if (s == nullptr || indexes == nullptr) return 0;
  const std::string_view t = text != nullptr ? std::string_view(text) : std::string_view();
  return s->table.MatchChips(t, manufacturer, type_filter, indexes, PELLORA_MAX_CHIPS);
}

PELLORA_EXPORT int32_t GetIcStru(void) { return 0; }

PELLORA_EXPORT void PelloraSetRecordCheck(PelloraRecordCheck check) { g_record_check.store(check); }

PELLORA_EXPORT const char* PelloraLoadReport(void) {
  const State* s = Catalogue();
  return s != nullptr ? s->report.c_str() : "the catalogue could not be built\n";
}

}  // extern "C"
