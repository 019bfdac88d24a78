#include "core/link/device_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/common/file_errors.h"
#include "core/common/paths.h"
#include "core/link/usb_transport.h"

namespace brenvo {

namespace {

constexpr Bilingual kUntrustedText{
    "设备目录 %s 不可信（%s），不会使用其中的任何编程器。请设置 XDG_RUNTIME_DIR 或 BRENVO_DEVICE_DIR，"
    "或删除该目录后重新启动。",
    "The device folder %s cannot be trusted (%s), so no programmer in it is used. Set XDG_RUNTIME_DIR or "
    "BRENVO_DEVICE_DIR, or remove the folder and start again."};
constexpr Bilingual kIsLink{"%s 是符号链接", "%s is a symbolic link"};
constexpr Bilingual kNotFolder{"%s 不是目录", "%s is not a folder"};
constexpr Bilingual kOtherOwner{"%s 属于其他用户（uid %u）", "%s belongs to another user (uid %u)"};
constexpr Bilingual kOpenMode{"其他用户可以访问 %s（权限 %04o，应为 0700）",
                              "others can reach into %s (mode %04o, must be 0700)"};
constexpr Bilingual kOthersWrite{"其他用户可以写入 %s（权限 %04o）", "others can write to %s (mode %04o)"};

constexpr Bilingual kInUseText{"编程器 %s 正被另一个程序使用。",
                               "The programmer %s is in use by another program."};
constexpr Bilingual kNoAccessText{
    "当前用户无权访问 USB 编程器 %s。请以管理员身份安装 udev 规则：sudo cp 70-brenvo.rules "
    "/etc/udev/rules.d/（随程序安装在 /usr/lib/udev/rules.d/ 时无需此步），然后运行 sudo udevadm control "
    "--reload-rules && sudo udevadm trigger，再重新插拔编程器。",
    "The USB programmer %s cannot be opened: this user has no access to it. Install the udev rule as "
    "root (sudo cp 70-brenvo.rules /etc/udev/rules.d/, not needed when the package put it in "
    "/usr/lib/udev/rules.d/), run sudo udevadm control --reload-rules && sudo udevadm trigger, then "
    "unplug the programmer and plug it in again."};
constexpr Bilingual kForeignPeerText{
    "编程器 %s 由另一个用户的进程提供，未打开。",
    "The programmer %s is served by another user's process and was not opened."};

// No programmer at all: what an untrusted device folder gives.
class NoProgrammers final : public Transport {
 public:
  int Enumerate(std::vector<std::string>& paths, std::size_t) override {
    paths.clear();
    return kEnumOk;
  }
  int Open(const std::string&, int& error) override {
    error = ENODEV;
    return -1;
  }
  void Close(int) override {}
  bool Write(int, std::span<const std::uint8_t>, int& error) override {
    error = EBADF;
    return false;
  }
  int Read(int, std::span<std::uint8_t>, std::uint32_t, int& error) override {
    error = EBADF;
    return -1;
  }
  std::unique_ptr<DeviceWatch> Watch() override { return nullptr; }
};

// One level of the path: the folder itself (private: 0700) or its parent
// (ours, and nobody else may write to it).
std::string LevelProblem(const std::filesystem::path& path, uid_t uid, bool private_folder,
                         std::int32_t lang) {
  const std::string name = path.string();
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return name + ": " + FileErrorReason(errno, lang);
  if (S_ISLNK(st.st_mode)) return Format(Pick(kIsLink, lang), name.c_str());
  if (!S_ISDIR(st.st_mode)) return Format(Pick(kNotFolder, lang), name.c_str());
  if (st.st_uid != uid)
    return Format(Pick(kOtherOwner, lang), name.c_str(), static_cast<unsigned>(st.st_uid));
  const unsigned mode = st.st_mode & 07777;
  if (private_folder && (mode & 077) != 0) return Format(Pick(kOpenMode, lang), name.c_str(), mode);
  if (!private_folder && (mode & 022) != 0) return Format(Pick(kOthersWrite, lang), name.c_str(), mode);
  return {};
}

}  // namespace

std::string PrivateFolderProblem(const std::filesystem::path& dir, uid_t uid, std::int32_t lang) {
  if (std::string p = LevelProblem(dir.parent_path(), uid, false, lang); !p.empty()) return p;
  return LevelProblem(dir, uid, true, lang);
}

DeviceDirectory FindDeviceDirectory(std::int32_t lang) {
  DeviceDirectory d;
  d.path = DeviceDir();
  if (DeviceDirIsFallback()) d.problem = PrivateFolderProblem(d.path, ::geteuid(), lang);
  return d;
}

std::string UntrustedDeviceDirText(const DeviceDirectory& dir, std::int32_t lang) {
  return Format(Pick(kUntrustedText, lang), dir.path.string().c_str(), dir.problem.c_str());
}

bool AttachDeviceDirectory(ProgrammerSlots& slots, Notifier& notifier, std::int32_t lang) {
  const DeviceDirectory dir = FindDeviceDirectory(lang);
  const bool trusted = dir.problem.empty();
  if (!trusted) notifier.ShowMessage(UntrustedDeviceDirText(dir, lang));
  // USB programmers come first; an untrusted folder only costs the sockets.
  std::string id_problems;
  slots.transport = MakeProgrammerTransport(
      ApplicationDir(), trusted ? MakeSocketTransport(dir.path.string()) : std::make_shared<NoProgrammers>(),
      &id_problems);
  if (!id_problems.empty()) {
    id_problems.pop_back();  // the notifier ends the message itself
    notifier.ShowMessage(id_problems);
  }
  return trusted;
}

bool PeerMayServe(uid_t peer, uid_t self) { return peer == self || peer == 0; }

std::string ProgrammerOpenProblem(const std::string& path, int error, std::int32_t lang) {
  if (error == EBUSY) return Format(Pick(kInUseText, lang), path.c_str());
  if (error == EPERM) return Format(Pick(kForeignPeerText, lang), path.c_str());
  if (error == EACCES && IsUsbPath(path)) return Format(Pick(kNoAccessText, lang), path.c_str());
  return {};
}

}  // namespace brenvo
