#pragma once

// The table behind interrupt_cleanup.h, shared by its POSIX and Windows sides: a fixed array
// of names, each guarded by an atomic state, so that registering never allocates and the
// handler takes no lock. Only interrupt_cleanup*.cpp include it.
#include <atomic>
#include <cstddef>
#include <string_view>

namespace palvex::platform {

template <typename Char, std::size_t kLongestName, std::size_t kSlots>
class TemporaryTable {
 public:
  // Claims a free slot and writes `name` (a terminating zero follows it); -1 when the name is
  // too long or every slot is taken.
  int Register(std::basic_string_view<Char> name) {
    if (name.size() >= kLongestName) return -1;
    for (std::size_t i = 0; i < kSlots; ++i) {
      int expected = kFree;
      if (!states_[i].compare_exchange_strong(expected, kFilling)) continue;
      name.copy(names_[i], name.size());
      names_[i][name.size()] = Char(0);
      states_[i].store(kArmed, std::memory_order_release);
      return static_cast<int>(i);
    }
    return -1;
  }

  void Unregister(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= kSlots) return;
    // A handler that has taken the slot keeps it: the process is ending, and the name must
    // not be written over while the handler reads it.
    int expected = kArmed;
    states_[slot].compare_exchange_strong(expected, kFree);
  }

  // For the handler: takes every registered slot for good and passes each name to `remove`,
  // which must be safe in a signal handler. A slot being filled is passed over: its file does
  // not exist yet.
  template <typename Remove>
  void RemoveAll(Remove remove) {
    for (std::size_t i = 0; i < kSlots; ++i) {
      int expected = kArmed;
      if (states_[i].compare_exchange_strong(expected, kRemoving)) remove(names_[i]);
    }
  }

 private:
  enum : int { kFree = 0, kFilling, kArmed, kRemoving };
  static_assert(std::atomic<int>::is_always_lock_free,
                "a signal handler may only use lock-free atomics");

  std::atomic<int> states_[kSlots] = {};
  Char names_[kSlots][kLongestName] = {};
};

}  // namespace palvex::platform
