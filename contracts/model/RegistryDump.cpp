/*
 * Turns the contents of the SOAP registries into text. writeRegistrationLines writes one line for
 * each recorded call, while sampleRequest looks up an interface and an operation, builds sample
 * arguments and headers for it and hands them to writeRequest. Neither registers anything itself,
 * so the contract units must have been initialized before: sampleRequest throws for an interface
 * it does not find.
 */
#include "contracts/model/RegistryDump.h"

#include <memory>
#include <vector>

#include "platform/soap/InvRegistry.h"
#include "platform/soap/RemClassRegistry.h"
#include "platform/soap/SampleValues.h"
#include "platform/soap/SoapError.h"
#include "platform/soap/SoapMessage.h"

namespace contracts {

namespace {

// Tabs and line breaks inside an argument would break the line format.
std::string field(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        // The backslash is escaped as well, so the result stays unambiguous: a real tab becomes
        // \t, while a backslash followed by the letter t becomes \\t.
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

} // namespace

void writeRegistrationLines(std::ostream& out)
{
    for (const soap::RegistrationCall& call : soap::registrationCalls()) {
        out << field(call.unit) << '\t' << call.call;
        // Each argument brings its own tab, so an empty one still keeps its column; a call with
        // three arguments gives five columns, one without arguments gives two.
        for (const std::string& a : call.arguments)
            out << '\t' << field(a);
        out << '\n';
    }
}

SampleRequest sampleRequest(const std::string& interfaceName, const std::string& operation)
{
    const soap::InterfaceRegistration* iface = soap::InvRegistry().find(interfaceName);
    if (!iface)
        throw soap::Error("Interface não registrada: " + interfaceName);
    // The name must match exactly, case included. The loop does not stop at a match, so the last
    // operation of that name is the one used.
    const soap::OperationInfo* op = nullptr;
    for (int i = 0; i < iface->info->operationCount; ++i)
        if (operation == iface->info->operations[i].name)
            op = &iface->info->operations[i];
    if (!op)
        throw soap::Error("A interface " + interfaceName + " não tem a operação " + operation);
    // values owns the samples and args only points to them, so values must live until writeRequest
    // has returned. The shared_ptr<void> remembers how to destroy the real type.
    std::vector<std::shared_ptr<void>> values;
    std::vector<const void*> args;
    for (int i = 0; i < op->paramCount; ++i) {
        const soap::ParamInfo& p = op->params[i];
        // An output parameter has no value in a request, but its null keeps args in step with
        // op->params: In, Out, In gives three entries in args and two in values.
        if (p.mode == soap::PassMode::Out) {
            args.push_back(nullptr);
            continue;
        }
        values.push_back(soap::makeSampleValue(p.kind, p.type));
        args.push_back(soap::argumentOf(p.kind, values.back().get()));
    }
    std::vector<std::unique_ptr<soap::TRemotable>> headerObjects;
    std::vector<const soap::TSOAPHeader*> headers;
    for (const soap::HeaderRegistration& h : iface->headers) {
        if (h.direction == soap::HeaderDirection::hmtResponse)
            continue;
        headerObjects.push_back(soap::makeSample(*h.headerClass));
        // The cast is not checked at run time: a class registered as a header must derive from
        // TSOAPHeader.
        headers.push_back(static_cast<const soap::TSOAPHeader*>(headerObjects.back().get()));
    }
    soap::WriteOptions dump;
    // Must be set before the write below, since the tool prints the message to standard output.
    dump.maskSecrets = true;
    return {iface->soapAction(op->name), soap::writeRequest(*iface, *op, args, headers, dump)};
}

} // namespace contracts
