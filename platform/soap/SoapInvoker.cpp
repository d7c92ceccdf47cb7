/*
 * Turns a call by operation name into one HTTPS exchange and puts the answer into the caller's
 * slots. The invoker resolves the operation in its registration, has the body written, passes it
 * to the transport and gives the reply to the reader. The transport throws when no answer came; an
 * HTTP error status comes back as a response, because a Fault may travel with it, and the invoker
 * judges it after reading.
 */
#include "platform/soap/SoapInvoker.h"

#include "platform/dfe/HttpTransporte.h"
#include "platform/soap/SoapError.h"

namespace soap {

HttpsTransport::HttpsTransport(Options options) : m_options(std::move(options))
{
    if (m_options.endpoint.rfind("https://", 0) != 0)
        throw Error("Endereço do serviço deve ser https: " + m_options.endpoint);
}

SoapResponse HttpsTransport::exchange(const SoapRequest& request)
{
    dfe::HttpRequisicao req;
    req.url = m_options.endpoint + request.path;
    req.corpo = request.body;
    // Splits "text/xml; charset=utf-8" into "text/xml" and "utf-8"; the charset runs to the end of
    // the string, so it must be the last parameter.
    const auto semi = request.contentType.find(';');
    req.mimeType = request.contentType.substr(0, semi);
    const auto eq = request.contentType.find("charset=");
    if (eq != std::string::npos)
        req.charset = request.contentType.substr(eq + 8);
    req.soapAction = request.soapAction;
    req.soapActionVazio = request.soapAction.empty() && request.soapActionHeader;
    req.timeoutMs = m_options.timeoutMs;
    req.arquivoCAs = m_options.extraCaFile;
    const dfe::HttpResposta r = dfe::ExecutarHttp(req);
    if (r.codigoInterno != 0 || r.status == 0)
        throw Error("Falha na comunicação com o serviço: " + r.erro);
    return {r.status, r.corpo};
}

SoapInvoker::SoapInvoker(const InterfaceInfo& iface, ISoapTransport& transport)
    : m_iface(InvRegistry().find(iface)), m_transport(transport)
{
    if (!m_iface)
        throw Error("Interface não registrada: " + std::string(iface.name));
}

const OperationInfo& SoapInvoker::operation(const std::string& name) const
{
    const InterfaceInfo& info = *m_iface->info;
    for (int i = 0; i < info.operationCount; ++i)
        if (name == info.operations[i].name)
            return info.operations[i];
    throw Error("A interface " + std::string(info.name) + " não tem a operação " + name);
}

void SoapInvoker::invoke(const std::string& name, const std::vector<const void*>& args, AnswerSlots& slots)
{
    const OperationInfo& op = operation(name);
    SoapRequest request;
    request.soapAction = m_iface->soapAction(op.name);
    request.contentType = "text/xml; charset=" + (m_iface->encoding.empty() ? std::string("utf-8") : m_iface->encoding);
    request.body = writeRequest(*m_iface, op, args, m_headers);
    const SoapResponse response = m_transport.exchange(request);
    // Cleared only after the exchange, so a transport failure keeps the previous answer's headers.
    m_answerHeaders.clear();
    slots.headers = &m_answerHeaders;
    // Fault derives from Error and must be caught first, or a Fault sent with status 500 would be
    // reported as a bare status.
    try {
        readAnswer(response.body, *m_iface, op, slots, m_limits);
    } catch (const Fault&) {
        throw;
    } catch (const Error& e) {
        if (response.status != 200)
            throw Error("O serviço respondeu com o status HTTP " + std::to_string(response.status), e.what());
        throw;
    }
    if (response.status != 200)
        throw Error("O serviço respondeu com o status HTTP " + std::to_string(response.status));
}

} // namespace soap
