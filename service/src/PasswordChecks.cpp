/*
 * Runs password checks on a fixed pool of threads fed by one mutex-guarded queue. verify() wraps
 * each check in a packaged_task, enqueues it unless the queue is full, wakes one worker and blocks
 * on the future until a worker has run it. The destructor sets m_stop under the lock, wakes every
 * worker and joins them.
 */
#include "PasswordChecks.h"

#include "Crypto.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <future>

namespace korvana::service {

PasswordChecks::PasswordChecks(int workers, size_t maxQueued)
    : m_maxQueued(maxQueued)
{
    // std::max keeps at least one worker, so a count of 0 or less still runs checks instead of
    // leaving verify() waiting forever.
    for (int i = 0; i < std::max(1, workers); ++i)
        m_workers.emplace_back([this] { work(); });
}

PasswordChecks::~PasswordChecks()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread &t : m_workers)
        t.join();
}

void PasswordChecks::work()
{
    // Lower priority for this thread only (a no-op where not allowed).
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            // The queue is empty here only once m_stop is set, so workers finish every queued
            // check before they exit.
            if (m_queue.empty())
                return;
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        task();
    }
}

std::optional<bool> PasswordChecks::verify(const std::string &hash, const std::string &password)
{
    auto job = std::make_shared<std::packaged_task<bool()>>(
        [hash, password] { return crypto::verifyPassword(hash, password); });
    std::future<bool> result = job->get_future();
    {
        std::lock_guard lock(m_mutex);
        // Only checks not yet taken by a worker count toward the limit; running ones do not.
        if (m_queue.size() >= m_maxQueued)
            return std::nullopt;
        // The shared_ptr lets a copyable std::function hold the move-only packaged_task.
        m_queue.emplace_back([job] { (*job)(); });
    }
    m_wake.notify_one();
    return result.get();
}

} // namespace korvana::service
