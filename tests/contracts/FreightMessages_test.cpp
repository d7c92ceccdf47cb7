// The freight services' messages and the cargo integration record: element figures, marks and
// order against the figures the contract states, the units that declare each type, and the wire
// form of a few messages, checked against the generated schemas.
#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContractFixture.h"
#include "contracts/gen/Dominio_ObjetosDeValor_Embarcador_CTe.h"
#include "contracts/gen/Dominio_ObjetosDeValor_Embarcador_Carga.h"
#include "contracts/gen/Dominio_ObjetosDeValor_Embarcador_Enumeradores.h"
#include "contracts/gen/Dominio_ObjetosDeValor_Embarcador_Frota.h"
#include "contracts/gen/Dominio_ObjetosDeValor_Embarcador_NFe.h"
#include "contracts/gen/Dominio_ObjetosDeValor_Embarcador_Pedido.h"
#include "contracts/gen/Dominio_ObjetosDeValor_Embarcador_Pessoas.h"
#include "contracts/gen/Dominio_ObjetosDeValor_WebService.h"
#include "contracts/gen/Dominio_ObjetosDeValor_WebService_CTe.h"
#include "contracts/gen/Dominio_ObjetosDeValor_WebService_Carga.h"
#include "contracts/gen/Dominio_ObjetosDeValor_WebService_Carga_Resumo.h"
#include "contracts/gen/Dominio_ObjetosDeValor_WebService_Rest.h"
#include "contracts/gen/Dominio_ObjetosDeValor_WebService_Rest_Shipper.h"
#include "contracts/gen/Serialization_Message.h"
#include "contracts/gen/Units.h"
#include "contracts/gen/ZIV_WebService.h"
#include "contracts/model/NamespaceSettings.h"
#include "platform/soap/InvRegistry.h"
#include "platform/soap/RemClassRegistry.h"
#include "platform/soap/SampleValues.h"
#include "platform/soap/SoapMessage.h"
#include "platform/soap/TXSDecimal.h"

namespace {

using namespace contractstest;
namespace Carga = Dominio::ObjetosDeValor::WebService::Carga;
namespace CTe = Dominio::ObjetosDeValor::WebService::CTe;

// The constants below are built from this one. They are initialised in the order they stand in the
// file, so vo has to come before ws, and ws before messagePaths.
const std::string vo = "Dominio.ObjetosDeValor.";
const std::string ws = vo + "WebService";

// The namespaces of the service messages (paths), and the freight units.
const std::vector<std::string> messagePaths{ws + ".Carga",
                                            ws + ".Carga.Agrupamento",
                                            ws + ".Carga.Resumo",
                                            ws + ".CargaCancelamento",
                                            ws + ".Carregamento.EncaixeRetira",
                                            ws + ".GestaoPatio",
                                            ws + ".Ocorrencia",
                                            ws + ".Pedido",
                                            ws + ".Rest",
                                            ws + ".Rest.Shipper",
                                            ws,
                                            "Serialization.Arrays",
                                            "Serialization.Message",
                                            ws + ".CTe"};
// The unit names as they appear in a registration's `units`; freight() compares against these
// texts.
const std::vector<std::string> freightUnits{"WSCargas", "WSNFe", "WSCTe", "WSMDFe"};

// The cargo integration record and the small records only it holds.
const std::set<std::string> integrationRecord{"CargaIntegracao",
                                              "DadosTransporteMaritimo",
                                              "NavioViagem",
                                              "PortoViagem",
                                              "InLand",
                                              "ViaTransporte",
                                              "Despachante",
                                              "Especie",
                                              "ArrayOfCargaIntegracao"};

bool isBooking(const std::string& path, const std::string& name)
{
    // rfind with start 0 can match only at the beginning, so this is a prefix test:
    // "BookingStatus" passes, "ArrayOfBookingStatus" does not. A list whose name starts with
    // Booking would pass, so callers also check the type kind.
    return path == ws + ".Carga" && name.rfind("Booking", 0) == 0;
}

// One entry of the type index with its strings copied. The descriptor itself is only pointed to
// and belongs to the generated code.
struct Declared {
    std::string path, name;
    const soap::TypeInfo* type;
    // Valid only when type->typeKind is Class: the TypeInfo is then the leading part of a
    // ClassInfo. Callers test the kind first, because on a list descriptor this would read
    // unrelated fields.
    const soap::ClassInfo& cls() const { return *reinterpret_cast<const soap::ClassInfo*>(type); }
};

std::vector<Declared> declaredIn(const std::set<std::string>& paths)
{
    // typeIndex reports the number of entries through n, so it has to be called before the loop
    // uses n. The result keeps the order of the index.
    std::size_t n = 0;
    const contracts::TypeIndexEntry* e = contracts::typeIndex(n);
    std::vector<Declared> out;
    for (std::size_t i = 0; i < n; ++i)
        if (paths.count(e[i].path))
            out.push_back({e[i].path, e[i].xmlName, e[i].type});
    return out;
}

// The paths become a set for quick look-up, so their order in messagePaths does not affect the
// result.
std::vector<Declared> messageTypes() { return declaredIn({messagePaths.begin(), messagePaths.end()}); }

const soap::ClassInfo& classOf(const std::string& path, const std::string& name)
{
    // The vector is a temporary, but the returned reference points to the generated descriptor and
    // stays valid after it is gone. The kind is part of the condition, so a list of that name is
    // not returned as a class.
    for (const Declared& d : messageTypes())
        if (d.path == path && d.name == name && d.type->typeKind == soap::TypeKind::Class)
            return d.cls();
    // Throwing lets callers use the result without a check: a misspelt path or name ends the test
    // with a message that names it.
    throw std::runtime_error("no data type " + path + " " + name);
}

std::vector<std::string> memberNames(const soap::ClassInfo& cls)
{
    // Keeps the order of the descriptor, which is exactly what the order test compares.
    std::vector<std::string> out;
    for (int i = 0; i < cls.memberCount; ++i)
        out.emplace_back(cls.members[i].name);
    return out;
}

// Returns null when there is no element of that name. The spelling test uses this as its answer;
// the other callers dereference directly and so rely on the element being there.
const soap::MemberInfo* member(const soap::ClassInfo& cls, const std::string& name)
{
    for (int i = 0; i < cls.memberCount; ++i)
        if (name == cls.members[i].name)
            return &cls.members[i];
    return nullptr;
}

// A freight type: registered by a freight unit, or by none yet.
bool freight(const soap::TypeInfo& type)
{
    const soap::TypeRegistration* r = soap::RemClassRegistry().find(type);
    // A type without a registration counts as freight, so it is included in the totals and in the
    // order check instead of slipping past them.
    if (!r)
        return true;
    // One freight unit is enough, even if other units have registered the same type as well.
    for (const std::string& u : r->units)
        if (std::find(freightUnits.begin(), freightUnits.end(), u) != freightUnits.end())
            return true;
    return false;
}

// Turns a path as used in the index into the full namespace URI used on the wire, by plain
// concatenation.
std::string ns(const std::string& path) { return contracts::namespaceSettings().dataContractBase + path; }

class FreightMessages : public testing::Test {
protected:
    // Runs once before the first test. freight() and registeredBy() read the registry, and with
    // nothing registered freight() would accept every type.
    static void SetUpTestSuite() { registerAll(); }
};

TEST_F(FreightMessages, TypesListsAndElementsAsStated)
{
    // Lists are counted but add nothing to `elements`, which sums the members of classes only.
    struct Tally {
        int types = 0, lists = 0, elements = 0;
    };
    std::map<std::string, Tally> groups;
    for (const Declared& d : messageTypes()) {
        // The order of the conditions matters. The integration record's names are looked up only
        // within the cargo namespace, and whatever matches none of the first three conditions
        // falls to the last group.
        const std::string group = d.path == ws + ".CTe"                  ? "CT-e messages"
            : d.path == ws + ".Carga" && integrationRecord.count(d.name) ? "integration record"
            : d.path == ws + ".Carga"                                    ? "cargo messages"
                                                                         : "other messages";
        Tally& t = groups[group];
        if (d.type->typeKind == soap::TypeKind::Class) {
            ++t.types;
            t.elements += d.cls().memberCount;
        } else {
            ++t.lists;
        }
    }
    // The rows add up to 88 types and 45 lists, 133 declarations in all; the unit test further
    // down starts its own count from that 133.
    const struct {
        const char* group;
        int types, lists, elements;
    } rows[] = {
        {"cargo messages", 32, 11, 264},
        {"other messages", 31, 18 + 4, 185}, // with ArrayOfstring, ArrayOfint, ArrayOfanyType, StreamBody
        {"CT-e messages", 17, 11, 255},
        {"integration record", 8, 1, 317},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.group);
        EXPECT_EQ(groups[r.group].types, r.types);
        EXPECT_EQ(groups[r.group].lists, r.lists);
        EXPECT_EQ(groups[r.group].elements, r.elements);
    }
    // operator[] creates a group it does not find, so a row name that differs from the names used
    // above would show up as a fifth group.
    EXPECT_EQ(groups.size(), 4u);
    EXPECT_EQ(classOf(ws + ".Carga", "Pedido").memberCount, 88);
    // With the 32 elements of DadosTransporteMaritimo this makes 301 of the 317 stated for the
    // integration record, which leaves 16 for its other six types.
    EXPECT_EQ(classOf(ws + ".Carga", "CargaIntegracao").memberCount, 269);
    EXPECT_EQ(classOf(ws + ".Carga", "DadosTransporteMaritimo").memberCount, 32);
    EXPECT_EQ(classOf(ws + ".CTe", "CTe").memberCount, 127);

