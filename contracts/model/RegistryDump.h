#pragma once
// What the contracts-registry tool prints: every registration call, and the request of an
// operation filled with the round-trip sample values, secrets masked.
#include <ostream>
#include <string>

namespace contracts {

/// One tab-separated line per registration call: unit, call, then its arguments.
void writeRegistrationLines(std::ostream& out);

struct SampleRequest {
    std::string soapAction;
    std::string message;
};

/// The request of an operation with sample values (headers included), credentials as "****".
/// Throws soap::Error for an unknown interface or operation.
SampleRequest sampleRequest(const std::string& interfaceName, const std::string& operation);

} // namespace contracts
