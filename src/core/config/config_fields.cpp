// Named settings over the editor's control sets. Fields are derived from the
// controls alone (captions, geometry, identifiers), so every family and every
// layout gets them without a table of its own.
#include "core/config/config_fields.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>

#include "core/catalogue/config_kinds.h"
#include "core/common/text.h"
#include "core/config/config_control_ids.h"
#include "core/config/config_model.h"

namespace brenvo {
namespace {

using namespace config_ids;

std::string Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

// "Low Fuse Byte" -> "lowfusebyte": no case, no blanks, no trailing colon.
std::string Normal(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  while (!out.empty() && out.back() == ':') out.pop_back();
  return out;
}

std::string WithoutSlash(std::string s) {
  if (!s.empty() && s.front() == '/') s.erase(0, 1);
  return s;
}

// "userid0(0x3ff)" -> "userid0".
std::string WithoutParentheses(std::string s) {
  if (!s.empty() && s.back() == ')') {
    if (const auto open = s.rfind('('); open != std::string::npos && open > 0) s.erase(open);
  }
  return s;
}

// The name of a bit from its check box caption: "CKSEL0=0" -> "CKSEL0",
// "BP0  = 1  BIT2 Block protect bits" -> "BP0", "WEL      S1 ..." -> "WEL",
// "B0:Lock bit active" -> "B0", "HOLD/RST S23" -> "HOLD/RST".
std::string BitName(std::string_view caption) {
  std::string s(caption);
  if (const auto eq = s.find('='); eq != std::string::npos) s.erase(eq);
  if (const auto gap = s.find("  "); gap != std::string::npos) s.erase(gap);
  if (const auto colon = s.find(':'); colon != std::string::npos && colon <= 3) s.erase(colon);
  s = Trim(s);
  // The three-byte registers name their bit position after one blank.
  if (const auto blank = s.rfind(" S");
      blank != std::string::npos && blank + 2 < s.size() &&
      std::all_of(s.begin() + static_cast<long>(blank) + 2, s.end(),
                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    s.erase(blank);
  }
  return s;
}

// "CKSEL3" -> ("CKSEL", 3); nullopt for names that are not a word and a number.
std::optional<std::pair<std::string, int>> SplitIndexed(const std::string& name) {
  std::size_t digits = name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
  if (digits == 0 || digits == name.size() || name.size() - digits > 2) return std::nullopt;
  for (std::size_t i = 0; i < digits; ++i) {
    const char c = name[i];
    if (!std::isalpha(static_cast<unsigned char>(c)) && c != '/') return std::nullopt;
  }
  return std::pair{name.substr(0, digits), std::stoi(name.substr(digits))};
}

std::string OneLine(std::string s) {
  std::replace(s.begin(), s.end(), '\n', ' ');
  std::string out;
  for (char c : s) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return Trim(out);
}

std::string CaptionOf(const ConfigControlSet& set, int id, std::int32_t lang) {
  const ConfigControl* c = set.Find(id);
  if (c == nullptr) return {};
  std::string text = OneLine(CaptionFor(*c, lang));
  while (!text.empty() && text.back() == ':') text.pop_back();
  return text;
}

// The unit a control belongs to: its group box, or for the PIC grids (which
// have none) the row or word it edits.
std::string UnitOf(const ConfigControlSet& set, const ConfigControl& c, const SelectedChip& chip,
                   std::int32_t lang) {
  if (const ConfigControl* g = EnclosingGroup(set, c)) return OneLine(CaptionFor(*g, lang));
  const int n = c.id - kBitBase;
  const bool bit = c.kind == ControlKind::kCheckBox && c.id >= kBitBase && c.id <= kBitLast;
  const bool user_id = c.id >= kWordEditBase && c.id < kWordEditBase + 4;
  switch (chip.config_kind) {
    case config_kind::kPic18:
    case config_kind::kPic18Short:
      if (bit) return CaptionOf(set, kGroupBase + 8 + n / 8, lang);
      break;
    case config_kind::kPic14:
      if (bit) return CaptionOf(set, kGroupBase + 14 + n / 14, lang);
      if (user_id) return CaptionOf(set, kGroupBase + 18, lang);
      return Pick({"校准字", "Calibration Words"}, lang);
    case config_kind::kPic12:
      if (bit) return CaptionOf(set, kGroupBase + 12, lang);
      if (user_id) return CaptionOf(set, kGroupBase + 13, lang);
      return Pick({"复位向量与OSCCAL备份", "Reset Vector and OSCCAL Backup"}, lang);
    default:
      break;
  }
  return {};
}

// An edit's name: the caption in front of it ("USER ID0:", "Memory Address: 0x").
std::string EditName(std::string caption) {
  caption = OneLine(std::move(caption));
  if (caption.size() >= 2 && caption.compare(caption.size() - 2, 2, "0x") == 0)
    caption.erase(caption.size() - 2);
  caption = Trim(caption);
  while (!caption.empty() && caption.back() == ':') caption.pop_back();
  return Trim(caption);
}

bool BitValue(const SelectedChip& chip, const ConfigControl& c) {
  return TickedMeansSet(chip.config_kind, c.id) ? c.checked : !c.checked;
}

}  // namespace

bool TickedMeansSet(std::uint8_t config_kind, int control_id) {
  if (control_id == kLockedBit || control_id == kWriteDisable) return true;
  switch (config_kind) {
    case config_kind::k8051LockOptions:
    case config_kind::kStatusRegister:
    case config_kind::kDataFlash:
    case config_kind::kStatusTwoBytes:
    case config_kind::kStatusThreeBytes:
      return true;
    default:
      return false;
  }
}

std::vector<ConfigField> ConfigFields(const SelectedChip& chip, const ConfigBlock& block,
                                      const ConfigState& state, std::int32_t lang) {
  const std::int32_t other = IsChinese(lang) ? kLanguageEnglish : kLanguageChinese;
  const ConfigControlSet set = BuildConfigControls(chip, block, state);

  // Bits that share a word and count from 0 form one field; the name alone
  // (without its number) then belongs to that field.
  std::vector<std::string> bit_names;
  for (const ConfigControl& c : set.controls) {
    if (c.kind == ControlKind::kCheckBox && c.visible) bit_names.push_back(BitName(c.caption));
  }
  std::map<std::string, std::vector<int>> digits_of;
  std::map<std::string, bool> plain_names;
  for (const std::string& name : bit_names) {
    plain_names[name] = true;
    if (auto split = SplitIndexed(name)) digits_of[split->first].push_back(split->second);
  }
  auto grouped = [&](const std::string& base) {
    auto it = digits_of.find(base);
    if (it == digits_of.end() || plain_names.count(base) != 0) return false;
    std::vector<int> d = it->second;
    std::sort(d.begin(), d.end());
    d.erase(std::unique(d.begin(), d.end()), d.end());
    if (d.size() < 2) return false;
    for (std::size_t i = 0; i < d.size(); ++i) {
      if (d[i] != static_cast<int>(i)) return false;
    }
    return true;
  };

  std::vector<ConfigField> fields;
  std::map<std::string, std::size_t> field_of_name;  // bit fields by their name
  std::map<int, std::size_t> field_of_group;         // radio groups by group id
  std::string last_static_en, last_static_zh;
  for (const ConfigControl& c : set.controls) {
    if (!c.visible) continue;
    switch (c.kind) {
      case ControlKind::kStatic:
        last_static_en = c.caption;
        last_static_zh = c.caption_zh;
        break;
      case ControlKind::kCheckBox: {
        std::string name = BitName(c.caption);
        int bit = 0;
        if (auto split = SplitIndexed(name); split && grouped(split->first)) {
          bit = split->second;
          name = split->first;
        }
        auto [it, fresh] = field_of_name.try_emplace(name, fields.size());
        if (fresh) {
          ConfigField f;
          f.kind = ConfigFieldKind::kBits;
          f.unit = UnitOf(set, c, chip, lang);
          f.name = f.name_other = name;
          f.enabled = false;
          fields.push_back(std::move(f));
        }
        ConfigField& f = fields[it->second];
        const bool first_copy =
            std::none_of(f.bits.begin(), f.bits.end(), [&](const ConfigFieldBit& b) { return b.bit == bit; });
        f.bits.push_back({c.id, bit, BitName(c.caption)});
        f.width = std::max(f.width, bit + 1);
        f.enabled = f.enabled || c.enabled;
        if (first_copy && BitValue(chip, c)) f.value |= 1u << bit;
        break;
      }
      case ControlKind::kRadio: {
        auto [it, fresh] = field_of_group.try_emplace(c.group, fields.size());
        if (fresh) {
          ConfigField f;
          f.kind = ConfigFieldKind::kChoice;
          f.unit = UnitOf(set, c, chip, lang);
          const ConfigControl* g = EnclosingGroup(set, c);
          f.name = g != nullptr ? OneLine(CaptionFor(*g, lang)) : f.unit;
          f.name_other = g != nullptr ? OneLine(CaptionFor(*g, other)) : f.name;
          f.enabled = false;
          fields.push_back(std::move(f));
        }
        ConfigField& f = fields[it->second];
        if (c.checked) f.selected = static_cast<int>(f.choices.size());
        f.choices.push_back(Trim(CaptionFor(c, lang)));
        f.choices_other.push_back(Trim(CaptionFor(c, other)));
        f.choice_ids.push_back(c.id);
        f.enabled = f.enabled || c.enabled;
        break;
      }
      case ControlKind::kList: {
        ConfigField f;
        f.kind = ConfigFieldKind::kChoice;
        f.unit = UnitOf(set, c, chip, lang);
        f.name = f.name_other = EditName(c.caption);
        for (const std::string& choice : c.choices) f.choices.push_back(Trim(choice));
        f.choices_other = f.choices;
        f.list_id = c.id;
        f.selected = c.selected;
        f.enabled = c.enabled;
        fields.push_back(std::move(f));
        break;
      }
      case ControlKind::kEdit: {
        ConfigField f;
        f.kind = ConfigFieldKind::kHex;
        f.unit = UnitOf(set, c, chip, lang);
        f.name = EditName(IsChinese(lang) ? last_static_zh : last_static_en);
        f.name_other = EditName(IsChinese(lang) ? last_static_en : last_static_zh);
        f.edit_id = c.id;
        f.text = c.text;
        f.digits = c.max_length;
        f.enabled = c.enabled;
        fields.push_back(std::move(f));
        break;
      }
      case ControlKind::kGroup:
        break;
    }
  }
  return fields;
}

namespace {

std::string FieldNames(const std::vector<ConfigField>& fields) {
  std::string out;
  for (const ConfigField& f : fields) {
    if (!out.empty()) out += ", ";
    out += f.name;
  }
  return out.empty() ? std::string("(none)") : out;
}

std::string ChoiceList(const ConfigField& f) {
  std::string out;
  for (std::size_t i = 0; i < f.choices.size(); ++i) {
    if (i != 0) out += " | ";
    out += Format("%zu \"%s\"", i, f.choices[i].c_str());
  }
  return out;
}

std::optional<std::uint32_t> ParseNumber(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
    base = 2;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint32_t v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

ConfigSettingResult Fail(std::string message) { return {false, std::move(message)}; }

// The fields a name picks out, in decreasing order of strictness.
struct Match {
  std::size_t field = 0;
  std::optional<int> bit;  // one bit of a multi-bit field
};

std::vector<Match> FindFields(const std::vector<ConfigField>& fields, const std::string& query) {
  const std::string q = Normal(query);
  using Form = std::string (*)(std::string);
  const Form forms[] = {[](std::string s) { return s; }, WithoutSlash, WithoutParentheses};
  for (Form form : forms) {
    std::vector<Match> found;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (form(Normal(fields[i].name)) == form(q) || form(Normal(fields[i].name_other)) == form(q)) {
        found.push_back({i, std::nullopt});
      }
    }
    if (!found.empty()) return found;
  }
  // One bit of a field that gathers several (CKSEL0 of CKSEL).
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].kind != ConfigFieldKind::kBits || fields[i].width < 2) continue;
    for (const ConfigFieldBit& b : fields[i].bits) {
      if (Normal(b.name) == q || WithoutSlash(Normal(b.name)) == WithoutSlash(q)) return {{i, b.bit}};
    }
  }
  return {};
}

