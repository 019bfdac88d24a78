#include "cli/cli_reporter.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "cli/chip_setup.h"
#include "cli/stderr_notifier.h"
#include "core/common/paths.h"
#include "core/common/text.h"
#include "core/link/identity.h"
#include "core/projects/project_commands.h"
#include "core/shell/settings.h"

namespace brenvo::cli {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += Format("\\u%04x", static_cast<unsigned>(c));
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

CliReporter::CliReporter(bool json, MismatchChoice fixed_answer, bool interactive)
    : json_(json),
      answer_(fixed_answer),
      interactive_(interactive),
      bar_(::isatty(STDERR_FILENO) != 0 && !json) {}

CliReporter::~CliReporter() { StopTimedStepping(); }

void CliReporter::SetStatus(std::string_view text, bool stopped) {
  std::lock_guard lock(mutex_);
  EndBar();
  if (json_) {
    std::printf("{\"event\":\"status\",\"text\":%s,\"stopped\":%s}\n", JsonString(text).c_str(),
                stopped ? "true" : "false");
  } else {
    std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
  }
  std::fflush(stdout);
}

void CliReporter::Log(std::string_view line) {
  std::lock_guard lock(mutex_);
  EndBar();
  if (json_) {
    std::printf("{\"event\":\"log\",\"text\":%s}\n", JsonString(line).c_str());
  } else {
    std::printf("  %.*s\n", static_cast<int>(line.size()), line.data());
  }
  std::fflush(stdout);
}

void CliReporter::ClearLog() {}

void CliReporter::SetProgressRange(std::uint32_t low, std::uint32_t high) {
  std::lock_guard lock(mutex_);
  low_ = low;
  high_ = high;
  position_ = low;
  reached_ = low;
  Draw();
}

void CliReporter::SetProgressStep(std::uint32_t step) {
  std::lock_guard lock(mutex_);  // the stepping timer reads it
  step_ = step;
}

void CliReporter::StepProgress() {
  std::lock_guard lock(mutex_);
  position_ = std::min<std::uint64_t>(position_ + step_, high_);
  reached_ = std::max(reached_, position_);
  Draw();
}

void CliReporter::SetProgressPosition(std::uint32_t position) {
  std::lock_guard lock(mutex_);
  position_ = position;
  reached_ = std::max<std::uint64_t>(reached_, position);
  Draw();
}

void CliReporter::Interrupted(const char* signal_name, std::int32_t language_flag) {
  static constexpr Bilingual kStoppedBySignal{
      "收到%s：操作已在下一块处停止，编程器事务已关闭；最后一步完成了 %llu / %llu。",
      "%s received: the operation stopped at its next block and the programmer's "
      "transaction was closed; the last step had done %llu of %llu."};
  std::lock_guard lock(mutex_);
  EndBar();
  // The bar is reset when a step ends; how far it came is what was done.
  const auto done = static_cast<unsigned long long>(
      std::clamp<std::uint64_t>(reached_, low_, std::max(low_, high_)) - low_);
  const auto total = static_cast<unsigned long long>(high_ > low_ ? high_ - low_ : 0);
  if (json_) {
    std::printf("{\"event\":\"interrupted\",\"signal\":%s,\"done\":%llu,\"total\":%llu}\n",
                JsonString(signal_name).c_str(), done, total);
  } else {
    std::printf("%s\n", Format(Pick(kStoppedBySignal, language_flag), signal_name, done, total).c_str());
  }
  std::fflush(stdout);
}

void CliReporter::StartTimedStepping(std::chrono::milliseconds period) {
  StopTimedStepping();
  stepping_ = true;
  timer_ = std::thread([this, period] {
    std::unique_lock lock(timer_mutex_);
    while (!timer_cv_.wait_for(lock, period, [this] { return !stepping_; })) StepProgress();
  });
}

void CliReporter::StopTimedStepping() {
  {
    std::lock_guard lock(timer_mutex_);
    stepping_ = false;
  }
  timer_cv_.notify_all();
  if (timer_.joinable()) timer_.join();
}

void CliReporter::Beep() {}

void CliReporter::ShowMessage(std::string_view text) {
  std::lock_guard lock(mutex_);
  EndBar();
  if (json_) {
    std::printf("{\"event\":\"message\",\"text\":%s}\n", JsonString(text).c_str());
  } else {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
}

MismatchChoice CliReporter::AskMismatch(std::string_view prompt) {
  if (!interactive_) return answer_;
  std::lock_guard lock(mutex_);
  EndBar();
  std::printf("%.*s\n[c]ontinue, [m]ark all, [s]top? ", static_cast<int>(prompt.size()), prompt.data());
  std::fflush(stdout);
  std::string line;
  if (!std::getline(std::cin, line)) return MismatchChoice::kStop;
  if (!line.empty() && (line[0] == 'c' || line[0] == 'C')) return MismatchChoice::kContinue;
  if (!line.empty() && (line[0] == 'm' || line[0] == 'M')) return MismatchChoice::kMarkAll;
  return MismatchChoice::kStop;
}

void CliReporter::RefreshBufferView() {}

void CliReporter::ConfigChanged() {}

void CliReporter::ShowBufferPosition(int, std::uint32_t) {}

void CliReporter::SaveProjectSerial() {
  StderrNotifier notifier;
  if (workbench_ != nullptr) RewriteProjectSerialSettings(*workbench_, notifier);
}

void CliReporter::Result(bool ok, const std::string& status, std::uint32_t differences) {
  std::lock_guard lock(mutex_);
  EndBar();
  if (json_) {
    std::printf("{\"event\":\"result\",\"ok\":%s,\"status\":%s,\"differences\":%u}\n", ok ? "true" : "false",
                JsonString(status).c_str(), differences);
  }
  std::fflush(stdout);
}

void CliReporter::Draw() {
  if (json_) {
    const unsigned percent = Percent();
    if (percent != last_percent_) {
      last_percent_ = percent;
      std::printf("{\"event\":\"progress\",\"position\":%llu,\"low\":%u,\"high\":%u}\n",
                  static_cast<unsigned long long>(position_), low_, high_);
    }
    return;
  }
  if (!bar_) return;
  const unsigned percent = Percent();
  if (percent == last_percent_) return;
  last_percent_ = percent;
  const int filled = static_cast<int>(percent * 40 / 100);
  std::fprintf(stderr, "\r[%.*s%*s] %3u%%", filled, "########################################", 40 - filled,
               "", percent);
  drawn_ = true;
}

void CliReporter::EndBar() {
  if (drawn_) std::fprintf(stderr, "\r%60s\r", "");
  drawn_ = false;
}

unsigned CliReporter::Percent() const {
  if (high_ <= low_) return 0;
  const std::uint64_t pos = std::clamp<std::uint64_t>(position_, low_, high_);
  return static_cast<unsigned>((pos - low_) * 100 / (high_ - low_));
}

std::int32_t ChooseLanguage(const std::string& lang) {
  if (lang == "zh") return kLanguageChinese;
  if (lang == "en") return kLanguageEnglish;
  return LoadLanguage(ApplicationDir());
}

bool OpenOperationChannel(Workbench& wb, int slot, Notifier& notifier, CliReporter& reporter,
                          OperationChannel& out, const std::string& programmer_serial) {
  const int chosen = OpenChosenProgrammer(wb.programmers, wb.LanguageFlag, notifier, slot, programmer_serial);
  // Missing, or held by another process (OpenChosenProgrammer said so): not one block is sent.
  if (chosen == 0 || !wb.programmers.IsOpen(chosen)) {
    reporter.SetStatus(Pick(kDeviceNotAvailableText, wb.LanguageFlag), true);
    reporter.Result(false, Pick(kDeviceNotAvailableText, wb.LanguageFlag), 0);
    return false;
  }
  if (chosen == 1) {
    const IdentifyOutcome who = IdentifyProgrammer(wb);
    if (!who.version_message.empty()) notifier.ShowMessage(who.version_message);
    out.channel.emplace(ProgrammerChannel::SlotOne(wb));
  } else {
    const ProgrammerHandle handle = wb.programmers.HandleOf(chosen);
    IdentifyProgrammerAt(wb.programmers, handle, wb.identity);
    out.channel.emplace(wb.programmers, handle, out.command, out.reply, wb.LanguageFlag);
  }
  return CheckFirmwareForOperation(wb.programmers, wb.identity, wb.LanguageFlag, notifier);
}

}  // namespace brenvo::cli
