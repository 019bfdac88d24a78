/*
 * Keeps two stacks of snapshots and moves entries between them as the user undoes and redoes. An
 * edit calls Record or RecordConfig before it writes, and DropIfUnchanged afterwards. Each entry
 * carries an id that travels with it, and comparing the top id with the one noted at the last save
 * or reset tells whether there are unsaved edits. `held_` counts the bytes and marks in both
 * stacks, so whatever removes an entry for good must also subtract its size.
 */
#include "core/buffers/edit_history.h"

#include <algorithm>
#include <span>

#include "core/workbench.h"

namespace brenvo {

void EditHistory::DropRedo() {
  for (const Entry& entry : redo_) held_ -= entry.bytes.size() + entry.marks.size();
  redo_.clear();
}

void EditHistory::Push(Entry entry) {
  entry.id = next_id_++;
  held_ += entry.bytes.size() + entry.marks.size();
  undo_.push_back(std::move(entry));
  Trim();
}

void EditHistory::Record(Buffers& buffers, const SelectedChip& chip, int area, std::uint64_t first,
                         std::uint64_t length, bool merge) {
  const AreaView view = AreaBuffer(buffers, chip, area);
  if (first >= view.length || length == 0) return;
  // `first` is below the length here, so the subtraction cannot wrap: 20 bytes from 90 in an area
  // of 100 become 10.
  length = std::min<std::uint64_t>(length, view.length - first);
  DropRedo();
  if (merge && !undo_.empty() && undo_.back().step.area == area && undo_.back().step.first == first &&
      undo_.back().step.length == length) {
    // The step keeps the bytes from before its first edit; a new id, so a
    // save between the two edits does not count the second as saved.
    undo_.back().id = next_id_++;
    return;
  }
  Entry entry;
  entry.step = {area, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(length)};
  entry.bytes.assign(view.data + first, view.data + first + length);
  if (view.marks != nullptr) entry.marks.assign(view.marks + first, view.marks + first + length);
  Push(std::move(entry));
}

void EditHistory::RecordConfig(const ConfigBlock& config_block, const ConfigState& config, int control_id,
                               bool merge) {
  DropRedo();
  // The area must be tested as well, because buffer steps leave `control_id` at 0.
  if (merge && !undo_.empty() && undo_.back().step.area == kAreaConfig &&
      undo_.back().control_id == control_id) {
    undo_.back().id = next_id_++;
    return;
  }
  Entry entry;
  entry.step = {kAreaConfig, 0, static_cast<std::uint32_t>(config_block.bytes.size())};
  entry.bytes.assign(config_block.bytes.begin(), config_block.bytes.end());
  entry.config = config;
  entry.control_id = control_id;
  Push(std::move(entry));
}

// Marks are not compared. A ConfigState field that an edit can change has to be listed here, or a
// step changing it alone would be dropped.
bool EditHistory::Unchanged(Workbench& wb, const Entry& entry) {
  if (entry.step.area == kAreaConfig) {
    const ConfigState& now = wb.config;
    const ConfigState& kept = entry.config;
    return std::equal(entry.bytes.begin(), entry.bytes.end(), wb.config_block.bytes.begin()) &&
           now.ConfigUnitCount == kept.ConfigUnitCount && now.ConfigWriteCount == kept.ConfigWriteCount &&
           now.ConfigVerifyMask == kept.ConfigVerifyMask && now.ReservedStart == kept.ReservedStart &&
           now.ReservedEnd == kept.ReservedEnd;
  }
  const AreaView view = AreaBuffer(wb.buffers, wb.chip, entry.step.area);
  if (static_cast<std::uint64_t>(entry.step.first) + entry.step.length > view.length) return false;
  return std::equal(entry.bytes.begin(), entry.bytes.end(), view.data + entry.step.first);
}

void EditHistory::DropIfUnchanged(Workbench& wb) {
  if (undo_.empty()) return;
  const Entry& top = undo_.back();
  if (!Unchanged(wb, top)) return;
  held_ -= top.bytes.size() + top.marks.size();
  undo_.pop_back();
}

// The size checks come before the first write, so a false result means nothing was changed.
bool EditHistory::Swap(Workbench& wb, Entry& entry) {
  if (entry.step.area == kAreaConfig) {
    if (entry.bytes.size() != wb.config_block.bytes.size()) return false;
    std::swap_ranges(entry.bytes.begin(), entry.bytes.end(), wb.config_block.bytes.begin());
    std::swap(entry.config, wb.config);
    return true;
  }
  const AreaView view = AreaBuffer(wb.buffers, wb.chip, entry.step.area);
  // A step from before a chip change would reach into another chip's
  // buffers; Reset prevents that, and the bound keeps it safe regardless.
  if (static_cast<std::uint64_t>(entry.step.first) + entry.step.length > view.length) return false;
  std::uint32_t sum = wb.buffers.BufferSum;
  std::uint8_t* at = view.data + entry.step.first;
  for (std::uint8_t& kept : entry.bytes) {
    // Unsigned wraparound makes decreases work: restoring 2 over 5 adds 2 - 5 modulo 2^32, which
    // lowers the sum by 3.
    sum += static_cast<std::uint32_t>(kept) - *at;
    std::swap(kept, *at);
    ++at;
  }
  wb.buffers.BufferSum = sum;
  if (view.marks != nullptr && entry.marks.size() == entry.bytes.size()) {
    std::uint8_t* mark = view.marks + entry.step.first;
    for (std::uint8_t& kept : entry.marks) {
      const std::uint8_t shown = *mark;
      *mark = static_cast<std::uint8_t>((shown & ~kMarkChanged) | (kept & kMarkChanged));
      kept = shown;
      ++mark;
    }
  }
  return true;
}

// The entry keeps its id and size, so `held_` stays the same, and undoing back to the saved step
// makes Modified false again.
bool EditHistory::Undo(Workbench& wb, Step* where) {
  if (undo_.empty()) return false;
  Entry entry = std::move(undo_.back());
  undo_.pop_back();
  if (!Swap(wb, entry)) {
    Reset();
    return false;
  }
  if (where != nullptr) *where = entry.step;
  redo_.push_back(std::move(entry));
  return true;
}

bool EditHistory::Redo(Workbench& wb, Step* where) {
  if (redo_.empty()) return false;
  Entry entry = std::move(redo_.back());
  redo_.pop_back();
  if (!Swap(wb, entry)) {
    Reset();
    return false;
  }
  if (where != nullptr) *where = entry.step;
  // Not done through Push, which would assign a new id and count the bytes twice.
  undo_.push_back(std::move(entry));
  return true;
}

void EditHistory::Reset() {
  undo_.clear();
  redo_.clear();
  held_ = 0;
  // With no steps left TopId returns `base_id_`, so setting both to one fresh id makes the state
  // clean.
  base_id_ = clean_id_ = next_id_++;
  unsaved_outside_ = false;
}

void EditHistory::MarkSaved() {
  clean_id_ = TopId();
  unsaved_outside_ = false;
}

bool EditHistory::Modified() const { return unsaved_outside_ || TopId() != clean_id_; }

void EditHistory::Trim() {
  // The newest step stays even when it alone is over the limit.
  while (held_ > limit_ && undo_.size() > 1) {
    held_ -= undo_.front().bytes.size() + undo_.front().marks.size();
    // Undoing all remaining steps now ends just after the dropped one, so its id becomes the base.
    // A save made at that point is still recognised as clean.
    base_id_ = undo_.front().id;
    undo_.pop_front();
  }
}

}  // namespace brenvo
