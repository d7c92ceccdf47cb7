// The type part of the freight units' registration, call by call as the units make it: each
// result and page wrapper once per declaring unit, its item name right after it and then its
// element class; each enumeration and the week-day list once per unit that uses them.
#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContractFixture.h"
#include "contracts/gen/Dominio_ObjetosDeValor_Embarcador_Enumeradores.h"
#include "contracts/gen/Units.h"
#include "contracts/model/NamespaceSettings.h"
#include "platform/soap/RemClassRegistry.h"

namespace {

using contractstest::callsOf;

// The freight units in load order, and the letters the tables below give them.
const std::vector<std::string> freightUnits{"WSCargas", "WSNFe", "WSCTe", "WSMDFe"};
// Letters are matched to freightUnits by position: index 0 is C for WSCargas, 1 is N for WSNFe, 2
// is T for WSCTe and 3 is M for WSMDFe. A unit added or moved in one must be added or moved in the
// other, or lettersOf and the declaring-unit tables would speak of different units.
const std::string unitLetters = "CNTM";

// Turns unit names into table letters and keeps the order it is given, so {"WSCargas", "WSNFe"}
// becomes "CN" and the reverse order would give "NC". A unit outside the four becomes '?', which
// no table row contains, so a comparison with a row fails instead of silently dropping that unit.
std::string lettersOf(const std::vector<std::string>& units)
{
    std::string out;
    for (const std::string& u : units) {
        const auto it = std::find(freightUnits.begin(), freightUnits.end(), u);
        out += it == freightUnits.end() ? '?' : unitLetters[it - freightUnits.begin()];
    }
    return out;
}

class FreightRegistration : public testing::Test {
protected:
    // Runs once before the first test of the suite, so every test reads the same registration log
    // and registry.
    static void SetUpTestSuite() { contracts::initializeUnits(); }
};

TEST_F(FreightRegistration, UnitsRegisterOneAfterTheOtherOnce)
{
    // A copy, not a reference: its size is compared at the end with the log after a second
    // initializeUnits call, and must keep the count from before it.
    const std::vector<soap::RegistrationCall> calls = soap::registrationCalls();
    // each freight unit's calls stand together, the units in load order
    std::vector<std::string> runs;
    // Neighbouring calls of one unit collapse into one entry. Calls of other units are skipped and
    // do not end a run. WSCargas, WSCargas, WSNFe gives two entries, while WSCargas, WSNFe,
    // WSCargas gives three and fails the comparison below.
    for (const soap::RegistrationCall& c : calls)
        if (std::find(freightUnits.begin(), freightUnits.end(), c.unit) != freightUnits.end()
            && (runs.empty() || runs.back() != c.unit))
            runs.push_back(c.unit);
    // Equality with the whole list checks three things at once: the load order, that no unit comes
    // back after another has started, and that each unit made at least one call.
    EXPECT_EQ(runs, freightUnits);
    // no call made twice by one unit
    for (const std::string& unit : freightUnits) {
        // Starts afresh for each unit, since different units may make the same call; only a repeat
        // within one unit is an error.
        std::set<std::pair<std::string, std::vector<std::string>>> seen;
        std::string classNs; // an item name names its class, which was registered just before it
        for (const soap::RegistrationCall& c : callsOf(unit)) {
            std::vector<std::string> key = c.arguments;
            if (c.call == "RegisterXSClass")
                classNs = c.arguments[1];
            else if (c.call == "RegisterExternalPropName")
                key.insert(key.begin(), classNs); // classes of one name stand in several namespaces
            // insert reports false when the same call name and key were already seen, which is how
            // a repeat shows up.
            EXPECT_TRUE(seen.insert({c.call, key}).second) << unit << " " << c.call << " " << c.arguments[0];
        }
    }
    // a second load step registers nothing more
    contracts::initializeUnits();
    EXPECT_EQ(soap::registrationCalls().size(), calls.size());
}

// Checks each table row twice: first in the call log of each unit, where position and arguments
// matter, then in the registry, where the resulting types and their units matter.
TEST_F(FreightRegistration, EachWrapperOncePerDeclaringUnitWithItsElementClass)
{
    const std::string ziv = contracts::namespaceSettings().dataContractBase + "ZIV.WebService";
    // wrapper, declaring units (C cargo, N invoice, T CT-e, M MDF-e), item name of its list
    const struct {
        const char* name;
        // Letters must stand in load order, because the registry check at the end compares this
        // text exactly with the output of lettersOf.
        const char* units;
        // Empty when the wrapper gets no item name call; the test then expects the element class
        // directly after the wrapper.
        const char* item;
    } rows[] = {
        {"RetornoOfAgrupamentoCargaYCIsJlsP", "C", ""},
        {"RetornoOfArrayOfCargaAgrupadaAguardandoIntegracaoVQbIXuKl", "C", "CargaAgrupadaAguardandoIntegracao"},
        {"RetornoOfArrayOfCargaCancelamentog6I2ue_Sm", "C", "CargaCancelamento"},
        {"RetornoOfArrayOfCargaIntegracaoVQbIXuKl", "C", "CargaIntegracao"},
        {"RetornoOfArrayOfCargaSituacaoVQbIXuKl", "C", "CargaSituacao"},
        {"RetornoOfArrayOfCargaVQbIXuKl", "C", "Carga"},
        {"RetornoOfArrayOfDadosAverbacao_S2VakUsz", "T", "DadosAverbacao"},
        {"RetornoOfArrayOfDocumentacaooGuvdyq5", "C", "Documentacao"},
        {"RetornoOfArrayOfEDINotfisYCIsJlsP", "C", "EDINotfis"},
        {"RetornoOfArrayOfProtocolosVQbIXuKl", "C", "Protocolos"},
        {"RetornoOfArrayOfRateioFreteProdutoknUzgH84", "C", "RateioFreteProduto"},
        {"RetornoOfArrayOfSituacaoCTepIzbOyUQ", "T", "SituacaoCTe"},
        {"RetornoOfArrayOfstringuHEDJ7Dj", "C", "string"},
        {"RetornoOfCTe_S2VakUsz", "T", ""},
        {"RetornoOfCTepIzbOyUQ", "T", ""},
        {"RetornoOfCanhotoNotaFiscal6G1AQy_Sx", "N", ""},
        {"RetornoOfCargaCancelamentoVQbIXuKl", "C", ""},
        {"RetornoOfCargaVQbIXuKl", "C", ""},
        {"RetornoOfCargapqvO6z3K", "C", ""},
        {"RetornoOfCarregamentoPreCargaYCIsJlsP", "C", ""},
        {"RetornoOfDocumentosCTepIzbOyUQ", "T", ""},
        {"RetornoOfFaturasCTepIzbOyUQ", "T", ""},
        {"RetornoOfMDFeUBGeyIFJ", "M", ""},
        {"RetornoOfPaginacaoOfCTeAverbacaopIzbOyUQ51p1vPsU", "T", ""},
        {"RetornoOfPaginacaoOfCTeComplementarpIzbOyUQ51p1vPsU", "T", ""},
        {"RetornoOfPaginacaoOfCTeFaturapIzbOyUQ51p1vPsU", "T", ""},
        {"RetornoOfPaginacaoOfCTepIzbOyUQ51p1vPsU", "T", ""},
        {"RetornoOfPaginacaoOfCanhoto6G1AQy_Sx51p1vPsU", "N", ""},
        {"RetornoOfPaginacaoOfCanhotoAvulso6G1AQy_Sx51p1vPsU", "N", ""},
        {"RetornoOfPaginacaoOfCarregamentoYCIsJlsP51p1vPsU", "C", ""},
        {"RetornoOfPaginacaoOfDadosNotaFiscalgj5B5PAD51p1vPsU", "N", ""},
        {"RetornoOfPaginacaoOfMDFeUBGeyIFJ51p1vPsU", "M", ""},
        {"RetornoOfPaginacaoOfModeloVeicularYCIsJlsP51p1vPsU", "C", ""},
        {"RetornoOfPaginacaoOfNotaFiscal6G1AQy_Sx51p1vPsU", "N", ""},
        {"RetornoOfPaginacaoOfProtocolosVQbIXuKl51p1vPsU", "CN", ""},
        {"RetornoOfPaginacaoOfProtocolosoGuvdyq551p1vPsU", "C", ""},
        {"RetornoOfPaginacaoOfRetornoAlteracaoPedidoR2jBdO9H51p1vPsU", "C", ""},
        {"RetornoOfPaginacaoOfTipoCargaEmbarcadorYCIsJlsP51p1vPsU", "C", ""},
        {"RetornoOfPaginacaoOfTipoOperacaoYCIsJlsP51p1vPsU", "C", ""},
        {"RetornoOfPaginacaoOfTitulopIzbOyUQ51p1vPsU", "T", ""},
        {"RetornoOfPaginacaoOfValePedagioVQbIXuKl51p1vPsU", "C", ""},
        {"RetornoOfPaginacaoOfint51p1vPsU", "CT", ""},
        {"RetornoOfProtocoloMDFeManualUBGeyIFJ", "M", ""},
        {"RetornoOfProtocolosVQbIXuKl", "C", ""},
        {"RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX", "CN", ""},
        {"RetornoOfStatusMDFeCgwIm_SdB", "M", ""},
        {"RetornoOfboolean", "CNTM", ""},
        {"RetornoOfint", "CN", ""},
        {"RetornoOfstring", "CNTM", ""},
        {"PaginacaoOfCTeAverbacaopIzbOyUQ", "T", "CTeAverbacao"},
        {"PaginacaoOfCTeComplementarpIzbOyUQ", "T", "CTeComplementar"},
        {"PaginacaoOfCTeFaturapIzbOyUQ", "T", "CTeFatura"},
        {"PaginacaoOfCTepIzbOyUQ", "T", "CTe"},
        {"PaginacaoOfCanhoto6G1AQy_Sx", "N", "Canhoto"},
        {"PaginacaoOfCanhotoAvulso6G1AQy_Sx", "N", "CanhotoAvulso"},
        {"PaginacaoOfCarregamentoYCIsJlsP", "C", "Carregamento"},
        {"PaginacaoOfDadosNotaFiscalgj5B5PAD", "N", "DadosNotaFiscal"},
        {"PaginacaoOfMDFeUBGeyIFJ", "M", "MDFe"},
        {"PaginacaoOfModeloVeicularYCIsJlsP", "C", "ModeloVeicular"},
        {"PaginacaoOfNotaFiscal6G1AQy_Sx", "N", "NotaFiscal"},
        {"PaginacaoOfProtocolosVQbIXuKl", "CN", "Protocolos"},
        {"PaginacaoOfProtocolosoGuvdyq5", "C", "Protocolos"},
        {"PaginacaoOfRetornoAlteracaoPedidoR2jBdO9H", "C", "RetornoAlteracaoPedido"},
        {"PaginacaoOfTipoCargaEmbarcadorYCIsJlsP", "C", "TipoCargaEmbarcador"},
        {"PaginacaoOfTipoOperacaoYCIsJlsP", "C", "TipoOperacao"},
        {"PaginacaoOfTitulopIzbOyUQ", "T", "Titulo"},
        {"PaginacaoOfValePedagioVQbIXuKl", "C", "ValePedagio"},
        {"PaginacaoOfint", "CT", "int"},
    };
    // Guards the table itself against a row lost or added by accident; change the number together
    // with the rows.
    EXPECT_EQ(std::size(rows), 68u);
    for (std::size_t u = 0; u < freightUnits.size(); ++u) {
        const std::vector<soap::RegistrationCall> calls = callsOf(freightUnits[u]);
        int classes = 0;
        // Counts every class the unit registers in the wrapper namespace, whether or not the table
        // knows it, for the comparison with the declared rows below.
        for (const soap::RegistrationCall& c : calls)
            classes += c.call == "RegisterXSClass" && c.arguments[1] == ziv;
        int declared = 0;
        for (const auto& r : rows) {
            SCOPED_TRACE(freightUnits[u] + " " + r.name);
            const bool declares = std::string(r.units).find(unitLetters[u]) != std::string::npos;
            // Searches by class name alone, so for a unit that should not declare the wrapper, a
            // class of that name in any namespace fails the test.
            const auto at = std::find_if(calls.begin(), calls.end(), [&](const soap::RegistrationCall& c) {
                return c.call == "RegisterXSClass" && c.arguments[0] == r.name;
            });
            if (!declares) {
                EXPECT_EQ(at, calls.end());
                continue;
            }
            ++declared;
            // Must be an ASSERT: it leaves the test when the wrapper is absent, before the
            // iterator is dereferenced below.
            ASSERT_NE(at, calls.end());
            // the complex-type class under its own name, which is the XML name
            EXPECT_EQ(at->arguments, (std::vector<std::string>{r.name, ziv, r.name, "", "False", "ocDefault"}));
            // right after it the item name of its list, then the element class under the XML name
            auto next = at + 1;
            // With an item name the expected run is three calls: wrapper, item name, element
            // class. Without one it is two, and next already points at the element class.
            if (*r.item) {
                ASSERT_NE(next, calls.end());
                EXPECT_EQ(next->call, "RegisterExternalPropName");
                // The first letter picks the property holding the list: RetornoOf rows use Objeto,
                // PaginacaoOf rows use Itens. PaginacaoOfint thus expects Itens with
                // [ArrayItemName="int"]. A wrapper with another prefix would need its own case
                // here.
                EXPECT_EQ(next->arguments,
                          (std::vector<std::string>{r.name, r.name[0] == 'R' ? "Objeto" : "Itens",
                                                    "[ArrayItemName=\"" + std::string(r.item) + "\"]"}));
                ++next;
            }
            ASSERT_NE(next, calls.end());
            EXPECT_EQ(next->call, "RegisterXSClass");
            const std::string element = std::string(r.name) + "_Element";
            // The element class has its own class name but carries the wrapper's name as fourth
            // argument, where the wrapper itself passes an empty text. For RetornoOfint that is
            // RetornoOfint_Element with RetornoOfint.
            EXPECT_EQ(next->arguments, (std::vector<std::string>{element, ziv, element, r.name, "False", "ocDefault"}));
        }
        // Each declared row accounts for two classes, wrapper and element. WSMDFe has seven rows
        // with an M, so fourteen are expected; an unlisted class or a wrapper registered twice
        // breaks the equality.
        EXPECT_EQ(classes, 2 * declared) << freightUnits[u]; // nothing else in ZIV.WebService
    }
    // in the registry: the two classes under one XML name, each with exactly the declaring units
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::vector<const soap::TypeInfo*> types = soap::RemClassRegistry().findAll(ziv, r.name);
        // Stops here on any other count, because both entries are indexed below. The order matters
        // too: the wrapper is expected first and its element class second.
        ASSERT_EQ(types.size(), 2u);
        EXPECT_EQ(std::string(types[0]->name), r.name);
        EXPECT_EQ(std::string(types[1]->name), std::string(r.name) + "_Element");
        // The element class must derive from this very wrapper, compared by address. The casts
        // rely on TypeInfo standing at the start of ClassInfo.
        EXPECT_EQ(reinterpret_cast<const soap::ClassInfo*>(types[1])->base,
                  reinterpret_cast<const soap::ClassInfo*>(types[0]));
        for (const soap::TypeInfo* t : types)
            EXPECT_EQ(lettersOf(soap::RemClassRegistry().find(*t)->units), r.units);
    }
}