ConfigSettingResult SetBits(const ConfigField& f, std::optional<int> only_bit, std::string_view value,
                            const SelectedChip& chip, ConfigBlock& block, ConfigState& state) {
  const int width = only_bit ? 1 : f.width;
  const std::uint32_t max = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
  const auto v = ParseNumber(value);
  if (!v || *v > max) {
    return Fail(Format("%s: '%.*s' is not a value of %d bit%s (0-%u)", f.name.c_str(),
                       static_cast<int>(value.size()), value.data(), width, width == 1 ? "" : "s", max));
  }
  bool changed_any = false;
  for (const ConfigFieldBit& b : f.bits) {
    if (only_bit && b.bit != *only_bit) continue;
    const bool one = ((only_bit ? *v : *v >> b.bit) & 1u) != 0;
    const bool ticked = TickedMeansSet(chip.config_kind, b.control_id) ? one : !one;
    if (ApplyConfigClick(b.control_id, ticked, chip, block, state).handled) changed_any = true;
  }
  if (!changed_any)
    return Fail(Format("%s cannot be changed: the editor greys it out for this chip as it is set now",
                       f.name.c_str()));
  return {};
}

ConfigSettingResult SetChoice(const ConfigField& f, std::string_view value, const SelectedChip& chip,
                              ConfigBlock& block, ConfigState& state) {
  const std::string wanted = Normal(value);
  std::optional<std::size_t> index;
  for (std::size_t i = 0; i < f.choices.size() && !index; ++i) {
    if (Normal(f.choices[i]) == wanted ||
        (i < f.choices_other.size() && Normal(f.choices_other[i]) == wanted)) {
      index = i;
    }
  }
  if (!index) {
    if (const auto n = ParseNumber(value); n && *n < f.choices.size()) index = *n;
  }
  if (!index) {
    return Fail(Format("%s: '%.*s' is not one of %s", f.name.c_str(), static_cast<int>(value.size()),
                       value.data(), ChoiceList(f).c_str()));
  }
  const ConfigEditResult r =
      f.list_id != 0 ? ApplyConfigListChoice(f.list_id, static_cast<int>(*index), chip, block, state)
                     : ApplyConfigClick(f.choice_ids[*index], true, chip, block, state);
  if (!r.handled)
    return Fail(Format("%s cannot be changed: the editor greys it out for this chip as it is set now",
                       f.name.c_str()));
  return {};
}

