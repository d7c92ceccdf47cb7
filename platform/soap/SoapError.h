#pragma once
// Failures of the SOAP run time: one general kind, and the peer's Fault with its code and text.
#include <string>

#include "platform/core/Errors.h"

namespace soap {

/// Any failure of registration, writing, reading or transport.
class Error : public core::Error {
public:
    using core::Error::Error;
};

/// A SOAP Fault that the peer answered.
class Fault : public Error {
public:
    Fault(std::string code, std::string text, std::string detail)
        : Error(text.empty() ? code : text), m_code(std::move(code)), m_text(std::move(text)),
          m_detail(std::move(detail))
    {
    }
    const std::string& faultCode() const noexcept { return m_code; }
    const std::string& faultString() const noexcept { return m_text; }
    /// Text content of the detail element (empty when none came).
    const std::string& detail() const noexcept { return m_detail; }

private:
    std::string m_code;
    std::string m_text;
    std::string m_detail;
};

} // namespace soap
