// The device directory as the shells use it. The fallback folder
// /tmp/brenvo-<uid>/programmers lives where every local user may create
// folders: someone else could make it first and put a programmer socket of
// their own there, and we would program our images into their emulator and
// read back what they choose. So it is used only when it is ours, as the XDG
// rules ask of a runtime directory: owned by us, mode 0700, not a symbolic
// link, inside a folder of ours that nobody else can write to. Otherwise the
// user is told why and no programmer is used from it.
//
// Every connection also checks who serves it (the socket transport refuses a
// peer that is neither us nor root), and opening a programmer takes a lock
// that other processes see ("programmer in use").
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/common/notifier.h"
#include "core/common/text.h"
#include "core/link/device_link.h"

namespace brenvo {

// Empty when `dir` is a private folder of `uid` (owner `uid`, mode 0700, not a
// link) inside a folder of `uid` that others cannot write to; otherwise the
// reason, in the user's language.
std::string PrivateFolderProblem(const std::filesystem::path& dir, uid_t uid, std::int32_t language_flag);

struct DeviceDirectory {
  std::filesystem::path path;
  std::string problem;  // why it must not be used; empty when it may
};
// DeviceDir(), checked when it is the fallback under /tmp.
DeviceDirectory FindDeviceDirectory(std::int32_t language_flag);

// The full refusal for a folder that failed the check.
std::string UntrustedDeviceDirText(const DeviceDirectory& dir, std::int32_t language_flag);

// Gives `slots` the USB programmers, then the socket transport of the device
// directory. An untrusted folder is reported through `notifier` and its
// sockets are not used (USB programmers still are). Returns whether the
// folder is used.
bool AttachDeviceDirectory(ProgrammerSlots& slots, Notifier& notifier, std::int32_t language_flag);

// A peer that may serve our programmers: ourselves or root.
bool PeerMayServe(uid_t peer, uid_t self);

// Why a slot's programmer did not open, for the errors that are not simply
// "not there": another process has it (EBUSY), another user serves it
// (EPERM), or this user may not open a USB programmer (EACCES; the text says
// how to install the udev rule). Empty for other errors.
std::string ProgrammerOpenProblem(const std::string& path, int error, std::int32_t language_flag);

}  // namespace brenvo
