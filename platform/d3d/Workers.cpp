// The rasteriser's thread pool: workers sleep on a condition variable between jobs and take
// items from a shared counter; the caller takes items too, then waits until every item is done
// and every worker has left the job, so no worker ever runs into the next one.
#include "d3d/Workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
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
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    int threads() const { return static_cast<int>(threads_.size()) + 1; }

    void run(int count, void (*job)(void*, int), void* context)
    {
        {
            std::lock_guard lock(mutex_);
            job_ = job;
            context_ = context;
            count_ = count;
            next_.store(0);
            done_.store(0);
            ++generation_;
        }
        wake_.notify_all();
        take();
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return done_.load() == count_ && busy_ == 0; });
    }

private:
    void take()
    {
        for (;;) {
            int item = next_.fetch_add(1);
            if (item >= count_)
                return;
            job_(context_, item);
            done_.fetch_add(1);
        }
    }

    void work()
    {
        unsigned seen = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return generation_ != seen; });
                seen = generation_;
                if (stopping_)
                    return;
                ++busy_;
            }
            take();
            std::lock_guard lock(mutex_);
            --busy_;
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::vector<std::thread> threads_;
    unsigned generation_ = 0;
    int busy_ = 0;
    bool stopping_ = false;
    void (*job_)(void*, int) = nullptr;
    void* context_ = nullptr;
    int count_ = 0;
    std::atomic<int> next_{0}, done_{0};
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