TEST_F(FreightRegistration, EnumerationsAndTheWeekDayListOncePerUnit)
{
    const std::string base = contracts::namespaceSettings().dataContractBase;
    const std::set<std::string> enumerationNamespaces{base + "Dominio.Enumeradores",
                                                      base + "Dominio.ObjetosDeValor.Embarcador.Enumeradores",
                                                      base + "Dominio.ObjetosDeValor.Enumerador"};
    // Number of distinct enumerations per unit, lists not included. A unit that gains or loses an
    // enumeration needs its number changed here.
    const std::map<std::string, int> expected{{"WSCargas", 91}, {"WSNFe", 50}, {"WSCTe", 62}, {"WSMDFe", 32}};
    for (const std::string& unit : freightUnits) {
        SCOPED_TRACE(unit);
        std::set<std::string> names;
        int lists = 0;
        for (const soap::RegistrationCall& c : callsOf(unit)) {
            // Other kinds of call and types from other namespaces are passed over, so they do not
            // affect the counts.
            if (c.call != "RegisterXSInfo" || !enumerationNamespaces.count(c.arguments[1]))
                continue;
            // under the XML name, no external name
            EXPECT_EQ(c.arguments[3], "");
            // The log holds only texts, so the type is looked up by namespace and name to learn
            // whether it is a list or an enumeration.
            const soap::TypeInfo* t = soap::RemClassRegistry().find(c.arguments[1], c.arguments[2]);
            ASSERT_NE(t, nullptr) << c.arguments[2];
            // Lists are counted apart to keep them out of the enumeration totals. Enumerations are
            // recorded by name without namespace, so one name found in two of the three namespaces
            // would also count as a repeat.
            if (t->typeKind == soap::TypeKind::List)
                ++lists;
            else
                EXPECT_TRUE(names.insert(c.arguments[2]).second) << c.arguments[2];
        }
        EXPECT_EQ(static_cast<int>(names.size()), expected.at(unit));
        // A count rather than a flag, so a second registration of the list in WSCargas fails as
        // well.
        EXPECT_EQ(lists, unit == "WSCargas" ? 1 : 0);
    }
    const soap::TypeRegistration* days =
        soap::RemClassRegistry().find(Dominio::ObjetosDeValor::Embarcador::Enumeradores::ArrayOfDiaSemana_info.head);
    ASSERT_NE(days, nullptr);
    EXPECT_EQ(days->xmlName, "ArrayOfDiaSemana");
    // Exact equality: the list fails the test if any further unit registers it.
    EXPECT_EQ(days->units, std::vector<std::string>{"WSCargas"});
    const auto* list = reinterpret_cast<const soap::ListInfo*>(days->type);
    // Compares addresses, so the list must refer to the one DiaSemana description and not to an
    // equal copy.
    EXPECT_EQ(list->itemType, &Dominio::ObjetosDeValor::Embarcador::Enumeradores::DiaSemana_info.head);
}

} // namespace
