// Which USB devices count as programmers: the defaults, the pairs a user adds
// in usb-ids.txt (bad lines named and skipped), the udev rule that grants
// access to exactly the defaults, and the message that says how to get access.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "core/common/text.h"
#include "core/link/device_directory.h"
#include "core/link/usb_transport.h"

namespace brenvo {
namespace {

TEST(UsbIds, ExtraPairsJoinTheDefaultsAndBadLinesAreNamed) {
  struct Case {
    const char* text;
    std::vector<UsbId> extra;
    std::vector<int> bad_lines;
  };
  const Case cases[] = {
      {"", {}, {}},
      {"# comment only\n\n", {}, {}},
      {"04d8:00dd\n", {{0x04D8, 0x00DD}}, {}},
      {"  04D8:00DD  # a comment\r\nabcd:EF01\n", {{0x04D8, 0x00DD}, {0xABCD, 0xEF01}}, {}},
      {"1209:b4e0\n", {}, {}},  // a default again adds nothing
      {"04d8\n4d8:dd\n04d8:00dd:1\n04d8-00dd\n0x04:00dd\nzzzz:0000\n04d8:00dd\n",
       {{0x04D8, 0x00DD}},
       {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string problems;
    const auto ids = ParseUsbIds(c.text, "usb-ids.txt", &problems);
    std::vector<UsbId> want = DefaultUsbIds();
    want.insert(want.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(ids, want);
    std::vector<int> bad;
    std::istringstream lines(problems);
    for (std::string line; std::getline(lines, line);) {
      ASSERT_EQ(line.rfind("usb-ids.txt:", 0), 0u) << line;
      bad.push_back(std::stoi(line.substr(12)));
    }
    EXPECT_EQ(bad, c.bad_lines) << problems;
  }
}

TEST(UsbIds, TheUdevRuleGrantsAccessToExactlyTheDefaults) {
  std::ifstream in(std::string(BRENVO_SOURCE_DIR) + "/packaging/70-brenvo.rules");
  ASSERT_TRUE(in) << "packaging/70-brenvo.rules is missing";
  // Every rule line has exactly this form; the IDs are read back from it.
  const auto field = [](const std::string& line, const std::string& name) {
    const std::string key = "ATTR{" + name + "}==\"";
    const auto at = line.find(key);
    return at == std::string::npos ? std::string() : line.substr(at + key.size(), 4);
  };
  std::vector<UsbId> granted;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::string vendor = field(line, "idVendor");
    const std::string product = field(line, "idProduct");
    ASSERT_EQ(line, "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"" + vendor +
                        "\", ATTR{idProduct}==\"" + product + "\", TAG+=\"uaccess\"");
    granted.push_back({static_cast<std::uint16_t>(std::stoul(vendor, nullptr, 16)),
                       static_cast<std::uint16_t>(std::stoul(product, nullptr, 16))});
  }
  EXPECT_EQ(granted, DefaultUsbIds());
}

TEST(UsbIds, AUsbProgrammerWithoutAccessSaysHowToFixIt) {
  for (const std::int32_t lang : {0, 1}) {
    const std::string text = ProgrammerOpenProblem("usb:1-2", EACCES, lang);
    EXPECT_NE(text.find("usb:1-2"), std::string::npos) << text;
    EXPECT_NE(text.find("70-brenvo.rules"), std::string::npos) << text;
    EXPECT_NE(text.find("udevadm"), std::string::npos) << text;
  }
  // A socket the user may not reach is no udev matter.
  EXPECT_EQ(ProgrammerOpenProblem("/run/user/1000/brenvo/emu-01", EACCES, 0), "");
}

}  // namespace
}  // namespace brenvo
