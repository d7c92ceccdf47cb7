// The DFe platform's exception: failures of the component base, the configuration and the
// web-service requests, carrying the Portuguese message unchanged.
#pragma once
#include "platform/core/Errors.h"

namespace dfe {

class EDFeException : public core::Error {
public:
    using core::Error::Error;
};

} // namespace dfe
