#pragma once
// The message a call fails with, so a test can compare the texts users see.
#include <functional>
#include <string>

#include "platform/core/Errors.h"

namespace testing_support {

/// The failure's message, or "(no error)" when the call goes through.
inline std::string messageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const core::Error& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace testing_support
