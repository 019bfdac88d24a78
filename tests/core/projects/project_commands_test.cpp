// The project commands: save as builds a fresh header from the view and the
// attribute dialog and opens the project; save asks for the password and
// refuses a protected project; the dialogs' rules with their texts; change
// password and attributes rewrite the file; close clears the buffers and
// gives the serial settings back; the serial block is rewritten alone; and
// a protected project switches the guard on.
#include <gtest/gtest.h>

#include "core/buffers/buffers.h"
#include "core/projects/project_file.h"
#include "core/projects/project_password.h"
#include "project_support.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;

const LocalClock kCreated = test::ClockAt(2024, 3, 1, 9, 5);
const LocalClock kLater = test::ClockAt(2024, 3, 2, 17, 45);

std::vector<std::uint8_t> FileBytes(const fs::path& path) {
  const std::string text = test::ReadText(path);
  return {text.begin(), text.end()};
}

// A Workbench with a chip, filled buffers and a project saved through save
// as (description "batch", the given password and protection).
struct Saved {
  test::TempDir dir;
  test::ChipBench wb{test::Avr328()};
  RecordingNotifier notes;
  test::ScriptedProjectUi ui;
  fs::path path;

  explicit Saved(const std::string& password = "", bool protect = false) {
    test::FillBuffers(wb, 3);
    wb.settings.selected_mfc = 4;
    wb.settings.selected_chip = 9;
    ui.save_path = dir / "job";
    ui.description = "batch";
    ui.password = ui.repeat = password;
    ui.protect = protect;
    ui.view_options.verify_after = true;
    ui.view_options.interface_byte = 0x80;
    path = dir / "job.mpj";
    EXPECT_TRUE(SaveProjectAs(wb, ui, notes, kCreated)) << ::testing::PrintToString(notes.messages);
    notes.messages.clear();
  }
};

TEST(SaveProjectAs, BuildsTheHeaderAndOpensTheProject) {
  Saved s("pw1");
  EXPECT_TRUE(fs::exists(s.path));  // ".mpj" appended
  EXPECT_TRUE(s.wb.ProjectOpen);
  EXPECT_FALSE(s.wb.ProjectProtected);
  EXPECT_EQ(s.wb.project.path, s.path);
  const ProjectHeader& h = s.wb.project.header;
  EXPECT_EQ(h.magic(), kProjectMagic);
  EXPECT_EQ(h.app_version(), 1536u);
  EXPECT_EQ(h.path(), s.path.string());
  EXPECT_EQ(h.description(), "batch");
  EXPECT_EQ(h.created(), "2024-03-01 09:05");
  EXPECT_EQ(h.modified(), "2024-03-01 09:05");
  EXPECT_EQ(h.chip_name(), "ATMEGA328P");
  EXPECT_EQ(h.mfc_index(), 4);
  EXPECT_EQ(h.chip_index(), 9);
  EXPECT_EQ(h.buffer_crc(), ComputeBufferCrc(s.wb.buffers, s.wb.chip, s.wb.config_block));
  EXPECT_EQ(h.options(), s.ui.view_options);
  EXPECT_EQ(PasswordFieldForm(h.password_field()), PasswordForm::kHashed);
  EXPECT_GE(s.ui.infos, 1);

  // A path that names the extension already keeps it; Cancel anywhere changes nothing.
  Saved other;
  other.ui.save_path = other.dir / "two.MPJ";
  ASSERT_TRUE(SaveProjectAs(other.wb, other.ui, other.notes, kCreated));
  EXPECT_EQ(other.notes.messages,
            std::vector<std::string>{"File has been saved to:" + (other.dir / "two.MPJ").string()});
  other.ui.save_path = other.dir / "three";
  other.ui.attributes_ok = false;
  EXPECT_FALSE(SaveProjectAs(other.wb, other.ui, other.notes, kCreated));
  EXPECT_FALSE(fs::exists(other.dir / "three.mpj"));
  EXPECT_EQ(other.wb.project.path, other.dir / "two.MPJ");
  other.ui.attributes_ok = true;
  other.ui.overwrite = false;  // "job" + ".mpj" exists: the user keeps it
  other.ui.save_path = other.dir / "job";
  const auto before = FileBytes(other.path);
  EXPECT_FALSE(SaveProjectAs(other.wb, other.ui, other.notes, kCreated));
  EXPECT_EQ(FileBytes(other.path), before);
}

