// A team of threads for a loop whose items are computed independently but
// combined in item order.
//
// The items 0 .. count-1 are cut into blocks of consecutive items. Every
// member of the team (the calling thread and size - 1 worker threads)
// computes whole blocks, each into a buffer, in whatever order the blocks are
// claimed; the calling thread alone combines them, block after block in
// ascending order. A loop whose combining step depends on the order of the
// items therefore gives the same result, to the bit, for every team size:
// the threads decide when an item's values are computed, never what they are
// nor the order in which they are combined.
//
// The calling thread never waits for a block in the middle of a loop: when
// the next block to combine is not ready and it can claim no other, it
// computes that block itself, into a buffer of its own, and the worker's
// copy is dropped when it comes. A worker that the system has descheduled
// therefore delays the loop by one block at most, and only its end, where
// the calling thread waits for the blocks still being written (their
// producer reads the loop's data).
//
// The team owns its threads and its buffers, and gets both when it starts:
// 4 * size + 1 block buffers of blockValues doubles each, and size - 1
// threads, started once and joined by the destructor. A team that cannot get
// them runs nothing in parallel: Start() returns false, and the caller takes
// its serial path.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace declfit {

// Doubles per block buffer: 32 KiB.
inline constexpr int kBlockValues = 4096;

class WorkerTeam {
 public:
  // Starts `thread` running body(team); false when no thread can be created.
  // The team calls it size - 1 times, from Start().
  using ThreadLauncher = bool (*)(std::thread& thread, void (*body)(WorkerTeam*),
                                  WorkerTeam* team);
  // std::thread; false when its constructor throws (no thread could be made).
  static bool LaunchThread(std::thread& thread, void (*body)(WorkerTeam*), WorkerTeam* team);

  // A team of `size` members (the calling thread counts as one); 1 or less
  // is the calling thread alone. Nothing is allocated or started here.
  // blockValues (at least 1) is the size of a block buffer in doubles;
  // `launch` starts the worker threads (a test passes one that fails).
  explicit WorkerTeam(int size, int blockValues = kBlockValues,
                      ThreadLauncher launch = LaunchThread);
  ~WorkerTeam();
  WorkerTeam(const WorkerTeam&) = delete;
  WorkerTeam& operator=(const WorkerTeam&) = delete;

  // On the first call, allocates the buffers and starts the worker threads;
  // if any of them cannot be had, joins the threads already started and
  // releases everything. Returns true when the team runs in parallel: more
  // than one member, and everything was had. Called by the owner's thread.
  bool Start();

  // The members that run a loop: 1 before Start(), after a failed Start()
  // and for a team of one.
  int Running() const { return parallel_ ? size_ : 1; }

  // Runs a loop over the items 0 .. count-1 (count >= 0), each with
  // valuesPerItem doubles (1 <= valuesPerItem <= blockValues), in blocks of
  // blockValues / valuesPerItem items. Requires Start() to have returned
  // true; called by the owner's thread, which returns when every block has
  // been combined.
  //  - produce(begin, end, values) writes the values of items begin .. end-1
  //    to values[0 .. (end - begin) * valuesPerItem - 1]. It is called on
  //    any member, concurrently with itself: it must read only what does not
  //    change during the loop, and write only `values`.
  //  - consume(begin, end, values) reads those values. It is called on the
  //    calling thread only, once per block, in ascending order of begin.
  template <class Produce, class Consume>
  void ForEachBlockInOrder(int count, int valuesPerItem, const Produce& produce,
                           Consume&& consume) {
    using ConsumeType = std::remove_reference_t<Consume>;
    RunBlocks(count, valuesPerItem,
              {[](const void* fn, int begin, int end, double* values) {
                 (*static_cast<const Produce*>(fn))(begin, end, values);
               },
               &produce},
              {[](void* fn, int begin, int end, const double* values) {
                 (*static_cast<ConsumeType*>(fn))(begin, end, values);
               },
               &consume});
  }

 private:
  struct ProduceFn {
    void (*call)(const void* fn, int begin, int end, double* values);
    const void* fn;
  };
  struct ConsumeFn {
    void (*call)(void* fn, int begin, int end, const double* values);
    void* fn;
  };

  static void WorkerBody(WorkerTeam* team);
  void WorkerLoop();
  void RunBlocks(int count, int valuesPerItem, ProduceFn produce, ConsumeFn consume);
  // With the lock held: whether the next block can be claimed (there is one,
  // and its ring buffer is free); claims it, or returns -1.
  bool CanClaim() const;
  int ClaimBlock();
  // With the lock held: wakes an idle worker if there is a block to claim.
  void WakeWorkerIfUseful();
  // With the lock held: produces `block` into `values` with the lock
  // released.
  void Produce(int block, double* values, std::unique_lock<std::mutex>& lock);
  // With the lock held: produces a claimed block into its ring buffer, then
  // marks it ready if it is still wanted.
  void ProduceInRing(int block, std::unique_lock<std::mutex>& lock);
  double* RingBuffer(int buffer) const;
  void StopWorkers();

  int size_;
  int blockValues_;
  ThreadLauncher launch_;
  bool started_ = false;
  bool parallel_ = false;
  int buffers_ = 0;                       // ring buffers: 4 * size_ once started
  std::unique_ptr<double[]> values_;      // (buffers_ + 1) * blockValues_ doubles; the
                                          // last buffer is the calling thread's own
  std::unique_ptr<std::thread[]> threads_;
  int threadsStarted_ = 0;

  std::mutex mutex_;
  std::condition_variable workAvailable_;  // workers: a block to claim, or stop
  std::condition_variable writersDone_;    // the calling thread: no block being written
  // The loop in progress, and where it stands; guarded by mutex_. Block b
  // goes to ring buffer b % buffers_ and may be claimed once block
  // b - buffers_ has been combined (b < consumed_ + buffers_) and no late
  // worker still writes that buffer.
  ProduceFn produce_{};
  int count_ = 0;
  int itemsPerBlock_ = 1;
  int blocks_ = 0;
  int nextBlock_ = 0;                   // the next block to claim
  int consumed_ = 0;                    // blocks combined
  int writers_ = 0;                     // ring buffers being written
  int idleWorkers_ = 0;                 // workers asleep on workAvailable_
  // Changed (with the lock held) whenever a block may have become claimable:
  // what idle workers spin on before they sleep.
  std::atomic<unsigned> progress_{0};
  std::unique_ptr<int[]> readyBlock_;   // per ring buffer: the block ready in it, or -1
  std::unique_ptr<bool[]> writing_;     // per ring buffer: being written
  bool stopping_ = false;
};

}  // namespace declfit