    // With the value objects and the wrappers, every freight data type holds its elements.
    std::size_t n = 0;
    // This pass covers the whole index, not only the message namespaces, and leaves it to
    // freight() to select. Its totals are therefore larger than the sums of the four rows.
    const contracts::TypeIndexEntry* e = contracts::typeIndex(n);
    int types = 0, elements = 0, empty = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (e[i].type->typeKind != soap::TypeKind::Class || !freight(*e[i].type))
            continue;
        const int count = reinterpret_cast<const soap::ClassInfo*>(e[i].type)->memberCount;
        ++types;
        elements += count;
        // The comparison adds 1 for a class without members, which would point to a type that was
        // declared but not filled.
        empty += count == 0;
    }
    EXPECT_EQ(types, 295);
    EXPECT_EQ(elements, 2539);
    EXPECT_EQ(empty, 0);
}

TEST_F(FreightMessages, ElementsStandInOrdinalOrderButTheBookingFamilyAndOnePair)
{
    std::size_t n = 0;
    const contracts::TypeIndexEntry* e = contracts::typeIndex(n);
    int checked = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The booking family is left out because its elements do not follow the alphabet: Booking,
        // for one, starts with ProtocolReferenceIntegration and ClientReference.
        if (e[i].type->typeKind != soap::TypeKind::Class || isBooking(e[i].path, e[i].xmlName))
            continue;
        if (!freight(*e[i].type))
            continue;
        std::vector<std::string> names = memberNames(*reinterpret_cast<const soap::ClassInfo*>(e[i].type));
        // The path is needed as well as the name, since the cancellation namespace has a
        // CargaCancelamento of its own that must follow the general rule. Sorting would put
        // UsuarioDodavavivaduz before UsuarioERP, because D precedes E.
        if (e[i].path == ws + ".Carga" && std::string(e[i].xmlName) == "CargaCancelamento") {
            // the peer lists UsuarioERP first
            EXPECT_EQ(names,
                      (std::vector<std::string>{"DataCancelamento", "MotivoCancelamento", "MotivoRejeicaoCancelamento",
                                                "SituacaoCancelamento", "UsuarioERP", "UsuarioDodavavivaduz"}));
            continue;
        }
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end()); // byte order: capitals before small letters
        EXPECT_EQ(names, sorted) << e[i].path << " " << e[i].xmlName;
        ++checked;
    }
    // The 295 classes of the previous test less the ten booking types and the one exception gives
    // 284. An exact count shows that the loop did not skip types unnoticed.
    EXPECT_EQ(checked, 295 - 10 - 1);
}

