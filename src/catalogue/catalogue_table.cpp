#include "catalogue/catalogue_table.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "catalogue/algorithm_codes.h"
#include "catalogue/name_folding.h"
#include "catalogue/record_rules.h"

namespace pellora {

namespace {

// Every algorithm code by the name the catalogue files use.
struct NamedValue {
  const char* name;
  std::uint32_t value;
};

constexpr NamedValue kProtocols[] = {
    {"kAlgoNone", kAlgoNone},
    {"kAlgo8051Encryption", kAlgo8051Encryption},
    {"kAlgoParallelEprom", kAlgoParallelEprom},
    {"kAlgoSpiFlash25", kAlgoSpiFlash25},
    {"kAlgo8051OptionUnique", kAlgo8051OptionUnique},
    {"kAlgoParallelEeprom", kAlgoParallelEeprom},
    {"kAlgoParallelFlash", kAlgoParallelFlash},
    {"kAlgoI2cEeprom", kAlgoI2cEeprom},
    {"kAlgoMicrowireEeprom", kAlgoMicrowireEeprom},
    {"kAlgoSpiEeprom", kAlgoSpiEeprom},
    {"kAlgoDataFlash", kAlgoDataFlash},
    {"kAlgoAvrIsp", kAlgoAvrIsp},
    {"kAlgoAvrClassic", kAlgoAvrClassic},
    {"kAlgoPic14", kAlgoPic14},
    {"kAlgoPic12", kAlgoPic12},
    {"kAlgoPic18", kAlgoPic18},
    {"kAlgoPic18J", kAlgoPic18J},
    {"kAlgo8051Lock", kAlgo8051Lock},
    {"kAlgoParallelEprom16", kAlgoParallelEprom16},
    {"kAlgoMtpFlash", kAlgoMtpFlash},
    {"kAlgo8051Encryption2", kAlgo8051Encryption2},
    {"kAlgoSram8", kAlgoSram8},
    {"kAlgoPldGal", kAlgoPldGal},
    {"kAlgoPldGalRa", kAlgoPldGalRa},
    {"kAlgoPldGal6001", kAlgoPldGal6001},
};

// `flags` bits by name; the display unit (top byte) has its own key.
constexpr NamedValue kFlags[] = {
    {"skip_ff", 0x8},
    {"erasable", 0x10},
    {"read_id", 0x20},
    {"range_start", 0x40},
    {"user_id_area", 0x100},
    {"config_area", 0x200},
    {"lock_area", 0x400},
    {"extra_area", 0x800},
    {"data_offset", 0x1000},
    {"word_addressed", 0x2000},
    {"unprotect_option", 0x4000},
    {"protect_option", 0x8000},
    {"extra_step_1", 0x10000},
    {"extra_step_2", 0x20000},
    {"extra_step_3", 0x40000},
    {"calibration_for_library", 0x80000},
    {"icsp", 0x100000},
    {"icsp_only", 0x200000},
    {"page_aligned_range", 0x400000},
    {"reserved_range", 0x800000},
};

constexpr NamedValue kChipTypes[] = {
    {"memory", 1}, {"mcu", 2}, {"pld", 3}, {"sram", 4}, {"logic", 5},
};

constexpr NamedValue kDisplayUnits[] = {{"bytes", 0}, {"words", 1}, {"bits", 2}};

template <std::size_t N>
bool Lookup(const NamedValue (&table)[N], std::string_view name, std::uint32_t* value) {
  for (const NamedValue& entry : table) {
    if (name == entry.name) {
      *value = entry.value;
      return true;
    }
  }
  return false;
}

// A problem found in a file, with the line it was found on.
struct Problem {
  std::uint32_t line = 0;
  std::string reason;
};

std::uint32_t LineOf(const toml::node& node) { return node.source().begin.line; }

bool Fail(Problem* problem, const toml::node& node, std::string reason) {
  problem->line = LineOf(node);
  problem->reason = std::move(reason);
  return false;
}

bool ReadInt(const toml::node& node, std::string_view key, std::int64_t lo, std::int64_t hi, std::int64_t* out,
             Problem* problem) {
  const auto* value = node.as_integer();
  if (value == nullptr) return Fail(problem, node, std::string(key) + " must be an integer");
  const std::int64_t v = value->get();
  if (v < lo || v > hi) {
    return Fail(problem, node, std::string(key) + " is out of range (" + std::to_string(lo) + " to " +
                                   std::to_string(hi) + ")");
  }
  *out = v;
  return true;
}

bool ReadNamed(const toml::node& node, std::string_view key, std::span<const NamedValue> table,
               std::uint32_t* out, Problem* problem) {
  const auto* text = node.as_string();
  if (text == nullptr) return Fail(problem, node, std::string(key) + " must be a name");
  for (const NamedValue& entry : table) {
    if (text->get() == entry.name) {
      *out = entry.value;
      return true;
    }
  }
  return Fail(problem, node, "unknown " + std::string(key) + " \"" + text->get() + "\"");
}

bool ReadText(const toml::node& node, std::string_view key, std::size_t max_length, std::string* out,
              Problem* problem) {
  const auto* text = node.as_string();
  if (text == nullptr) return Fail(problem, node, std::string(key) + " must be a string");
  const std::string& s = text->get();
  if (s.empty() || s.size() > max_length) {
    return Fail(problem, node, std::string(key) + " must have 1 to " + std::to_string(max_length) + " characters");
  }
  if (s.find('\0') != std::string::npos) return Fail(problem, node, std::string(key) + " contains a NUL");
  *out = s;
  return true;
}

// A chip record being read, with what was said about its ID.
struct Draft {
  ChipRecord record{};
  bool has_name = false;
  bool has_protocol = false;
  bool has_type = false;
};

bool ApplyPackage(const toml::node& node, std::uint32_t* package, Problem* problem) {
  if (node.is_integer()) {
    std::int64_t v = 0;
    if (!ReadInt(node, "package", 0, 0xFFFFFFFF, &v, problem)) return false;
    *package = static_cast<std::uint32_t>(v);
    return true;
  }
  const auto* table = node.as_table();
  if (table == nullptr) return Fail(problem, node, "package must be an integer or a table");
  for (auto&& [key, value] : *table) {
    std::int64_t v = 0;
    const std::string_view k = key.str();
    int shift = 0;
    if (k == "adapter") {
      shift = 0;
    } else if (k == "icsp_picture") {
      shift = 8;
    } else if (k == "pins") {
      shift = 24;
    } else {
      return Fail(problem, value, "unknown package key \"" + std::string(k) + "\"");
    }
    if (!ReadInt(value, k, 0, 255, &v, problem)) return false;
    *package = (*package & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(v) << shift);
  }
  return true;
}

bool ApplyFlags(const toml::node& node, std::uint32_t* flags, Problem* problem) {
  if (node.is_integer()) {
    std::int64_t v = 0;
    if (!ReadInt(node, "flags", 0, 0xFFFFFFFF, &v, problem)) return false;
    *flags = static_cast<std::uint32_t>(v);
    return true;
  }
  const auto* list = node.as_array();
  if (list == nullptr) return Fail(problem, node, "flags must be a list of names");
  std::uint32_t bits = 0;
  for (const toml::node& item : *list) {
    std::uint32_t bit = 0;
    if (!ReadNamed(item, "flag", kFlags, &bit, problem)) return false;
    bits |= bit;
  }
  *flags = (*flags & 0xFF000000u) | bits;
  return true;
}

// One key of a chip (or of a template) into the draft.
bool ApplyField(std::string_view key, const toml::node& value, Draft& d, Problem* problem) {
  ChipRecord& r = d.record;
  std::int64_t v = 0;
  auto u32 = [&](std::uint32_t* field) {
    if (!ReadInt(value, key, 0, 0xFFFFFFFF, &v, problem)) return false;
    *field = static_cast<std::uint32_t>(v);
    return true;
  };
  auto u16 = [&](std::uint16_t* field) {
    if (!ReadInt(value, key, 0, 0xFFFF, &v, problem)) return false;
    *field = static_cast<std::uint16_t>(v);
    return true;
  };
  auto u8 = [&](std::uint8_t* field) {
    if (!ReadInt(value, key, 0, 0xFF, &v, problem)) return false;
    *field = static_cast<std::uint8_t>(v);
    return true;
  };
  if (key == "name") {
    std::string name;
    if (!ReadText(value, key, PELLORA_NAME_SIZE - 1, &name, problem)) return false;
    std::memset(r.name, 0, sizeof r.name);
    std::memcpy(r.name, name.data(), name.size());
    d.has_name = true;
    return true;
  }
  if (key == "protocol") {
    d.has_protocol = true;
    if (value.is_integer()) return ReadInt(value, key, 0, 255, &v, problem) && (r.protocol = static_cast<std::uint32_t>(v), true);
    return ReadNamed(value, key, kProtocols, &r.protocol, problem);
  }
  if (key == "chip_type") {
    d.has_type = true;
    if (value.is_integer()) return ReadInt(value, key, 1, 5, &v, problem) && (r.chip_type = static_cast<std::uint32_t>(v), true);
    return ReadNamed(value, key, kChipTypes, &r.chip_type, problem);
  }
  if (key == "display") {
    std::uint32_t unit = 0;
    if (!ReadNamed(value, key, kDisplayUnits, &unit, problem)) return false;
    r.flags = (r.flags & 0x00FFFFFFu) | (unit << 24);
    return true;
  }
  if (key == "flags") return ApplyFlags(value, &r.flags, problem);
  if (key == "package") return ApplyPackage(value, &r.package, problem);
  if (key == "id") {
    // The ID bytes in the order the chip sends them; the first byte becomes
    // the least significant byte of chip_id.
    const auto* list = value.as_array();
    if (list == nullptr || list->size() > 4) return Fail(problem, value, "id must be a list of at most 4 bytes");
    std::uint32_t id = 0;
    int shift = 0;
    for (const toml::node& item : *list) {
      if (!ReadInt(item, "id byte", 0, 255, &v, problem)) return false;
      id |= static_cast<std::uint32_t>(v) << shift;
      shift += 8;
    }
    r.chip_id = id;
    r.id_length = static_cast<std::int32_t>(list->size());
    return true;
  }
  if (key == "id_length") {
    if (!ReadInt(value, key, -1, 4, &v, problem)) return false;
    r.id_length = static_cast<std::int32_t>(v);
    return true;
  }
  if (key == "variant") return u8(&r.variant);
  if (key == "code_size") return u32(&r.code_size);
  if (key == "data_size") return u32(&r.data_size);
  if (key == "extra_size") return u32(&r.extra_size);
  if (key == "config_kind") return u8(&r.config_kind);
  if (key == "read_block") return u16(&r.read_block);
  if (key == "write_block") return u16(&r.write_block);
  if (key == "voltage_a") return u8(&r.voltage_a);
  if (key == "voltage_b") return u8(&r.voltage_b);
  if (key == "param_c") return u32(&r.param_c);
  if (key == "param_d") return u32(&r.param_d);
  if (key == "chip_id") return u32(&r.chip_id);
  if (key == "config_index") return u32(&r.config_index);
  return Fail(problem, value, "unknown chip key \"" + std::string(key) + "\"");
}

// The line that set `key` for a chip: the chip's own, else its template's,
// else the chip's first line. Some keys have a second spelling (chip_id and
// id, display and flags).
std::uint32_t KeyLine(const toml::table& chip, const toml::table* tmpl, std::string_view key) {
  const std::string_view other = key == "chip_id"   ? "id"
                                 : key == "id"      ? "chip_id"
                                 : key == "display" ? "flags"
                                                    : "";
  for (const toml::table* t : {&chip, tmpl}) {
    if (t == nullptr) continue;
    if (const toml::node* n = t->get(key)) return LineOf(*n);
    if (!other.empty()) {
      if (const toml::node* n = t->get(other)) return LineOf(*n);
    }
  }
  return LineOf(chip);
}

bool ApplyTable(const toml::table& table, Draft& d, Problem* problem) {
  for (auto&& [key, value] : table) {
    if (key.str() == "template") continue;
    if (!ApplyField(key.str(), value, d, problem)) return false;
  }
  return true;
}

void CopyText(char* dest, std::size_t size, const std::string& text) {
  std::memset(dest, 0, size);
  std::memcpy(dest, text.data(), std::min(text.size(), size - 1));
}

bool Contains(const std::string& folded_name, std::string_view folded_text) {
  return folded_text.empty() || folded_name.find(folded_text) != std::string::npos;
}

// Debian's toml++ 3.3.0 reaches an "unreachable" state (undefined behaviour)
// when it asks whether certain non-ASCII characters are whitespace (U+00A1 to
// U+0499, for one). It asks that of every character it meets between tokens,
// inside a number, boolean or date (which run up to the next space, comma,
// bracket or '#'), right after a backslash in a multi-line basic string, and
// at the start of a line continued by such a backslash. So before the parser
// sees a file, this scan refuses a non-ASCII character in those places;
// inside strings and comments any UTF-8 stays allowed (Chinese names, for
// instance). TOML itself allows none there, so no valid file is refused but
// the rare continued line that starts with one.
//
// A quote starts a string only where the parser starts one: where a key or a
// value begins. Anywhere else (inside a number such as 1_000[", after a
// finished value) the quote is ordinary text to the parser, and so is what
// follows it.
struct StrayCharacter {
  std::uint32_t line = 0;  // 0: none
  const char* reason = "";
};

StrayCharacter FindUntakeableCharacter(std::string_view text) {
  enum class State { kNormal, kComment, kBasic, kLiteral, kMultiBasic, kMultiLiteral };
  // Where the parser is between strings: before a key, inside or after a key,
  // before a value, inside a bare value (number, boolean, date), after a value.
  enum class Expect { kKey, kKeyRest, kValue, kBareValue, kAfterValue };
  State state = State::kNormal;
  Expect expect = Expect::kKey;
  Expect after_string = Expect::kKeyRest;
  std::uint32_t line = 1;
  std::vector<char> nesting;  // '[' array, 'h' table header, '{' inline table
  auto starts = [&](std::size_t i, std::string_view what) { return text.substr(i, what.size()) == what; };
  auto bare_key_char = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  };
  // After ',' or ']' or '}': what the enclosing bracket expects next.
  auto after_separator = [&] {
    return !nesting.empty() && nesting.back() == '{' ? Expect::kKey : Expect::kValue;
  };
  constexpr const char* kOutside = "non-ASCII character outside a string or a comment";
  constexpr const char* kAfterBackslash = "non-ASCII character after a backslash of a multi-line string";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      if (state == State::kComment || state == State::kBasic || state == State::kLiteral)
        state = State::kNormal;
      if (state == State::kNormal) {
        if (nesting.empty()) {
          expect = Expect::kKey;
        } else if (expect == Expect::kBareValue) {
          expect = Expect::kAfterValue;
        }
      }
      continue;
    }
    switch (state) {
      case State::kNormal:
        if (static_cast<unsigned char>(c) >= 0x80) return {line, kOutside};
        if (c == '#') {
          // A comment, or an error the parser stops at: either way it looks
          // at nothing after it on this line.
          state = State::kComment;
          break;
        }
        if (expect == Expect::kBareValue) {
          if (c == ' ' || c == '\t' || c == '\r') {
            expect = Expect::kAfterValue;
          } else if (c == ',') {
            expect = after_separator();
          } else if (c == ']' || c == '}') {
            if (!nesting.empty()) nesting.pop_back();
            expect = Expect::kAfterValue;
          }
          break;  // anything else, quotes and brackets too, is part of the value
        }
        if (c == ' ' || c == '\t' || c == '\r') break;
        if ((c == '"' || c == '\'') && (expect == Expect::kKey || expect == Expect::kValue)) {
          after_string = expect == Expect::kKey ? Expect::kKeyRest : Expect::kAfterValue;
          if (starts(i, "\"\"\"")) {
            state = State::kMultiBasic;
            i += 2;
          } else if (starts(i, "'''")) {
            state = State::kMultiLiteral;
            i += 2;
          } else {
            state = c == '"' ? State::kBasic : State::kLiteral;
          }
          break;
        }
        switch (expect) {
          case Expect::kKey:
            if (c == '[' && nesting.empty()) {
              nesting.push_back('h');  // [table] or [[array of tables]]
              if (i + 1 < text.size() && text[i + 1] == '[') ++i;
            } else if (bare_key_char(c)) {
              expect = Expect::kKeyRest;
            }
            break;
          case Expect::kKeyRest:
            if (c == '.') {
              expect = Expect::kKey;
            } else if (c == '=') {
              expect = Expect::kValue;
            } else if (c == ']' && !nesting.empty() && nesting.back() == 'h') {
              nesting.pop_back();
              if (i + 1 < text.size() && text[i + 1] == ']') ++i;
              expect = Expect::kAfterValue;
            }
            break;
          case Expect::kValue:
            if (c == '[') {
              nesting.push_back('[');
            } else if (c == '{') {
              nesting.push_back('{');
              expect = Expect::kKey;
            } else if (c == ']' && !nesting.empty()) {
              nesting.pop_back();  // an empty array, or a comma before its end
              expect = Expect::kAfterValue;
            } else {
              expect = Expect::kBareValue;
            }
            break;
          case Expect::kAfterValue:
            if (c == ',') {
              expect = after_separator();
            } else if ((c == ']' || c == '}') && !nesting.empty()) {
              nesting.pop_back();
            }
            break;
          case Expect::kBareValue:
            break;
        }
        break;
      case State::kComment:
        break;
      case State::kBasic:
        if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
          ++i;
        } else if (c == '"') {
          state = State::kNormal;
          expect = after_string;
        }
        break;
      case State::kLiteral:
        if (c == '\'') {
          state = State::kNormal;
          expect = after_string;
        }
        break;
      case State::kMultiBasic:
        if (c == '\\') {
          // The parser asks whether the next character is whitespace, and
          // after a line-ending backslash whether each one that follows is.
          std::size_t j = i + 1;
          while (j < text.size() &&
                 (text[j] == ' ' || text[j] == '\t' || text[j] == '\r' || text[j] == '\n')) {
            if (text[j] == '\n') ++line;
            ++j;
          }
          if (j < text.size() && static_cast<unsigned char>(text[j]) >= 0x80) return {line, kAfterBackslash};
          // An escape takes its one character along; skipped whitespace is done with.
          i = j == i + 1 ? i + 1 : j - 1;
        } else if (starts(i, "\"\"\"")) {
          state = State::kNormal;
          expect = after_string;
          i += 2;
        }
        break;
      case State::kMultiLiteral:
        if (starts(i, "'''")) {
          state = State::kNormal;
          expect = after_string;
          i += 2;
        }
        break;
    }
  }
  return {};
}

}  // namespace

