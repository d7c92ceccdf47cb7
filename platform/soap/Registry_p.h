#pragma once
// The registration log both registries write: the current unit and every call made.
#include <mutex>
#include <string>
#include <vector>

#include "platform/soap/RemClassRegistry.h"

namespace soap::detail {

struct RegistrationLog {
    std::mutex mutex;
    std::string currentUnit;
    std::vector<RegistrationCall> calls;
};

RegistrationLog& registrationLog();
/// Records a call under the current unit and returns that unit.
std::string logCall(std::string call, std::vector<std::string> arguments);
std::string marksText(Marks marks);

} // namespace soap::detail
