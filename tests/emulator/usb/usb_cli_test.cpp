// brenvo-cli as a user runs it, with a faked USB programmer plugged in: it
// lists the programmer in slot 1 (a USB stick beside it is no programmer),
// reads the chip in its socket to a file, and names an identity added in
// usb-ids.txt. The CLI is a child process; umockdev serves its USB requests
// from this one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../support/emulated_bench.h"
#include "emulator/in_process_transport.h"
#include "fake_usb_bed.h"

namespace brenvo {
namespace {

[[maybe_unused]] const bool reexec = testing::ReexecWithPreload();

struct CliRun {
  int status = -1;
  std::string out;
};

class UsbCli : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = testing::UsbBedProblem(); !why.empty()) GTEST_SKIP() << why;
    char tmpl[] = "/tmp/brenvo-usb-cli-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    home = tmpl;
    std::filesystem::create_directory(home / "dev");
    std::filesystem::permissions(home / "dev", std::filesystem::perms::owner_all);
    bed = std::make_unique<testing::FakeUsbBed>();
  }
  void TearDown() override {
    bed.reset();
    if (emulator) {
      EXPECT_EQ(emulator->Violations(), 0u) << emulator->ViolationReport();
    }
    if (!home.empty()) std::filesystem::remove_all(home);
  }

  void PlugProgrammer(const testing::UsbDeviceDescription& device, std::optional<SelectedChip> chip = std::nullopt) {
    emulator = std::make_unique<emu::InProcessEmulator>(1, emu::EmulatedIdentity{}, chip);
    emulator->With(1, [](emu::EmulatedProgrammer& p) { p.identity().serial = "USB-1"; });
    std::vector<std::string> paths;
    emulator->transport()->Enumerate(paths, 1);
    bed->Plug(device, emulator->transport(), paths.at(0));
  }

  CliRun Cli(const std::string& args) {
    const std::string command = "BRENVO_HOME=" + home.string() +
                                " BRENVO_DEVICE_DIR=" + (home / "dev").string() + " " + BRENVO_BINARY_DIR +
                                "/bin/brenvo-cli " + args + " 2>&1";
    CliRun r;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return r;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    r.status = ::pclose(p);
    return r;
  }

  std::filesystem::path home;
  std::unique_ptr<testing::FakeUsbBed> bed;
  std::unique_ptr<emu::InProcessEmulator> emulator;
};

TEST_F(UsbCli, ListsTheUsbProgrammerAndReadsItsChipToAFile) {
  const SelectedChip chip = testing::ChipNamed("AT28C256");
  PlugProgrammer({.port = 2}, chip);
  bed->Plug({.port = 1, .vendor = 0x0781, .product = 0x5567});  // a USB stick on an earlier port
  std::vector<std::uint8_t> image(chip.code_size);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
  emulator->With(1, [&](emu::EmulatedProgrammer& p) { p.area(emu::Area::kCode) = image; });

  const CliRun list = Cli("programmers");
  EXPECT_EQ(list.status, 0) << list.out;
  EXPECT_NE(list.out.find("slot 1: usb:1-2  Corvel  firmware 2.62"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("serial USB-1"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("slot 2: none"), std::string::npos) << list.out;

  const CliRun read_back = Cli("read -c AT28C256 -o " + (home / "chip.bin").string());
  ASSERT_EQ(read_back.status, 0) << read_back.out;
  std::ifstream in(home / "chip.bin", std::ios::binary);
  const std::vector<std::uint8_t> got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, image);
}

TEST_F(UsbCli, AnIdentityAddedInUsbIdsIsAProgrammerAndABadLineIsNamed) {
  PlugProgrammer({.port = 1, .vendor = 0x04D8, .product = 0x00DD});
  EXPECT_NE(Cli("programmers").out.find("slot 1: none"), std::string::npos);

  std::ofstream(home / "usb-ids.txt") << "# our own board\n04d8:00dd\nnot-an-id\n";
  const CliRun list = Cli("programmers");
  EXPECT_NE(list.out.find("slot 1: usb:1-1  Corvel"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("usb-ids.txt:3: \"not-an-id\""), std::string::npos) << list.out;
}

}  // namespace
}  // namespace brenvo