bool Table::AddText(std::string_view text, std::string_view source, std::string* error) {
  Problem problem;
  auto report = [&](std::uint32_t line, const std::string& reason) {
    if (error != nullptr) {
      *error += std::string(source) + ":" + std::to_string(line) + ": " + reason + "\n";
    }
    return false;
  };
  try {
    if (const StrayCharacter stray = FindUntakeableCharacter(text); stray.line != 0) {
      return report(stray.line, stray.reason);
    }
    toml::parse_result parsed = toml::parse(text, std::string_view(source));
    if (!parsed) {
      const toml::parse_error& e = parsed.error();
      return report(e.source().begin.line, std::string(e.description()));
    }
    const toml::table& root = parsed.table();

    const toml::table* maker_table = nullptr;
    const toml::table* templates = nullptr;
    const toml::array* chips = nullptr;
    for (auto&& [key, value] : root) {
      if (key.str() == "manufacturer" && value.is_table()) {
        maker_table = value.as_table();
      } else if (key.str() == "templates" && value.is_table()) {
        templates = value.as_table();
      } else if (key.str() == "chip" && value.is_array_of_tables()) {
        chips = value.as_array();
      } else {
        return report(LineOf(value), "unexpected \"" + std::string(key.str()) + "\" (expected [manufacturer], "
                                     "[templates.NAME] or [[chip]])");
      }
    }
    if (maker_table == nullptr) return report(1, "the file has no [manufacturer] table");

    std::string short_name;
    std::string full_name;
    std::int64_t logo_id = 0;
    bool has_full_name = false;
    for (auto&& [key, value] : *maker_table) {
      if (key.str() == "short_name") {
        if (!ReadText(value, "short_name", PELLORA_SHORT_NAME_SIZE - 1, &short_name, &problem)) {
          return report(problem.line, problem.reason);
        }
      } else if (key.str() == "full_name") {
        if (!ReadText(value, "full_name", PELLORA_FULL_NAME_SIZE - 1, &full_name, &problem)) {
          return report(problem.line, problem.reason);
        }
        has_full_name = true;
      } else if (key.str() == "logo_id") {
        if (!ReadInt(value, "logo_id", 0, 0xFFFF, &logo_id, &problem)) return report(problem.line, problem.reason);
      } else {
        return report(LineOf(value), "unknown manufacturer key \"" + std::string(key.str()) + "\"");
      }
    }
    if (short_name.empty()) return report(LineOf(*maker_table), "the manufacturer has no short_name");

    // A file may add chips to a manufacturer that an earlier file defined.
    const std::string folded_short_name = FoldName(short_name);
    Maker* existing = nullptr;
    if (const auto found = maker_index_.find(folded_short_name); found != maker_index_.end()) {
      existing = &makers_[found->second];
    }
    Maker fresh;
    if (existing == nullptr) {
      if (!has_full_name) full_name = short_name;
      fresh.record.logo_id = static_cast<std::uint16_t>(logo_id);
      CopyText(fresh.record.short_name, sizeof fresh.record.short_name, short_name);
      CopyText(fresh.record.full_name, sizeof fresh.record.full_name, full_name);
    }

    std::vector<ChipRecord> added;
    std::vector<std::string> added_names;  // folded, in step with `added`
    std::unordered_set<std::string> added_set;
    if (chips != nullptr) {
      for (const toml::node& node : *chips) {
        const toml::table& chip = *node.as_table();
        Draft draft;
        const toml::table* template_table = nullptr;
        if (const toml::node* tmpl = chip.get("template")) {
          const auto* tmpl_name = tmpl->as_string();
          const toml::node* body = (tmpl_name != nullptr && templates != nullptr) ? templates->get(tmpl_name->get()) : nullptr;
          if (body == nullptr || !body->is_table()) {
            return report(LineOf(*tmpl), "unknown template");
          }
          template_table = body->as_table();
          if (!ApplyTable(*template_table, draft, &problem)) return report(problem.line, problem.reason);
        }
        if (!ApplyTable(chip, draft, &problem)) return report(problem.line, problem.reason);
        if (!draft.has_name) return report(LineOf(chip), "chip without a name");
        if (!draft.has_protocol) return report(LineOf(chip), "chip without a protocol");
        if (!draft.has_type) return report(LineOf(chip), "chip without a chip_type");
        const ChipRecord& r = draft.record;
        if (r.id_length > 0 && r.id_length < 4 && (r.chip_id >> (8 * r.id_length)) != 0) {
          return report(LineOf(chip), "chip_id has more bytes than id_length");
        }
        if (auto issue = RecordProblem(r)) {
          return report(KeyLine(chip, template_table, issue->key),
                        "chip \"" + std::string(r.name) + "\": " + issue->reason);
        }
        if (check_ != nullptr) {
          if (const char* why = check_(&r); why != nullptr && *why != '\0') {
            return report(LineOf(chip), "chip \"" + std::string(r.name) + "\": " + why);
          }
        }
        std::string folded = FoldName(r.name);
        if (added_set.count(folded) != 0 || (existing != nullptr && existing->name_set.count(folded) != 0)) {
          return report(LineOf(chip), "a chip named \"" + std::string(r.name) + "\" exists already");
        }
        added_set.insert(folded);
        added_names.push_back(std::move(folded));
        added.push_back(r);
      }
    }

    if (existing == nullptr) {
      maker_index_.emplace(folded_short_name, makers_.size());
      makers_.push_back(std::move(fresh));
    }
    Maker& target = existing != nullptr ? *existing : makers_.back();
    target.chips.insert(target.chips.end(), added.begin(), added.end());
    for (std::string& name : added_names) {
      target.name_set.insert(name);
      target.folded_names.push_back(std::move(name));
    }
    return true;
  } catch (const std::exception& e) {
    return report(problem.line, std::string("cannot be read: ") + e.what());
  } catch (...) {
    return report(problem.line, "cannot be read");
  }
}

