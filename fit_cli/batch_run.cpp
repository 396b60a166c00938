/*
 * Fits a set of files on several threads while the calling thread does the printing. Workers claim
 * job indices from a shared Board and store each outcome under its index, so results keep file
 * order whatever order they finish in. The calling thread waits on the Board's condition, prints
 * the outcomes that are next in order, and redraws the progress line between them. The Board's
 * mutex guards all its data except the atomic counter, and is held neither while fitting nor while
 * printing in the loop.
 */
#include "fit_cli/batch_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "cli_shared/standard_stream_path.h"
#include "fit_cli/batch_summary.h"
#include "platform/console.h"
#include "platform/terminal.h"

namespace palvex {
namespace {

using Clock = std::chrono::steady_clock;
using platform::Stream;

// The longest wait between redraws, so that the elapsed time moves on even while no file finishes.
constexpr auto kProgressPeriod = std::chrono::milliseconds(100);
constexpr std::size_t kProgressWidth = 79;  // within an 80-column terminal, never wrapping

// What the threads share: the next file to take, and each file's outcome once it is done.
struct Board {
  explicit Board(std::size_t files) : outcomes(files), done(files, false) {}

  // Runs past the number of jobs, as each worker claims one index too many before it stops: 3 jobs
  // on 2 threads leave it at 5.
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<FileOutcome> outcomes;
  // Packed bits: neighbouring files can share a byte, so even writes to different indices need the
  // mutex.
  std::vector<bool> done;
  std::size_t finished = 0;
  std::size_t latest_started = 0;  // the file the progress line names
};

void Work(const FitSettings& settings, const std::vector<FitJob>& jobs, Board& board) {
  for (;;) {
    const std::size_t i = board.next.fetch_add(1);
    if (i >= jobs.size()) return;
    {
      const std::lock_guard lock(board.mutex);
      // Workers may reach the lock in another order than they claimed, so the maximum keeps the
      // name from stepping back.
      board.latest_started = std::max(board.latest_started, i);
    }
    FileOutcome outcome = FitOneFile(settings, jobs[i], /*keep_shown=*/false);
    {
      const std::lock_guard lock(board.mutex);
      board.outcomes[i] = std::move(outcome);
      board.done[i] = true;
      ++board.finished;
    }
    // One wake-up is enough, since only the thread in RunBatch waits.
    board.changed.notify_one();
  }
}

// The progress line of a terminal: drawn over itself, and cleared before other text.
class ProgressDisplay {
 public:
  explicit ProgressDisplay(bool shown) : shown_(shown) {}

  void Draw(const std::string& line) {
    if (!shown_) return;
    std::string text = "\r";
    text += line;
    // Blanks cover the tail of a longer earlier line: 22 bytes after 30 get 8 spaces.
    if (line.size() < drawn_) text.append(drawn_ - line.size(), ' ');
    platform::WriteBytes(Stream::kErr, text);
    drawn_ = std::max(drawn_, line.size());
  }

  void Clear() {
    if (!shown_ || drawn_ == 0) return;
    std::string blank(drawn_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    platform::WriteBytes(Stream::kErr, blank);
    drawn_ = 0;
  }

 private:
  bool shown_;
  std::size_t drawn_ = 0;
};

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

std::vector<FileOutcome> RunBatch(const FitSettings& settings, const std::vector<FitJob>& jobs,
                                  int at_once) {
  const Clock::time_point start = Clock::now();
  Board board(jobs.size());
  // Between one thread and one per job: 8 at once for 3 files gives 3, and 0 or less gives 1. An
  // empty set still starts one, which returns at once.
  const std::size_t thread_count =
      std::min<std::size_t>(std::max(at_once, 1), std::max<std::size_t>(jobs.size(), 1));
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < thread_count; ++t) {
    threads.emplace_back(Work, std::cref(settings), std::cref(jobs), std::ref(board));
  }

  ProgressDisplay progress(!settings.quiet && platform::IsTerminal(Stream::kErr));
  std::size_t printed = 0;
  std::size_t written = 0;
  std::unique_lock lock(board.mutex);
  while (printed < jobs.size()) {
    // Waits for the next file to print, not just any file. If files 1 and 2 finish before file 0,
    // their lines are held back, then all three go out together.
    board.changed.wait_for(lock, kProgressPeriod, [&] { return board.done[printed]; });
    std::string lines;
    for (; printed < jobs.size() && board.done[printed]; ++printed) {
      const FileOutcome& file = board.outcomes[printed];
      written += file.written ? 1 : 0;
      if (!settings.quiet || !file.written) lines += SummaryLine(file);
    }
    const std::size_t finished = board.finished;
    // Copied under the lock, for use after it is released; the loop condition ensures there is at
    // least one job, so the subtraction cannot wrap.
    const std::wstring current = DisplayName(
        jobs[std::min(board.latest_started, jobs.size() - 1)].input_path, L"standard input");
    // The threads wait for nothing printed here.
    lock.unlock();
    if (!lines.empty()) {
      progress.Clear();
      platform::WriteBytes(Stream::kErr, lines);
    }
    if (printed < jobs.size()) {
      progress.Draw(ProgressLine(finished, jobs.size(), SecondsSince(start), current,
                                 kProgressWidth));
    }
    lock.lock();
  }
  lock.unlock();
  // The workers hold references to `board`, `settings` and `jobs`, and the last may still be
  // notifying, so all must end before this function returns.
  for (std::thread& thread : threads) thread.join();
  progress.Clear();
  if (!settings.quiet) {
    platform::WriteBytes(Stream::kErr, TotalLine(written, jobs.size(), SecondsSince(start)));
  }
  return std::move(board.outcomes);
}

}  // namespace palvex