TEST_F(FreightMessages, TheBookingFamilyIsRequiredThroughout)
{
    // Both counters are compared at the end, so the checks in the loop cannot pass merely because
    // no type matched the prefix.
    int types = 0, elements = 0;
    for (const Declared& d : messageTypes()) {
        if (!isBooking(d.path, d.name) || d.type->typeKind != soap::TypeKind::Class)
            continue;
        ++types;
        for (int i = 0; i < d.cls().memberCount; ++i) {
            const soap::MemberInfo& m = d.cls().members[i];
            SCOPED_TRACE(d.name + "." + m.name);
            ++elements;
            EXPECT_EQ(m.marks & soap::mark::optional, 0u);
            // Among required elements only texts and nested records may be nil. Numbers and dates
            // may not, so the mark must be absent there, and the comparison checks both
            // directions.
            const bool nillable = m.kind == soap::Kind::String || m.kind == soap::Kind::Object;
            EXPECT_EQ((m.marks & soap::mark::nillable) != 0, nillable);
        }
    }
    EXPECT_EQ(types, 10);
    EXPECT_EQ(elements, 56);
    // The local name hides the function freight() for the rest of this test. The two records share
    // element names whose kinds differ: VoyageNo is a text in one and a number in the other, and
    // PortOfLoading a text in one and a date in the other.
    const auto& freight = classOf(ws + ".Carga", "BookingPortageFreight");
    const auto& routing = classOf(ws + ".Carga", "BookingPortageRoutingInformation");
    EXPECT_EQ(member(freight, "VoyageNo")->kind, soap::Kind::String);
    EXPECT_EQ(member(routing, "VoyageNo")->kind, soap::Kind::Int);
    EXPECT_EQ(member(freight, "PortOfLoading")->kind, soap::Kind::String);
    EXPECT_EQ(member(routing, "PortOfLoading")->kind, soap::Kind::DateTime);
}

TEST_F(FreightMessages, OptionalEverywhereElseAndNillableScalarsOnlyWhereMarked)
{
    // Collects the exceptions as they are found and compares them as a whole afterwards, so an
    // additional nillable scalar fails just as a missing one does.
    std::set<std::string> nillableScalars;
    for (const Declared& d : messageTypes()) {
        if (d.type->typeKind != soap::TypeKind::Class || isBooking(d.path, d.name))
            continue;
        for (int i = 0; i < d.cls().memberCount; ++i) {
            const soap::MemberInfo& m = d.cls().members[i];
            SCOPED_TRACE(d.path + " " + d.name + "." + m.name);
            EXPECT_NE(m.marks & soap::mark::optional, 0u);
            // One mask tests three marks at once: the result is 0 only if none of them is set.
            EXPECT_EQ(m.marks & (soap::mark::unqualified | soap::mark::unbounded | soap::mark::reference), 0u);
            // Texts, records and lists must be nillable without exception. The remaining kinds may
            // or may not be, and those that are get collected by name.
            const bool always =
                m.kind == soap::Kind::String || m.kind == soap::Kind::Object || m.kind == soap::Kind::List;
            if (always)
                EXPECT_NE(m.marks & soap::mark::nillable, 0u);
            else if (m.marks & soap::mark::nillable)
                nillableScalars.insert(d.name + "." + m.name);
        }
    }
    // Keys are type and element without the path, so types of one name in different namespaces
    // share their keys. The order of this list is irrelevant because both sides are sets.
    const std::set<std::string> marked{
        "Pedido.ExecaoCap",
        "Pedido.TipoServicoCarga",
        "CargaIntegracaoCompleta.FecharCargaAutomaticamente",
        "CargaRotaFrete.TipoUltimoPontoRoteirizacao",
        "EnvioCancelamentoCarga.DataCancelamento",
        "EnvioCancelamentoCTe.DataAnulacao",
        "EnvioCancelamentoCTe.DataCancelamento",
        "EnvioCancelamentoCTe.DataRetornoSefaz",
        "EnvioCancelamentoAverbacaoCTe.DataRetorno",
        "CargaCancelamento.DataCancelamento", // of the cancellation namespace
        "CCe.DataEmissao",
        "CCe.DataRetornoSefaz",
        "CTeFatura.DataEmissaoFatura",
        "CTeFatura.SituacaoFatura",
        "Faturas.DataEmissaoFatura",
        "Faturas.SituacaoFatura",
        "CargaIntegracao.AcondicionamentoCarga",
        "CargaIntegracao.ExecaoCab",
        "CargaIntegracao.FormaAverbacaoCTE",
        "CargaIntegracao.PagamentoMaritimo",
        "CargaIntegracao.StatusEXP",
        "CargaIntegracao.StatusPedidoEmbarcador",
        "CargaIntegracao.TipoCalculoCargaFracionada",
        "CargaIntegracao.TipoDocumentoAverbacao",
        "CargaIntegracao.TipoPedido",
        "CargaIntegracao.TipoProbe",
        "CargaIntegracao.TipoPropostaFeeder",
        "CargaIntegracao.TipoServicoCarga",
    };
    EXPECT_EQ(nillableScalars, marked);
    // A plain number is never written as nil: no nillable mark, nothing nil in its schema either.
    EXPECT_EQ(member(classOf(ws + ".CTe", "Faturas"), "NumeroFaturaAgrupado")->marks & soap::mark::nillable, 0u);
}

TEST_F(FreightMessages, NamesAsThePeerSpellsThem)
{
    const std::string carga = ws + ".Carga", cte = ws + ".CTe";
    // A row with `present` false rules out the neighbouring spelling. The pairs differ in a single
    // letter or its case, such as ExecaoCap in Pedido and ExecaoCab in CargaIntegracao, so
    // correcting one to match the other would break the wire format.
    const struct {
        std::string path;
        const char* type;
        const char* element;
        bool present;
    } rows[] = {
        {carga, "Protocolos", "protocoloIntegracaoCarga", true},
        {carga, "Protocolos", "protocoloIntegracaoPedido", true},
        {carga, "Protocolos", "ProtocoloIntegracaoCarga", false},
        {carga, "BookingStatus", "StatusMaritme", true},
        {carga, "BookingPortageRoutingInformation", "PortOfoadingLocation", true},
        {carga, "BookingPortageRoutingInformation", "PortOfDischargLocation", true},
        {carga, "Pedido", "ExecaoCap", true},
        {carga, "Pedido", "ExecaoCab", false},
        {carga, "CargaIntegracao", "ExecaoCab", true},
        {carga, "CargaIntegracao", "ExecaoCap", false},
        {carga, "DadosTransporteMaritimo", "SegundaDataDeadLineDraf", true},
        {carga, "NavioViagem", "DataDeadLCarga", true},
        {carga, "CargaCancelamento", "UsuarioDodavavivaduz", true},
        {ws + ".Carga.Agrupamento", "PedidoAgrupamento", "NotasFiscal", true},
        {ws + ".CargaCancelamento", "JustificativaCancelamento", "CodigoIntegradao", true},
        {cte, "CTe", "FlagIsendoContribuicoes", true},
        {cte, "CTe", "InticativoRetencaoIss", true},
        {cte, "CTe", "Containeres", true},
        {cte, "CTe", "NumeroCEFEEDER", true},
        {cte, "CTe", "VersaoCTE", true},
        {cte, "DadosDoMercante", "ChaveCte", true},
        {cte, "DadosDoMercante", "ChaveCTe", false},
        {cte, "RequestAnulacaoGerencial", "ChaveCte", true},
        {cte, "CCe", "ChaveCTe", true},
        {cte, "CTeAnterior", "ChaveCTe", true},
        {cte, "SituacaoCTe", "ChaveCTe", true},
        {cte, "SituacaoCTe", "ChaveCte", false},
        {cte, "DadosCTes", "ListaCte", true},
    };
    // A wrong type name throws in classOf, so a row expecting false cannot succeed just because
    // its type does not exist.
    for (const auto& r : rows)
        EXPECT_EQ(member(classOf(r.path, r.type), r.element) != nullptr, r.present) << r.type << "." << r.element;

    // Reading one spelling under the other's name finds nothing.
    const std::string under =
        "<a:DadosDoMercante xmlns:a=\"" + ns(cte) + "\"><a:ChaveCTe>351</a:ChaveCTe></a:DadosDoMercante>";
    // The unknown element has to be passed over without an exception, and its value must not end
    // up in the similarly named member.
    auto read = soap::readObject(under, CTe::DadosDoMercante_info);
    // readObject returns a pointer to the base type. The cast is valid because the object was read
    // with this class's own descriptor.
    EXPECT_FALSE(static_cast<const CTe::DadosDoMercante&>(*read).ChaveCte_Specified());
}