void Table::Finish() {
  chip_total_ = 0;
  for (Maker& m : makers_) {
    m.record.chips = m.chips.data();
    m.record.chip_count = static_cast<std::int32_t>(m.chips.size());
    chip_total_ += m.record.chip_count;
    std::fill(std::begin(m.type_counts), std::end(m.type_counts), 0);
    for (const ChipRecord& c : m.chips) ++m.type_counts[c.chip_type <= 5 ? c.chip_type : 0];
    m.display_order.resize(m.chips.size());
    for (std::size_t i = 0; i < m.chips.size(); ++i) m.display_order[i] = static_cast<std::int32_t>(i);
    std::stable_sort(m.display_order.begin(), m.display_order.end(), [&](std::int32_t x, std::int32_t y) {
      return NaturalCompare(m.chips[static_cast<std::size_t>(x)].name, m.chips[static_cast<std::size_t>(y)].name) < 0;
    });
  }
  maker_order_.resize(makers_.size());
  for (std::size_t i = 0; i < makers_.size(); ++i) maker_order_[i] = static_cast<std::int32_t>(i);
  std::stable_sort(maker_order_.begin(), maker_order_.end(), [&](std::int32_t x, std::int32_t y) {
    const std::string a = FoldName(makers_[static_cast<std::size_t>(x)].record.short_name);
    const std::string b = FoldName(makers_[static_cast<std::size_t>(y)].record.short_name);
    return a < b;
  });
}

