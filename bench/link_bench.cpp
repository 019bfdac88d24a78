// One exchange of the link (18 bytes out, 64 bytes back: a 64-byte ReadCode)
// through SendCommand/ReadReply to brenvo-emu's server, against a plain
// SOCK_SEQPACKET socketpair ping-pong of the same sizes. The goal is that the
// link and the emulator add less than 10% to the bare round trip.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/link/protocol.h"
#include "core/workbench.h"
#include "emulator/chip_source.h"
#include "emulator/emulator_server.h"

namespace {

void BM_PlainSocketPair(benchmark::State& state) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) {
    state.SkipWithError("socketpair failed");
    return;
  }
  std::thread peer([fd = fds[1]] {
    std::uint8_t in[4096];
    std::uint8_t out[64] = {};
    while (::recv(fd, in, sizeof in, 0) > 0) ::send(fd, out, sizeof out, MSG_NOSIGNAL);
  });
  std::uint8_t command[18] = {0x21, 0, 64};
  std::uint8_t reply[64];
  for (auto _ : state) {
    ::send(fds[0], command, sizeof command, MSG_NOSIGNAL);
    benchmark::DoNotOptimize(::recv(fds[0], reply, sizeof reply, 0));
  }
  ::shutdown(fds[0], SHUT_RDWR);
  peer.join();
  ::close(fds[0]);
  ::close(fds[1]);
}
BENCHMARK(BM_PlainSocketPair)->UseRealTime();

void BM_LinkExchangeToEmulator(benchmark::State& state) {
  char pattern[] = "/tmp/brenvo-bench-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(pattern);
  std::vector<brenvo::emu::EmulatedProgrammer> programmers;
  programmers.emplace_back(brenvo::emu::EmulatedIdentity{}, brenvo::emu::FindChip("SST39SF010A", nullptr));
  brenvo::emu::ServerOptions options;
  options.dir = dir;
  brenvo::emu::EmulatorServer server(options, std::move(programmers));
  std::string error;
  if (!server.Start(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::thread serving([&] { server.Run(); });
  brenvo::Workbench wb;
  wb.programmers.transport = brenvo::MakeSocketTransport(dir.string());
  brenvo::OpenProgrammers(wb.programmers);
  const std::size_t n = brenvo::EncodeReadCode(wb.command_block, 0x100, 64);
  for (auto _ : state) {
    brenvo::SendCommand(wb.programmers, std::span<const std::uint8_t>(wb.command_block.data(), n));
    benchmark::DoNotOptimize(brenvo::ReadReply(wb.programmers, std::span(wb.reply_block.data(), 64), 5000));
  }
  brenvo::CloseProgrammers(wb.programmers);
  server.Stop();
  serving.join();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LinkExchangeToEmulator)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
