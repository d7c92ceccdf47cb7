// libFuzzer target over the SOAP message reader: the bytes are the peer's answer to a few
// representative operations, each through its proxy and a transport that hands them back:
// document/literal freight calls (paged cargo, a derived type by xsi:type), rpc/encoded calls
// with multi-references and var and out parameters, anyType results and parameters, an inline
// unqualified list, and an answer header. Whatever the bytes, a call must end with a value or a
// soap::Error, within the reader's bounds; what it read is written back, so a half-built object
// shows up under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "contracts/gen/ISDMCep.h"
#include "contracts/model/UnitGuard.h"
#include "platform/soap/SoapError.h"
#include "platform/soap/SoapMessage.h"
#include "testcontracts/ICargasTeste.h"
#include "testcontracts/ICepTeste.h"
#include "testcontracts/ITransacional.h"
#include "testcontracts/IWsCopiaTeste.h"
#include "testcontracts/Units.h"

// The production postal-code unit's registration (its generated source, without the other units).
namespace contracts::units {
void WS_CEP_initialize();
}

namespace {

class Answer : public soap::ISoapTransport {
public:
    explicit Answer(const std::string& body) : m_body(body) {}
    soap::SoapResponse exchange(const soap::SoapRequest&) override { return {200, m_body}; }

private:
    const std::string& m_body;
};

template <class T> void writeBack(const T* object)
{
    if (object)
        (void)soap::writeObject(*object);
}

template <class List> void writeBackAll(const List& list)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        writeBack(list[i]);
}

template <class F> void call(F f)
{
    try {
        f();
    } catch (const soap::Error&) {
        // refused or a Fault: the expected end of a bad answer
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    contracts::units::WS_CEP_initialize();
    testcontracts::initializeUnits();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    Answer t(body);
    call([&] { writeBack(contracts::TestFreight::ICargasTesteProxy(t).BuscarCargas(0, 1).get()); });
    call([&] { writeBack(contracts::TestFreight::ICargasTesteProxy(t).BuscarMotorista(1).get()); });
    call([&] {
        std::int32_t total = 1;
        std::string rest;
        (void)contracts::TestCep::ICepTesteProxy(t).Contar("x", total, rest);
    });
    call([&] { writeBackAll(contracts::WS_CEP::ISDMCepProxy(t).ConsultaCep("h", "01001000", "")); });
    call([&] {
        soap::Variant params, owner;
        std::int32_t recs = 0;
        (void)contracts::WS_CEP::ISDMCepProxy(t).AS_GetRecords("p", -1, 0, "", params, owner, recs);
    });
    call([&] { writeBackAll(contracts::TestPayment::ITransacionalProxy(t).execute(nullptr)); });
    call([&] {
        contracts::TestCopy::IWsCopiaTesteProxy proxy(t);
        (void)proxy.Copiar(nullptr);
        for (const auto& h : proxy.invoker().answerHeaders())
            writeBack(h.get());
    });
    return 0;
}
