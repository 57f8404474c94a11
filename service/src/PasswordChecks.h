#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvana::service {

// Argon2id verifications on a few worker threads of their own. Each one holds its memory (64 MiB)
// until done, so the number running at once bounds the memory however many sign-ins arrive; the
// workers run at a lower scheduling priority, so a burst of sign-ins does not slow other requests.
class PasswordChecks {
public:
    PasswordChecks(int workers, size_t maxQueued);
    ~PasswordChecks();
    PasswordChecks(const PasswordChecks &) = delete;
    PasswordChecks &operator=(const PasswordChecks &) = delete;

    // Whether the password matches the stored hash; nullopt when too many checks are already waiting.
    std::optional<bool> verify(const std::string &hash, const std::string &password);

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    size_t m_maxQueued;
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};

} // namespace korvana::service
