#include "declfit/parallel/worker_team.h"

#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <new>

namespace declfit {

int AvailableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(CPU_COUNT(&set), 1);
}

namespace {

// Rounds of an idle worker's spin before it sleeps (about 0.1 to 0.3 ms;
// every 256th round yields the processor). Sleeping and being woken are
// system calls and context switches, which cost as much as a block of the
// cheaper curves, and the next loop of a fit usually starts within
// microseconds of the last.
constexpr int kIdleSpins = 4096;
constexpr int kSpinsPerYield = 256;

// A hint to the processor that this is a spin-wait loop.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

inline void Spin(int round) {
  if (round % kSpinsPerYield == kSpinsPerYield - 1) {
    std::this_thread::yield();
  } else {
    CpuRelax();
  }
}

// The claim word: the loop's generation, and the next block to claim;
// kClosed while a loop is being set up.
constexpr int kClosed = 0x7fffffff;
constexpr unsigned long long ClaimWord(unsigned generation, int block) {
  return (static_cast<unsigned long long>(generation) << 32) | static_cast<unsigned>(block);
}
constexpr unsigned GenerationOf(unsigned long long claim) { return static_cast<unsigned>(claim >> 32); }
constexpr int BlockOf(unsigned long long claim) { return static_cast<int>(claim & 0xffffffffu); }

}  // namespace

bool WorkerTeam::LaunchThread(std::thread& thread, void (*body)(WorkerTeam*), WorkerTeam* team) {
  try {
    thread = std::thread(body, team);
    return true;
  } catch (const std::exception&) {  // std::system_error, or std::bad_alloc for its state
    return false;
  }
}

WorkerTeam::WorkerTeam(int size, int blockValues, ThreadLauncher launch)
    : size_(std::max(size, 1)), blockValues_(std::max(blockValues, 1)), launch_(launch) {}

WorkerTeam::~WorkerTeam() { StopWorkers(); }

bool WorkerTeam::Start() {
  if (started_) return parallel_;
  started_ = true;
  if (size_ == 1) return false;

  buffers_ = 4 * size_;
  const auto ring = static_cast<std::size_t>(buffers_);
  values_.reset(new (std::nothrow) double[(ring + 1) * static_cast<std::size_t>(blockValues_)]);
  readyBlock_.reset(new (std::nothrow) std::atomic<int>[ring]);
  writing_.reset(new (std::nothrow) std::atomic<bool>[ring]);
  threads_.reset(new (std::nothrow) std::thread[static_cast<std::size_t>(size_ - 1)]);
  bool ready = values_ && readyBlock_ && writing_ && threads_;
  for (int i = 0; ready && i < buffers_; ++i) {
    readyBlock_[i].store(-1);
    writing_[i].store(false);
  }
  while (ready && threadsStarted_ < size_ - 1) {
    ready = launch_(threads_[threadsStarted_], &WorkerTeam::WorkerBody, this);
    if (ready) ++threadsStarted_;
  }
  if (!ready) {
    StopWorkers();
    values_.reset();
    readyBlock_.reset();
    writing_.reset();
    threads_.reset();
    return false;
  }
  parallel_ = true;
  return true;
}

void WorkerTeam::StopWorkers() {
  stopping_.store(true);
  Signal();
  for (int i = 0; i < threadsStarted_; ++i) threads_[i].join();
  threadsStarted_ = 0;
}

void WorkerTeam::Signal() {
  // Ordered with a sleeper's count and check (both sequentially
  // consistent): either the sleeper sees the change, or this sees the
  // sleeper and wakes it under the lock that it waits with.
  progress_.fetch_add(1);
  if (sleepingWorkers_.load() > 0) {
    const std::lock_guard<std::mutex> lock(sleepMutex_);
    wakeWorkers_.notify_all();
  }
}

void WorkerTeam::WriterDone() {
  if (writers_.fetch_sub(1) == 1 && callerSleeping_.load()) {
    const std::lock_guard<std::mutex> lock(sleepMutex_);
    wakeCaller_.notify_one();
  }
}

double* WorkerTeam::Buffer(int buffer) const {
  return values_.get() + static_cast<std::ptrdiff_t>(buffer) * blockValues_;
}

void WorkerTeam::WorkerBody(WorkerTeam* team) { team->WorkerLoop(); }

void WorkerTeam::WorkerLoop() {
  while (!stopping_.load()) {
    // Read before the claim, so that a change after a failed claim ends the
    // wait below at once.
    const unsigned seen = progress_.load();
    const int block = TryClaimAhead();
    if (block >= 0) {
      ProduceInRing(block);
      continue;
    }
    for (int round = 0; round < kIdleSpins && progress_.load(std::memory_order_relaxed) == seen &&
                        !stopping_.load(std::memory_order_relaxed);
         ++round) {
      Spin(round);
    }
    std::unique_lock<std::mutex> lock(sleepMutex_);
    sleepingWorkers_.fetch_add(1);
    // stopping_ too: the stop may have come between the loop's test of it
    // and the reading of `seen`.
    while (progress_.load() == seen && !stopping_.load()) wakeWorkers_.wait(lock);
    sleepingWorkers_.fetch_sub(1);
  }
}

