// Undo and redo of the buffer edits (typed cells and characters, pastes,
// fills) and of the configuration edits (fuse and option editors, the
// protection panel's fields). Each buffer step keeps only the bytes of the
// range it changed and their change marks, taken just before the write, so a
// one-byte edit in a 128 MiB image costs two bytes; an undo swaps those bytes
// and marks with the buffer's, which leaves exactly what a redo needs in the
// same place. BufferSum moves by the difference of the swapped bytes alone.
// A configuration step keeps the whole ConfigBlock and ConfigState (a few
// hundred bytes), since one click may move bits all over the block.
//
// The history also answers "are there edits the user has not saved?": the
// step on top when the buffers were last loaded, read or saved is the clean
// point, and any other top is a modification.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/buffers/buffers.h"
#include "core/config/config_state.h"

namespace brenvo {

struct Workbench;

class EditHistory {
 public:
  // Where an undo or redo left its bytes (the view positions on them).
  struct Step {
    int area = 0;
    std::uint32_t first = 0;
    std::uint32_t length = 0;
  };

  // Bytes (and marks) kept by the undo and redo steps together; the oldest steps are
  // dropped beyond it (their edits can then no longer be undone).
  static constexpr std::size_t kDefaultLimit = std::size_t{512} << 20;

  // Keeps bytes [first, first + length) of `area` as they are now, before an
  // edit writes them; the range is cut to the area. Clears the redo steps.
  // With `merge`, an edit of exactly the range of the newest step joins it
  // (the digits typed into one cell are one step).
  void Record(Buffers& buffers, const SelectedChip& chip, int area, std::uint64_t first, std::uint64_t length,
              bool merge = false);
  // Keeps the configuration block and state as they are now, before a
  // configuration control writes them (the step's area is kAreaConfig).
  // With `merge`, a further edit of the same control `control_id` joins the
  // newest step (the characters typed into one field are one step).
  void RecordConfig(const ConfigBlock& config_block, const ConfigState& config, int control_id,
                    bool merge = false);
  // After the edit: a step whose bytes came out as they were (a cell typed
  // with its own value) is no edit and is dropped.
  void DropIfUnchanged(Workbench& wb);

  // false when there is nothing to undo (redo).
  bool Undo(Workbench& wb, Step* where = nullptr);
  bool Redo(Workbench& wb, Step* where = nullptr);
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }

  // A load, a read or a chip change: nothing to undo, nothing modified.
  void Reset();
  // The buffers were saved: what they hold now is the clean state.
  void MarkSaved();
  // An edit that cannot be undone (the buffers changed outside the history).
  void MarkModified() { unsaved_outside_ = true; }
  bool Modified() const;

  std::size_t BytesHeld() const { return held_; }
  void SetLimit(std::size_t bytes) { limit_ = bytes; }

 private:
  struct Entry {
    Step step;
    std::uint64_t id = 0;
    std::vector<std::uint8_t> bytes;
    // Buffer steps: the change marks of the range (only their changed bit
    // is swapped; the block selection stays as it is shown).
    std::vector<std::uint8_t> marks;
    // Configuration steps: the state beside the block, and the control
    // whose edits merge.
    ConfigState config;
    int control_id = 0;
  };

  std::uint64_t TopId() const { return undo_.empty() ? base_id_ : undo_.back().id; }
  static bool Swap(Workbench& wb, Entry& entry);
  static bool Unchanged(Workbench& wb, const Entry& entry);
  void Push(Entry entry);
  void DropRedo();
  void Trim();

  std::deque<Entry> undo_;
  std::vector<Entry> redo_;
  std::uint64_t next_id_ = 1;
  // The id under the oldest undo step (0: the start of the history).
  std::uint64_t base_id_ = 0;
  std::uint64_t clean_id_ = 0;
  bool unsaved_outside_ = false;
  std::size_t held_ = 0;
  std::size_t limit_ = kDefaultLimit;
};

}  // namespace brenvo
