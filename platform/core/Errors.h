#pragma once
#include <stdexcept>
#include <string>

namespace core {

/// Base of every failure the system raises: a user message (in Portuguese, the users' language)
/// and, apart, the raw technical text the error dialog offers for copying.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, std::string technical = {})
        : std::runtime_error(message), m_technical(technical.empty() ? message : std::move(technical))
    {
    }
    /// The raw text behind the message (the message itself when none was given).
    const std::string& technical() const noexcept { return m_technical; }

private:
    std::string m_technical;
};

/// The platform's silent abort: ends a handler without any dialog. The UI guard swallows it.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

} // namespace core
