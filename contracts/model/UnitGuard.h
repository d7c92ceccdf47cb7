#pragma once
// The once-only guard of a contract unit's registration: the first initialize registers, later
// ones only count; finalize only steps the count back (nothing is ever unregistered).
#include <atomic>

namespace contracts {

class UnitGuard {
public:
    /// True for the call that must register.
    bool enter() { return m_count.fetch_add(1) == 0; }
    void leave()
    {
        if (m_count.load() > 0)
            m_count.fetch_sub(1);
    }
    int count() const { return m_count.load(); }

private:
    std::atomic<int> m_count{0};
};

} // namespace contracts
