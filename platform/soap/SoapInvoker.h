#pragma once
// Calls an operation of a registered interface: writes the request, hands it with its SOAP
// action and content type to a transport, and reads the answer into new objects the caller owns.
#include <memory>
#include <string>
#include <vector>

#include "platform/soap/SoapMessage.h"

namespace soap {

/// One HTTP exchange as the invoker hands it over.
struct SoapRequest {
    std::string soapAction; ///< without quotes (empty: the empty action "")
    std::string contentType; ///< "text/xml; charset=<encoding>"
    std::string body;
    std::string path; ///< appended to the endpoint (a plain HTTP binding: "/" + operation)
    bool soapActionHeader = true; ///< false: no SOAPAction header at all (plain HTTP bindings)
};

struct SoapResponse {
    int status = 0;
    std::string body;
};

/// Where messages go. Throws soap::Error when no answer came.
class ISoapTransport {
public:
    virtual ~ISoapTransport() = default;
    virtual SoapResponse exchange(const SoapRequest& request) = 0;
};

/// The real transport: HTTPS POST to the caller's endpoint, server certificate verified.
class HttpsTransport : public ISoapTransport {
public:
    struct Options {
        std::string endpoint; ///< "https://..."; anything else is refused
        int timeoutMs = 30000;
        std::string extraCaFile; ///< PEM bundle trusted beside the system store
    };
    explicit HttpsTransport(Options options);
    SoapResponse exchange(const SoapRequest& request) override;

private:
    Options m_options;
};

class SoapInvoker {
public:
    /// Throws soap::Error when the interface is not registered.
    SoapInvoker(const InterfaceInfo& iface, ISoapTransport& transport);

    /// Headers sent with every request (borrowed; the caller keeps them alive).
    void setRequestHeaders(std::vector<const TSOAPHeader*> headers) { m_headers = std::move(headers); }
    /// The headers of the last answer (owned by the invoker until taken).
    std::vector<std::unique_ptr<TSOAPHeader>>& answerHeaders() { return m_answerHeaders; }

    /// Calls the operation. `args` as writeRequest takes them; `slots` as readAnswer fills them.
    /// A Fault raises soap::Fault with its code and text; an HTTP failure without a Fault raises
    /// soap::Error with the status.
    void invoke(const std::string& operation, const std::vector<const void*>& args, AnswerSlots& slots);

    const InterfaceRegistration& registration() const { return *m_iface; }
    const OperationInfo& operation(const std::string& name) const;
    ReadLimits& limits() { return m_limits; }

private:
    const InterfaceRegistration* m_iface;
    ISoapTransport& m_transport;
    std::vector<const TSOAPHeader*> m_headers;
    std::vector<std::unique_ptr<TSOAPHeader>> m_answerHeaders;
    ReadLimits m_limits;
};

} // namespace soap
