// The namespaces that name a host are settings: set before the units register, they are what the
// registrations and the messages carry.
#include <gtest/gtest.h>

#include "contracts/model/NamespaceSettings.h"
#include "platform/soap/InvRegistry.h"
#include "platform/soap/RemClassRegistry.h"
#include "platform/soap/SoapError.h"
#include "testcontracts/Dominio_ObjetosDeValor_Embarcador_Carga.h"
#include "testcontracts/Units.h"

namespace {

using namespace testcontracts; // the test catalogue's types

// Changes the shared settings object, registers the test units, then looks the results up in both
// registries. The order is essential: the guard lets a unit register once per process, so the
// settings must be in place first, and this test must be the first to register these units.
TEST(NamespaceSettings, SetBeforeRegisteringTheyAreWhatIsRegistered)
{
    contracts::NamespaceSettings& s = contracts::namespaceSettings();
    EXPECT_EQ(s.dataContractBase, "http://schemas.datacontract.org/2004/07/"); // compiled defaults
    EXPECT_EQ(s.byPlaceholder("service"), "http://tempuri.org/");
    // An unknown placeholder name throws instead of yielding an empty namespace.
    EXPECT_THROW(s.byPlaceholder("nothing"), soap::Error);
    s.dataContractBase = "https://peer.example/contracts/";
    s.defaultService = "https://peer.example/service/";
    s.freightPayment = "https://pay.example/ws";
    testcontracts::initializeUnits();
    const auto* carga = soap::RemClassRegistry().find(Dominio::ObjetosDeValor::Embarcador::Carga::Carga_info.head);
    ASSERT_NE(carga, nullptr);
    EXPECT_EQ(carga->nameSpace, "https://peer.example/contracts/Dominio.ObjetosDeValor.Embarcador.Carga");
    const auto* freight = soap::InvRegistry().find("ICargasTeste");
    EXPECT_EQ(freight->nameSpace, "https://peer.example/service/");
    // The action is built from the replaced service namespace, then the interface name, a slash
    // and the operation name.
    EXPECT_EQ(freight->soapAction("BuscarVazio"), "https://peer.example/service/ICargasTeste/BuscarVazio");
    EXPECT_EQ(freight->method("AgruparCargas")->param("carga")->nameSpace,
              "https://peer.example/contracts/Dominio.ObjetosDeValor.Embarcador.Carga");
    // This interface takes its namespace from freightPayment, not from defaultService.
    EXPECT_EQ(soap::InvRegistry().find("ITransacional")->nameSpace, "https://pay.example/ws");
}

} // namespace
