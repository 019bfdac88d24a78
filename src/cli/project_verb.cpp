// `brenvo-cli project new -c CHIP FILE... -o OUT.mpj [...]` builds a project
// from files as the window's save as would, with the programming options of
// `program`; `brenvo-cli project info FILE.mpj` prints its header (never the
// password). `program`, `verify`, `blank` and `erase` take `--project`.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/chip_setup.h"
#include "cli/cli_reporter.h"
#include "cli/project_access.h"
#include "cli/serial_setup.h"
#include "cli/stderr_notifier.h"
#include "cli/verb.h"
#include "core/buffers/buffer_texts.h"
#include "core/common/paths.h"
#include "core/projects/project_commands.h"
#include "core/projects/project_file.h"
#include "core/projects/project_password.h"
#include "core/projects/project_texts.h"
#include "core/shell/settings.h"
#include "core/shell/view_rules.h"

namespace {

using namespace brenvo;

struct NewOptions {
  std::string chip;
  std::vector<std::string> files;
  cli::FileLoadOptions load;
  std::string out;
  std::string description;
  std::string password_file;
  bool protect = false;
  bool erase = false, no_erase = false, verify = false, no_verify = false;
  bool unprotect = false, no_unprotect = false, write_protect = false, no_write_protect = false;
  bool blank_check = false, skip_ff = false, no_id_check = false;
  bool serial = false;
  std::string range;
  bool icsp = false, icsp_vcc = false;
  std::string lang;
};

int Usage(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return cli::kExitUsage;
}

// The view's options for the chip, as a chip selection sets them, with what
// the command line changes.
std::optional<ProjectViewOptions> ViewOptionsFor(const Workbench& wb, const NewOptions& o) {
  const SelectedChip& chip = wb.chip;
  ProjectViewOptions v;
  v.erase_before = o.erase || ((chip.flags & chip_flags::kErasable) != 0 && !o.no_erase);
  if (v.erase_before && (chip.flags & chip_flags::kErasable) == 0) {
    Usage("--erase: this chip cannot be erased");
    return std::nullopt;
  }
  v.verify_after = o.verify || !o.no_verify;
  v.blank_check_before = o.blank_check;
  v.skip_ff = o.skip_ff && (chip.flags & chip_flags::kSkipFF) != 0;
  v.check_id = !o.no_id_check && chip.id_length > 0;
  v.unprotect_before = o.unprotect || ((chip.flags & chip_flags::kUnprotectOption) != 0 && !o.no_unprotect);
  v.protect_after =
      o.write_protect || ((chip.flags & chip_flags::kProtectOption) != 0 && !o.no_write_protect);
  OperationOptions whole;
  SetWholeRange(chip, whole);
  v.block_start = whole.range_start;
  v.block_end = whole.range_end;
  if (!o.range.empty()) {
    const std::size_t colon = o.range.find(':');
    const auto start = cli::ParseHex32(o.range.substr(0, colon));
    const auto end = colon == std::string::npos ? std::nullopt : cli::ParseHex32(o.range.substr(colon + 1));
    if (!start || !end) {
      Usage("--range: START:END in hexadecimal");
      return std::nullopt;
    }
    const std::uint64_t scale = (chip.flags & chip_flags::kWordAddressed) != 0 ? 2 : 1;
    if (*end < *start || (chip.code_size != 0 && *end * scale > chip.code_size - 1)) {
      Usage(Pick(texts::kOutOfAddress, wb.LanguageFlag));
      return std::nullopt;
    }
    v.range_block = true;
    v.block_start = *start;
    v.block_end = *end;
  }
  v.auto_serial = o.serial;
  const auto interface_byte = RequestedInterface(chip, o.icsp, o.icsp_vcc);
  if (!interface_byte) {
    Usage("--icsp: this chip cannot be programmed through the ICSP port");
    return std::nullopt;
  }
  v.interface_byte = *interface_byte;
  return v;
}

// The new password: from the file, else typed twice on the terminal.
std::optional<std::string> NewPassword(const NewOptions& o, std::int32_t lang, Notifier& notifier) {
  if (!o.password_file.empty()) return cli::ReadPasswordFile(o.password_file, notifier);
  if (!o.protect) return std::string();
  const auto first = cli::AskPasswordOnTerminal(IsChinese(lang) ? "新密码: " : "New password: ");
  const auto again =
      first ? cli::AskPasswordOnTerminal(IsChinese(lang) ? "再次输入: " : "Repeat it: ") : std::nullopt;
  if (!first || !again) {
    notifier.ShowMessage(Pick(texts::kProtectionNeedsPassword, lang));
    return std::nullopt;
  }
  if (*first != *again) {
    notifier.ShowMessage(Pick(texts::kPasswordsDiffer, lang));
    return std::nullopt;
  }
  return first;
}

std::size_t Utf8Length(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

int RunNew(cli::Context& ctx, const NewOptions& o) {
  Workbench& wb = ctx.workbench;
  cli::StderrNotifier notifier;
  wb.LanguageFlag = cli::ChooseLanguage(o.lang);
  if (Utf8Length(o.description) > kDescriptionMaxChars) return Usage("--description: at most 49 characters");
  if (!cli::SelectChipByName(wb, o.chip, notifier)) return cli::kExitUsage;
  const std::optional<ProjectViewOptions> view = ViewOptionsFor(wb, o);
  if (!view) return cli::kExitUsage;
  const std::optional<std::string> password = NewPassword(o, wb.LanguageFlag, notifier);
  if (!password) return cli::kExitUsage;
  if (Utf8Length(*password) > kPasswordMaxChars) return Usage("the password has at most 8 characters");

  for (const std::string& file : o.files) {
    cli::FileLoadOptions load = o.load;
    load.file = file;
    const int loaded = cli::LoadIntoBuffers(wb, load, notifier);
    if (loaded != cli::kExitOk) return loaded;
  }
  // The project carries the serial-number settings of this application
  // directory, as one saved from the window would.
  ConfigFile config;
  if (LoadConfig(ApplicationDir(), config)) wb.settings.serial = config.serial;
  // A project that numbers its chips must carry settings that can number them.
  if (o.serial) {
    const ChipLocation where{wb.settings.selected_mfc, wb.settings.selected_chip};
    if (cli::CheckProgramSerial(wb, where, notifier) != cli::kExitOk) return cli::kExitUsage;
  }

  const std::string path = WithProjectExtension(o.out);
  // The header names the file in full, as one saved from the window does.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  ProjectHeader header = NewProjectHeader(wb, ec ? path : absolute.string(), *view);
  if (const auto refused = AcceptNewProjectAttributes(header, o.description, o.protect, *password, *password,
                                                      wb.LanguageFlag)) {
    notifier.ShowMessage(*refused);
    return cli::kExitUsage;
  }
  if (const int error = WriteProjectFile(path, header, wb.settings.serial, wb); error != 0) {
    notifier.ShowMessage(std::string(Pick(texts::kProjectSaveError, wb.LanguageFlag)) + "\n" +
                         ErrorReason(error));
    return cli::kExitFailed;
  }
  std::printf("%s%s\n", Pick(texts::kProjectSavedTo, wb.LanguageFlag), path.c_str());
  return cli::kExitOk;
}

const char* InterfaceName(std::uint8_t byte) {
  if ((byte & 0x80) == 0) return "zif";
  return (byte & 1) != 0 ? "icsp+vcc" : "icsp";
}

int RunInfo(const std::string& file) {
  cli::StderrNotifier notifier;
  const std::int32_t lang = LoadLanguage(ApplicationDir());
  ProjectHead head;
  int error = 0;
  if (const ProjectReadStatus status = ReadProjectHeader(file, head, &error);
      status != ProjectReadStatus::kOk) {
    notifier.ShowMessage(ProjectReadMessage(status, error, lang));
    return cli::kExitFailed;
  }
  const ProjectHeader& h = head.header;
  const ProjectViewOptions v = h.options();
  const bool crc_ok = head.HeaderCrcMatches();
  std::printf("format: %s (0x%08X)\n", head.chip ? "current" : "previous", head.magic);
  std::printf("header_crc: 0x%08X (%s)\n", h.header_crc(), crc_ok ? "matches" : "does not match");
  std::printf("buffer_crc: 0x%08X\n", h.buffer_crc());
  std::printf("app_version: %u\n", h.app_version());
  std::printf("path: %s\n", h.path().c_str());
  std::printf("description: %s\n", h.description().c_str());
  std::printf("created: %s\n", h.created().c_str());
  std::printf("modified: %s\n", h.modified().c_str());
  std::printf("chip_name: %s\n", h.chip_name().c_str());
  if (head.chip) {
    std::printf("saved_chip: %s code_size=0x%X data_size=0x%X extra_size=0x%X\n",
                std::string(head.chip->Name()).c_str(), head.chip->code_size, head.chip->data_size,
                head.chip->extra_size);
  }
  std::printf("manufacturer_index: %d\nchip_index: %d\n", h.mfc_index(), h.chip_index());
  std::printf("protected: %s\n", h.protection() ? "yes" : "no");
  const char* password = "none";
  switch (PasswordFieldForm(h.password_field())) {
    case PasswordForm::kNone:
      break;
    case PasswordForm::kPlain:
      password = "set (kept as text by an older version; saving the project hashes it)";
      break;
    case PasswordForm::kHashed:
      password = "set";
      break;
    case PasswordForm::kUnknown:
      password = "set (in a form this version cannot check)";
      break;
  }
  std::printf("password: %s\n", password);
  std::printf(
      "erase_before: %d\nverify_after: %d\nskip_ff: %d\nblank_check_before: %d\ncheck_id: %d\n"
      "auto_serial: %d\n",
      v.erase_before, v.verify_after, v.skip_ff, v.blank_check_before, v.check_id, v.auto_serial);
  if (v.range_block) {
    std::printf("range: %08X:%08X\n", v.block_start, v.block_end);
  } else {
    std::printf("range: all\n");
  }
  std::printf("interface: %s (0x%02X)\n", InterfaceName(v.interface_byte), v.interface_byte);
  std::printf("unprotect_before: %d\nprotect_after: %d\n", v.unprotect_before, v.protect_after);
  if (!crc_ok) {
    notifier.ShowMessage(Pick(texts::kCheckCrcError, lang));
    return cli::kExitFailed;
  }
  return cli::kExitOk;
}

cli::VerbRegistration registration("project", [](CLI::App& app, cli::Context& ctx) {
  auto* project = app.add_subcommand("project", "Make a project file or show what one holds");
  project->require_subcommand(1);

  auto* make = project->add_subcommand("new", "Load files into a chip's buffers and save them as a project");
  auto o = std::make_shared<NewOptions>();
  make->add_option("-c,--chip", o->chip, "Chip name, or SHORTNAME:NAME")->required();
  make->add_option("FILE", o->files, "Files to load, in order, with the load options below");
  cli::AddFileLoadOptions(make, o->load);
  make->add_option("-o,--out", o->out, "The project file (.mpj is added unless the name has it)")->required();
  make->add_option("--description", o->description, "Description, at most 49 characters");
  make->add_option("--password-file", o->password_file,
                   "The project's password: the first line of this file");
  make->add_flag("--protect", o->protect,
                 "Protected mode: the buffers cannot be changed, read, saved or copied (needs a password)");
  make->add_flag("--erase", o->erase, "Erase before programming (the default for erasable chips)");
  make->add_flag("--no-erase", o->no_erase, "Do not erase before programming");
  make->add_flag("--verify", o->verify, "Verify after programming (the default)");
  make->add_flag("--no-verify", o->no_verify, "Do not verify after programming");
  make->add_flag("--blank-check", o->blank_check, "Blank check before programming");
  make->add_flag("--skip-ff", o->skip_ff, "Do not send pages that are all 0xFF");
  make->add_flag("--unprotect", o->unprotect, "Remove write protection before programming");
  make->add_flag("--no-unprotect", o->no_unprotect, "Keep the write protection before programming");
  make->add_flag("--write-protect", o->write_protect,
                 "Add write protection after programming (program's --protect)");
  make->add_flag("--no-write-protect", o->no_write_protect, "Do not add write protection after programming");
  make->add_flag("--no-id-check", o->no_id_check, "Do not check the chip ID first");
  make->add_flag("--serial", o->serial,
                 "Number each chip automatically, with the serial-number settings saved in config.dat");
  make->add_option("--range", o->range, "START:END in hexadecimal, in the units the view shows");
  make->add_flag("--icsp", o->icsp, "Use the ICSP port");
  make->add_flag("--icsp-vcc", o->icsp_vcc, "Use the ICSP port and supply VCC to the target");
  make->add_option("--lang", o->lang, "en or zh (default: the saved language)")
      ->check(CLI::IsMember({"en", "zh"}));
  make->callback([&ctx, o] { ctx.exit_code = RunNew(ctx, *o); });

  auto* info = project->add_subcommand("info", "Print the header of a project file (never its password)");
  auto file = std::make_shared<std::string>();
  info->add_option("FILE", *file, "The project file")->required();
  info->callback([&ctx, file] { ctx.exit_code = RunInfo(*file); });
});

}  // namespace
