// Work on several threads, results in the order of the work.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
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
//
// An exception thrown by `next`, `work` or `consume` (std::bad_alloc from a
// well too large for the memory, say) stops the pool: it is caught on the
// thread that threw it, no further item is produced, worked on or consumed,
// every thread is joined, and the first exception is rethrown on the calling
// thread. Results not consumed by then are dropped.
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
  std::exception_ptr failure;  // the first exception; set, the pool stops

  // Called with the lock held: keeps the first exception and wakes every
  // thread, so that workers return and the producer stops.
  const auto stop = [&](std::exception_ptr e) {
    if (!failure) failure = std::move(e);
    itemReady.notify_all();
    roomFreed.notify_all();
  };

  const auto worker = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      itemReady.wait(lock, [&] { return !queue.empty() || inputEnded || failure; });
      if (failure || queue.empty()) return;
      auto [sequence, item] = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      std::optional<Result> result;
      std::exception_ptr thrown;
      try {
        result.emplace(work(item));
      } catch (...) {
        thrown = std::current_exception();
      }
      lock.lock();
      if (thrown) {
        stop(std::move(thrown));
        return;
      }
      if (failure) return;
      done.emplace(sequence, std::move(*result));
      // The thread that finds the next result in turn hands over every result
      // that is ready, without the lock while `consume` runs.
      if (consuming) continue;
      consuming = true;
      while (!failure && !done.empty() && done.begin()->first == consumed) {
        Result ready = std::move(done.begin()->second);
        done.erase(done.begin());
        lock.unlock();
        try {
          consume(std::move(ready));
        } catch (...) {
          thrown = std::current_exception();
        }
        lock.lock();
        if (thrown) {
          stop(std::move(thrown));
          break;
        }
        ++consumed;
        roomFreed.notify_all();
      }
      consuming = false;
      if (failure) return;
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
  try {
    std::unique_lock lock(mutex);
    while (!failure) {
      lock.unlock();
      std::optional<Item> item = next();
      lock.lock();
      if (!item) break;
      roomFreed.wait(lock, [&] { return produced - consumed < window || failure; });
      if (failure) break;
      queue.emplace_back(produced++, std::move(*item));
      itemReady.notify_one();
    }
  } catch (...) {
    std::lock_guard lock(mutex);
    stop(std::current_exception());
  }
  {
    std::lock_guard lock(mutex);
    inputEnded = true;
  }
  itemReady.notify_all();
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace declfit::cli