TEST(SaveProjectAs, AFileThatCannotBeWrittenOpensNothing) {
  test::TempDir dir;
  test::ChipBench wb(test::Eprom(0x800));
  RecordingNotifier notes;
  test::ScriptedProjectUi ui;
  ui.save_path = dir / "missing" / "job.mpj";
  EXPECT_FALSE(SaveProjectAs(wb, ui, notes, kCreated));
  EXPECT_EQ(notes.messages, std::vector<std::string>{"Save File Error!\nNo such file or directory"});
  EXPECT_FALSE(wb.ProjectOpen);
}

TEST(SaveProject, AsksThePasswordAndRefreshesTheHeader) {
  Saved s("pw1");
  s.wb.buffers.CodeBuffer[5] ^= 0xFF;
  s.ui.view_options.erase_before = true;
  s.ui.typed = {"PW1"};  // wrong, then the dialog is cancelled
  EXPECT_FALSE(SaveProject(s.wb, s.ui, s.notes, kLater));
  EXPECT_EQ(s.ui.dialog_messages, std::vector<std::string>{"Wrong password, please try again!"});
  EXPECT_EQ(s.wb.project.header.modified(), "2024-03-01 09:05");

  s.ui.typed = {"pw1"};
  ASSERT_TRUE(SaveProject(s.wb, s.ui, s.notes, kLater));
  EXPECT_EQ(s.notes.messages, std::vector<std::string>{"File has been saved to:" + s.path.string()});
  EXPECT_EQ(s.wb.project.header.modified(), "2024-03-02 17:45");
  EXPECT_EQ(s.wb.project.header.created(), "2024-03-01 09:05");
  EXPECT_TRUE(s.wb.project.header.options().erase_before);

  // The file now holds the changed byte.
  test::ChipBench fresh(test::Avr328());
  test::ScriptedProjectUi ui;
  ui.typed = {"pw1"};
  ASSERT_EQ(OpenProjectFile(fresh, s.path, ui, s.notes), ProjectOpenResult::kOpened);
  EXPECT_EQ(fresh.buffers.CodeBuffer[5], s.wb.buffers.CodeBuffer[5]);
}

TEST(SaveProject, WithoutAProjectItIsSaveAs) {
  test::TempDir dir;
  test::ChipBench wb(test::Eprom(0x800));
  RecordingNotifier notes;
  test::ScriptedProjectUi ui;
  ui.save_path = dir / "first";
  ASSERT_TRUE(SaveProject(wb, ui, notes, kCreated));
  EXPECT_TRUE(wb.ProjectOpen);
  EXPECT_TRUE(fs::exists(dir / "first.mpj"));
}

// Protection refuses both saves and the buffer commands, with their texts.
TEST(ProtectedProject, RefusesSavingAndTheGuardedCommands) {
  Saved s("pw1", true);
  EXPECT_TRUE(s.wb.ProjectProtected);
  const auto before = FileBytes(s.path);
  EXPECT_FALSE(SaveProject(s.wb, s.ui, s.notes, kLater));
  s.ui.save_path = s.dir / "copy";
  EXPECT_FALSE(SaveProjectAs(s.wb, s.ui, s.notes, kLater));
  EXPECT_TRUE(ProtectionGuard(s.wb, s.notes));
  EXPECT_EQ(s.notes.messages,
            (std::vector<std::string>{"The roject is protected,This operation is disable!\n"
                                      "To save it, switch protection off first under Project > Attributes.",
                                      "The project is protected, this Operation is disable!",
                                      "The project is protected, this Operation is disable!"}));
  EXPECT_EQ(FileBytes(s.path), before);
  EXPECT_FALSE(fs::exists(s.dir / "copy.mpj"));

  // Opened again elsewhere, the protection comes with the file.
  test::ChipBench station(test::Avr328());
  test::ScriptedProjectUi ui;
  ui.typed = {"pw1"};
  ASSERT_EQ(OpenProjectFile(station, s.path, ui, s.notes), ProjectOpenResult::kOpened);
  EXPECT_TRUE(station.ProjectProtected);
  EXPECT_EQ(station.InterfaceByte, 0x80);
}