// Every declaration of the message namespaces registered by a unit, as "path name".
std::set<std::string> registeredBy(const std::string& unit)
{
    std::set<std::string> out;
    for (const Declared& d : messageTypes()) {
        // A declaration without a registration is left out rather than reported here; the last
        // loop of the next test insists that each one has a registration.
        const soap::TypeRegistration* r = soap::RemClassRegistry().find(*d.type);
        if (r && std::find(r->units.begin(), r->units.end(), unit) != r->units.end())
            out.insert(d.path + " " + d.name);
    }
    return out;
}

TEST_F(FreightMessages, EachUnitDeclaresItsCopies)
{
    // Each prefix ends with a space, so that adding a name gives the same "path name" key that
    // registeredBy() builds.
    const std::string carga = ws + ".Carga ", pedido = ws + ".Pedido ", ocorrencia = ws + ".Ocorrencia ",
                      cte = ws + ".CTe ", arrays = "Serialization.Arrays ", message = "Serialization.Message ",
                      root = ws + " ";
    const std::set<std::string> invoice{carga + "NotaFiscal",          carga + "Pedido",
                                        carga + "Protocolos",          carga + "ArrayOfNotaFiscal",
                                        carga + "ArrayOfProtocolos",   pedido + "Filiais",
                                        pedido + "Organizacao",        pedido + "ArrayOfFiliais",
                                        pedido + "ArrayOfOrganizacao", root + "MesoRegiao",
                                        arrays + "ArrayOfstring",      message + "StreamBody"};
    // Not const, because the two loops below add to it: 8 entries here, 17 types and 11 lists,
    // which makes 36.
    std::set<std::string> cteUnit{carga + "Protocolos",     root + "MesoRegiao",          ocorrencia + "Ocorrencia",
                                  ocorrencia + "Pedido",    ocorrencia + "ArrayOfPedido", arrays + "ArrayOfint",
                                  arrays + "ArrayOfstring", message + "StreamBody"};
    for (const char* t : {"CCe", "CTe", "CTeAnterior", "CTeAnteriorNota", "CTeAverbacao", "CTeComplementar",
                          "CTeFatura", "CampoCCe", "CamposCCe", "DadosCTes", "DadosDoMercante", "DocumentosCTe",
                          "Faturas", "FaturasCTe", "RequestAnulacaoGerencial", "SituacaoCTe", "Titulo"})
        cteUnit.insert(cte + t);
    for (const char* l : {"ArrayOfCTe", "ArrayOfCTeAnterior", "ArrayOfCTeAnteriorNota", "ArrayOfCTeAverbacao",
                          "ArrayOfCTeComplementar", "ArrayOfCTeFatura", "ArrayOfCampoCCe", "ArrayOfDocumentosCTe",
                          "ArrayOfFaturas", "ArrayOfSituacaoCTe", "ArrayOfTitulo"})
        cteUnit.insert(cte + l);
    const std::set<std::string> mdfe{root + "MesoRegiao", arrays + "ArrayOfint", arrays + "ArrayOfstring",
                                     message + "StreamBody"};
    // The sets are compared whole, so a declaration registered by a unit that should not have it
    // fails as much as one that was forgotten.
    EXPECT_EQ(registeredBy("WSNFe"), invoice);
    EXPECT_EQ(registeredBy("WSCTe"), cteUnit);
    EXPECT_EQ(registeredBy("WSMDFe"), mdfe);

    // The cargo unit: all but the occurrence types, the CT-e unit's own messages and the byte stream.
    std::set<std::string> cargo;
    // The eight CT-e declarations the cargo unit shares with the CT-e unit: four types and their
    // lists.
    const std::set<std::string>
        cargoCte{"CTe",        "CTeAnterior",        "CTeAnteriorNota",        "DocumentosCTe",
                 "ArrayOfCTe", "ArrayOfCTeAnterior", "ArrayOfCTeAnteriorNota", "ArrayOfDocumentosCTe"};
    // Built by exclusion, so a new message type is expected in the cargo unit unless it falls
    // under one of the three conditions.
    for (const Declared& d : messageTypes())
        if (d.path != ws + ".Ocorrencia" && d.path != "Serialization.Message"
            && (d.path != ws + ".CTe" || cargoCte.count(d.name)))
            cargo.insert(d.path + " " + d.name);
    EXPECT_EQ(registeredBy("WSCargas"), cargo);
    // 3 occurrence declarations, 1 byte stream and the 20 of 28 CT-e declarations that are not
    // shared are taken from 133, which leaves 109. This guards the exclusion above, which would
    // otherwise follow a change in the index without notice.
    EXPECT_EQ(cargo.size(), 133u - 3 - 1 - (28 - 8));

    // Every declaration registered by some freight unit, under its namespace and XML name.
    for (const Declared& d : messageTypes()) {
        const soap::TypeRegistration* r = soap::RemClassRegistry().find(*d.type);
        // Fatal, since r is dereferenced in the checks that follow.
        ASSERT_NE(r, nullptr) << d.path << " " << d.name;
        EXPECT_EQ(r->xmlName, d.name);
        // The expected namespace is written with placeholders and expanded by the settings. The
        // serialization namespaces and the shipper's have their own; for the others it is the base
        // followed by the path.
        EXPECT_EQ(r->nameSpace,
                  contracts::namespaceSettings().resolve(
                      d.path.rfind("Serialization", 0) == 0
                          ? (d.path == "Serialization.Arrays" ? "{arrays}" : "{message}")
                          : d.path == ws + ".Rest.Shipper" ? "{base}" + ws + ".Rest{shipper}"
                                                           : "{base}" + d.path));
    }
}

