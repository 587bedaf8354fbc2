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

// The processors that this process may run on (sched_getaffinity); 1 when
// that cannot be told.
int AvailableProcessors();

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
  // Claims the next block of the loop for its ring buffer when that buffer
  // is free: the block, or -1.
  int TryClaimAhead();
  // Claims block `next` if no one has: whether it did.
  bool TryClaimNext(int next);
  void Produce(int block, double* values) const;
  // Takes a claimed block's ring buffer, produces the block into it and
  // marks it ready, unless the calling thread has combined it meanwhile.
  void ProduceInRing(int block);
  double* Buffer(int buffer) const;
  // Tells idle workers that something may have become claimable.
  void Signal();
  // A member is done with its claim: wakes the calling thread if it waits
  // for the last one.
  void WriterDone();
  void StopWorkers();

  int size_;
  int blockValues_;
  ThreadLauncher launch_;
  bool started_ = false;
  bool parallel_ = false;
  int buffers_ = 0;                     // ring buffers: 4 * size_ once started
  std::unique_ptr<double[]> values_;    // buffers_ + 1 buffers; the last is the
                                        // calling thread's own
  std::unique_ptr<std::thread[]> threads_;
  int threadsStarted_ = 0;

  // The loop in progress. The calling thread writes its description only
  // while no worker holds a block of the previous loop (writers_ is 0), then
  // publishes it with a new generation in claim_; a worker reads it after a
  // claim of that generation has succeeded.
  ProduceFn produce_{};
  std::atomic<int> count_{0};
  std::atomic<int> itemsPerBlock_{1};
  std::atomic<int> blocks_{0};
  // The generation of the loop (high 32 bits) and the next block to claim
  // (low 32 bits): a claim is a compare-and-swap, which fails for a block of
  // a loop that has ended.
  std::atomic<unsigned long long> claim_{0};
  unsigned generation_ = 0;              // the calling thread's count of loops
  std::atomic<int> consumed_{0};         // blocks combined
  // Members that hold a claim, or are about to try one: the calling thread
  // ends a loop only when there are none.
  std::atomic<int> writers_{0};
  // Per ring buffer: the block ready in it (-1: none), and whether a member
  // holds it. Block b goes to buffer b % buffers_, and may be claimed once
  // block b - buffers_ has been combined; its member then takes the buffer
  // when no late member of an earlier block holds it.
  std::unique_ptr<std::atomic<int>[]> readyBlock_;
  std::unique_ptr<std::atomic<bool>[]> writing_;
  // Changed whenever a block may have become claimable: what idle workers
  // watch, spinning for a while and then asleep.
  std::atomic<unsigned> progress_{0};
  std::atomic<bool> stopping_{false};
  // Sleeping, after the spin: idle workers until progress_ changes, the
  // calling thread at the end of a loop until writers_ is 0.
  std::mutex sleepMutex_;
  std::condition_variable wakeWorkers_;
  std::condition_variable wakeCaller_;
  std::atomic<int> sleepingWorkers_{0};
  std::atomic<bool> callerSleeping_{false};
};

}  // namespace declfit