TEST(ProjectDialogs, AttributeRules) {
  ProjectHeader h;
  const std::int32_t en = kLanguageEnglish;
  EXPECT_EQ(AcceptNewProjectAttributes(h, "d", false, "a", "b", en),
            "Enter two passwords do not match, please re-enter password! ");
  EXPECT_EQ(AcceptNewProjectAttributes(h, "d", true, "", "", en),
            "A protected project needs a password, please enter one!");
  EXPECT_EQ(AcceptNewProjectAttributes(h, "d", false, "a", "b", kLanguageChinese),
            "两次输入的密码不一致，请重新输入密码！");
  EXPECT_EQ(AcceptNewProjectAttributes(h, "desc", true, "12345678", "12345678", en), std::nullopt);
  EXPECT_EQ(h.description(), "desc");
  EXPECT_TRUE(h.protection());
  EXPECT_TRUE(PasswordMatches(h.password_field(), "12345678"));

  bool ask = false;
  ProjectHeader bare;
  EXPECT_EQ(AcceptEditedAttributes(bare, "x", true, ask, en),
            "Set a password first under Project > Change Password, then protect the project!");
  EXPECT_EQ(AcceptEditedAttributes(bare, "x", false, ask, en), std::nullopt);
  EXPECT_FALSE(ask);
  EXPECT_EQ(AcceptEditedAttributes(h, "y", false, ask, en), std::nullopt);
  EXPECT_TRUE(ask);  // a stored password must be typed first
  EXPECT_EQ(h.description(), "y");
  EXPECT_FALSE(h.protection());
}

TEST(ProjectDialogs, PasswordChangeRules) {
  ProjectHeader h;
  h.set_protection(true);
  StorePassword(h.password_field(), "old");
  const std::int32_t en = kLanguageEnglish;
  EXPECT_EQ(AcceptPasswordChange(h, "Old", "n", "n", en), "The old password is wrong, please try again!");
  EXPECT_EQ(AcceptPasswordChange(h, "old", "n", "m", en),
            "Enter two passwords do not match, please re-enter password! ");
  EXPECT_EQ(AcceptPasswordChange(h, "old", "", "", en), "A protected project cannot have an empty password!");
  EXPECT_EQ(AcceptPasswordChange(h, "old", "new", "new", en), std::nullopt);
  EXPECT_TRUE(PasswordMatches(h.password_field(), "new"));
  h.set_protection(false);
  EXPECT_EQ(AcceptPasswordChange(h, "new", "", "", en), std::nullopt);
  EXPECT_FALSE(h.HasPassword());
  EXPECT_EQ(CheckPasswordEntry(h, "", en), std::nullopt);
}

TEST(ChangeProjectPassword, RewritesTheFile) {
  Saved s("pw1");
  s.ui.change = {"pw1", "pw2", "pw2"};
  ASSERT_TRUE(ChangeProjectPassword(s.wb, s.ui, s.notes, kLater));
  EXPECT_EQ(s.notes.messages, std::vector<std::string>{"The project password has been changed."});
  EXPECT_EQ(s.wb.project.header.modified(), "2024-03-02 17:45");
  for (const auto& [typed, opens] : {std::pair{"pw1", false}, std::pair{"pw2", true}}) {
    test::ChipBench fresh(test::Avr328());
    test::ScriptedProjectUi ui;
    ui.typed = {typed};
    EXPECT_EQ(OpenProjectFile(fresh, s.path, ui, s.notes) == ProjectOpenResult::kOpened, opens) << typed;
  }
}

