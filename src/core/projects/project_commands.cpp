#include "core/projects/project_commands.h"

#include <system_error>

#include "core/buffers/buffers.h"
#include "core/projects/project_file.h"
#include "core/projects/project_password.h"
#include "core/projects/project_serial.h"
#include "core/projects/project_texts.h"
#include "core/workbench.h"

namespace brenvo {

namespace fs = std::filesystem;

namespace {

std::string Now(const LocalClock& clock) {
  const std::tm t = clock();
  return ProjectTimeText(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
}

// The system's text, then why, when the system knows.
std::string WithReason(const Bilingual& text, std::int32_t lang, int error) {
  std::string message = Pick(text, lang);
  if (error != 0) message += "\n" + ErrorReason(error);
  return message;
}

// Writes `header` (a copy of the open one, or a new one) to `path` with the
// current buffers and serial settings; the Workbench's project takes it over
// only when the file was written.
bool WriteAndTakeOver(Workbench& wb, const fs::path& path, ProjectHeader header, Notifier& notifier) {
  ProjectPad pad;
  const int error = WriteProjectFile(path, header, TakeSerialSettingsForProject(wb.settings), wb, &pad);
  if (error != 0) {
    notifier.ShowMessage(WithReason(texts::kProjectSaveError, wb.LanguageFlag, error));
    return false;
  }
  if (!wb.ProjectOpen) wb.project.settings_before = TakeSerialSettingsForProject(wb.settings);
  wb.project.header = header;
  wb.project.path = path;
  wb.project.pad = pad;
  wb.ProjectOpen = true;
  wb.ProjectProtected = header.protection();
  return true;
}

// A project that failed after its buffers were (partly) loaded: nothing of
// it may stay behind.
void DropProjectAndBuffers(Workbench& wb, ProjectUi& ui) {
  EndProject(wb);
  ClearAllBuffers(wb.buffers, wb.chip, wb.config_block);
  ui.ShowProjectInfo();
  ui.RefreshBuffers();
}

}  // namespace

std::string ProjectReadMessage(ProjectReadStatus status, int error, std::int32_t lang) {
  switch (status) {
    case ProjectReadStatus::kOk:
      break;
    case ProjectReadStatus::kFormatError:
      return Pick(texts::kProjectFormatError, lang);
    case ProjectReadStatus::kOldVersion:
      return Pick(texts::kProjectOldVersion, lang);
    case ProjectReadStatus::kReadError:
      return WithReason(texts::kProjectFileError, lang, error);
  }
  return {};
}

std::string WithProjectExtension(std::string path) {
  if (path.find(".mpj") == std::string::npos && path.find(".MPJ") == std::string::npos) path += ".mpj";
  return path;
}

ProjectHeader NewProjectHeader(const Workbench& wb, std::string_view path, const ProjectViewOptions& options,
                               const LocalClock& clock) {
  ProjectHeader header;
  header.set_magic(kProjectMagic);
  header.set_app_version(kProjectAppVersion);
  header.set_path(path);
  const std::string now = Now(clock);
  header.set_created(now);
  header.set_modified(now);
  header.set_chip_name(wb.chip.Name());
  header.set_mfc_index(wb.settings.selected_mfc);
  header.set_chip_index(wb.settings.selected_chip);
  header.set_buffer_crc(ComputeBufferCrc(wb.buffers, wb.chip, wb.config_block));
  header.set_options(options);
  return header;
}

void EndProject(Workbench& wb) {
  if (wb.ProjectOpen) ApplySerialSettingsFromProject(wb.settings, wb.project.settings_before);
  wb.ProjectOpen = false;
  wb.ProjectProtected = false;
}

ProjectOpenResult OpenProject(Workbench& wb, ProjectUi& ui, Notifier& notifier) {
  const std::optional<fs::path> path = ui.AskOpenPath();
  if (!path || path->empty()) return ProjectOpenResult::kCancelled;
  return OpenProjectFile(wb, *path, ui, notifier);
}

ProjectOpenResult OpenProjectFile(Workbench& wb, const fs::path& path, ProjectUi& ui, Notifier& notifier) {
  const std::int32_t lang = wb.LanguageFlag;
  FileProjectSource source;
  if (!source.Open(path)) {
    notifier.ShowMessage(WithReason(texts::kProjectFileError, lang, source.error()));
    return ProjectOpenResult::kFailed;
  }
  ProjectHead head;
  if (const ProjectReadStatus status = ReadProjectHead(source, head); status != ProjectReadStatus::kOk) {
    notifier.ShowMessage(ProjectReadMessage(status, source.error(), lang));
    return ProjectOpenResult::kFailed;
  }

  if (head.chip && !ChipMatchesProject(wb.chip, *head.chip)) {
    notifier.ShowMessage(std::string(Pick(texts::kSelectCorrectChip, lang)) +
                         ProjectChipName(head.chip->Name()));
    DropProjectAndBuffers(wb, ui);
    return ProjectOpenResult::kFailed;
  }
  if (!head.HeaderCrcMatches()) {
    notifier.ShowMessage(std::string(Pick(texts::kCheckCrcError, lang)) +
                         Pick(texts::kSelectCorrectChipAfterCrc, lang));
    return ProjectOpenResult::kFailed;
  }
  if (head.header.HasPassword() && !ui.RunPasswordEntry(head.header)) return ProjectOpenResult::kCancelled;

  if (!ReadProjectBuffers(source, head.pad, wb)) {
    notifier.ShowMessage(WithReason(texts::kProjectFileError, lang, source.error()));
    DropProjectAndBuffers(wb, ui);
    return ProjectOpenResult::kFailed;
  }
  ShowBufferSum(wb.buffers, wb.chip);
  if (ComputeBufferCrc(wb.buffers, wb.chip, wb.config_block) != head.header.buffer_crc()) {
    notifier.ShowMessage(Pick(texts::kCheckCrcError, lang));
    DropProjectAndBuffers(wb, ui);
    return ProjectOpenResult::kFailed;
  }

  // The serial settings are taken only from a project that opened: a
  // damaged one leaves the running settings as they were.
  if (!wb.ProjectOpen) wb.project.settings_before = TakeSerialSettingsForProject(wb.settings);
  ApplySerialSettingsFromProject(wb.settings, head.serial);
  ProjectHeader& header = wb.project.header;
  header = head.header;
  header.set_mfc_index(wb.settings.selected_mfc);
  header.set_chip_index(wb.settings.selected_chip);
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  wb.project.path = ec ? path : absolute;
  header.set_path(wb.project.path.string());
  wb.project.pad = head.pad;
  wb.ProjectOpen = true;
  wb.ProjectProtected = header.protection();
  wb.InterfaceByte = header.options().interface_byte;
  ui.ShowProjectInfo();
  ui.RefreshBuffers();
  return ProjectOpenResult::kOpened;
}

bool SaveProjectAs(Workbench& wb, ProjectUi& ui, Notifier& notifier, const LocalClock& clock) {
  if (ProtectionGuard(wb, notifier)) return false;
  const std::optional<fs::path> chosen = ui.AskSaveAsPath();
  if (!chosen || chosen->empty()) return false;
  const std::string path = WithProjectExtension(chosen->string());
  std::error_code ec;
  if (path != chosen->string() && fs::exists(path, ec) && !ui.AskOverwrite(path)) return false;

  ProjectHeader header = NewProjectHeader(wb, path, ui.ViewOptions(), clock);
  if (!ui.RunAttributes(header, true)) return false;
  if (!WriteAndTakeOver(wb, path, header, notifier)) return false;
  ui.ShowProjectInfo();
  notifier.ShowMessage(std::string(Pick(texts::kProjectSavedTo, wb.LanguageFlag)) + path);
  return true;
}

bool SaveProject(Workbench& wb, ProjectUi& ui, Notifier& notifier, const LocalClock& clock) {
  if (!wb.ProjectOpen) return SaveProjectAs(wb, ui, notifier, clock);
  if (wb.ProjectProtected) {
    notifier.ShowMessage(Pick(texts::kProtectedSave, wb.LanguageFlag));
    return false;
  }
  if (wb.project.header.HasPassword() && !ui.RunPasswordEntry(wb.project.header)) return false;
  ProjectHeader header = wb.project.header;
  header.set_buffer_crc(ComputeBufferCrc(wb.buffers, wb.chip, wb.config_block));
  header.set_modified(Now(clock));
  header.set_options(ui.ViewOptions());
  const fs::path path = wb.project.path;
  if (!WriteAndTakeOver(wb, path, header, notifier)) return false;
  ui.ShowProjectInfo();
  notifier.ShowMessage(std::string(Pick(texts::kProjectSavedTo, wb.LanguageFlag)) + path.string());
  return true;
}

void CloseProject(Workbench& wb, ProjectUi& ui) { DropProjectAndBuffers(wb, ui); }

bool EditProjectAttributes(Workbench& wb, ProjectUi& ui, Notifier& notifier, const LocalClock& clock) {
  if (!wb.ProjectOpen) return false;
  ProjectHeader header = wb.project.header;
  if (!ui.RunAttributes(header, false)) return false;
  header.set_buffer_crc(ComputeBufferCrc(wb.buffers, wb.chip, wb.config_block));
  header.set_modified(Now(clock));
  header.set_options(ui.ViewOptions());
  if (!WriteAndTakeOver(wb, wb.project.path, header, notifier)) return false;
  ui.ShowProjectInfo();
  notifier.ShowMessage(Pick(texts::kAttributesSaved, wb.LanguageFlag));
  return true;
}

bool ChangeProjectPassword(Workbench& wb, ProjectUi& ui, Notifier& notifier, const LocalClock& clock) {
  if (!wb.ProjectOpen) return false;
  ProjectHeader header = wb.project.header;
  if (!ui.RunPasswordChange(header)) return false;
  header.set_modified(Now(clock));
  if (!WriteAndTakeOver(wb, wb.project.path, header, notifier)) return false;
  ui.ShowProjectInfo();
  notifier.ShowMessage(Pick(texts::kPasswordChanged, wb.LanguageFlag));
  return true;
}

bool RewriteProjectSerialSettings(Workbench& wb, Notifier& notifier) {
  if (!wb.ProjectOpen) return true;
  const int error = RewriteProjectSerialBlock(wb.project.path, TakeSerialSettingsForProject(wb.settings));
  if (error == 0) return true;
  notifier.ShowMessage(WithReason(texts::kProjectSaveError, wb.LanguageFlag, error));
  return false;
}

std::optional<std::string> AcceptNewProjectAttributes(ProjectHeader& header, std::string_view description,
                                                      bool protect, std::string_view password,
                                                      std::string_view repeat, std::int32_t lang) {
  header.set_description(description);
  if (password != repeat) return Pick(texts::kPasswordsDiffer, lang);
  if (protect && password.empty()) return Pick(texts::kProtectionNeedsPassword, lang);
  header.set_protection(protect);
  StorePassword(header.password_field(), password);
  return std::nullopt;
}

std::optional<std::string> AcceptEditedAttributes(ProjectHeader& header, std::string_view description,
                                                  bool protect, bool& ask_password, std::int32_t lang) {
  ask_password = false;
  header.set_description(description);
  header.set_protection(protect);
  if (protect && !header.HasPassword()) return Pick(texts::kSetPasswordFirst, lang);
  ask_password = header.HasPassword();
  return std::nullopt;
}

std::optional<std::string> CheckPasswordEntry(const ProjectHeader& header, std::string_view typed,
                                              std::int32_t lang) {
  if (PasswordMatches(header.password_field(), typed)) return std::nullopt;
  return Pick(texts::kWrongPassword, lang);
}

std::optional<std::string> AcceptPasswordChange(ProjectHeader& header, std::string_view old_password,
                                                std::string_view password, std::string_view repeat,
                                                std::int32_t lang) {
  if (!PasswordMatches(header.password_field(), old_password)) return Pick(texts::kWrongOldPassword, lang);
  if (password != repeat) return Pick(texts::kPasswordsDiffer, lang);
  if (password.empty() && header.protection()) return Pick(texts::kProtectedNeedsNonEmpty, lang);
  StorePassword(header.password_field(), password);
  return std::nullopt;
}

}  // namespace brenvo