std::int32_t Table::MatchMakers(std::string_view text, std::int32_t type_filter, std::int32_t* out,
                                std::int32_t capacity) const {
  if (type_filter < 0 || type_filter > 5) return 0;
  const std::string folded = FoldName(text);
  std::int32_t n = 0;
  for (std::int32_t index : maker_order_) {
    if (n >= capacity) break;
    const Maker& m = makers_[static_cast<std::size_t>(index)];
    if (type_filter != 0 && m.type_counts[type_filter] == 0) continue;
    for (std::size_t i = 0; i < m.chips.size(); ++i) {
      if ((type_filter == 0 || m.chips[i].chip_type == static_cast<std::uint32_t>(type_filter)) &&
          Contains(m.folded_names[i], folded)) {
        out[n++] = index;
        break;
      }
    }
  }
  return n;
}

std::int32_t Table::MatchChips(std::string_view text, std::int32_t maker, std::int32_t type_filter, std::int32_t* out,
                               std::int32_t capacity) const {
  const Maker* m = FindMaker(maker);
  if (m == nullptr || type_filter < 0 || type_filter > 5) return 0;
  const std::string folded = FoldName(text);
  std::int32_t n = 0;
  for (std::int32_t index : m->display_order) {
    if (n >= capacity) break;
    const std::size_t i = static_cast<std::size_t>(index);
    if ((type_filter == 0 || m->chips[i].chip_type == static_cast<std::uint32_t>(type_filter)) &&
        Contains(m->folded_names[i], folded)) {
      out[n++] = index;
    }
  }
  return n;
}

}  // namespace pellora