ConfigSettingResult SetHex(const ConfigField& f, std::string_view value, const SelectedChip& chip,
                           ConfigBlock& block, ConfigState& state) {
  std::string_view digits = value;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    digits.remove_prefix(2);
  const bool hex = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c));
  });
  if (!hex || (f.digits > 0 && digits.size() > static_cast<std::size_t>(f.digits))) {
    return Fail(Format("%s: '%.*s' is not a hexadecimal number of up to %d digits", f.name.c_str(),
                       static_cast<int>(value.size()), value.data(), f.digits));
  }
  const ConfigEditResult r = ApplyConfigText(f.edit_id, digits, chip, block, state);
  if (!r.handled)
    return Fail(Format("%s cannot be changed: the editor greys it out for this chip as it is set now",
                       f.name.c_str()));
  if (!r.message.empty()) return Fail(f.name + ": " + r.message);
  return {};
}

}  // namespace

ConfigSettingResult ApplyConfigSetting(std::string_view assignment, const SelectedChip& chip,
                                       ConfigBlock& block, ConfigState& state) {
  const auto eq = assignment.find('=');
  const std::string name = Trim(assignment.substr(0, eq));
  const std::vector<ConfigField> fields = ConfigFields(chip, block, state, kLanguageEnglish);
  if (eq == std::string_view::npos || name.empty()) {
    return Fail(Format("'%.*s': write NAME=VALUE; the settings of %s are: %s",
                       static_cast<int>(assignment.size()), assignment.data(),
                       std::string(chip.Name()).c_str(), FieldNames(fields).c_str()));
  }
  const std::string value = Trim(assignment.substr(eq + 1));
  const std::vector<Match> found = FindFields(fields, name);
  if (found.empty()) {
    return Fail(Format("unknown setting '%s'; the settings of %s are: %s", name.c_str(),
                       std::string(chip.Name()).c_str(), FieldNames(fields).c_str()));
  }
  if (found.size() > 1) {
    std::string units;
    for (const Match& m : found) units += (units.empty() ? "" : ", ") + fields[m.field].unit;
    return Fail(Format("'%s' names more than one setting (in %s)", name.c_str(), units.c_str()));
  }
  const ConfigField& f = fields[found.front().field];
  if (!f.enabled)
    return Fail(Format("%s cannot be changed: the editor greys it out for this chip as it is set now",
                       f.name.c_str()));
  switch (f.kind) {
    case ConfigFieldKind::kBits:
      return SetBits(f, found.front().bit, value, chip, block, state);
    case ConfigFieldKind::kChoice:
      return SetChoice(f, value, chip, block, state);
    case ConfigFieldKind::kHex:
      return SetHex(f, value, chip, block, state);
  }
  return {};
}

