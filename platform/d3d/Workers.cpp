// The rasteriser's thread pool: workers look out for a job for a few microseconds, then sleep on
// a condition variable; they take items through a ticket that names the job, so a worker late
// to one job never takes an item of the next; the caller takes items too, then waits until
// every item is done.
#include "d3d/Workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::d3d {
namespace {

int settingThreads()
{
    static const int threads = [] {
        if (const char* text = std::getenv("TORVIK_RENDER_THREADS")) {
            int wanted = std::atoi(text);
            if (wanted >= 1)
                return std::min(wanted, 256);
        }
        return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }();
    return threads;
}

class Pool {
public:
    explicit Pool(int threads)
    {
        for (int i = 1; i < threads; ++i)
            threads_.emplace_back([this] { work(); });
    }

    ~Pool()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            ++generation_;
            published_.store(generation_);
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    int threads() const { return static_cast<int>(threads_.size()) + 1; }

    void run(int count, void (*job)(void*, int), void* context)
    {
        bool sleeping;
        uint32_t generation;
        {
            std::lock_guard lock(mutex_);
            generation = ++generation_;
            // The ticket names the job, so a worker still leaving the previous one never takes
            // an item of this one. It changes first: a worker that saw the previous ticket and
            // then this job's count cannot claim with it any more.
            ticket_.store(static_cast<uint64_t>(generation) << 32);
            job_.store(job);
            context_.store(context);
            count_.store(count);
            done_.store(0);
            published_.store(generation);
            sleeping = sleepers_ > 0;
        }
        if (sleeping)
            wake_.notify_all();
        take(generation);
        for (int spin = 0; done_.load() != count; ++spin) {
            // A worker that lost its processor needs it back to finish its item.
            if (spin < yieldAfter)
                pause();
            else
                std::this_thread::yield();
        }
    }

private:
    static void pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    void take(uint32_t generation)
    {
        for (;;) {
            uint64_t ticket = ticket_.load();
            if ((ticket >> 32) != generation)
                return;
            int item = static_cast<int>(ticket & 0xFFFFFFFFu);
            if (item >= count_.load())
                return;
            if (!ticket_.compare_exchange_weak(ticket, ticket + 1))
                continue;
            job_.load()(context_.load(), item);
            done_.fetch_add(1);
        }
    }

    void work()
    {
        uint32_t seen = 0;
        for (;;) {
            // A draw's stages follow each other within microseconds: look for the next job a
            // little while before sleeping, so that the caller need not wake anyone.
            auto until = std::chrono::steady_clock::now() + spinTime;
            for (int spin = 0; published_.load() == seen; ++spin) {
                pause();
                if ((spin & 63) == 0 && std::chrono::steady_clock::now() > until)
                    break;
            }
            {
                std::unique_lock lock(mutex_);
                ++sleepers_;
                wake_.wait(lock, [&] { return generation_ != seen; });
                --sleepers_;
                seen = generation_;
                if (stopping_)
                    return;
            }
            take(seen);
        }
    }

    static constexpr auto spinTime = std::chrono::microseconds(50);
    static constexpr int yieldAfter = 1000;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::thread> threads_;
    uint32_t generation_ = 0;
    int sleepers_ = 0;
    bool stopping_ = false;
    std::atomic<void (*)(void*, int)> job_{nullptr};
    std::atomic<void*> context_{nullptr};
    std::atomic<int> count_{0}, done_{0};
    std::atomic<uint32_t> published_{0};
    std::atomic<uint64_t> ticket_{0};
};

std::mutex poolMutex;
int overrideThreads = 0;
std::unique_ptr<Pool> pool;

int wantedThreads() { return overrideThreads ? overrideThreads : settingThreads(); }

}  // namespace

int renderThreads()
{
    std::lock_guard lock(poolMutex);
    return wantedThreads();
}

void setRenderThreads(int threads)
{
    std::lock_guard lock(poolMutex);
    overrideThreads = std::clamp(threads, 0, 256);
}

void runParallel(int count, void (*job)(void* context, int item), void* context)
{
    std::unique_lock lock(poolMutex);
    int threads = wantedThreads();
    if (threads <= 1 || count <= 1) {
        lock.unlock();
        for (int i = 0; i < count; ++i)
            job(context, i);
        return;
    }
    if (!pool || pool->threads() != threads)
        pool = std::make_unique<Pool>(threads);
    pool->run(count, job, context);
}

}  // namespace platform::d3d
