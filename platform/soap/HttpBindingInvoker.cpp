/*
 * Sends one operation as a form POST and reads the answer into the caller's slots. The constructor
 * looks the interface up in the registry, invoke finds the operation in it by name, and formBody
 * encodes the arguments. Argument, transport status and reading follow in that order, so a wrong
 * call fails before anything is sent.
 */
#include "platform/soap/HttpBindingInvoker.h"

#include "platform/soap/SoapError.h"

namespace soap {

namespace {

// application/x-www-form-urlencoded: unreserved bytes as they are, blank as "+", the rest %XX.
void encodeField(std::string& out, const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        // Unsigned, since a negative char would index outside `hex` below. The byte 0xC3 gives 12
        // and 3, hence "%C3".
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~') {
            out += ch;
        } else if (c == ' ') {
            // A real "+" takes the branch below and becomes "%2B", so the two stay distinct.
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

} // namespace

HttpBindingInvoker::HttpBindingInvoker(const InterfaceInfo& iface, ISoapTransport& transport, Method method)
    : m_iface(InvRegistry().find(iface)), m_transport(transport), m_method(method)
{
    if (!m_iface)
        throw Error("Interface não registrada: " + std::string(iface.name));
}

std::string HttpBindingInvoker::formBody(const OperationInfo& op, const std::vector<const void*>& args)
{
    if (args.size() != op.paramCount)
        throw Error("Número de argumentos errado para " + std::string(op.name));
    std::string body;
    for (int i = 0; i < op.paramCount; ++i) {
        const ParamInfo& p = op.params[i];
        // Must come before the cast below, which takes the pointer as a std::string without
        // checking.
        if (p.kind != Kind::String)
            throw Error("A ligação HTTP só leva parâmetros de texto: " + std::string(p.name));
        if (i)
            body += '&';
        encodeField(body, p.name);
        body += '=';
        // A null argument still sends its field, with no value: "a b" and null for fields x and y
        // give "x=a+b&y=".
        if (const auto* value = static_cast<const std::string*>(args[static_cast<std::size_t>(i)]))
            encodeField(body, *value);
    }
    return body;
}

void HttpBindingInvoker::invoke(const std::string& name, const std::vector<const void*>& args, AnswerSlots& slots)
{
    const InterfaceInfo& info = *m_iface->info;
    const OperationInfo* op = nullptr;
    // Exact, case-sensitive match; the first one ends the search.
    for (int i = 0; i < info.operationCount && !op; ++i)
        if (name == info.operations[i].name)
            op = &info.operations[i];
    if (!op)
        throw Error("A interface " + std::string(info.name) + " não tem a operação " + name);
    if (m_method == Get)
        throw Error("A ligação HTTP GET de " + std::string(info.name)
                    + " levaria o login e a senha do serviço na URL: use a ligação POST");
    SoapRequest request;
    request.path = "/" + name;
    request.contentType = "application/x-www-form-urlencoded; charset=utf-8";
    request.soapActionHeader = false;
    request.body = formBody(*op, args);
    const SoapResponse response = m_transport.exchange(request);
    // Checked before the body is read, so an error page is never parsed as a result.
    if (response.status != 200)
        throw Error("O serviço respondeu com o status HTTP " + std::to_string(response.status));
    // Without a result to store, the body is ignored, but the status above has still been checked.
    if (!op->hasResult || !slots.result)
        return;
    // `slots.result` must point to storage of the operation's result type, as it is passed on
    // untyped.
    const bool present = readValue(response.body, op->resultKind, op->resultType, slots.result, m_limits);
    if (slots.resultPresent)
        *slots.resultPresent = present;
}

} // namespace soap