TEST_F(FreightMessages, EveryListMemberHasItsItemTypesNameRegistered)
{
    int lists = 0;
    for (const Declared& d : messageTypes()) {
        if (d.type->typeKind != soap::TypeKind::Class)
            continue;
        for (int i = 0; i < d.cls().memberCount; ++i) {
            const soap::MemberInfo& m = d.cls().members[i];
            if (m.kind != soap::Kind::List)
                continue;
            // The cast depends on the kind check just above: only for a List member does `type`
            // point to a ListInfo.
            const auto* list = reinterpret_cast<const soap::ListInfo*>(m.type);
            const soap::TypeRegistration* item = soap::RemClassRegistry().find(*list->itemType);
            // An item type without a registration falls back to the name in its descriptor, so the
            // expected name exists in both cases.
            const std::string itemXml = item ? item->xmlName : list->itemType->name;
            EXPECT_EQ(soap::RemClassRegistry().itemName(d.cls(), m.name), itemXml) << d.name << "." << m.name;
            ++lists;
        }
    }
    // A lower bound rather than an exact figure: it only makes sure that the loop had something to
    // check.
    EXPECT_GT(lists, 40);
    // `DiasRestricaoEntrega`: enumeration items; `CTe`: the value-object document in `CTes` and
    // `ListaCte`, this namespace's own in `CTeComplementar` and `Titulo`.
    const auto& record = classOf(ws + ".Carga", "CargaIntegracao");
    // The items of an enumeration list are named after the enumeration, not after the member that
    // holds the list.
    EXPECT_EQ(soap::RemClassRegistry().itemName(record, "DiasRestricaoEntrega"), "DiaSemana");
    const auto* ctes = reinterpret_cast<const soap::ListInfo*>(member(record, "CTes")->type);
    const auto* lista =
        reinterpret_cast<const soap::ListInfo*>(member(classOf(ws + ".CTe", "DadosCTes"), "ListaCte")->type);
    // Comparing addresses tests identity: both members refer to the same descriptor, not to two
    // that look alike.
    EXPECT_EQ(ctes, lista);
    EXPECT_EQ(ctes, &Dominio::ObjetosDeValor::Embarcador::CTe::ArrayOfCTe_info);
    EXPECT_EQ(member(classOf(ws + ".CTe", "Titulo"), "CTe")->type, &CTe::CTe_info.head);
    EXPECT_EQ(member(classOf(ws + ".CTe", "CTeComplementar"), "CTe")->type, &CTe::CTe_info.head);
}

TEST_F(FreightMessages, TheInvoiceUnitsListOfCargoInvoicesIsItsOwnArrayOfNotaFiscal)
{
    // Looked up by namespace and XML name, the way a type is identified on the wire. Two
    // descriptors carry the name ArrayOfNotaFiscal, and only the namespace tells them apart.
    const soap::TypeInfo* cargo = soap::RemClassRegistry().find(ns(ws + ".Carga"), "ArrayOfNotaFiscal");
    ASSERT_NE(cargo, nullptr);
    EXPECT_EQ(cargo, &Carga::ArrayOfNotaFiscal_info.head);
    EXPECT_NE(cargo, &Dominio::ObjetosDeValor::Embarcador::NFe::ArrayOfNotaFiscal_info.head);
    // The vector comparison includes the order, so the cargo unit has to come before the invoice
    // unit in the registration.
    EXPECT_EQ(soap::RemClassRegistry().find(*cargo)->units, (std::vector<std::string>{"WSCargas", "WSNFe"}));
    EXPECT_EQ(member(classOf(ws + ".Carga", "Pedido"), "NotasFiscais")->type, cargo);
    // the grouping's invoices are the other one
    EXPECT_EQ(member(classOf(ws + ".Carga.Agrupamento", "PedidoAgrupamento"), "NotasFiscal")->type,
              &Dominio::ObjetosDeValor::Embarcador::NFe::ArrayOfNotaFiscal_info.head);
}

// ---------------------------------------------------------------- the wire

TEST_F(FreightMessages, AnIntegrationRecordWritesWhatWasSetInWireOrder)
{
    Carga::CargaIntegracao record;
    // Set in the opposite order to the one expected on the wire: the order of the output comes
    // from the descriptor, not from the calls.
    record.SetProtocoloCarga(7);
    record.SetNumeroCarga("C-100");
    std::string xml = soap::writeObject(record);
    EXPECT_EQ(rootChildren(xml), (std::vector<std::string>{"NumeroCarga", "ProtocoloCarga"}));
    EXPECT_EQ(validateBody(xml, CONTRACTS_XSD_DIR, "integration-two"), "");

    // Larger than 2147483647, the greatest signed 32-bit value, so a member or a conversion of
    // that width anywhere on the way would lose the number.
    record.SetProtocoloCotacao(3000000000);
    Dominio::ObjetosDeValor::Embarcador::Enumeradores::ArrayOfDiaSemana days;
    days.add(Dominio::ObjetosDeValor::Embarcador::Enumeradores::DiaSemana::Segunda);
    days.add(Dominio::ObjetosDeValor::Embarcador::Enumeradores::DiaSemana::Sexta);
    record.SetDiasRestricaoEntrega(days);
    xml = soap::writeObject(record);
    EXPECT_NE(xml.find(">3000000000</"), std::string::npos) << xml;
    EXPECT_NE(xml.find(":DiaSemana>Segunda</"), std::string::npos) << xml; // items named after the enumeration
    EXPECT_NE(xml.find(":DiaSemana>Sexta</"), std::string::npos) << xml;
    EXPECT_EQ(validateBody(xml, CONTRACTS_XSD_DIR, "integration-days"), "");
    // `back` owns the object, and r below only refers to it, so `back` has to stay in scope until
    // the last check.
    auto back = soap::readObject(xml, Carga::CargaIntegracao_info);
    const auto& r = static_cast<const Carga::CargaIntegracao&>(*back);
    EXPECT_EQ(r.ProtocoloCotacao(), 3000000000);
    // Fatal on a wrong size, because the next line reads the second item.
    ASSERT_EQ(r.DiasRestricaoEntrega().size(), 2u);
    EXPECT_TRUE(r.DiasRestricaoEntrega()[1] == Dominio::ObjetosDeValor::Embarcador::Enumeradores::DiaSemana::Sexta);
}