int WorkerTeam::TryClaimAhead() {
  // Counted before the claim is tried: a loop whose last block is combined
  // and that sees no writers can have none, since every later claim fails.
  writers_.fetch_add(1);
  unsigned long long claim = claim_.load();
  for (;;) {
    // Read after the claim word: values of a later loop than the word's
    // make the compare-and-swap fail. A busy buffer is not claimed (its
    // block would wait for it), but that is only a hint: see ProduceInRing.
    const int block = BlockOf(claim);
    if (block >= blocks_.load() || block >= consumed_.load() + buffers_ ||
        writing_[block % buffers_].load()) {
      break;
    }
    if (claim_.compare_exchange_weak(claim, ClaimWord(GenerationOf(claim), block + 1))) {
      return block;
    }
  }
  WriterDone();
  return -1;
}

bool WorkerTeam::TryClaimNext(int next) {
  unsigned long long claim = ClaimWord(generation_, next);
  return claim_.compare_exchange_strong(claim, ClaimWord(generation_, next + 1));
}

void WorkerTeam::Produce(int block, double* values) const {
  const int items = itemsPerBlock_.load(std::memory_order_relaxed);
  const int begin = block * items;
  const int end = std::min(count_.load(std::memory_order_relaxed), begin + items);
  produce_.call(produce_.fn, begin, end, values);
}

void WorkerTeam::ProduceInRing(int block) {
  // The buffer is taken after the claim: the member of the buffer's
  // previous block may be late with a block that the calling thread has
  // already written itself, and may not even have taken the buffer yet.
  // Whoever takes it second writes only if its block is still wanted, so no
  // buffer is written while the calling thread reads it.
  const int buffer = block % buffers_;
  for (int round = 0; writing_[buffer].exchange(true); ++round) Spin(round);
  if (block >= consumed_.load()) {
    Produce(block, Buffer(buffer));
    readyBlock_[buffer].store(block);
  }
  writing_[buffer].store(false);
  // If the block was combined already, the buffer is free only now.
  if (consumed_.load() > block) Signal();
  WriterDone();
}

void WorkerTeam::RunBlocks(int count, int valuesPerItem, ProduceFn produce, ConsumeFn consume) {
  // The previous loop ended with no writers, and every one of its blocks
  // claimed. Its claim word is closed first: a worker that read it could
  // otherwise claim one block past its end while reading the new block
  // count. Then no worker reads the description, which can change, and the
  // new generation's first block publishes it.
  ++generation_;
  claim_.store(ClaimWord(generation_, kClosed));
  produce_ = produce;
  const int itemsPerBlock = blockValues_ / valuesPerItem;
  const int blocks = count / itemsPerBlock + (count % itemsPerBlock != 0 ? 1 : 0);
  count_.store(count, std::memory_order_relaxed);
  itemsPerBlock_.store(itemsPerBlock, std::memory_order_relaxed);
  blocks_.store(blocks);
  consumed_.store(0);
  for (int i = 0; i < buffers_; ++i) readyBlock_[i].store(-1, std::memory_order_relaxed);
  claim_.store(ClaimWord(generation_, 0));
  Signal();

  double* const own = Buffer(buffers_);
  for (int next = 0; next < blocks; ++next) {
    // Block `next` comes from its ring buffer once a member has written it.
    // Until then the calling thread writes it into its own buffer if no one
    // has claimed it, or else claims and writes blocks ahead; when it can
    // claim none (all claimed, or their buffers busy) it writes `next` into
    // its own buffer although a worker is on it.
    const int buffer = next % buffers_;
    const double* values = nullptr;
    while (values == nullptr) {
      if (readyBlock_[buffer].load() == next) {
        values = Buffer(buffer);
      } else if (TryClaimNext(next)) {
        Produce(next, own);
        values = own;
      } else if (const int ahead = TryClaimAhead(); ahead >= 0) {
        ProduceInRing(ahead);
      } else {
        Produce(next, own);
        values = own;
      }
    }
    const int begin = next * itemsPerBlock;
    consume.call(consume.fn, begin, std::min(count, begin + itemsPerBlock), values);
    consumed_.store(next + 1);
    Signal();  // the buffer may be free for block next + buffers_
  }
  // A worker may still be writing a block that the calling thread wrote
  // itself; its producer reads the loop's data, so the loop waits for it.
  for (int round = 0; round < kIdleSpins && writers_.load() != 0; ++round) Spin(round);
  if (writers_.load() != 0) {
    std::unique_lock<std::mutex> lock(sleepMutex_);
    callerSleeping_.store(true);
    while (writers_.load() != 0) wakeCaller_.wait(lock);
    callerSleeping_.store(false);
  }
}

}  // namespace declfit
