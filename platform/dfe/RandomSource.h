// Pseudo-random numbers that a test can fix: the component holds one and hands it to whoever
// needs a number (the event identifier's sequence), so there is no global generator.
#pragma once
#include <cstdint>
#include <random>

namespace dfe {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    /// A number in 0 .. limite - 1 (0 when limite <= 1).
    virtual int next(int limite) = 0;
};

/// Mersenne twister; the same seed gives the same series.
class SeededRandom final : public RandomSource {
public:
    /// Seeded from the system's entropy source.
    SeededRandom() : m_engine(std::random_device{}()) {}
    explicit SeededRandom(std::uint32_t seed) : m_engine(seed) {}
    int next(int limite) override
    {
        if (limite <= 1)
            return 0;
        return std::uniform_int_distribution<int>(0, limite - 1)(m_engine);
    }

private:
    std::mt19937 m_engine;
};

/// Always the same number (kept inside the limit), for tests.
class FixedRandom final : public RandomSource {
public:
    explicit FixedRandom(int value) : m_value(value) {}
    int next(int limite) override
    {
        if (limite <= 1)
            return 0;
        return m_value < 0 ? 0 : m_value % limite;
    }
    void set(int value) { m_value = value; }

private:
    int m_value;
};

} // namespace dfe