TEST_F(FreightMessages, ProtocolosWithOneNumberWritesOneElement)
{
    Carga::Protocolos p;
    p.SetprotocoloIntegracaoCarga(123);
    // Compared as raw bytes instead of in canonical form, so the XML declaration, the order of the
    // namespace declarations and the final line break count too. protocoloIntegracaoPedido was not
    // set and must not appear.
    const std::string xml = soap::writeObject(p);
    // one class behind the three units' registrations: the same bytes whichever unit sends it
    EXPECT_EQ(xml,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ns1:Protocolos "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:ns1=\""
                  + ns(ws + ".Carga")
                  + "\"><ns1:protocoloIntegracaoCarga>123</ns1:protocoloIntegracaoCarga></ns1:Protocolos>\n");
    EXPECT_EQ(validateBody(xml, CONTRACTS_XSD_DIR, "protocolos"), "");
    // The units are compared in order, and a single registration has to carry all three of them.
    EXPECT_EQ(soap::RemClassRegistry().find(Carga::Protocolos_info.head)->units,
              (std::vector<std::string>{"WSCargas", "WSNFe", "WSCTe"}));
}

TEST_F(FreightMessages, AnUnsetBookingWritesAllItsElements)
{
    // Nothing is set, yet all eight elements are expected because the booking family is required
    // throughout. In the integration record, by contrast, unset elements are left out.
    Carga::Booking b;
    std::string xml = soap::writeObject(b);
    EXPECT_EQ(rootChildren(xml),
              (std::vector<std::string>{"ProtocolReferenceIntegration", "ClientReference", "Reference",
                                        "ModeOfTransport", "TypeOfTransport", "Status", "Portage", "Container"}));
    // unset: texts empty, numbers 0, nested records nil
    for (const char* e :
         {"<ns1:ClientReference/>", "<ns1:ModeOfTransport>0</ns1:ModeOfTransport>", "<ns1:Portage xsi:nil=\"true\"/>"})
        EXPECT_NE(xml.find(e), std::string::npos) << e << " in " << xml;
    // Writing, reading and writing again must give the same text, so empty, 0 and nil each have to
    // survive being read.
    EXPECT_EQ(soap::writeObject(*soap::readObject(xml, Carga::Booking_info)), xml);

    // A date never set is written nil although the peer declares it not nillable (it may refuse it).
    auto status = std::make_unique<Carga::BookingStatus>();
    // Ownership moves inwards step by step, the air status into the status and the status into the
    // booking. After the move below, `status` is empty and must not be used again.
    status->SetStatusAir(std::make_unique<Carga::BookingStatusAir>());
    b.SetStatus(std::move(status));
    xml = soap::writeObject(b);
    EXPECT_NE(xml.find("<ns1:StatusAir><ns1:StatusCode/><ns1:StatusDateTime xsi:nil=\"true\"/>"), std::string::npos)
        << xml;

    // Set throughout, it is a schema instance.
    b.SetStatus(nullptr);
    auto portage = std::make_unique<Carga::BookingPortage>();
    auto cargo = std::make_unique<Carga::BookingPortageCargoDetails>();
    // Assigned while the object is still held by `cargo`; the next line moves it into the portage,
    // and after that it belongs to the booking.
    cargo->SetTotalNumberOfPackages(12);
    portage->SetCargoDetails(std::move(cargo));
    b.SetPortage(std::move(portage));
    b.SetReference("BK-1");
    xml = soap::writeObject(b);
    EXPECT_EQ(validateBody(xml, CONTRACTS_XSD_DIR, "booking"), "");
}

TEST_F(FreightMessages, CorrectionLetterWithTwoFields)
{
    CTe::CCe cce;
    cce.SetChaveCTe("35200000000000000000570000000000011000000019");
    CTe::ArrayOfCampoCCe fields;
    // Both entries get a name here, but only the second gets a value below, so the golden covers a
    // field with the optional element and one without it.
    for (const char* f : {"xObs", "vTPrest"}) {
        auto c = std::make_unique<CTe::CampoCCe>();
        c->SetNomeCampo(f);
        fields.add(std::move(c));
    }
    // The entries were moved into the list, so they are reached through it. Index 1 is "vTPrest",
    // and this has to happen before the list itself is moved into the letter.
    fields[1]->SetValorAlterado("1500.00");
    cce.SetCampoCCe(std::move(fields));
    const std::string xml = soap::writeObject(cce);
    // The golden is compared in canonical form, while the schema check that follows uses the text
    // as it was written.
    EXPECT_EQ(c14n(xml, "cce.xml"), c14n(readFile(std::string(GOLDEN_DIR) + "/freight-cce.xml"), "cce-golden.xml"));
    EXPECT_EQ(validateBody(xml, CONTRACTS_XSD_DIR, "cce"), "");
}

TEST_F(FreightMessages, StringDatesTravelByteForByte)
{
    // The first text has seven digits of fractional seconds and an offset; the second is day first
    // and no XML date at all. Reading either as a date and writing it again could change or reject
    // it, so these members have to remain plain texts.
    const std::string emitted = "2024-01-02T03:04:05.1234567-03:00", authorised = "15/12/2026 10:00";
    CTe::CTe doc;
    doc.SetDataEmissao(emitted);
    doc.SetDataAutorizacao(authorised);
    doc.SetSerie(1);
    const std::string xml = soap::writeObject(doc);
    EXPECT_NE(xml.find(">" + emitted + "</"), std::string::npos) << xml;
    EXPECT_EQ(validateBody(xml, CONTRACTS_XSD_DIR, "cte-dates"), "");
    auto back = soap::readObject(xml, CTe::CTe_info);
    const auto& d = static_cast<const CTe::CTe&>(*back);
    EXPECT_EQ(d.DataEmissao(), emitted);
    EXPECT_EQ(d.DataAutorizacao(), authorised);
    // Writing the object that was read back must repeat the first text exactly, which covers the
    // whole document and not just the two dates.
    EXPECT_EQ(soap::writeObject(d), xml);
}

