// What the GUI tests that talk to a programmer share: a Workbench whose
// slot 1 is an in-process emulated programmer, opened and identified as the
// window does at start, with a TracingTransport in front of it; and the chip
// selection a view makes from a catalogue. However a test ends, the emulator
// must have seen no protocol violation.
#pragma once

#include <QTest>
#include <memory>
#include <optional>
#include <string>

#include "../support/tracing_transport.h"
#include "core/common/notifier.h"
#include "core/link/device_link.h"
#include "core/link/identity.h"
#include "core/workbench.h"
#include "emulator/in_process_transport.h"
#include "fake_catalogue.h"
#include "gui/shell/tavolo_view.h"

namespace brenvo::test {

struct EmulatedWorkbench {
  // `socket`: the chip in the programmer's socket (none: an empty socket).
  explicit EmulatedWorkbench(std::optional<SelectedChip> socket = std::nullopt,
                             emu::EmulatedIdentity identity = {})
      : emulator(1, identity, std::move(socket)),
        tracer(std::make_shared<testing::TracingTransport>(emulator.transport())) {
    tracer->recording = false;  // a test that reads `sent` turns it on
    wb.programmers.transport = tracer;
    wb.programmers.notifier = &notifier;
    OpenProgrammers(wb.programmers);
    IdentifyProgrammer(wb);
  }
  ~EmulatedWorkbench() {
    const std::string report = emulator.ViolationReport();
    QTest::qVerify(report.empty(), "no protocol violations", report.c_str(), __FILE__, __LINE__);
  }
  EmulatedWorkbench(const EmulatedWorkbench&) = delete;
  EmulatedWorkbench& operator=(const EmulatedWorkbench&) = delete;

  Workbench wb;
  RecordingNotifier notifier;
  emu::InProcessEmulator emulator;
  std::shared_ptr<testing::TracingTransport> tracer;
};

// Adds `chip` to `catalogue` under `maker` and applies it in `view`, as the
// chip dialog's Select does.
inline ChipLocation SelectInView(gui::CTavoloView& view, Workbench& wb, FakeCatalogue& catalogue,
                                 const SelectedChip& chip, const std::string& maker = "MAKER") {
  const ChipLocation at = catalogue.Add(maker, chip);
  wb.settings.selected_mfc = at.mfc;
  wb.settings.selected_chip = at.chip;
  view.ApplyChipChange(false);
  return at;
}

}  // namespace brenvo::test
