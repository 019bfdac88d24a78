// A USB test bed without hardware or root: umockdev fakes the sysfs entries
// and device nodes of USB devices, and its ioctl handler answers the usbdevfs
// requests libusb makes (claim, submit, reap, discard). Bulk OUT transfers to
// a programmer go to an in-process emulated programmer, bulk IN transfers
// take its replies, so the real libusb code runs end to end.
//
// umockdev works through its preload library; a test program including this
// re-executes itself with it (and with ASan's link-order check off, since the
// preload library then comes before the sanitizer runtime).
#pragma once

#include <dlfcn.h>
#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <umockdev.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/link/transport.h"

namespace brenvo::testing {

inline constexpr char kPreloadLibrary[] = "libumockdev-preload.so.0";

// Runs before main(): puts umockdev's preload library in front and starts the
// program again. Does nothing when it is already there or cannot be done;
// UsbBedAvailable() then says why the tests skip.
inline bool ReexecWithPreload() {
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload != nullptr && std::strstr(preload, kPreloadLibrary) != nullptr) return false;
  if (std::getenv("BRENVO_UMOCKDEV_REEXEC") != nullptr) return false;  // tried once already
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (std::size_t start = 0; start < cmdline.size();) {
    const std::size_t end = cmdline.find('\0', start);
    args.push_back(cmdline.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (args.empty()) return false;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string new_preload = preload != nullptr && *preload != '\0'
                                ? std::string(kPreloadLibrary) + ":" + preload
                                : std::string(kPreloadLibrary);
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string new_asan = "verify_asan_link_order=0";
  if (asan != nullptr && *asan != '\0') new_asan = std::string(asan) + ":" + new_asan;
  ::setenv("LD_PRELOAD", new_preload.c_str(), 1);
  ::setenv("ASAN_OPTIONS", new_asan.c_str(), 1);
  ::setenv("BRENVO_UMOCKDEV_REEXEC", "1", 1);
  ::execv("/proc/self/exe", argv.data());
  return false;  // exec failed: carry on without the bed
}

// Empty when umockdev's preload library is active; otherwise why not.
inline std::string UsbBedProblem() {
  void* lib = ::dlopen(kPreloadLibrary, RTLD_NOW | RTLD_NOLOAD);
  if (lib == nullptr)
    return std::string("umockdev's ") + kPreloadLibrary + " is not preloaded (install umockdev)";
  ::dlclose(lib);
  return {};
}

struct UsbDeviceDescription {
  int port = 1;  // on bus 1: sysfs name 1-<port>, address 1 + port
  std::uint16_t vendor = 0x1209;
  std::uint16_t product = 0xB4E0;
};

class FakeUsbBed {
 public:
  FakeUsbBed() : bed_(umockdev_testbed_new()) {}
  ~FakeUsbBed() {
    for (auto& [node, dev] : devices_) {
      umockdev_testbed_detach_ioctl(bed_, node.c_str(), nullptr);
      g_object_unref(dev->handler);
      DropUrbs(*dev);
      if (dev->backend && dev->backend_handle >= 0) dev->backend->Close(dev->backend_handle);
    }
    g_object_unref(bed_);
  }
  FakeUsbBed(const FakeUsbBed&) = delete;
  FakeUsbBed& operator=(const FakeUsbBed&) = delete;

  // Plugs in a device. Its bulk transfers go to `programmer_path` of
  // `backend` (nullptr: a device that is no programmer, which answers nothing).
  void Plug(const UsbDeviceDescription& device, std::shared_ptr<Transport> backend = nullptr,
            const std::string& programmer_path = {}) {
    const int address = 1 + device.port;
    char node[64];
    std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03d", address);
    auto dev = std::make_unique<Device>();
    dev->backend = std::move(backend);
    if (dev->backend) {
      int error = 0;
      dev->backend_handle = dev->backend->Open(programmer_path, error);
    }
    dev->handler = umockdev_ioctl_base_new();
    g_signal_connect(dev->handler, "handle-ioctl", G_CALLBACK(&FakeUsbBed::HandleIoctl), dev.get());
    // The handler first, so an open that follows the arrival finds it.
    umockdev_testbed_attach_ioctl(bed_, node, dev->handler, nullptr);
    dev->syspath = "/sys/devices/pci0000:00/usb1/1-" + std::to_string(device.port);
    char text[2048];
    std::snprintf(text, sizeof text,
                  "P: /devices/pci0000:00/usb1/1-%d\n"
                  "N: bus/usb/001/%03d\n"
                  "E: SUBSYSTEM=usb\n"
                  "E: DEVNAME=%s\n"
                  "E: DEVTYPE=usb_device\n"
                  "E: BUSNUM=001\n"
                  "E: DEVNUM=%03d\n"
                  "A: busnum=1\\n\n"
                  "A: devnum=%d\\n\n"
                  "A: speed=480\\n\n"
                  "A: bConfigurationValue=1\\n\n"
                  "H: descriptors=%s\n",
                  device.port, address, node, address, address, Descriptors(device).c_str());
    umockdev_testbed_add_from_string(bed_, text, nullptr);
    devices_[node] = std::move(dev);
    ports_[device.port] = node;
  }

  // Pulls the device out: its transfers fail from now on, then the system
  // reports the removal and the device leaves sysfs.
  void Unplug(int port) {
    const std::string node = ports_.at(port);
    Device& dev = *devices_.at(node);
    {
      std::lock_guard lock(dev.mutex);
      dev.gone = true;
    }
    umockdev_testbed_uevent(bed_, dev.syspath.c_str(), "remove");
    umockdev_testbed_remove_device(bed_, dev.syspath.c_str());
  }

 private:
  struct Device {
    UMockdevIoctlBase* handler = nullptr;
    std::shared_ptr<Transport> backend;
    int backend_handle = -1;
    std::string syspath;
    std::mutex mutex;
    bool gone = false;
    std::deque<UMockdevIoctlData*> done;     // finished URBs, to be reaped
    std::deque<UMockdevIoctlData*> waiting;  // IN URBs waiting for a reply
  };

  static std::string Descriptors(const UsbDeviceDescription& device) {
    const std::uint8_t bytes[] = {
        // device: USB 2.0, vendor class, 64-byte control endpoint
        18, 1, 0x00, 0x02, 0xFF, 0x00, 0x00, 64, static_cast<std::uint8_t>(device.vendor & 0xFF),
        static_cast<std::uint8_t>(device.vendor >> 8), static_cast<std::uint8_t>(device.product & 0xFF),
        static_cast<std::uint8_t>(device.product >> 8), 0x00, 0x01, 0, 0, 0, 1,
        // configuration 1 of 32 bytes, one interface
        9, 2, 32, 0, 1, 1, 0, 0x80, 50,
        // interface 0, two endpoints, vendor class
        9, 4, 0, 0, 2, 0xFF, 0, 0, 0,
        // bulk OUT 0x01 and bulk IN 0x81, 512-byte packets
        7, 5, 0x01, 2, 0x00, 0x02, 0, 7, 5, 0x81, 2, 0x00, 0x02, 0};
    std::string hex;
    char two[3];
    for (std::uint8_t b : bytes) {
      std::snprintf(two, sizeof two, "%02x", b);
      hex += two;
    }
    return hex;
  }

  static void DropUrbs(Device& dev) {
    for (auto* urb : dev.done) umockdev_ioctl_data_unref(urb);
    for (auto* urb : dev.waiting) umockdev_ioctl_data_unref(urb);
    dev.done.clear();
    dev.waiting.clear();
  }

  // Hands a finished URB back through the reap request's pointer argument.
  static void Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg, UMockdevIoctlData* urb_data) {
    UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
    umockdev_ioctl_data_set_ptr(slot, 0, urb_data);
    umockdev_ioctl_client_complete(client, 0, 0);
    umockdev_ioctl_data_unref(slot);
    umockdev_ioctl_data_unref(urb_data);
  }

  // Runs on umockdev's own thread, one request at a time per device.
  static gboolean HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    auto& dev = *static_cast<Device*>(self);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    std::lock_guard lock(dev.mutex);
    switch (request) {
      case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(std::uint32_t), nullptr);
        const std::uint32_t value = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                    USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
        std::memcpy(caps->data, &value, sizeof value);
        umockdev_ioctl_client_complete(client, 0, 0);
        umockdev_ioctl_data_unref(caps);
        return TRUE;
      }
      case USBDEVFS_CLAIMINTERFACE:
      case USBDEVFS_RELEASEINTERFACE:
      case USBDEVFS_DISCONNECT_CLAIM:
      case USBDEVFS_CLEAR_HALT:
      case USBDEVFS_RESETEP:
        if (dev.gone) {
          umockdev_ioctl_client_complete(client, -1, ENODEV);
        } else {
          umockdev_ioctl_client_complete(client, 0, 0);
        }
        return TRUE;
      case USBDEVFS_SUBMITURB: {
        if (dev.gone || !dev.backend) {
          umockdev_ioctl_client_complete(client, -1, dev.gone ? ENODEV : EPIPE);
          return TRUE;
        }
        UMockdevIoctlData* urb_data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        auto* urb = reinterpret_cast<usbdevfs_urb*>(urb_data->data);
        UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
            urb_data, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(urb->buffer_length), nullptr);
        if ((urb->endpoint & 0x80) == 0) {
          // A command block: the programmer takes it at once.
          int error = 0;
          const bool ok = dev.backend->Write(
              dev.backend_handle,
              std::span<const std::uint8_t>(buffer->data, static_cast<std::size_t>(urb->buffer_length)),
              error);
          urb->status = ok ? 0 : -EPIPE;
          urb->actual_length = ok ? urb->buffer_length : 0;
          dev.done.push_back(urb_data);
        } else {
          dev.waiting.push_back(urb_data);
        }
        umockdev_ioctl_data_unref(buffer);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
      }
      case USBDEVFS_REAPURB:
      case USBDEVFS_REAPURBNDELAY: {
        if (!dev.done.empty()) {
          UMockdevIoctlData* urb_data = dev.done.front();
          dev.done.pop_front();
          Reap(client, arg, urb_data);
          return TRUE;
        }
        if (dev.gone) {
          // Unplugged: what was in flight ends with "no device", then every
          // reap says so too.
          if (!dev.waiting.empty()) {
            UMockdevIoctlData* urb_data = dev.waiting.front();
            dev.waiting.pop_front();
            reinterpret_cast<usbdevfs_urb*>(urb_data->data)->status = -ESHUTDOWN;
            Reap(client, arg, urb_data);
          } else {
            umockdev_ioctl_client_complete(client, -1, ENODEV);
          }
          return TRUE;
        }
        if (!dev.waiting.empty()) {
          UMockdevIoctlData* urb_data = dev.waiting.front();
          auto* urb = reinterpret_cast<usbdevfs_urb*>(urb_data->data);
          int error = 0;
          // The URB's buffer pointer was resolved at submission: it points
          // at our copy, which the completion writes back.
          const int n =
              dev.backend->Read(dev.backend_handle,
                                std::span<std::uint8_t>(static_cast<std::uint8_t*>(urb->buffer),
                                                        static_cast<std::size_t>(urb->buffer_length)),
                                0, error);
          if (n >= 0) {
            dev.waiting.pop_front();
            urb->status = 0;
            urb->actual_length = n;
            Reap(client, arg, urb_data);
            return TRUE;
          }
        }
        umockdev_ioctl_client_complete(client, -1, EAGAIN);
        return TRUE;
      }
      case USBDEVFS_DISCARDURB: {
        // libusb takes back a URB that timed out: it is reaped as cancelled.
        void* client_urb = nullptr;
        std::memcpy(&client_urb, arg->data, sizeof client_urb);
        for (auto it = dev.waiting.begin(); it != dev.waiting.end(); ++it) {
          if ((*it)->client_addr == reinterpret_cast<gulong>(client_urb)) {
            reinterpret_cast<usbdevfs_urb*>((*it)->data)->status = -ENOENT;
            dev.done.push_back(*it);
            dev.waiting.erase(it);
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
          }
        }
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return TRUE;
      }
      default:
        return FALSE;
    }
  }

  UMockdevTestbed* bed_;
  std::map<std::string, std::unique_ptr<Device>> devices_;  // by device node
  std::map<int, std::string> ports_;
};

}  // namespace brenvo::testing