// Switching protection off takes the password; the file follows.
TEST(EditProjectAttributes, ProtectionOffNeedsThePassword) {
  Saved s("pw1", true);
  s.ui.description = "line 2";
  s.ui.protect = false;
  s.ui.typed = {};  // the password entry is cancelled
  EXPECT_FALSE(EditProjectAttributes(s.wb, s.ui, s.notes, kLater));
  EXPECT_TRUE(s.wb.ProjectProtected);
  s.ui.typed = {"pw1"};
  ASSERT_TRUE(EditProjectAttributes(s.wb, s.ui, s.notes, kLater));
  EXPECT_FALSE(s.wb.ProjectProtected);
  EXPECT_EQ(s.notes.messages, std::vector<std::string>{"The project attributes have been saved."});
  ProjectHead head;
  ASSERT_EQ(ReadProjectHeader(s.path, head), ProjectReadStatus::kOk);
  EXPECT_FALSE(head.header.protection());
  EXPECT_EQ(head.header.description(), "line 2");
  EXPECT_EQ(head.header.modified(), "2024-03-02 17:45");
}

// Closing clears every buffer, also of a protected project, and gives the
// serial settings the project replaced back.
TEST(CloseProject, ClearsTheBuffersAndRestoresTheSerialSettings) {
  Saved s("pw1", true);
  test::ChipBench station(test::Avr328());
  station.settings.serial = test::SerialPattern(0x11);
  s.wb.settings.serial = test::SerialPattern(0x22);
  ASSERT_TRUE(RewriteProjectSerialSettings(s.wb, s.notes));
  test::ScriptedProjectUi ui;
  ui.typed = {"pw1"};
  ASSERT_EQ(OpenProjectFile(station, s.path, ui, s.notes), ProjectOpenResult::kOpened);
  EXPECT_EQ(station.settings.serial, test::SerialPattern(0x22));
  CloseProject(station, ui);
  EXPECT_FALSE(station.ProjectOpen);
  EXPECT_FALSE(ProtectionGuard(station, s.notes));
  EXPECT_EQ(station.settings.serial, test::SerialPattern(0x11));
  const auto code = test::Area(station, kAreaCode);
  EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](std::uint8_t v) { return v == 0xFF; }));
  EXPECT_EQ(station.buffers.BufferSum, ComputeBufferSum(station.buffers, station.chip));
  EXPECT_GE(ui.refreshes, 2);
}

// After each numbered chip only the serial block changes, atomically.
TEST(RewriteProjectSerialSettings, ChangesOnlyTheSerialBlock) {
  Saved s;
  const auto before = FileBytes(s.path);
  s.wb.settings.serial = test::SerialPattern(5);
  ASSERT_TRUE(RewriteProjectSerialSettings(s.wb, s.notes));
  const auto after = FileBytes(s.path);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + 428, before.begin()));
  EXPECT_TRUE(std::equal(after.begin() + 940, after.end(), before.begin() + 940));
  const auto block = EncodeSerialSettings(s.wb.settings.serial);
  EXPECT_TRUE(std::equal(after.begin() + 428, after.begin() + 940, block.begin()));

  test::ChipBench fresh(test::Avr328());
  test::ScriptedProjectUi ui;
  ASSERT_EQ(OpenProjectFile(fresh, s.path, ui, s.notes), ProjectOpenResult::kOpened);
  EXPECT_EQ(fresh.settings.serial, s.wb.settings.serial);

  // A file that is no longer a project is not touched.
  test::WriteText(s.path, "something else");
  EXPECT_FALSE(RewriteProjectSerialSettings(s.wb, s.notes));
  EXPECT_EQ(s.notes.messages.back(), "Save File Error!\nInvalid argument");
  EXPECT_EQ(test::ReadText(s.path), "something else");
  test::ChipBench none(test::Avr328());
  EXPECT_TRUE(RewriteProjectSerialSettings(none, s.notes));  // no project: nothing to do
}

// A chip chosen by the user ends the project the same way.
TEST(EndProject, GivesTheSerialSettingsBack) {
  Saved s;
  s.wb.project.settings_before = test::SerialPattern(0x33);
  EndProject(s.wb);
  EXPECT_FALSE(s.wb.ProjectOpen);
  EXPECT_EQ(s.wb.settings.serial, test::SerialPattern(0x33));
}

}  // namespace
}  // namespace brenvo
