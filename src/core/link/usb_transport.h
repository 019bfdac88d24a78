// Real programmers on USB, through libusb-1.0. The interface every Brenvo
// programmer presents (the same facts are in README.md and in the udev rule
// packaging/70-brenvo.rules):
//
//   vendor:product  1209:b4e0 (Corvel), 1209:b4e1 (Danvik), plus any pair
//                   listed in usb-ids.txt in the application directory
//   interface       0 of the active configuration
//   endpoints       0x01 bulk OUT, command blocks; 0x81 bulk IN, replies
//
// A command block is one bulk OUT transfer of exactly its length (ended by a
// zero-length packet when that length is a multiple of the packet size, so
// the firmware always sees where a block ends); a reply is one bulk IN
// transfer of the length the caller asks for, with the caller's time-out.
//
// A programmer's path is "usb:" followed by its bus and port chain
// ("usb:1-2.4"), so the path of a programmer stays the same while it stays
// in the same port. Enumeration gives them in bus order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/link/transport.h"

namespace brenvo {

struct UsbId {
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
  friend bool operator==(const UsbId&, const UsbId&) = default;
};

inline constexpr std::uint8_t kUsbInterface = 0;
inline constexpr std::uint8_t kUsbEndpointOut = 0x01;
inline constexpr std::uint8_t kUsbEndpointIn = 0x81;
inline constexpr char kUsbPathPrefix[] = "usb:";
inline constexpr char kUsbIdsFileName[] = "usb-ids.txt";

// The identities our programmers enumerate with.
std::vector<UsbId> DefaultUsbIds();

// The defaults plus the pairs of `text` (one "VVVV:PPPP" in hexadecimal per
// line; '#' starts a comment). Lines that are not such a pair are skipped and
// described in `problems`, one per line, naming `source` and the line.
std::vector<UsbId> ParseUsbIds(const std::string& text, const std::string& source, std::string* problems);
// The same for usb-ids.txt in `app_dir`; a missing file gives the defaults.
std::vector<UsbId> LoadUsbIds(const std::filesystem::path& app_dir, std::string* problems);

bool IsUsbPath(const std::string& path);

// Programmers on USB matching `ids`. When libusb cannot start (no USB file
// system, a sandbox) the transport finds no programmer and Watch() gives nullptr.
std::shared_ptr<Transport> MakeUsbTransport(std::vector<UsbId> ids);

// `first`'s programmers, then `second`'s, as one transport (USB programmers
// before the emulator's sockets). Each path is opened by the transport that
// enumerated it; the watch reports both.
std::shared_ptr<Transport> MakeJoinedTransport(std::shared_ptr<Transport> first,
                                               std::shared_ptr<Transport> second);

// What the shells use: the USB programmers of the default identities and
// usb-ids.txt in `app_dir`, then `sockets` (the device directory's transport).
std::shared_ptr<Transport> MakeProgrammerTransport(const std::filesystem::path& app_dir,
                                                   std::shared_ptr<Transport> sockets,
                                                   std::string* id_problems = nullptr);

}  // namespace brenvo
