// What the emulator tests share: a transport that records every command
// block in front of the emulator, and chips from the built catalogue.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../../support/tracing_transport.h"
#include "core/catalogue/catalogue.h"
#include "core/link/transport.h"

namespace brenvo::testing {

inline const Catalogue& TheCatalogue() {
  static SilentNotifier silent;
  static std::unique_ptr<Catalogue> catalogue = Catalogue::Load(silent, 0);
  return *catalogue;
}

inline SelectedChip ChipNamed(const char* name) {
  std::string error;
  const auto where = TheCatalogue().FindChip(name, &error);
  EXPECT_TRUE(where.has_value()) << error;
  return where ? *TheCatalogue().Record(*where) : SelectedChip{};
}

}  // namespace brenvo::testing
