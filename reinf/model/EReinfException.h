// Exception of the EFD-Reinf classes (event generation, signing prerequisites, validation).
#pragma once
#include "platform/core/Errors.h"

namespace reinf {

class EReinfException : public core::Error {
public:
    using core::Error::Error;
};

} // namespace reinf
