#include "parallel/worker_team.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <new>

namespace declfit {

namespace {

// Pause instructions that an idle worker spins for before it sleeps: about
// 0.1 to 0.5 ms.
constexpr int kIdleSpins = 4096;

// A hint to the processor that this is a spin-wait loop.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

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
  const auto ringSize = static_cast<std::size_t>(buffers_);
  values_.reset(new (std::nothrow) double[(ringSize + 1) * static_cast<std::size_t>(blockValues_)]);
  readyBlock_.reset(new (std::nothrow) int[ringSize]);
  writing_.reset(new (std::nothrow) bool[ringSize]);
  threads_.reset(new (std::nothrow) std::thread[static_cast<std::size_t>(size_ - 1)]);
  bool ready = values_ && readyBlock_ && writing_ && threads_;
  if (ready) {
    std::fill_n(readyBlock_.get(), buffers_, -1);
    std::fill_n(writing_.get(), buffers_, false);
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
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    ++progress_;
  }
  workAvailable_.notify_all();
  for (int i = 0; i < threadsStarted_; ++i) threads_[i].join();
  threadsStarted_ = 0;
}

void WorkerTeam::WorkerBody(WorkerTeam* team) { team->WorkerLoop(); }

void WorkerTeam::WorkerLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    const int block = ClaimBlock();
    if (block >= 0) {
      ProduceInRing(block, lock);
      continue;
    }
    // Nothing to claim: watch for a change (a block combined, a new loop)
    // for a while before sleeping. Sleeping and being woken are system calls
    // and context switches, which cost as much as a block of the cheaper
    // curves; the next loop of a fit usually starts within microseconds.
    const unsigned seen = progress_.load(std::memory_order_relaxed);
    lock.unlock();
    for (int spin = 0; spin < kIdleSpins && progress_.load(std::memory_order_relaxed) == seen; ++spin) {
      CpuRelax();
    }
    lock.lock();
    if (progress_.load(std::memory_order_relaxed) == seen && !stopping_) {
      ++idleWorkers_;
      workAvailable_.wait(lock);
      --idleWorkers_;
    }
  }
}

bool WorkerTeam::CanClaim() const {
  const int block = nextBlock_;
  return block < blocks_ && block < consumed_ + buffers_ && !writing_[block % buffers_];
}

void WorkerTeam::WakeWorkerIfUseful() {
  // A wake-up is a system call and a context switch: worth it only when a
  // sleeping worker would find a block to claim. Spinning workers see
  // progress_ change.
  ++progress_;
  if (idleWorkers_ > 0 && CanClaim()) workAvailable_.notify_one();
}

double* WorkerTeam::RingBuffer(int buffer) const {
  return values_.get() + static_cast<std::ptrdiff_t>(buffer) * blockValues_;
}

int WorkerTeam::ClaimBlock() {
  if (!CanClaim()) return -1;
  const int block = nextBlock_;
  ++nextBlock_;
  writing_[block % buffers_] = true;
  ++writers_;
  return block;
}

void WorkerTeam::Produce(int block, double* values, std::unique_lock<std::mutex>& lock) {
  // The loop's description changes only between loops, and a loop ends only
  // when no block of it is being written: it is read with the lock held and
  // used without it.
  const ProduceFn produce = produce_;
  const int begin = block * itemsPerBlock_;
  const int end = std::min(count_, begin + itemsPerBlock_);
  lock.unlock();
  produce.call(produce.fn, begin, end, values);
  lock.lock();
}

void WorkerTeam::ProduceInRing(int block, std::unique_lock<std::mutex>& lock) {
  const int buffer = block % buffers_;
  Produce(block, RingBuffer(buffer), lock);
  writing_[buffer] = false;
  --writers_;
  if (block >= consumed_) {
    readyBlock_[buffer] = block;
  } else {
    // The calling thread computed this block itself and has combined it:
    // the values are dropped, and the buffer is free for its next block.
    WakeWorkerIfUseful();
  }
  if (writers_ == 0) writersDone_.notify_one();
}

void WorkerTeam::RunBlocks(int count, int valuesPerItem, ProduceFn produce, ConsumeFn consume) {
  std::unique_lock<std::mutex> lock(mutex_);
  produce_ = produce;
  count_ = count;
  itemsPerBlock_ = blockValues_ / valuesPerItem;
  blocks_ = count / itemsPerBlock_ + (count % itemsPerBlock_ != 0 ? 1 : 0);
  nextBlock_ = 0;
  consumed_ = 0;
  ++progress_;
  if (idleWorkers_ > 0) workAvailable_.notify_all();

  double* const own = RingBuffer(buffers_);
  for (int next = 0; next < blocks_; ++next) {
    // Block `next` comes from its ring buffer once a worker has written it.
    // Until then the calling thread claims and writes blocks ahead; when it
    // can claim none (all claimed, or their buffers busy) it writes `next`
    // into its own buffer, whether no one has claimed it yet or a worker is
    // still on it.
    const int buffer = next % buffers_;
    const double* values = nullptr;
    while (values == nullptr) {
      if (readyBlock_[buffer] == next) {
        values = RingBuffer(buffer);
      } else if (nextBlock_ != next && ClaimBlock() >= 0) {
        ProduceInRing(nextBlock_ - 1, lock);
      } else {
        if (nextBlock_ == next) ++nextBlock_;
        Produce(next, own, lock);
        values = own;
      }
    }
    const int begin = next * itemsPerBlock_;
    const int end = std::min(count_, begin + itemsPerBlock_);
    lock.unlock();
    consume.call(consume.fn, begin, end, values);
    lock.lock();
    if (readyBlock_[buffer] == next) readyBlock_[buffer] = -1;
    consumed_ = next + 1;
    WakeWorkerIfUseful();  // the buffer may be free for block next + buffers_
  }
  // A worker may still be writing a block that the calling thread computed
  // itself; its producer reads the loop's data, so the loop waits for it.
  writersDone_.wait(lock, [this] { return writers_ == 0; });
}

}  // namespace declfit
