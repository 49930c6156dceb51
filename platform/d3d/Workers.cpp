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
            workerThreads.emplace_back([this] { work(); });
    }

    ~Pool()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            ++lastGeneration;
            publishedGeneration.store(lastGeneration);
        }
        wake.notify_all();
        for (std::thread& t : workerThreads)
            t.join();
    }

    int threads() const { return static_cast<int>(workerThreads.size()) + 1; }

    void run(int count, void (*job)(void*, int), void* context)
    {
        bool sleeping;
        uint32_t generation;
        {
            std::lock_guard lock(mutex);
            generation = ++lastGeneration;
            // The ticket names the job, so a worker still leaving the previous one never takes
            // an item of this one. It changes first: a worker that saw the previous ticket and
            // then this job's count cannot claim with it any more.
            nextTicket.store(static_cast<uint64_t>(generation) << 32);
            currentJob.store(job);
            jobContext.store(context);
            itemCount.store(count);
            itemsDone.store(0);
            publishedGeneration.store(generation);
            sleeping = sleepers > 0;
        }
        if (sleeping)
            wake.notify_all();
        take(generation);
        for (int spin = 0; itemsDone.load() != count; ++spin) {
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
            uint64_t ticket = nextTicket.load();
            if ((ticket >> 32) != generation)
                return;
            int item = static_cast<int>(ticket & 0xFFFFFFFFu);
            if (item >= itemCount.load())
                return;
            if (!nextTicket.compare_exchange_weak(ticket, ticket + 1))
                continue;
            currentJob.load()(jobContext.load(), item);
            itemsDone.fetch_add(1);
        }
    }

    void work()
    {
        uint32_t seen = 0;
        for (;;) {
            // A draw's stages follow each other within microseconds: look for the next job a
            // little while before sleeping, so that the caller need not wake anyone.
            auto until = std::chrono::steady_clock::now() + spinTime;
            for (int spin = 0; publishedGeneration.load() == seen; ++spin) {
                pause();
                if ((spin & 63) == 0 && std::chrono::steady_clock::now() > until)
                    break;
            }
            {
                std::unique_lock lock(mutex);
                ++sleepers;
                wake.wait(lock, [&] { return lastGeneration != seen; });
                --sleepers;
                seen = lastGeneration;
                if (stopping)
                    return;
            }
            take(seen);
        }
    }

    static constexpr auto spinTime = std::chrono::microseconds(50);
    static constexpr int yieldAfter = 1000;
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::thread> workerThreads;
    uint32_t lastGeneration = 0;
    int sleepers = 0;
    bool stopping = false;
    std::atomic<void (*)(void*, int)> currentJob{nullptr};
    std::atomic<void*> jobContext{nullptr};
    std::atomic<int> itemCount{0}, itemsDone{0};
    std::atomic<uint32_t> publishedGeneration{0};
    std::atomic<uint64_t> nextTicket{0};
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
