#include "core/serials/serial_program_steps.h"

#include <system_error>

#include "core/buffers/buffers.h"
#include "core/operations/operation_texts.h"
#include "core/serials/serial_record.h"
#include "core/serials/serial_settings_file.h"
#include "core/serials/serial_texts.h"
#include "core/workbench.h"

namespace brenvo {

bool PrepareProgramSerial(Workbench& wb, OperationReporter& reporter, GeneratedSerial& serial) {
  const std::int32_t lang = wb.LanguageFlag;
  serial = GeneratedSerial{};
  if (!SerialRecordWritable(wb.settings.serial, wb.serials)) {
    reporter.Beep();
    reporter.ShowMessage(Pick(serial_texts::kRecordFileError, lang));
    return false;
  }
  if (!GenerateSerial(wb.settings.serial, wb.chip, SerialBuffersOf(wb.buffers, wb.config_block), wb.serials,
                      lang, serial)) {
    if (!serial.error.empty()) reporter.Log(serial.error);
    reporter.ShowMessage(OperationText(texts::kSerialNumberError, lang));
    return false;
  }
  wb.buffers.BufferSum = ComputeBufferSum(wb.buffers, wb.chip);
  return true;
}

bool SaveSerialSettings(Workbench& wb, Notifier& notifier) {
  const SerialRuntime& rt = wb.serials;
  if (!rt.settings_block_file.empty()) {
    const int err = WriteSerialSettingsFile(rt.settings_block_file, wb.settings.serial);
    if (err == 0) return true;
    const std::string where = rt.settings_block_file.string() + ": " + std::generic_category().message(err);
    notifier.ShowMessage(Format(Pick(serial_texts::kSettingsFileError, wb.LanguageFlag), where.c_str()));
    return false;
  }
  if (rt.settings_dir.empty()) return true;
  return SaveSerialSettingsToConfig(rt.settings_dir, wb.settings.serial, wb.settings, wb.LanguageFlag,
                                    notifier, rt.sleep);
}

void FinishProgramSerial(Workbench& wb, GeneratedSerial& serial, bool failed, OperationReporter& reporter) {
  serial.record_written = LogSerial(wb.settings.serial, wb.serials, serial.text, failed);
  if (!serial.record_written) {
    reporter.Beep();
    reporter.ShowMessage(Pick(serial_texts::kRecordFileError, wb.LanguageFlag));
  }
  if (wb.ProjectOpen) {
    reporter.SaveProjectSerial();
  } else {
    ReporterNotifier notifier(reporter);
    SaveSerialSettings(wb, notifier);
  }
  // The user ID has no hex view; its panel text follows the configuration.
  if (serial.area <= kSerialAreaUserRow) {
    reporter.ShowBufferPosition(serial.area, serial.address);
  } else {
    reporter.ConfigChanged();
  }
}

}  // namespace brenvo
