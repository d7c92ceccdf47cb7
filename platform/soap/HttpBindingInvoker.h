#pragma once
// Calls an operation of a service's plain HTTP binding (registered like an interface, without
// the document option): the parameters go as form fields to the endpoint + "/" + operation, and
// the answer is a plain XML document whose root element is the result.
#include <string>
#include <vector>

#include "platform/soap/SoapInvoker.h"

namespace soap {

class HttpBindingInvoker {
public:
    enum Method { Get, Post };

    /// Throws soap::Error when the interface is not registered.
    HttpBindingInvoker(const InterfaceInfo& iface, ISoapTransport& transport, Method method);

    /// Calls the operation; `args` hold one std::string per parameter (every parameter of a plain
    /// HTTP binding is text), `slots.result` the result's storage. A GET call raises before
    /// anything is sent: its fields, the service login among them, would travel in the URL. An
    /// HTTP status other than 200 raises soap::Error.
    void invoke(const std::string& operation, const std::vector<const void*>& args, AnswerSlots& slots);

    const InterfaceRegistration& registration() const { return *m_iface; }
    ReadLimits& limits() { return m_limits; }

    /// The form body of the fields (UTF-8, application/x-www-form-urlencoded).
    static std::string formBody(const OperationInfo& op, const std::vector<const void*>& args);

private:
    const InterfaceRegistration* m_iface;
    ISoapTransport& m_transport;
    Method m_method;
    ReadLimits m_limits;
};

} // namespace soap