ConfigSettingResult ApplyConfigBytes(std::string_view text, ConfigBlock& block) {
  std::string_view area = "config";
  std::string_view hex = text;
  if (const auto colon = text.find(':'); colon != std::string_view::npos) {
    area = text.substr(0, colon);
    hex = text.substr(colon + 1);
  }
  std::uint32_t offset = 0;
  if (const auto plus = area.find('+'); plus != std::string_view::npos) {
    const auto n = ParseNumber(std::string("0x") + std::string(area.substr(plus + 1)));
    if (!n)
      return Fail(
          Format("--bytes: '%.*s' is not a hexadecimal offset", static_cast<int>(area.size()), area.data()));
    offset = *n;
    area = area.substr(0, plus);
  }
  std::span<std::uint8_t, 32> target = block.config();
  const std::string a = Normal(area);
  if (a == "lock") {
    target = block.lock();
  } else if (a == "userid" || a == "user_id") {
    target = block.user_id();
  } else if (a != "config") {
    return Fail(Format("--bytes: unknown area '%.*s' (config, lock or userid)", static_cast<int>(area.size()),
                       area.data()));
  }
  std::vector<std::uint8_t> bytes;
  std::string digits;
  for (std::size_t i = 0; i < hex.size(); ++i) {
    const char c = hex[i];
    if (c == ' ' || c == ',' || c == '_') continue;
    if (c == '0' && i + 1 < hex.size() && (hex[i + 1] == 'x' || hex[i + 1] == 'X') &&
        digits.size() % 2 == 0) {
      ++i;
      continue;
    }
    if (!std::isxdigit(static_cast<unsigned char>(c))) {
      return Fail(Format("--bytes: '%.*s' holds a character that is not a hexadecimal digit",
                         static_cast<int>(text.size()), text.data()));
    }
    digits += c;
  }
  if (digits.empty() || digits.size() % 2 != 0) {
    return Fail(Format("--bytes: '%.*s' is not a whole number of bytes in hexadecimal",
                       static_cast<int>(text.size()), text.data()));
  }
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  }
  if (offset > target.size() || bytes.size() > target.size() - offset) {
    return Fail(Format("--bytes: %zu byte(s) from offset %u do not fit the %zu bytes of %.*s", bytes.size(),
                       offset, target.size(), static_cast<int>(area.size()), area.data()));
  }
  std::copy(bytes.begin(), bytes.end(), target.begin() + offset);
  return {};
}

