// Work shared out over threads: a pool of workers kept for the program,
// woken for each job and taking runs of its items until none are left.
// What a run does is the caller's (tables.cpp, analyze.cpp, cards.cpp).
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "odds/odds.h"

namespace {

struct Job {
  OddsRunFunction fn;
  void* context;
  uint64_t items;
  uint64_t run;
  int threads;
  std::atomic<uint64_t> next{0};
};

// The job on offer is read, and taken part in, under the lock; the caller
// waits until no worker is still inside it.  A worker woken too late for a
// job finds none and sleeps on.
struct Pool {
  std::mutex one_job;  // held by odds_share_runs throughout
  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable idle;
  Job* job = nullptr;
  uint64_t generation = 0;
  int busy = 0;
  int stop = 0;
  std::vector<std::thread> workers;
  ~Pool() {
    {
      std::lock_guard<std::mutex> hold(lock);
      stop = 1;
    }
    wake.notify_all();
    for (std::thread& t : workers) t.join();
  }
};
Pool pool;

void take_runs(Job* job, int worker) {
  for (;;) {
    uint64_t first = job->next.fetch_add(job->run);
    if (first >= job->items) return;
    uint64_t end =
        job->items - first > job->run ? first + job->run : job->items;
    job->fn(job->context, worker, first, end);
  }
}

void work_loop(int worker) {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> hold(pool.lock);
  for (;;) {
    pool.wake.wait(hold, [&] {
      return pool.stop || (pool.job && pool.generation != seen);
    });
    if (pool.stop) return;
    seen = pool.generation;
    Job* job = pool.job;
    if (worker >= job->threads) continue;
    ++pool.busy;
    hold.unlock();
    take_runs(job, worker);
    hold.lock();
    if (--pool.busy == 0) pool.idle.notify_all();
  }
}

}  // namespace

void odds_share_runs(int threads, uint64_t items, uint64_t run,
                     OddsRunFunction fn, void* context) {
  if (run < 1) run = 1;
  if (threads <= 1 || items <= run) {
    fn(context, 0, 0, items);
    return;
  }
  std::lock_guard<std::mutex> alone(pool.one_job);
  Job job;
  job.fn = fn;
  job.context = context;
  job.items = items;
  job.run = run;
  job.threads = threads;
  {
    std::lock_guard<std::mutex> hold(pool.lock);
    while (static_cast<int>(pool.workers.size()) < threads - 1) {
      int worker = static_cast<int>(pool.workers.size()) + 1;
      pool.workers.emplace_back(work_loop, worker);
    }
    pool.job = &job;
    ++pool.generation;
  }
  pool.wake.notify_all();
  take_runs(&job, 0);
  std::unique_lock<std::mutex> hold(pool.lock);
  pool.idle.wait(hold, [] { return pool.busy == 0; });
  pool.job = nullptr;
}