TEST_F(FreightMessages, StreamBodyIsOneBase64ValueInTheMessageNamespace)
{
    const soap::TypeRegistration* r = soap::RemClassRegistry().find(Serialization::Message::StreamBody_info.head);
    // Fatal, because the registration is dereferenced in the next lines.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nameSpace, contracts::namespaceSettings().message);
    EXPECT_EQ(r->units, (std::vector<std::string>{"WSNFe", "WSCTe", "WSMDFe"}));
    EXPECT_EQ(Serialization::Message::StreamBody_info.itemKind, soap::Kind::UnsignedByte);

    // An upload the way the services send it: the body as the operation's one parameter.
    static const soap::ParamInfo params[] = {
        {"arquivo", soap::Kind::List, &Serialization::Message::StreamBody_info.head, soap::PassMode::Value, 0}};
    static const soap::OperationInfo ops[] = {{"EnviarArquivo", params, 1, false, soap::Kind::String, nullptr}};
    static const soap::InterfaceInfo upload{"IEnvioTeste", ops, 1};
    // The interface is registered before its options and the parameter's namespace are attached to
    // it, and all three come before find() below fetches the entry for writing.
    soap::InvRegistry().RegisterInterface(upload, "urn:envio-teste", "utf-8");
    soap::InvRegistry().RegisterInvokeOptions(upload, soap::InvokeOption::ioDocument);
    soap::InvRegistry().RegisterParamInfo(upload, "EnviarArquivo", "arquivo", "",
                                          "[Namespace=\"" + contracts::namespaceSettings().message + "\"]", 0);
    // The six bytes of "foobar" become eight characters without padding: "foo" gives Zm9v and
    // "bar" gives YmFy. One unbroken value in the output shows that the bytes are not written as
    // separate list items.
    const Serialization::Message::StreamBody bytes{'f', 'o', 'o', 'b', 'a', 'r'};
    const std::string wire = soap::writeRequest(*soap::InvRegistry().find(upload), ops[0], {&bytes});
    EXPECT_NE(wire.find(">Zm9vYmFy</"), std::string::npos) << wire;
}

TEST_F(FreightMessages, TheSummaryOrderHoldsTwoListsOfDocuments)
{
    namespace Resumo = Dominio::ObjetosDeValor::WebService::Carga::Resumo;
    Resumo::Pedido order;
    // The first round fills the CT-e list and the second the NFS-e list, each with one document.
    for (bool nfse : {false, true}) {
        Resumo::ArrayOfDocumento docs;
        // add() takes ownership and returns access to the stored document, so the status can still
        // be set after the move.
        docs.add(std::make_unique<Resumo::Documento>())->SetStatus(nfse ? "NFSe" : "CTe");
        // The casts to void give both branches of the conditional one common type, whatever the
        // setters return.
        nfse ? (void)order.SetNFSe(std::move(docs)) : (void)order.SetCTe(std::move(docs));
    }
    const std::string xml = soap::writeObject(order);
    EXPECT_EQ(rootChildren(xml), (std::vector<std::string>{"CTe", "NFSe"}));
    // The search text runs from the list's element through Documento to Status, which shows that
    // both lists name their items after the item type and not after the member.
    for (const char* list : {"CTe", "NFSe"})
        EXPECT_NE(xml.find("<ns1:" + std::string(list) + "><ns1:Documento><ns1:Status>"), std::string::npos) << xml;
    EXPECT_EQ(validateBody(xml, CONTRACTS_XSD_DIR, "resumo-pedido"), "");
}

TEST_F(FreightMessages, ATrailerThatNeverSetItsTrailersWritesNone)
{
    namespace Rest = Dominio::ObjetosDeValor::WebService::Rest;
    Rest::Veiculo truck;
    truck.SetPlaca("ABC1D23");
    Rest::ArrayOfVeiculo trailers;
    // The trailer has the same type as the truck, so it has a Reboques member too. That one is
    // left untouched.
    trailers.add(std::make_unique<Rest::Veiculo>())->SetPlaca("XYZ9K87");
    truck.SetReboques(std::move(trailers));
    const std::string xml = soap::writeObject(truck);
    EXPECT_EQ(rootChildren(xml), (std::vector<std::string>{"Placa", "Reboques"}));
    // The exact text closes Veiculo directly after Placa: a list that was not set gives no element
    // at all, not even an empty one, so the nesting ends here.
    EXPECT_NE(xml.find("<ns1:Reboques><ns1:Veiculo><ns1:Placa>XYZ9K87</ns1:Placa></ns1:Veiculo></ns1:Reboques>"),
              std::string::npos)
        << xml;
    EXPECT_EQ(validateBody(xml, CONTRACTS_XSD_DIR, "rest-veiculo"), "");
    // There are two Veiculo types in different namespaces; comparing addresses makes sure this is
    // not the fleet's descriptor.
    EXPECT_NE(&Rest::Veiculo_info, &Dominio::ObjetosDeValor::Embarcador::Frota::Veiculo_info);
}

TEST_F(FreightMessages, TipoPercursoIsAnEnumerationInStageAndARecordInTheShippersOrder)
{
    namespace Shipper = Dominio::ObjetosDeValor::WebService::Rest::Shipper;
    // One element name with two meanings: in a stage it is an enumeration written as text, in the
    // order a record with elements of its own. The kind and the descriptor are both checked on
    // either side.
    EXPECT_EQ(member(Shipper::Stage_info, "TipoPercurso")->kind, soap::Kind::Enum);
    EXPECT_EQ(member(Shipper::Stage_info, "TipoPercurso")->type,
              &Dominio::ObjetosDeValor::Embarcador::Enumeradores::Vazio_info.head);
    EXPECT_EQ(member(Shipper::Pedido_info, "TipoPercurso")->kind, soap::Kind::Object);
    EXPECT_EQ(member(Shipper::Pedido_info, "TipoPercurso")->type,
              &Dominio::ObjetosDeValor::WebService::TipoPercurso_info.head);
    // the shipper's namespace: the transport document's, followed by the segment setting
    const contracts::NamespaceSettings& s = contracts::namespaceSettings();
    EXPECT_EQ(soap::RemClassRegistry().find(Shipper::Pedido_info.head)->nameSpace,
              s.dataContractBase + ws + ".Rest" + s.shipperSegment);
    // The segment brings its own leading dot, so appending it to ".Rest" needs no separator.
    EXPECT_EQ(s.shipperSegment, ".UnsetShipperSegment");

    Shipper::Pedido order;
    auto kind = std::make_unique<Dominio::ObjetosDeValor::WebService::TipoPercurso>();
    kind->SetCodigo(2);
    order.SetTipoPercurso(std::move(kind));
    Shipper::ArrayOfStage stages;
    // The stage holds the enumeration while the order already holds the record, so both forms of
    // TipoPercurso occur in a single message.
    stages.add(std::make_unique<Shipper::Stage>())
        ->SetTipoPercurso(Dominio::ObjetosDeValor::Embarcador::Enumeradores::Vazio::Volta);
    order.SetStage(std::move(stages));
    const std::string xml = soap::writeObject(order);
    // Only the stage's element can match this text, since the order's TipoPercurso contains a
    // child element rather than text.
    EXPECT_NE(xml.find("<ns1:TipoPercurso>Volta</ns1:TipoPercurso>"), std::string::npos) << xml;
    EXPECT_EQ(validateBody(xml, CONTRACTS_XSD_DIR, "shipper-pedido"), "");
}

