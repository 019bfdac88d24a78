// Transports that stand in front of another one (the emulator's) for tests
// that watch or disturb the traffic. Free of any test framework, so the
// GoogleTest and Qt Test programs and the benchmarks all use them.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/link/transport.h"

namespace brenvo::testing {

// Passes every call on to the transport behind it; a test overrides what it watches.
class ForwardingTransport : public Transport {
 public:
  explicit ForwardingTransport(std::shared_ptr<Transport> inner) : inner_(std::move(inner)) {}
  int Enumerate(std::vector<std::string>& paths, std::size_t limit) override {
    return inner_->Enumerate(paths, limit);
  }
  int Open(const std::string& path, int& error) override { return inner_->Open(path, error); }
  void Close(int handle) override { inner_->Close(handle); }
  bool Write(int handle, std::span<const std::uint8_t> block, int& error) override {
    return inner_->Write(handle, block, error);
  }
  int Read(int handle, std::span<std::uint8_t> buffer, std::uint32_t timeout_ms, int& error) override {
    return inner_->Read(handle, buffer, timeout_ms, error);
  }
  std::unique_ptr<DeviceWatch> Watch() override { return inner_->Watch(); }

 private:
  std::shared_ptr<Transport> inner_;
};

// Records every command block the link sends, in order. `sent` is for reading
// once the sender has finished; `writes` may be read while a worker sends.
class TracingTransport final : public ForwardingTransport {
 public:
  using ForwardingTransport::ForwardingTransport;
  bool Write(int handle, std::span<const std::uint8_t> block, int& error) override {
    ++writes;
    if (recording) sent.emplace_back(block.begin(), block.end());
    return ForwardingTransport::Write(handle, block, error);
  }

  // How many recorded commands had this code.
  int Count(std::uint8_t code) const {
    return static_cast<int>(std::count_if(sent.begin(), sent.end(),
                                          [code](const auto& b) { return !b.empty() && b[0] == code; }));
  }

  std::vector<std::vector<std::uint8_t>> sent;
  std::atomic<int> writes{0};
  bool recording = true;  // off for runs too long to keep every block of
};

}  // namespace brenvo::testing
