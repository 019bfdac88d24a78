// The device layer: how the link reaches programmers. The socket transport is
// what we ship; the emulator library brings an in-process one for fast tests,
// and a USB backend would be one more implementation of the same contract.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace brenvo {

// An arrival or removal of a programmer interface. Watches report only events
// that concern programmer interfaces; other files in the device directory, or
// other folders, never produce one.
struct DeviceEvent {
  enum class Kind { kArrival, kRemoval };
  Kind kind = Kind::kArrival;
  std::string name;  // the interface's name inside the device directory
};

// Watch over arrivals and removals. `fd()` becomes readable when events are
// waiting (a QSocketNotifier in the GUI, poll() elsewhere); TakeEvents() never blocks.
class DeviceWatch {
 public:
  virtual ~DeviceWatch() = default;
  virtual int fd() const = 0;
  virtual std::vector<DeviceEvent> TakeEvents() = 0;
};

// Waits up to `timeout_ms` for events (-1 waits for ever) and returns them;
// empty on time-out.
std::vector<DeviceEvent> WaitForDeviceEvents(DeviceWatch& watch, int timeout_ms);

class Transport {
 public:
  virtual ~Transport() = default;

  // Enumeration status codes.
  static constexpr int kEnumOk = 0;          // success, or simply nothing found
  static constexpr int kEnumNoDeviceSet = 1;  // the device list could not be built
  static constexpr int kEnumNoMemory = 2;     // the per-interface detail could not be read

  // The paths of the present programmer interfaces, in enumeration order
  // (sorted names), at most `limit`. `paths` stops early at the first
  // interface whose detail cannot be read; the status says why nothing at all
  // was found.
  virtual int Enumerate(std::vector<std::string>& paths, std::size_t limit) = 0;

  // Opens one interface: a handle >= 0, or -1 with the errno in `error`.
  virtual int Open(const std::string& path, int& error) = 0;
  virtual void Close(int handle) = 0;

  // One command block: true when all of it was accepted.
  virtual bool Write(int handle, std::span<const std::uint8_t> block, int& error) = 0;
  // One reply of at most buffer.size() bytes, waiting up to timeout_ms: the
  // byte count, or -1 with the errno in `error` (ETIMEDOUT when nothing came).
  virtual int Read(int handle, std::span<std::uint8_t> buffer, std::uint32_t timeout_ms, int& error) = 0;

  // Starts watching for arrivals and removals; nullptr when the platform refuses.
  virtual std::unique_ptr<DeviceWatch> Watch() = 0;
};

// Unix SOCK_SEQPACKET sockets in a device directory, one per programmer;
// entries whose name starts with '.' are not programmers (temporary names and
// control sockets live there). inotify reports arrival and removal.
std::shared_ptr<Transport> MakeSocketTransport(std::string device_dir);

}  // namespace brenvo
