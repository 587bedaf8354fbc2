// Work on several threads, results in the order of the work.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace declfit::cli {

// Runs `work` on the items that `next` produces, on `threads` threads, and
// hands each result to `consume` in the order the items were produced. The
// threads only decide when a result is computed, never what it holds, so the
// consumer sees the same sequence for every thread count.
//
// `next` runs on the calling thread and returns the next item, or nullopt at
// the end; at most `window` items are in flight (produced and not yet
// consumed), which bounds the memory. `consume` is called by one thread at a
// time. With one thread everything runs on the calling thread.
template <typename Item, typename Result>
void RunOrdered(int threads, std::size_t window, const std::function<std::optional<Item>()>& next,
                const std::function<Result(Item&)>& work,
                const std::function<void(Result&&)>& consume) {
  if (threads <= 1) {
    while (std::optional<Item> item = next()) consume(work(*item));
    return;
  }
  std::mutex mutex;
  std::condition_variable itemReady;  // an item was queued, or the input ended
  std::condition_variable roomFreed;  // a result was consumed
  std::deque<std::pair<std::uint64_t, Item>> queue;
  std::map<std::uint64_t, Result> done;  // results waiting for their turn
  std::uint64_t produced = 0;
  std::uint64_t consumed = 0;
  bool inputEnded = false;
  bool consuming = false;  // a thread is handing results to `consume`

  const auto worker = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      itemReady.wait(lock, [&] { return !queue.empty() || inputEnded; });
      if (queue.empty()) return;
      auto [sequence, item] = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      Result result = work(item);
      lock.lock();
      done.emplace(sequence, std::move(result));
      // The thread that finds the next result in turn hands over every result
      // that is ready, without the lock while `consume` runs.
      if (consuming) continue;
      consuming = true;
      while (!done.empty() && done.begin()->first == consumed) {
        Result ready = std::move(done.begin()->second);
        done.erase(done.begin());
        lock.unlock();
        consume(std::move(ready));
        lock.lock();
        ++consumed;
        roomFreed.notify_all();
      }
      consuming = false;
    }
  };

  // Threads that cannot be created are done without; with none, the work
  // runs on the calling thread.
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads));
  try {
    for (int i = 0; i < threads; ++i) pool.emplace_back(worker);
  } catch (const std::system_error&) {
  }
  if (pool.empty()) {
    RunOrdered<Item, Result>(1, window, next, work, consume);
    return;
  }
  for (;;) {
    std::optional<Item> item = next();
    std::unique_lock lock(mutex);
    if (!item) break;
    roomFreed.wait(lock, [&] { return produced - consumed < window; });
    queue.emplace_back(produced++, std::move(*item));
    itemReady.notify_one();
  }
  {
    std::lock_guard lock(mutex);
    inputEnded = true;
  }
  itemReady.notify_all();
  for (std::thread& t : pool) t.join();
}

}  // namespace declfit::cli
