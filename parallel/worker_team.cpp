#include "parallel/worker_team.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <new>

namespace declfit {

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

  buffers_ = 2 * size_;
  values_.reset(new (std::nothrow)
                    double[static_cast<std::size_t>(buffers_) * static_cast<std::size_t>(blockValues_)]);
  readyBlock_.reset(new (std::nothrow) int[static_cast<std::size_t>(buffers_)]);
  threads_.reset(new (std::nothrow) std::thread[static_cast<std::size_t>(size_ - 1)]);
  bool ready = values_ && readyBlock_ && threads_;
  if (ready) std::fill_n(readyBlock_.get(), buffers_, -1);
  while (ready && threadsStarted_ < size_ - 1) {
    ready = launch_(threads_[threadsStarted_], &WorkerTeam::WorkerBody, this);
    if (ready) ++threadsStarted_;
  }
  if (!ready) {
    StopWorkers();
    values_.reset();
    readyBlock_.reset();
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
      ProduceBlock(block, lock);
    } else {
      workAvailable_.wait(lock);
    }
  }
}

int WorkerTeam::ClaimBlock() {
  if (nextBlock_ >= blocks_ || nextBlock_ >= consumed_ + buffers_) return -1;
  return nextBlock_++;
}

void WorkerTeam::ProduceBlock(int block, std::unique_lock<std::mutex>& lock) {
  // Everything the block needs is copied while the lock is held: the loop's
  // description changes only between loops, and a loop ends only after this
  // block has been marked ready.
  const ProduceFn produce = produce_;
  const int begin = block * itemsPerBlock_;
  const int end = std::min(count_, begin + itemsPerBlock_);
  const int buffer = block % buffers_;
  double* const values = values_.get() + static_cast<std::ptrdiff_t>(buffer) * blockValues_;
  lock.unlock();
  produce.call(produce.fn, begin, end, values);
  lock.lock();
  readyBlock_[buffer] = block;
  blockReady_.notify_one();
}

void WorkerTeam::RunBlocks(int count, int valuesPerItem, ProduceFn produce, ConsumeFn consume) {
  std::unique_lock<std::mutex> lock(mutex_);
  produce_ = produce;
  count_ = count;
  itemsPerBlock_ = blockValues_ / valuesPerItem;
  blocks_ = count / itemsPerBlock_ + (count % itemsPerBlock_ != 0 ? 1 : 0);
  nextBlock_ = 0;
  consumed_ = 0;
  workAvailable_.notify_all();

  for (int next = 0; next < blocks_; ++next) {
    // Until block `next` is ready, the calling thread produces blocks too.
    const int buffer = next % buffers_;
    while (readyBlock_[buffer] != next) {
      const int block = ClaimBlock();
      if (block >= 0) {
        ProduceBlock(block, lock);
      } else {
        blockReady_.wait(lock);
      }
    }
    const int begin = next * itemsPerBlock_;
    const int end = std::min(count_, begin + itemsPerBlock_);
    const double* const values =
        values_.get() + static_cast<std::ptrdiff_t>(buffer) * blockValues_;
    lock.unlock();
    consume.call(consume.fn, begin, end, values);
    lock.lock();
    readyBlock_[buffer] = -1;
    consumed_ = next + 1;
    workAvailable_.notify_one();  // the buffer is free for block next + buffers_
  }
  // Every block was claimed, produced and combined: no worker holds any part
  // of this loop, and `produce` is not called again.
}

}  // namespace declfit