std::vector<std::string> ConfigEditorText(const SelectedChip& chip, const ConfigBlock& block,
                                          const ConfigState& state, std::int32_t lang) {
  std::vector<std::string> lines;
  lines.push_back(Format("%s (config_kind %u)", std::string(chip.Name()).c_str(),
                         static_cast<unsigned>(chip.config_kind)));
  const std::vector<ConfigField> fields = ConfigFields(chip, block, state, lang);
  if (fields.empty())
    lines.push_back(Pick({"  (此芯片没有配置编辑器)", "  (this chip has no configuration editor)"}, lang));

  auto setting = [&](const ConfigField& f) {
    switch (f.kind) {
      case ConfigFieldKind::kBits: {
        if (f.width == 1) return Format("%s = %u", f.name.c_str(), f.value);
        std::string binary;
        for (int b = f.width - 1; b >= 0; --b) binary += ((f.value >> b) & 1u) != 0 ? '1' : '0';
        return Format("%s = %u (%s)", f.name.c_str(), f.value, binary.c_str());
      }
      case ConfigFieldKind::kChoice:
        return f.name + " = " +
               (f.selected >= 0 ? f.choices[static_cast<std::size_t>(f.selected)] : std::string("-"));
      case ConfigFieldKind::kHex:
        return f.name + " = " + f.text;
    }
    return std::string();
  };
  auto range = [&](const ConfigField& f) {
    std::string r;
    switch (f.kind) {
      case ConfigFieldKind::kBits:
        r = f.width == 1 ? std::string(Pick({"0或1", "0 or 1"}, lang)) : Format("0-%u", (1u << f.width) - 1);
        break;
      case ConfigFieldKind::kChoice:
        r = Pick({"可选: ", "choices: "}, lang) + ChoiceList(f);
        break;
      case ConfigFieldKind::kHex:
        r = Format(Pick({"十六进制, 最多%d位", "hexadecimal, up to %d digits"}, lang), f.digits);
        break;
    }
    if (!f.enabled) r += Pick({", 不可更改", ", fixed"}, lang);
    return r;
  };
  std::size_t width = 0;
  for (const ConfigField& f : fields) width = std::max(width, setting(f).size());
  std::string unit = "\x01";  // no unit printed yet
  for (const ConfigField& f : fields) {
    if (f.unit != unit) {
      unit = f.unit;
      lines.push_back(unit.empty() ? std::string(Pick({"设置", "Settings"}, lang)) : unit);
    }
    std::string line = "  " + setting(f);
    line.append(width + 2 - std::min(width, setting(f).size()), ' ');
    lines.push_back(line + range(f));
  }
  const ConfigSummary summary = BuildConfigSummary(chip, block, state, lang);
  auto pane = [&lines](const char* title, const std::string& text) {
    if (Trim(text).empty()) return;
    lines.push_back(title);
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t end = text.find('\n', start);
      const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!Trim(part).empty()) lines.push_back("  " + part);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  };
  pane(Pick({"摘要:", "Summary:"}, lang), summary.first);
  pane(Pick({"说明:", "Notes:"}, lang), summary.second);
  return lines;
}

}  // namespace brenvo