// Two cargo integration records with parties, products, invoices and nested records, as a
// cargo search answers them.
std::unique_ptr<ZIV::WebService::RetornoOfArrayOfCargaIntegracaoVQbIXuKl> searchAnswer()
{
    namespace Embarcador = Dominio::ObjetosDeValor::Embarcador;
    Carga::ArrayOfCargaIntegracao records;
    for (int n = 1; n <= 2; ++n) {
        // add() returns a plain pointer to the stored record. The list keeps the ownership, so r
        // is only for filling the record within this round of the loop.
        Carga::CargaIntegracao* r = records.add(std::make_unique<Carga::CargaIntegracao>());
        r->SetNumeroCarga("C-" + std::to_string(n));
        // The decimal is an object of its own on the heap, owned by the record, which makes it one
        // more node for the freeing test.
        r->SetPesoBruto(std::make_unique<soap::TXSDecimal>(soap::TXSDecimal::fromXSDecimal("1250.5")));
        r->SetLacres({"L1", "L2"});
        auto sea = std::make_unique<Carga::DadosTransporteMaritimo>();
        sea->SetSegundaDataDeadLineDraf("2026-12-20");
        r->SetDadosTransporteMaritimo(std::move(sea));
        // Records without any content are enough here: they exist as nodes that have to be
        // written, read and freed.
        r->SetNavioViagem(std::make_unique<Carga::NavioViagem>());
        r->SetPortoViagemOrigem(std::make_unique<Carga::PortoViagem>());
        r->SetPortoViagemDestino(std::make_unique<Carga::PortoViagem>());
        r->SetDespachante(std::make_unique<Carga::Despachante>());
        auto sender = std::make_unique<Embarcador::Pessoas::Pessoa>();
        sender->SetRazaoSocial("Remetente " + std::to_string(n));
        r->SetRemetente(std::move(sender));
        r->SetDestinatario(std::make_unique<Embarcador::Pessoas::Pessoa>());
        Embarcador::Pedido::ArrayOfProduto products;
        // Two items per list, so that freeing has to go through more than one element.
        products.add(std::make_unique<Embarcador::Pedido::Produto>());
        products.add(std::make_unique<Embarcador::Pedido::Produto>());
        r->SetProdutos(std::move(products));
        Embarcador::NFe::ArrayOfNotaFiscal invoices;
        invoices.add(std::make_unique<Embarcador::NFe::NotaFiscal>());
        invoices.add(std::make_unique<Embarcador::NFe::NotaFiscal>());
        r->SetNotasFiscais(std::move(invoices));
        Embarcador::Carga::ArrayOfMotorista drivers;
        drivers.add(std::make_unique<Embarcador::Carga::Motorista>());
        r->SetMotoristas(std::move(drivers));
    }
    // The function uses no outside state, so each call builds a separate but equal tree; the test
    // below compares one such tree with another.
    auto answer = std::make_unique<ZIV::WebService::RetornoOfArrayOfCargaIntegracaoVQbIXuKl>();
    answer->SetStatus(true);
    answer->SetObjeto(std::move(records));
    return answer;
}

TEST_F(FreightMessages, FreeingASearchAnswerFreesEachNodeOnce)
{
    // Read from the wire: ASan sees every record, party, product, invoice, driver, nested record
    // and decimal freed once.
    const std::string wire = soap::writeObject(*searchAnswer());
    EXPECT_EQ(validateBody(wire, CONTRACTS_XSD_DIR, "search-answer"), "");
    auto read = soap::readObject(wire, ZIV::WebService::RetornoOfArrayOfCargaIntegracaoVQbIXuKl_info);
    // An empty text means that no difference was found. The comparison covers the full depth, so a
    // nested record lost while reading would show up here.
    EXPECT_EQ(soap::deepDifference(*read, *searchAnswer()), "");
    // Freed at this point, before the second half builds another tree, so a fault in freeing what
    // was read is not mixed up with the ownership changes below.
    read.reset();

    // An invoice kept by the caller is taken out of its record first, and outlives the answer.
    auto answer = searchAnswer();
    // The setter returns the list it replaces, so the records now belong to this local and the
    // answer holds an empty list.
    Carga::ArrayOfCargaIntegracao records = answer->SetObjeto({});
    // The same exchange one level down: the second record gives up its invoices and keeps an empty
    // list for the moment.
    Dominio::ObjetosDeValor::Embarcador::NFe::ArrayOfNotaFiscal invoices = records[1]->SetNotasFiscais({});
    // take(0) removes the entry from the list and hands over its ownership, so the list goes from
    // two invoices to one. Keeping a plain pointer instead would leave it dangling once the answer
    // is freed.
    std::unique_ptr<Dominio::ObjetosDeValor::Embarcador::NFe::NotaFiscal> kept = invoices.take(0);
    // Restored from the inside out: the invoices go back into the record before the records go
    // back into the answer, since `records` is empty after its move.
    records[1]->SetNotasFiscais(std::move(invoices));
    answer->SetObjeto(std::move(records));
    EXPECT_EQ(answer->Objeto()[1]->NotasFiscais().size(), 1u);
    answer.reset();
    // Reads through the kept invoice after the answer is gone; if the answer had still owned it,
    // ASan would report a use after free here.
    EXPECT_EQ(&kept->classInfo(), &Dominio::ObjetosDeValor::Embarcador::NFe::NotaFiscal_info);
}

} // namespace
