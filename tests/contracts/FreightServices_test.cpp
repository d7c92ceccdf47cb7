// The freight platform's four service interfaces as the units register them: the figures of each
// interface and unit, every operation with its parameters and result as the peer's tables give
// them, the parameter information by kind, the order of each unit's calls, and the closure of
// every unit's types.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContractFixture.h"
#include "contracts/model/NamespaceSettings.h"
#include "platform/soap/InvRegistry.h"
#include "platform/soap/RemClassRegistry.h"

namespace {

using namespace contractstest;
using soap::InvRegistry;
using soap::RemClassRegistry;

// The two lists run in parallel. Later tests use one index for both, so freightUnits[1], "WSNFe",
// must stay beside freightInterfaces[1], "INFe". Adding, removing or reordering an entry in one
// list needs the same change in the other, or a unit's calls would be compared with another
// service's operations.
const std::vector<std::string> freightUnits{"WSCargas", "WSNFe", "WSCTe", "WSMDFe"};
const std::vector<std::string> freightInterfaces{"ICargas", "INFe", "ICTe", "IMDFe"};

// Callers append the rest of a namespace directly, as in base() + "ZIV.WebService", so the
// configured value has to end with its own separator. It is read from the settings at each call,
// not kept in a global, so nothing here depends on the order in which static objects are
// initialized.
std::string base() { return contracts::namespaceSettings().dataContractBase; }

// A registered namespace as the tables write it: the path after the data-contract base with the
// leading "Dominio.ObjetosDeValor." left off, or Arrays and Message for the two serialization ones.
std::string path(const std::string& ns)
{
    // The two serialization namespaces are compared whole and first, because they get fixed short
    // names and not a path cut from the base.
    const contracts::NamespaceSettings& s = contracts::namespaceSettings();
    if (ns == s.serializationArrays)
        return "Arrays";
    if (ns == s.message)
        return "Message";
    // rfind with start position 0 can only match at the beginning, so it is a prefix test. A
    // namespace outside the base keeps its full text behind a "?", which no table row contains;
    // the comparison then fails and prints the unexpected namespace in full.
    std::string p = ns.rfind(s.dataContractBase, 0) == 0 ? ns.substr(s.dataContractBase.size()) : "?" + ns;
    // Only this one root is dropped. base() + "Dominio.ObjetosDeValor.WebService.Carga" becomes
    // "WebService.Carga", while base() + "Dominio.Enumeradores" does not begin with the root and
    // stays "Dominio.Enumeradores". That is why the tables tell [Dominio.Enumeradores] from
    // [Embarcador.Enumeradores].
    const std::string root = "Dominio.ObjetosDeValor.";
    return p.rfind(root, 0) == 0 ? p.substr(root.size()) : p;
}

// The names are the spelling used in the operation table, so changing one means changing every row
// that uses it. A kind with no case of its own gives "?" and makes the comparison fail instead of
// passing under a wrong name.
std::string scalarName(soap::Kind k)
{
    // describe reaches this switch for parameters without a type record or with a scalar one, and
    // the invoice count uses it as the last choice once lists, classes and enumerations are ruled
    // out.
    switch (k) {
    case soap::Kind::String: return "string";
    case soap::Kind::Int: return "int";
    case soap::Kind::Long: return "long";
    case soap::Kind::Boolean: return "boolean";
    case soap::Kind::Decimal: return "decimal";
    case soap::Kind::DateTime: return "dateTime";
    default: return "?";
    }
}

// "name:int", "name:boolean?" (a nullable scalar), "name:Protocolos[WebService.Carga]".
std::string describe(const soap::ParamInfo& p)
{
    // A null type counts as a scalar, and it is tested before typeKind is read. The kind then
    // names the scalar and the nillable mark adds the "?", so faixaInicial of
    // AtualizarFaixaTemperatura gives "faixaInicial:decimal?" and that of CriarFaixaTemperatura
    // gives "faixaInicial:decimal". Strings appear in the table without "?", although their
    // registered infos are nillable: the mark read here is the one in the operation's own
    // description, not the one in the registry.
    if (p.type == nullptr || p.type->typeKind == soap::TypeKind::Scalar)
        return std::string(p.name) + ":" + scalarName(p.kind) + ((p.marks & soap::mark::nillable) ? "?" : "");
    // Classes, lists and enumerations are spelled from their registration, so the table checks the
    // XML name sent to the peer and not the C++ one. An unregistered type yields a text that
    // matches no row and names the type, where reading through the null pointer would end the test
    // run.
    const soap::TypeRegistration* r = RemClassRegistry().find(*p.type);
    if (!r)
        return std::string(p.name) + ":unregistered " + p.type->name;
    // The namespace belongs in the text because XML names repeat. BuscarCarga takes
    // Protocolos[WebService.Carga] and BuscarDocumentacao takes Protocolos[Embarcador.Documentos],
    // which would look alike by name alone.
    return std::string(p.name) + ":" + r->xmlName + "[" + path(r->nameSpace) + "]";
}

// Tells whether a unit can use a type on the strength of its own registrations. A null type or a
// scalar passes at once, since neither needs a registration; callers use this to hand over a class
// without a base or a plain parameter without testing for it first.
bool registeredBy(const soap::TypeInfo* type, const std::string& unit)
{
    if (type == nullptr || type->typeKind == soap::TypeKind::Scalar)
        return true;
    // It is not enough that the registry knows the type, because it is shared by all units. The
    // given unit must be in the type's own list of units; a type registered only by "WSCargas"
    // gives false for "WSNFe".
    const soap::TypeRegistration* r = RemClassRegistry().find(*type);
    return r && std::find(r->units.begin(), r->units.end(), unit) != r->units.end();
}

// The registries are shared by the whole process, so they are filled once for the suite, before
// its first test, and not before each one. The tests therefore see the same contents, also when a
// filter runs only one of them.
class FreightServices : public testing::Test {
protected:
    static void SetUpTestSuite() { registerAll(); }
};

// Compares two independent sources: the interface's description, for operations and parameters,
// and the log of registration calls, for what the unit really announced. Parameters outnumber
// their infos because plain value parameters have none: for ICargas 157 parameters and 86 infos
// leave 71 without one.
TEST_F(FreightServices, FiguresOfEachInterface)
{
    // returnInfos equals operations in each row, since every operation registers one return
    // element. The four operation counts add up to 188, the number of rows in the operation table
    // further down, so a new operation has to be entered in both places.
    const struct {
        const char* iface;
        const char* unit;
        int operations, parameters, parameterInfos, returnInfos;
    } rows[] = {
        {"ICargas", "WSCargas", 101, 157, 86, 101},
        {"INFe", "WSNFe", 34, 76, 48, 34},
        {"ICTe", "WSCTe", 42, 115, 68, 42},
        {"IMDFe", "WSMDFe", 11, 30, 17, 11},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.iface);
        const soap::InterfaceRegistration* r = InvRegistry().find(row.iface);
        // The pointer is read in the next lines, so a null has to stop the test here. An ASSERT
        // leaves the whole test function, which means the rows after the failing one are not
        // looked at in that run.
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->unit, row.unit);
        ASSERT_EQ(r->info->operationCount, row.operations);
        // Sums the parameters declared by the operations, whether or not they have an info. This
        // is the figure that the count of RegisterParamInfo calls is expected to stay below.
        int parameters = 0;
        for (int i = 0; i < r->info->operationCount; ++i)
            parameters += r->info->operations[i].paramCount;
        EXPECT_EQ(parameters, row.parameters);
        int methods = 0, paramInfos = 0, returnInfos = 0;
        // A return element is registered with the same call as a parameter and differs only by
        // name: argument 1 is the operation, argument 2 the element, and for BuscarCarga the
        // return element is "BuscarCargaResult". That test has to come before the general
        // RegisterParamInfo branch, or every return info would be counted as a parameter info and
        // returnInfos would stay at 0.
        for (const soap::RegistrationCall& c : callsOf(row.unit)) {
            if (c.call == "RegisterMethodInfo")
                ++methods;
            else if (c.call == "RegisterParamInfo" && c.arguments[2] == c.arguments[1] + "Result")
                ++returnInfos;
            else if (c.call == "RegisterParamInfo")
                ++paramInfos;
        }
        EXPECT_EQ(methods, row.operations);
        EXPECT_EQ(paramInfos, row.parameterInfos);
        EXPECT_EQ(returnInfos, row.returnInfos);
        // The CT-e service also has its total fixed: 42 method infos, 68 parameter infos and 42
        // return infos make 152.
        if (std::string(row.iface) == "ICTe") {
            EXPECT_EQ(methods + paramInfos + returnInfos, 152);
        }
    }
}

// Checks the settings that the four interfaces have in common, then walks the registered methods
// beside the declared operations. No per-service table is needed, because each expected value is
// derived from the interface's name, the operation's name or the namespace settings.
TEST_F(FreightServices, InterfaceNamespaceEncodingActionAndReturnElements)
{
    const contracts::NamespaceSettings& s = contracts::namespaceSettings();
    for (const std::string& name : freightInterfaces) {
        SCOPED_TRACE(name);
        const soap::InterfaceRegistration& r = *InvRegistry().find(name);
        // The interface lives in the default service namespace, while its return elements, checked
        // below, live under the data-contract base. Mixing up the two would still give a
        // well-formed message, but with elements the peer does not look for.
        EXPECT_EQ(r.nameSpace, s.defaultService);
        EXPECT_EQ(r.encoding, "utf-8");
        EXPECT_TRUE(r.document);
        // The pattern keeps the placeholder literally; the operation's name is only put in when an
        // action is asked for. The service namespace is joined to the interface's name without a
        // separator, so it must end with one.
        EXPECT_EQ(r.actionPattern, s.defaultService + name + "/%operationName%");
        EXPECT_TRUE(r.headers.empty());
        // The loop indexes r.methods by the operation's position, so the sizes have to agree
        // before it starts; a shorter list would be read past its end.
        ASSERT_EQ(r.methods.size(), static_cast<std::size_t>(r.info->operationCount));
        for (int i = 0; i < r.info->operationCount; ++i) {
            const soap::OperationInfo& op = r.info->operations[i];
            SCOPED_TRACE(op.name);
            // Methods are matched by position and then compared by name, so a swapped pair of
            // registrations fails even if both methods are present.
            const soap::MethodRegistration& m = r.methods[i]; // in the interface's order
            EXPECT_EQ(m.name, op.name);
            EXPECT_EQ(m.returnName, std::string(op.name) + "Result");
            // The marks exist at two levels and differ: the method's return marks hold optional
            // and nillable together, the return element's own marks only nillable. Both are
            // compared for equality, so an extra mark fails as well.
            EXPECT_EQ(m.returnMarks, soap::mark::optional | soap::mark::nillable);
            // Calling back() on an empty vector is undefined, so this has to stop the test. Even
            // an operation without parameters, such as BuscarCargasPorTransportador, has one entry
            // here: its return element.
            ASSERT_FALSE(m.params.empty());
            const soap::ParamRegistration& ret = m.params.back(); // the return element last
            EXPECT_EQ(ret.name, m.returnName);
            EXPECT_EQ(ret.nameSpace, base() + "ZIV.WebService");
            EXPECT_EQ(ret.marks, soap::mark::nillable);
            // The result is always a wrapper class, also when it carries an array, as
            // RetornoOfArrayOfCargaVQbIXuKl does. The return element itself is therefore never
            // registered as a list and has no item name.
            EXPECT_TRUE(ret.arrayItemName.empty());
            // the other infos in parameter order
            int last = -1;
            // Looks up each info among the operation's parameters and requires the positions to
            // rise. For AverbarCarga, numeroOrgemServico is at position 4 and forma at 5, which
            // passes; the reverse order would fail at 5 then 4, and a repeated info at 4 then 4.
            // Gaps are allowed, because value parameters have no info. Writing the bound as j + 1
            // < size leaves out the return element and avoids subtracting from an unsigned size.
            for (std::size_t j = 0; j + 1 < m.params.size(); ++j) {
                int k = 0;
                // The bound is tested before the name, so the search never reads beyond the
                // parameters. Ending with k equal to paramCount means the info names no parameter
                // of this operation, which the next check reports.
                while (k < op.paramCount && m.params[j].name != op.params[k].name)
                    ++k;
                EXPECT_LT(k, op.paramCount) << m.params[j].name;
                // last starts at -1 so that the first info may belong to parameter 0.
                EXPECT_GT(k, last) << m.params[j].name;
                last = k;
            }
            EXPECT_TRUE(op.hasResult);
        }
    }
    // The pattern was checked above as text; these two calls check that the operation's name
    // really replaces the placeholder, for the largest and the smallest interface.
    EXPECT_EQ(InvRegistry().find("ICargas")->soapAction("BuscarCarga"), s.defaultService + "ICargas/BuscarCarga");
    EXPECT_EQ(InvRegistry().find("IMDFe")->soapAction("EnviarMDFeAquaviario"),
              s.defaultService + "IMDFe/EnviarMDFeAquaviario");
}

// Typed from the peer's tables: interface, operation, its parameters in order, its result.
TEST_F(FreightServices, EveryOperationAsThePeerSpellsIt)
{
    // Within one interface the rows must follow the declared order, since each row is matched by
    // its position. Parameters are separated by one space and an empty string means none. Long
    // lists are split into adjacent literals that the compiler joins, so the space at the end of a
    // piece is part of the text and must be kept. The result is the wrapper's XML name, suffix
    // included, and must be copied unchanged.
    const struct {
        const char* iface;
        const char* op;
        const char* params;
        const char* result;
    } rows[] = {
        {"ICargas", "GerarEncaixeRetira", "carregamentoIntegracao:Carregamento[WebService.Carregamento.EncaixeRetira]",
         "RetornoOfArrayOfProtocolosVQbIXuKl"},
        {"ICargas", "AtualizarPLPeObejtoPostalCorreios", "postagensCorreios:ArrayOfPostagemCorreios[WebService.Carga]",
         "RetornoOfboolean"},
        {"ICargas", "RecebimentoBooking", "booking:Booking[WebService.Carga]", "RetornoOfboolean"},
        {"ICargas", "SolicitarPreCalculoCarga", "cargaIntegracaoPreCalculo:CargaPreCalculoFrete[WebService.Carga]",
         "RetornoOfboolean"},
        {"ICargas", "InformarRotaCarga", "rotaFrete:CargaRotaFrete[WebService.Carga]", "RetornoOfboolean"},
        {"ICargas", "IntegrarValePedagioCarga", "integracaoValePedagio:ValePedagio[WebService.Carga]",
         "RetornoOfboolean"},
        {"ICargas", "InformarDadosTransporteCarga", "dadosTransporte:DadosTransporte[WebService.Carga]",
         "RetornoOfboolean"},
        {"ICargas", "InformarEmbarqueContainer", "embarqueContainer:EmbarqueContainer[WebService.Carga]",
         "RetornoOfboolean"},
        {"ICargas", "GerarCarregamento", "carregamento:Carregamento[Embarcador.Carga]", "RetornoOfint"},
        {"ICargas", "AjustarDatasPedido", "ajusteDatasPedido:AjusteDatasPedido[WebService.Carga]", "RetornoOfboolean"},
        {"ICargas", "CallbackIntegracaoBooking", "retornoBooking:RetornoBooking[WebService.Carga]", "RetornoOfboolean"},
        {"ICargas", "SalvarDocumentoTransporte", "documentoTransporte:DocumentoTransporte[WebService.Rest]",
         "RetornoOfint"},
        {"ICargas", "AdicionarCargaCompleta", "cargaIntegracaoCompleta:CargaIntegracaoCompleta[WebService.Carga]",
         "RetornoOfint"},
        {"ICargas", "EnviarCancelamentoCarga",
         "envioCancelamentoCarga:EnvioCancelamentoCarga[WebService.CargaCancelamento]", "RetornoOfboolean"},
        {"ICargas", "EnviarCargaDocumentos", "cargaDocumentos:CargaDocumentos[WebService.Carga]", "RetornoOfboolean"},
        {"ICargas", "ConfirmarFrete", "protocolo:Protocolos[WebService.Carga]", "RetornoOfboolean"},
        {"ICargas", "InformarSeparacaoMercadoria",
         "protocolo:int percentualSeparacao:int separacaoMercadoriaConfirmada:boolean", "RetornoOfboolean"},
        {"ICargas", "SalvarNavioViagemDirecao", "viagem:Viagem[Embarcador.Carga]", "RetornoOfboolean"},
        {"ICargas", "AlterarQuantidadeContainerBooking", "novaQuantidade:int numeroBooking:string", "RetornoOfboolean"},
        {"ICargas", "BuscarCargasPorTransportador", "", "RetornoOfArrayOfCargaVQbIXuKl"},
        {"ICargas", "BuscarCargasPorTransportadorV2", "naoRetornarCargasComplementares:boolean?",
         "RetornoOfArrayOfCargaVQbIXuKl"},
        {"ICargas", "ConfirmarIntegracaoCargaTransportador", "protocolo:int", "RetornoOfstring"},
        {"ICargas", "EncerrarCarga", "protocoloIntegracaoCarga:int ObservacaoEncerramento:string", "RetornoOfboolean"},
        {"ICargas", "BuscaTiposDeOperacao", "inicio:int limite:int",
         "RetornoOfPaginacaoOfTipoOperacaoYCIsJlsP51p1vPsU"},
        {"ICargas", "BuscarModelosVeiculares", "inicio:int limite:int",
         "RetornoOfPaginacaoOfModeloVeicularYCIsJlsP51p1vPsU"},
        {"ICargas", "BuscarTiposDeCargaEmbarcador", "inicio:int limite:int",
         "RetornoOfPaginacaoOfTipoCargaEmbarcadorYCIsJlsP51p1vPsU"},
        {"ICargas", "ConsultarCargaAtivaPorNumero", "numeroCarga:string", "RetornoOfProtocolosVQbIXuKl"},
        {"ICargas", "AtualizarPedido",
         "dadosIntegracao:CargaIntegracao[WebService.Carga] protocoloCarga:int protocoloPedido:int",
         "RetornoOfboolean"},
        {"ICargas", "AdicionarCarga", "cargaIntegracao:CargaIntegracao[WebService.Carga]",
         "RetornoOfProtocolosVQbIXuKl"},
        {"ICargas", "AdicionarAgrupamentoDeCargas", "Agrupador:Agrupador[WebService.Carga.Agrupamento]",
         "RetornoOfint"},
        {"ICargas", "AgruparCargas", "ProtocoloCargas:ArrayOfint[Arrays]", "RetornoOfint"},
        {"ICargas", "AtualizarCarga",
         "cargaIntegracao:CargaIntegracao[WebService.Carga] protocolo:Protocolos[WebService.Carga]",
         "RetornoOfboolean"},
        {"ICargas", "AtualizarValorFrete",
         "protocolo:Protocolos[WebService.Carga] valorFrete:FreteValor[Embarcador.Frete]", "RetornoOfboolean"},
        {"ICargas", "AtualizarStatusPreCarga",
         "protocolo:Protocolos[WebService.Carga] etapas:ArrayOfAtualizacaoStatusEtapa[WebService.GestaoPatio]",
         "RetornoOfboolean"},
        {"ICargas", "AtualizarRolagemCarga",
         "cargaAtualizacaoRolagem:CargaAtualizacaoRolagem[WebService.Carga] protocolo:Protocolos[WebService.Carga]",
         "RetornoOfboolean"},
        {"ICargas", "BuscarCarga", "protocolo:Protocolos[WebService.Carga]", "RetornoOfArrayOfCargaIntegracaoVQbIXuKl"},
        {"ICargas", "BuscarCargasAgrupadasAguardandoIntegracao", "",
         "RetornoOfArrayOfCargaAgrupadaAguardandoIntegracaoVQbIXuKl"},
        {"ICargas", "ConfirmarIntegracaoCargasAgrupadas", "ListaProtocoloCarga:ArrayOfint[Arrays]", "RetornoOfboolean"},
        {"ICargas", "BuscarSituacaoCarga", "protocolo:Protocolos[WebService.Carga]",
         "RetornoOfArrayOfCargaSituacaoVQbIXuKl"},
        {"ICargas", "BuscarDocumentacao", "protocolo:Protocolos[Embarcador.Documentos]",
         "RetornoOfArrayOfDocumentacaooGuvdyq5"},
        {"ICargas", "BuscarDocumentacoesPendentesIntegracao", "inicio:int limite:int",
         "RetornoOfPaginacaoOfProtocolosoGuvdyq551p1vPsU"},
        {"ICargas", "BuscarCargasPendentesIntegracao",
         "inicio:int limite:int codigoIntegracaoTipoOperacao:string codigoIntegracaoFilial:string",
         "RetornoOfPaginacaoOfProtocolosVQbIXuKl51p1vPsU"},
        {"ICargas", "BuscarCargasRedespachoPendenteIntegracao", "inicio:int limite:int",
         "RetornoOfPaginacaoOfProtocolosVQbIXuKl51p1vPsU"},
        {"ICargas", "AdicionarPedido",
         "protocolo:Protocolos[WebService.Carga] cargaIntegracao:CargaIntegracao[WebService.Carga]",
         "RetornoOfProtocolosVQbIXuKl"},
        {"ICargas", "TransferirPedidoEntreCargas",
         "protocoloOriginal:Protocolos[WebService.Carga] protocoloFinal:Protocolos[WebService.Carga]",
         "RetornoOfboolean"},
        {"ICargas", "RemoverPedido", "protocolo:Protocolos[WebService.Carga]", "RetornoOfboolean"},
        {"ICargas", "ConfirmarIntegracaoCarga", "protocolo:Protocolos[WebService.Carga]", "RetornoOfboolean"},
        {"ICargas", "FecharCarga", "protocoloIntegracaoCarga:int", "RetornoOfboolean"},
        {"ICargas", "AverbarCarga",
         "protocoloIntegracaoCarga:int codigoBooking:int numeroBooking:string codigoOrdemServico:int "
         "numeroOrgemServico:string forma:FormaAverbacaoCTE[Dominio.Enumeradores] novoValorMercadoria:decimal",
         "RetornoOfboolean"},
        {"ICargas", "BloquearCancelamentoCarga",
         "protocoloIntegracaoCarga:int codigoBooking:int numeroBooking:string codigoOrdemServico:int "
         "numeroOrgemServico:string",
         "RetornoOfboolean"},
        {"ICargas", "InformarSinitroAvariaCarga",
         "protocoloIntegracaoCarga:int codigoBooking:int numeroBooking:string codigoOrdemServico:int "
         "numeroOrgemServico:string chaveCTe:string",
         "RetornoOfboolean"},
        {"ICargas", "BuscarCargasAguardandoConfirmacaoCancelamento", "inicio:int limite:int",
         "RetornoOfPaginacaoOfint51p1vPsU"},
        {"ICargas", "ConfirmarRecebimentoCancelamentoCarga", "protocoloIntegracaoCarga:int", "RetornoOfboolean"},
        {"ICargas", "SolicitarCancelamentoDaCarga",
         "protocoloIntegracaoCarga:int motivoDoCancelamento:string usuarioERPSolicitouCancelamento:string",
         "RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX"},
        {"ICargas", "SolicitarCancelamentoDosDocumentosDaCarga",
         "protocoloIntegracaoCarga:int motivoDoCancelamento:string usuarioERPSolicitouCancelamento:string",
         "RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX"},
        {"ICargas", "SolicitarCancelamentoDoPedido", "protocoloIntegracaoPedido:int motivoDoCancelamento:string",
         "RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX"},
        {"ICargas", "ConsultarDetalhesCancelamentoDaCarga", "protocoloIntegracaoCarga:int",
         "RetornoOfCargaCancelamentoVQbIXuKl"},
        {"ICargas", "ConsultarDetalhesCancelamentoDocumentosDaCarga", "protocoloIntegracaoCarga:int",
         "RetornoOfCargaCancelamentoVQbIXuKl"},
        {"ICargas", "ConsultarRateioFreteProdutos", "protocolo:Protocolos[WebService.Carga]",
         "RetornoOfArrayOfRateioFreteProdutoknUzgH84"},
        {"ICargas", "BuscarCargaPorCodigosIntegracao", "codigosIntegracao:CodigosIntegracao[WebService.Carga]",
         "RetornoOfArrayOfCargaIntegracaoVQbIXuKl"},
        {"ICargas", "BuscarResumoCargaPorCodigosIntegracao", "codigosIntegracao:CodigosIntegracao[WebService.Carga]",
         "RetornoOfCargapqvO6z3K"},
        {"ICargas", "BuscarCarregamentoEmMontagemPendenteIntegracao", "inicio:int limite:int",
         "RetornoOfPaginacaoOfCarregamentoYCIsJlsP51p1vPsU"},
        {"ICargas", "BuscarCarregamentosPendentesIntegracao", "inicio:int limite:int",
         "RetornoOfPaginacaoOfCarregamentoYCIsJlsP51p1vPsU"},
        {"ICargas", "BuscarPreCarga", "protocoloPreCarga:int", "RetornoOfCarregamentoPreCargaYCIsJlsP"},
        {"ICargas", "ConfirmarIntegracaoCarregamento", "protocolo:int", "RetornoOfboolean"},
        {"ICargas", "ConfirmarIntegracaoCarregamentoEmMontagem", "protocolo:int", "RetornoOfboolean"},
        {"ICargas", "VincularCargas", "protocolos:ArrayOfProtocolos[WebService.Carga]", "RetornoOfboolean"},
        {"ICargas", "BloquearCargaFilaCarregamento", "protocolo:int", "RetornoOfboolean"},
        {"ICargas", "LiberarCargaFilaCarregamento", "protocolo:int", "RetornoOfboolean"},
        {"ICargas", "LiberarEmissaoSemNFe", "protocoloIntegracaoCarga:int", "RetornoOfboolean"},
        {"ICargas", "SolicitarEnvioEmailDocumentosDaCarga", "protocoloIntegracaoCarga:int emails:string",
         "RetornoOfboolean"},
        {"ICargas", "ConfirmarImpressaoCarga", "protocolo:int", "RetornoOfboolean"},
        {"ICargas", "ConfirmarIntegracaoCargaComCanhotosDigitalizados", "protocolo:int", "RetornoOfboolean"},
        {"ICargas", "AlterarNumeroCarga", "protocoloCarga:int numeroCarga:string", "RetornoOfboolean"},
        {"ICargas", "RemoverOutrosNumerosCarga", "protocoloCarga:int numeroCarga:string", "RetornoOfboolean"},
        {"ICargas", "ConsultarCargaPedido", "protocoloPedido:int", "RetornoOfboolean"},
        {"ICargas", "InformarInicioViagemCarga", "protocoloCarga:int dataHora:string", "RetornoOfboolean"},
        {"ICargas", "BuscarCargasCanceladasPorTransportador", "", "RetornoOfArrayOfCargaCancelamentog6I2ue_Sm"},
        {"ICargas", "ConfirmarIntegracaoCancelamentoTransportador", "protocolo:int", "RetornoOfstring"},
        {"ICargas", "BuscarDiarioBordo", "protocoloCarga:int", "RetornoOfstring"},
        {"ICargas", "AlterarPedido", "alteracaoPedido:AlteracaoPedido[WebService.Pedido]", "RetornoOfboolean"},
        {"ICargas", "AtualizarModeloVeicularCarga",
         "modeloVeicular:ModeloVeicular[Embarcador.Carga] protocolo:Protocolos[WebService.Carga]", "RetornoOfboolean"},
        {"ICargas", "BuscarReciboValePedagio", "protocoloCarga:int", "RetornoOfstring"},
        {"ICargas", "BuscarListaReciboValePedagio", "protocoloCarga:int", "RetornoOfArrayOfstringuHEDJ7Dj"},
        {"ICargas", "BuscarDocumentoCIOT", "protocoloCarga:int", "RetornoOfstring"},
        {"ICargas", "ConsultarAlteracoesPedidosFinalizadas", "inicio:int limite:int",
         "RetornoOfPaginacaoOfRetornoAlteracaoPedidoR2jBdO9H51p1vPsU"},
        {"ICargas", "BuscarCargasComCanhotosDigitalizados", "inicio:int limite:int", "RetornoOfPaginacaoOfint51p1vPsU"},
        {"ICargas", "CriarFaixaTemperatura",
         "codigoIntegracao:string descricao:string faixaInicial:decimal faixaFinal:decimal", "RetornoOfboolean"},
        {"ICargas", "AtualizarFaixaTemperatura",
         "codigoIntegracao:string descricao:string faixaInicial:decimal? faixaFinal:decimal?", "RetornoOfboolean"},
        {"ICargas", "BuscarEDINotfisCargas", "dataHoraInicio:string", "RetornoOfArrayOfEDINotfisYCIsJlsP"},
        {"ICargas", "BuscarAgrupamentoCarga", "protocoloCarga:int", "RetornoOfAgrupamentoCargaYCIsJlsP"},
        {"ICargas", "ConfirmarConsultaAlteracoesPedidosFinalizadas", "protocolosIntegracaoPedido:ArrayOfint[Arrays]",
         "RetornoOfboolean"},
        {"ICargas", "BuscarCargaPedidoDestinado", "", "RetornoOfArrayOfCargaVQbIXuKl"},
        {"ICargas", "BuscarDetalhesValePedagio", "protocoloCarga:int",
         "RetornoOfPaginacaoOfValePedagioVQbIXuKl51p1vPsU"},
        {"ICargas", "ConfirmarIntegracaoCargaPedidoDestinado", "protocolo:int", "RetornoOfboolean"},
        {"ICargas", "DisponibilizarCargaPedidosDestinadoParaSeparacao", "pedidos:ArrayOfPedido[WebService.Carga]",
         "RetornoOfboolean"},
        {"ICargas", "BuscarCargaPorTransportador", "protocoloCarga:int", "RetornoOfCargaVQbIXuKl"},
        {"ICargas", "SalvarProduto", "produto:Produto[Embarcador.Pedido]", "RetornoOfboolean"},
        {"ICargas", "IniciarViagem", "chaveCTe:string dataInicioViagem:string nomeEmpurrador:string",
         "RetornoOfboolean"},
        {"ICargas", "FinalizarViagem", "chaveCTe:string dataFinalViagem:string", "RetornoOfboolean"},
        {"ICargas", "AtualizarPrevisaoEntrega", "chaveCTe:string dataPrevisaoEntrega:string", "RetornoOfboolean"},
        {"INFe", "BuscarNotasFiscaisVinculadas",
         "protocoloCarga:int protocoloPedido:int chaveCTe:string inicio:int limite:int",
         "RetornoOfPaginacaoOfNotaFiscal6G1AQy_Sx51p1vPsU"},
        {"INFe", "EnviarStreamImagemCanhoto", "imagem:StreamBody[Message]", "RetornoOfstring"},
        {"INFe", "EnviarImagemCanhotoLeituraOCR", "usuario:int tokenImagem:string", "RetornoOfboolean"},
        {"INFe", "EnviarImagemCanhoto",
         "latitude:string longitude:string usuario:int canhoto:int tokenImagem:string dataEntregaNotaCliente:dateTime? "
         "chaveNFe:string numeroNota:int serieNota:int cnpjCpfEmissor:string",
         "RetornoOfboolean"},
        {"INFe", "BuscarCargasAguardandoNotasFiscais", "inicio:int limite:int codigoTipoOperacao:string",
         "RetornoOfPaginacaoOfProtocolosVQbIXuKl51p1vPsU"},
        {"INFe", "ConfirmarRecebimentoCargaAguardandoNotasFiscais", "protocolo:Protocolos[WebService.Carga]",
         "RetornoOfboolean"},
        {"INFe", "EnviarArquivoXMLNFe", "arquivo:StreamBody[Message]", "RetornoOfstring"},
        {"INFe", "IntegrarNotasFiscais",
         "protocolo:Protocolos[WebService.Carga] TokensXMLNotasFiscais:ArrayOfTokenNF[Embarcador.NFe]",
         "RetornoOfboolean"},
        {"INFe", "IntegrarNotasFiscaisComAverbacaoeValePedagio",
         "protocolo:Protocolos[WebService.Carga] TokensXMLNotasFiscais:ArrayOfTokenNF[Embarcador.NFe] "
         "Averbacao:Averbacao[Embarcador.Carga] ValePedagio:ValePedagio[MDFe]",
         "RetornoOfboolean"},
        {"INFe", "IntegrarNotaFiscal", "tokenXML:TokenNF[Embarcador.NFe]", "RetornoOfint"},
        {"INFe", "InformarCancelamentoNotaFiscal", "protocoloNFe:int", "RetornoOfboolean"},
        {"INFe", "IntegrarNotaFiscalPorPedido",
         "Pedido:Pedido[WebService.Carga] TokenXMLNotaFiscal:TokenNF[Embarcador.NFe]", "RetornoOfboolean"},
        {"INFe", "SolicitarNotasFiscais", "protocoloCarga:int", "RetornoOfboolean"},
        {"INFe", "BuscarCanhotosAvulsos", "protocoloIntegracaoCarga:int inicio:int limite:int",
         "RetornoOfPaginacaoOfCanhotoAvulso6G1AQy_Sx51p1vPsU"},
        {"INFe", "BuscarNotasFiscaisComRecebimentoConfirmadoNoDestinatario", "inicio:int limite:int",
         "RetornoOfPaginacaoOfNotaFiscal6G1AQy_Sx51p1vPsU"},
        {"INFe", "ConfirmarRecebimentoNotaFiscalComRecebimentoConfirmadoNoDestinatario", "protocoloNFe:int",
         "RetornoOfboolean"},
        {"INFe", "ExcluirNotaFiscalPorChave", "protocolo:Protocolos[WebService.Carga] chaveNFe:string",
         "RetornoOfboolean"},
        {"INFe", "ExcluirNotaFiscal", "protocolo:Protocolos[WebService.Carga] protocoloNotaFiscal:int",
         "RetornoOfboolean"},
        {"INFe", "RemoverNotaFiscal", "notaFiscal:NotaFiscal[WebService.Carga]", "RetornoOfboolean"},
        {"INFe", "InformarNotasFiscaisPorNumeroControle",
         "notasFiscais:ArrayOfNotaFiscal[Embarcador.NFe] NumeroControle:string", "RetornoOfboolean"},
        {"INFe", "InformarDadosContabeisNotaFiscal", "notasFiscais:ArrayOfNotaFiscal[Embarcador.NFe]",
         "RetornoOfboolean"},
        {"INFe", "IntegrarDadosNotasFiscais",
         "protocolo:Protocolos[WebService.Carga] notasFiscais:ArrayOfNotaFiscal[Embarcador.NFe]", "RetornoOfboolean"},
        {"INFe", "EnviarStreamImagemOcorrencia", "imagem:StreamBody[Message]", "RetornoOfstring"},
        {"INFe", "EnviarDigitalizacaoCanhoto", "canhotoIntegracao:Canhoto[Embarcador.NFe]", "RetornoOfboolean"},
        {"INFe", "EnviarImagemOcorrencia", "usuario:int ocorrencia:int tokenImagem:string", "RetornoOfboolean"},
        {"INFe", "BuscarCanhotosNotasFiscaisDigitalizados", "inicio:int limite:int",
         "RetornoOfPaginacaoOfCanhoto6G1AQy_Sx51p1vPsU"},
        {"INFe", "ConfirmarIntegracaoDigitalizacaoCanhotoNotasFiscais", "protocolo:int", "RetornoOfboolean"},
        {"INFe", "BuscarCanhoto", "protocolo:int", "RetornoOfCanhotoNotaFiscal6G1AQy_Sx"},
        {"INFe", "BuscarCanhotoPorChaveNFe", "chaveNFe:string", "RetornoOfCanhotoNotaFiscal6G1AQy_Sx"},
        {"INFe", "SolicitarCancelamentoDoPedido", "protocoloIntegracaoPedido:int motivoDoCancelamento:string",
         "RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX"},
        {"INFe", "EnvioNFeColeta",
         "numeroOS:string numeroContainer:string taraContainer:decimal listaLacres:ArrayOfstring[Arrays] "
         "listaChaves:ArrayOfstring[Arrays]",
         "RetornoOfboolean"},
        {"INFe", "BuscarNotasPorNumeroCarga",
         "numerosCarga:ArrayOfstring[Arrays] dataCriacaoCargaInicial:string dataCriacaoCargaFinal:string "
         "codigoIntegracaoFilial:string destinatario:string codigoTipoOperacao:string",
         "RetornoOfPaginacaoOfDadosNotaFiscalgj5B5PAD51p1vPsU"},
        {"INFe", "EnviarXMLNotaFiscal", "arquivo:StreamBody[Message]", "RetornoOfstring"},
        {"INFe", "VincularNotaFiscal",
         "protocolo:Protocolos[WebService.Carga] listaNotasFiscaisChaves:ArrayOfNotaFiscalChave[Embarcador.NFe]",
         "RetornoOfboolean"},
        {"ICTe", "BuscarAverbacaoCTes",
         "protocolo:Protocolos[WebService.Carga] tipoDocumentoRetorno:TipoDocumentoRetorno[Embarcador.Enumeradores] "
         "inicio:int limite:int",
         "RetornoOfPaginacaoOfCTeAverbacaopIzbOyUQ51p1vPsU"},
        {"ICTe", "BuscarCTes",
         "protocolo:Protocolos[WebService.Carga] tipoDocumentoRetorno:TipoDocumentoRetorno[Embarcador.Enumeradores] "
         "inicio:int limite:int",
         "RetornoOfPaginacaoOfCTepIzbOyUQ51p1vPsU"},
        {"ICTe", "BuscarCTesTk",
         "protocolo:Protocolos[WebService.Carga] tipoDocumentoRetorno:TipoDocumentoRetorno[Embarcador.Enumeradores] "
         "token:string inicio:int limite:int",
         "RetornoOfPaginacaoOfCTepIzbOyUQ51p1vPsU"},
        {"ICTe", "BuscarCTesPorCarga",
         "protocoloIntegracaoCarga:int tipoDocumentoRetorno:TipoDocumentoRetorno[Embarcador.Enumeradores] inicio:int "
         "limite:int",
         "RetornoOfPaginacaoOfCTepIzbOyUQ51p1vPsU"},
        {"ICTe", "BuscarCTesPorOcorrencia",
         "protocoloIntegracaoOcorrencia:int tipoDocumentoRetorno:TipoDocumentoRetorno[Embarcador.Enumeradores] "
         "inicio:int limite:int",
         "RetornoOfPaginacaoOfCTepIzbOyUQ51p1vPsU"},
        {"ICTe", "BuscarCTesPorBoleto",
         "nossoNumeroBoleto:string numeroBanco:string "
         "tipoDocumentoRetorno:TipoDocumentoRetorno[Embarcador.Enumeradores] inicio:int limite:int",
         "RetornoOfPaginacaoOfCTepIzbOyUQ51p1vPsU"},
        {"ICTe", "BuscarCTesPorPeriodo",
         "dataInicial:string dataFinal:string tipoDocumentoRetorno:TipoDocumentoRetorno[Embarcador.Enumeradores] "
         "inicio:int limite:int codigoTipoOperacao:string situacao:string",
         "RetornoOfPaginacaoOfCTepIzbOyUQ51p1vPsU"},
        {"ICTe", "BuscarCTesPorPeriodoTk",
         "dataInicial:string dataFinal:string tipoDocumentoRetorno:TipoDocumentoRetorno[Embarcador.Enumeradores] "
         "inicio:int limite:int codigoTipoOperacao:string situacao:string token:string",
         "RetornoOfPaginacaoOfCTepIzbOyUQ51p1vPsU"},
        {"ICTe", "BuscarCTesComplementaresAguardandoIntegracao",
         "tipoDocumentoRetorno:TipoDocumentoRetorno[Embarcador.Enumeradores] codificarUTF8:string inicio:int "
         "limite:int",
         "RetornoOfPaginacaoOfCTeComplementarpIzbOyUQ51p1vPsU"},
        {"ICTe", "ConfirmarIntegracaoCTeComplementar", "protocoloCTe:int", "RetornoOfboolean"},
        {"ICTe", "GerarCCe", "camposCCe:CamposCCe[WebService.CTe] protocoloCTe:int", "RetornoOfboolean"},
        {"ICTe", "EnviarCCe", "cce:CCe[WebService.CTe]", "RetornoOfboolean"},
        {"ICTe", "ConfirmarRecebimentoCancelamentoCTeComplementar", "protocoloCTe:int", "RetornoOfboolean"},
        {"ICTe", "BuscarCTePorProtocolo",
         "protocoloCTe:int tipoDocumentoRetorno:TipoDocumentoRetorno[Embarcador.Enumeradores]", "RetornoOfCTepIzbOyUQ"},
        {"ICTe", "InformarPrevisaoPagamentoCTe", "protocoloCTe:int dataPrevisaoPagamento:string observacao:string",
         "RetornoOfboolean"},
        {"ICTe", "ConfirmarPagamentoCTe", "protocoloCTe:int dataPagamento:string observacao:string",
         "RetornoOfboolean"},
        {"ICTe", "BuscarProtocoloCTesCanceladosAguardandoConfirmacaoConsulta", "inicio:int limite:int",
         "RetornoOfPaginacaoOfint51p1vPsU"},
        {"ICTe", "BuscarTitulosPorPeriodo", "inicio:int limite:int dataInicial:string dataFinal:string",
         "RetornoOfPaginacaoOfTitulopIzbOyUQ51p1vPsU"},
        {"ICTe", "BuscarCTeCanceladoPorProtocolo", "protocoloCTe:int statusCTe:string", "RetornoOfCTepIzbOyUQ"},
        {"ICTe", "ConfirmarConsultaCTeCancelado", "protocoloCTe:int", "RetornoOfboolean"},
        {"ICTe", "BuscarOutrosDocsPorPeriodo",
         "dataInicial:string dataFinal:string tipoDocumentoRetorno:TipoDocumentoRetorno[Embarcador.Enumeradores] "
         "inicio:int limite:int",
         "RetornoOfPaginacaoOfCTepIzbOyUQ51p1vPsU"},
        {"ICTe", "BuscarFaturaCTes",
         "protocolo:Protocolos[WebService.Carga] tipoDocumentoRetorno:TipoDocumentoRetorno[Embarcador.Enumeradores] "
         "inicio:int limite:int",
         "RetornoOfPaginacaoOfCTeFaturapIzbOyUQ51p1vPsU"},
        {"ICTe", "QuitarTituloCTe",
         "codigoTitulo:int dataPagamento:string observacao:string valorAcrescimo:decimal valorDesconto:decimal",
         "RetornoOfboolean"},
        {"ICTe", "BuscarFaturasCTePorProtocolo", "protocoloCTe:int", "RetornoOfFaturasCTepIzbOyUQ"},
        {"ICTe", "BuscarNotaFiscal", "chaveNFe:string", "RetornoOfDocumentosCTepIzbOyUQ"},
        {"ICTe", "BuscarCTesFaturadosPendenteDeIntegracao", "inicio:int limite:int", "RetornoOfPaginacaoOfint51p1vPsU"},
        {"ICTe", "ConfirmarIntegracaoCTeFaturado", "protocoloCTe:int", "RetornoOfboolean"},
        {"ICTe", "VerificarSituacaoCTe", "chavesCTe:ArrayOfstring[Arrays]", "RetornoOfArrayOfSituacaoCTepIzbOyUQ"},
        {"ICTe", "EnviarArquivoXMLCTe", "arquivo:StreamBody[Message]", "RetornoOfstring"},
        {"ICTe", "AnularCTe",
         "protocoloCTe:int dataEventoDesacordo:string valorCTeSustituicao:decimal cnpjTomador:string "
         "observacaoCTeAnulacao:string observacaoCTeSustituicao:string",
         "RetornoOfboolean"},
        {"ICTe", "IntegrarDadosCTesAnteriores",
         "protocolo:Protocolos[WebService.Carga] Ctes:ArrayOfCTe[Embarcador.CTe]", "RetornoOfboolean"},
        {"ICTe", "IntegrarCTesAnteriores",
         "protocolo:Protocolos[WebService.Carga] TokensXMLCtes:ArrayOfTokenCte[Embarcador.CTe]", "RetornoOfboolean"},
        {"ICTe", "ReemitirCTesRejeitados", "protocoloCarga:int", "RetornoOfboolean"},
        {"ICTe", "RetornarIntegracaoPagamento",
         "retornoIntegracaoPagamento:RetornoIntegracaoPagamento[Embarcador.Escrituracao]", "RetornoOfboolean"},
        {"ICTe", "BuscarCTePorChave", "chaveCTe:string", "RetornoOfCTe_S2VakUsz"},
        {"ICTe", "EnviarCTeAnterior", "cte:CTe[Embarcador.CTe] numeroCarga:string numeroBooking:string numeroOS:string",
         "RetornoOfboolean"},
        {"ICTe", "EnviarDadosAverbacao",
         "dadosAverbacao:DadosAverbacao[Embarcador.CTe] numeroCarga:string numeroBooking:string numeroOS:string",
         "RetornoOfboolean"},
        {"ICTe", "BuscarDadosAverbacao", "chaveCTe:string", "RetornoOfArrayOfDadosAverbacao_S2VakUsz"},
        {"ICTe", "SalvarDadosDoMercante", "dadosDoMercante:DadosDoMercante[WebService.CTe]", "RetornoOfboolean"},
        {"ICTe", "IntegrarDadosCTeAnteriores", "dadosCtes:DadosCTes[WebService.CTe]", "RetornoOfboolean"},
        {"ICTe", "RealizarAnulacaoGerencial", "requestAnulacao:RequestAnulacaoGerencial[WebService.CTe]",
         "RetornoOfboolean"},
        {"ICTe", "EnviarCTe", "cte:CTe[Embarcador.CTe] protocoloCarga:int", "RetornoOfboolean"},
        {"IMDFe", "BuscarMDFes",
         "protocoloIntegracaoCarga:int tipoDocumentoRetorno:TipoDocumentoRetorno[Embarcador.Enumeradores] inicio:int "
         "limite:int",
         "RetornoOfPaginacaoOfMDFeUBGeyIFJ51p1vPsU"},
        {"IMDFe", "BuscarMDFesPorCarga",
         "protocoloIntegracaoCarga:int tipoDocumentoRetorno:TipoDocumentoRetorno[Embarcador.Enumeradores] inicio:int "
         "limite:int",
         "RetornoOfPaginacaoOfMDFeUBGeyIFJ51p1vPsU"},
        {"IMDFe", "BuscarMDFesPorPeriodo",
         "dataInicial:string dataFinal:string tipoDocumentoRetorno:TipoDocumentoRetorno[Embarcador.Enumeradores] "
         "inicio:int limite:int",
         "RetornoOfPaginacaoOfMDFeUBGeyIFJ51p1vPsU"},
        {"IMDFe", "BuscarMDFePorProtocolo",
         "protocoloMDFe:int tipoDocumentoRetorno:TipoDocumentoRetorno[Embarcador.Enumeradores]",
         "RetornoOfMDFeUBGeyIFJ"},
        {"IMDFe", "SolicitarEncerramentoMDFePorChaveCTe", "chaveCTe:string", "RetornoOfboolean"},
        {"IMDFe", "EnviarArquivoXMLMDFe", "arquivo:StreamBody[Message]", "RetornoOfstring"},
        {"IMDFe", "ConsultaStatusMDFePorChaveCTe", "chaveCTe:string", "RetornoOfStatusMDFeCgwIm_SdB"},
        {"IMDFe", "SolicitarEmissaoMDFe", "mdfeManual:MDFeManual[WebService.MDFe]",
         "RetornoOfProtocoloMDFeManualUBGeyIFJ"},
        {"IMDFe", "BuscarMDFesPorMDFeManual",
         "protocoloIntegracaoMDFeManual:int tipoDocumentoRetorno:TipoDocumentoRetorno[Embarcador.Enumeradores] "
         "inicio:int limite:int",
         "RetornoOfPaginacaoOfMDFeUBGeyIFJ51p1vPsU"},
        {"IMDFe", "EnviarMDFeAquaviario", "mdfeAquaviario:MDFeAquaviario[WebService.MDFe]", "RetornoOfboolean"},
        {"IMDFe", "AtualizarSituacaoMDFeAquaviario",
         "chaveMDFe:string statusMDFe:StatusMDFe[Dominio.Enumeradores] protocolo:string dataEvento:dateTime "
         "mensagemRetornoSefaz:string motivo:string",
         "RetornoOfboolean"},
    };
    // 101 + 34 + 42 + 11 operations. The loop below can only judge rows that are there, so the
    // size is fixed separately.
    EXPECT_EQ(std::size(rows), 188u);
    // Holds, for each interface, the position of the next operation to compare. The map creates a
    // missing counter as 0, so each interface starts at its first operation without any set-up.
    std::map<std::string, int> next;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.iface) + "." + row.op);
        const soap::InterfaceRegistration& r = *InvRegistry().find(row.iface);
        // Takes the current position and moves the counter on in one step, before any check can
        // leave the loop body. One row too many or too few in the middle of an interface shifts
        // all its later rows, so the first reported mismatch is the one to look at.
        const int i = next[row.iface]++;
        // Guards the array access below: a row beyond the last operation stops the test instead of
        // reading past the array.
        ASSERT_LT(i, r.info->operationCount);
        const soap::OperationInfo& op = r.info->operations[i];
        // The names are C strings; EXPECT_EQ would compare their addresses, not their characters.
        EXPECT_STREQ(op.name, row.op);
        std::string params;
        // The separator goes before every parameter but the first, which matches the table's form
        // without a trailing space. InformarSeparacaoMercadoria gives "protocolo:int
        // percentualSeparacao:int separacaoMercadoriaConfirmada:boolean". With no parameters the
        // text stays empty and equals the row's "".
        for (int k = 0; k < op.paramCount; ++k) {
            params += (k ? " " : "") + describe(op.params[k]);
            // The text form does not show the passing mode, so it is checked here: no operation of
            // these services has an output or reference parameter.
            EXPECT_EQ(op.params[k].mode, soap::PassMode::Value);
        }
        EXPECT_EQ(params, row.params);
        // Both this pointer and the registration found through it are read afterwards, so each has
        // to be present for the test to go on.
        ASSERT_NE(op.resultType, nullptr);
        const soap::TypeRegistration* result = RemClassRegistry().find(*op.resultType);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->xmlName, row.result);
        // The wrappers share the namespace that the return elements are registered in. It is
        // checked apart from the name because the table's result column does not spell a
        // namespace.
        EXPECT_EQ(result->nameSpace, base() + "ZIV.WebService");
        EXPECT_EQ(op.resultType->typeKind, soap::TypeKind::Class);
        EXPECT_FALSE(isElementClass(op.resultType->name)); // the wrapper's complex-type class
    }
    // Covers the other direction. The loop rejects rows beyond the last operation, while a table
    // that stops too early would only show here. Equal counts mean that each operation was
    // compared exactly once.
    for (const std::string& name : freightInterfaces)
        EXPECT_EQ(next[name], InvRegistry().find(name)->info->operationCount) << name;
}

// Samples each kind of parameter instead of listing all of them; the totals are held by the
// figures test. The pattern is that non-nullable scalars have no info, strings and nullable
// scalars have one with an empty namespace and the nillable mark, enumerations and StreamBody have
// a namespace but no mark, and classes and lists have a namespace and the nillable mark.
TEST_F(FreightServices, ParameterInfosByKind)
{
    const contracts::NamespaceSettings& s = contracts::namespaceSettings();
    // An empty namespace cannot stand for "not registered", because strings are registered with
    // exactly that. The marker is a text no namespace has, which keeps the two cases apart.
    const std::string none = "(none)";
    // The namespace is a std::string because it is put together at run time from the settings.
    // item is the element name of a list's entries and empty for everything that is not a list:
    // ArrayOfint has "int", ArrayOfProtocolos has "Protocolos". The pair faixaInicial shows the
    // effect of nullability: a decimal in CriarFaixaTemperatura has no info, a nullable decimal in
    // AtualizarFaixaTemperatura has a nillable one.
    const struct {
        const char* iface;
        const char* op;
        const char* param;
        std::string nameSpace; // none: no registration at all
        const char* item;
        soap::Marks marks;
    } rows[] = {
        {"ICargas", "AgruparCargas", "ProtocoloCargas", s.serializationArrays, "int", soap::mark::nillable},
        {"ICargas", "AverbarCarga", "forma", base() + "Dominio.Enumeradores", "", 0},
        {"ICargas", "AverbarCarga", "novoValorMercadoria", none, "", 0},
        {"ICargas", "AverbarCarga", "codigoBooking", none, "", 0},
        {"ICargas", "AverbarCarga", "numeroOrgemServico", "", "", soap::mark::nillable},
        {"ICargas", "BuscarCargasPorTransportadorV2", "naoRetornarCargasComplementares", "", "", soap::mark::nillable},
        {"ICargas", "InformarSeparacaoMercadoria", "separacaoMercadoriaConfirmada", none, "", 0},
        {"ICargas", "CriarFaixaTemperatura", "faixaInicial", none, "", 0},
        {"ICargas", "AtualizarFaixaTemperatura", "faixaInicial", "", "", soap::mark::nillable},
        {"ICargas", "AtualizarFaixaTemperatura", "faixaFinal", "", "", soap::mark::nillable},
        {"ICargas", "GerarEncaixeRetira", "carregamentoIntegracao",
         base() + "Dominio.ObjetosDeValor.WebService.Carregamento.EncaixeRetira", "", soap::mark::nillable},
        {"ICargas", "GerarCarregamento", "carregamento", base() + "Dominio.ObjetosDeValor.Embarcador.Carga", "",
         soap::mark::nillable},
        {"ICargas", "BuscarDocumentacao", "protocolo", base() + "Dominio.ObjetosDeValor.Embarcador.Documentos", "",
         soap::mark::nillable},
        {"ICargas", "VincularCargas", "protocolos", base() + "Dominio.ObjetosDeValor.WebService.Carga", "Protocolos",
         soap::mark::nillable},
        {"ICargas", "DisponibilizarCargaPedidosDestinadoParaSeparacao", "pedidos",
         base() + "Dominio.ObjetosDeValor.WebService.Carga", "Pedido", soap::mark::nillable},
        {"INFe", "EnviarImagemCanhoto", "dataEntregaNotaCliente", "", "", soap::mark::nillable},
        {"INFe", "EnviarImagemCanhoto", "usuario", none, "", 0},
        {"INFe", "EnvioNFeColeta", "taraContainer", none, "", 0},
        {"INFe", "EnvioNFeColeta", "listaLacres", s.serializationArrays, "string", soap::mark::nillable},
        {"INFe", "EnviarStreamImagemCanhoto", "imagem", s.message, "", 0},
        {"INFe", "IntegrarNotasFiscais", "TokensXMLNotasFiscais", base() + "Dominio.ObjetosDeValor.Embarcador.NFe",
         "TokenNF", soap::mark::nillable},
        {"INFe", "IntegrarNotasFiscaisComAverbacaoeValePedagio", "ValePedagio", base() + "Dominio.ObjetosDeValor.MDFe",
         "", soap::mark::nillable},
        {"INFe", "RemoverNotaFiscal", "notaFiscal", base() + "Dominio.ObjetosDeValor.WebService.Carga", "",
         soap::mark::nillable},
        {"INFe", "InformarDadosContabeisNotaFiscal", "notasFiscais", base() + "Dominio.ObjetosDeValor.Embarcador.NFe",
         "NotaFiscal", soap::mark::nillable},
        {"ICTe", "EnviarArquivoXMLCTe", "arquivo", s.message, "", 0},
        {"ICTe", "VerificarSituacaoCTe", "chavesCTe", s.serializationArrays, "string", soap::mark::nillable},
        {"ICTe", "QuitarTituloCTe", "valorAcrescimo", none, "", 0},
        {"ICTe", "AnularCTe", "valorCTeSustituicao", none, "", 0},
        {"ICTe", "BuscarCTesComplementaresAguardandoIntegracao", "codificarUTF8", "", "", soap::mark::nillable},
        {"ICTe", "BuscarCTesTk", "token", "", "", soap::mark::nillable},
        {"ICTe", "IntegrarDadosCTesAnteriores", "Ctes", base() + "Dominio.ObjetosDeValor.Embarcador.CTe", "CTe",
         soap::mark::nillable},
        {"ICTe", "RetornarIntegracaoPagamento", "retornoIntegracaoPagamento",
         base() + "Dominio.ObjetosDeValor.Embarcador.Escrituracao", "", soap::mark::nillable},
        {"IMDFe", "AtualizarSituacaoMDFeAquaviario", "statusMDFe", base() + "Dominio.Enumeradores", "", 0},
        {"IMDFe", "AtualizarSituacaoMDFeAquaviario", "dataEvento", none, "", 0},
        {"IMDFe", "EnviarArquivoXMLMDFe", "arquivo", s.message, "", 0},
        {"IMDFe", "SolicitarEmissaoMDFe", "mdfeManual", base() + "Dominio.ObjetosDeValor.WebService.MDFe", "",
         soap::mark::nillable},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.op) + "." + row.param);
        // The lookup goes through the registered methods, not the operation's description, because
        // this test is about what was registered for the parameter.
        const soap::MethodRegistration* m = InvRegistry().find(row.iface)->method(row.op);
        ASSERT_NE(m, nullptr);
        const soap::ParamRegistration* p = m->param(row.param);
        // This case has to be settled before the assertion below, which demands an info. Here a
        // null is the expected answer, and there is nothing further to compare for the row.
        if (row.nameSpace == none) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->nameSpace, row.nameSpace);
        EXPECT_EQ(p->arrayItemName, row.item);
        // The marks are compared as a whole, so a row with 0 also fails if the element was
        // registered as optional or nillable.
        EXPECT_EQ(p->marks, row.marks);
    }
}

// tipoDocumentoRetorno: an enumeration parameter of twelve CT-e and five MDF-e queries, always in
// its enumeration's namespace and never nil.
TEST_F(FreightServices, DocumentKindParameterOfTheQueries)
{
    // The two empty sets are expectations too: they state that no method of ICargas or INFe
    // registers a parameter of this name. Leaving the entries out would skip those interfaces.
    const std::map<std::string, std::set<std::string>> expected = {
        {"ICTe",
         {"BuscarAverbacaoCTes", "BuscarCTes", "BuscarCTesTk", "BuscarCTesPorCarga", "BuscarCTesPorOcorrencia",
          "BuscarCTesPorBoleto", "BuscarCTesPorPeriodo", "BuscarCTesPorPeriodoTk",
          "BuscarCTesComplementaresAguardandoIntegracao", "BuscarCTePorProtocolo", "BuscarOutrosDocsPorPeriodo",
          "BuscarFaturaCTes"}},
        {"IMDFe",
         {"BuscarMDFes", "BuscarMDFesPorCarga", "BuscarMDFesPorPeriodo", "BuscarMDFePorProtocolo",
          "BuscarMDFesPorMDFeManual"}},
        {"ICargas", {}},
        {"INFe", {}},
    };
    for (const auto& [iface, ops] : expected) {
        // All registered methods are scanned, not just the expected ones. param gives null where
        // the method has no info under that name, so such methods stay out of found.
        const soap::InterfaceRegistration& r = *InvRegistry().find(iface);
        std::set<std::string> found;
        for (const soap::MethodRegistration& m : r.methods)
            if (const soap::ParamRegistration* p = m.param("tipoDocumentoRetorno")) {
                found.insert(m.name);
                EXPECT_EQ(p->nameSpace, base() + "Dominio.ObjetosDeValor.Embarcador.Enumeradores") << m.name;
                // An enumeration parameter without the nillable mark has to carry a value in every
                // request. The same holds for forma and statusMDFe in the table above.
                EXPECT_EQ(p->marks, 0u) << m.name;
            }
        EXPECT_EQ(found, ops) << iface;
    }
}

// The invoice service's 48 parameter infos by the kind of their parameter.
TEST_F(FreightServices, InvoiceParameterInfosByKind)
{
    const soap::InterfaceRegistration& r = *InvRegistry().find("INFe");
    std::map<std::string, int> kinds;
    for (int i = 0; i < r.info->operationCount; ++i) {
        const soap::OperationInfo& op = r.info->operations[i];
        for (int k = 0; k < op.paramCount; ++k) {
            const soap::ParamInfo& p = op.params[k];
            // The kind is read from the operation's description, but only parameters that have an
            // info are counted. Of the interface's 76 parameters this skips 28, its int and
            // decimal values, which is why neither kind appears in the expected map.
            if (!r.method(op.name)->param(p.name))
                continue;
            // The registration is only needed to recognise StreamBody by its XML name. Scalars are
            // not looked up and leave t null, which the first test below allows for.
            const soap::TypeRegistration* t =
                p.type && p.type->typeKind != soap::TypeKind::Scalar ? RemClassRegistry().find(*p.type) : nullptr;
            // The order of the tests matters: StreamBody is picked out by name before the general
            // type kinds get their turn, so it is counted apart from the data classes. What is
            // left after the three type kinds is a scalar and goes by its own name; the nullable
            // dataEntregaNotaCliente is the single "dateTime".
            const std::string kind = t && t->xmlName == "StreamBody"  ? "StreamBody"
                : p.type && p.type->typeKind == soap::TypeKind::List  ? "list"
                : p.type && p.type->typeKind == soap::TypeKind::Class ? "data"
                : p.type && p.type->typeKind == soap::TypeKind::Enum  ? "enumeration"
                                                                      : scalarName(p.kind);
            ++kinds[kind];
        }
    }
    // The maps are compared whole, so a kind that is not expected, such as an enumeration, fails
    // through its extra key. The parentheses around the expected map are needed because the
    // preprocessor would otherwise take the commas inside its braces as separators of macro
    // arguments.
    EXPECT_EQ(
        kinds,
        (std::map<std::string, int>{{"string", 20}, {"list", 9}, {"data", 14}, {"StreamBody", 4}, {"dateTime", 1}}));
}

// Each unit: its interface first, then per operation its method, parameter and return infos, then
// only type registrations.
TEST_F(FreightServices, OrderOfEachUnitsCalls)
{
    for (std::size_t u = 0; u < freightUnits.size(); ++u) {
        SCOPED_TRACE(freightUnits[u]);
        const std::vector<soap::RegistrationCall> calls = callsOf(freightUnits[u]);
        // More than three calls are required because entries 0 to 2 are read directly and the
        // cursor starts at 3.
        ASSERT_GT(calls.size(), 3u);
        EXPECT_EQ(calls[0].call, "RegisterInterface");
        EXPECT_EQ(calls[0].arguments[0], freightInterfaces[u]);
        EXPECT_EQ(calls[1].call, "RegisterDefaultSOAPAction");
        EXPECT_EQ(calls[2].call, "RegisterInvokeOptions");
        const soap::InterfaceRegistration& r = *InvRegistry().find(freightInterfaces[u]);
        // The cursor points at the first call not yet accounted for. Each operation moves it by
        // one for its method info, by one for each parameter info and by one for its return info.
        // For WSCTe these come to 152, so the type registrations begin at index 155.
        std::size_t at = 3;
        for (int i = 0; i < r.info->operationCount; ++i) {
            const std::string op = r.info->operations[i].name;
            // The cursor may have reached the end of the log, so it is checked before each direct
            // access. The assertion also ends the test early when the log is too short for the
            // remaining operations.
            ASSERT_LT(at, calls.size());
            EXPECT_EQ(calls[at].call, "RegisterMethodInfo");
            EXPECT_EQ(calls[at].arguments[1], op);
            ++at;
            // Passes over the parameter infos of this operation, however many there are. The bound
            // is tested first; the operation's name keeps the loop from running into the next
            // operation, and the Result test leaves the return info for the check below.
            // BuscarCargasPorTransportador has no parameters and passes none, BuscarDocumentacao
            // passes one, its protocolo.
            while (at < calls.size() && calls[at].call == "RegisterParamInfo" && calls[at].arguments[1] == op
                   && calls[at].arguments[2] != op + "Result")
                ++at;
            // The loop above may have stopped at the end of the log, so the bound is needed once
            // more before the return info is read.
            ASSERT_LT(at, calls.size());
            EXPECT_EQ(calls[at].call, "RegisterParamInfo");
            EXPECT_EQ(calls[at].arguments[2], op + "Result");
            ++at;
        }
        // Everything after the last operation must be a type registration. A further method or
        // parameter info, or a second interface, would turn up here, since the loop over the
        // operations consumes only what belongs to them.
        for (; at < calls.size(); ++at)
            EXPECT_TRUE(calls[at].call.rfind("RegisterXS", 0) == 0 || calls[at].call == "RegisterExternalPropName")
                << calls[at].call;
    }
}

// Counts the same registrations twice, once as types in the registry and once as calls in the
// unit's log, and ties the two together. A type that is listed for a unit without a call behind
// it, or a call that left no type, upsets one side only.
TEST_F(FreightServices, TypesOfEachUnit)
{
    // The columns depend on each other. classes is twice types, because each complex type has a
    // second, element class: 234 gives 468 for WSCargas. calls is the sum of classes,
    // enumerations, lists and itemNames: 468 + 91 + 89 + 117 = 765. One new complex type therefore
    // raises types by 1 and both classes and calls by 2.
    const struct {
        const char* unit;
        int types, classes, enumerations, lists, itemNames, calls;
    } rows[] = {
        {"WSCargas", 234, 468, 91, 89, 117, 765},
        {"WSNFe", 87, 174, 50, 30, 32, 286},
        {"WSCTe", 119, 238, 62, 49, 53, 402},
        {"WSMDFe", 47, 94, 32, 17, 21, 164},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.unit);
        int types = 0, elementClasses = 0, enumerations = 0, lists = 0;
        for (const soap::TypeRegistration* t : RemClassRegistry().types()) {
            // The registry holds the types of all units, so they are filtered by the list each
            // type keeps. A type shared by several units counts in full for each of them, which is
            // why the rows add up to more than the number of distinct types.
            if (std::find(t->units.begin(), t->units.end(), row.unit) == t->units.end())
                continue;
            // Only classes, enumerations and lists are expected in the registry. Any other kind is
            // reported by its XML name instead of being dropped from the counts without notice.
            switch (t->type->typeKind) {
            // The conditional picks one of the two counters and the increment applies to the one
            // picked, so each class counts either as a complex type or as its element class.
            case soap::TypeKind::Class: ++(isElementClass(t->type->name) ? elementClasses : types); break;
            case soap::TypeKind::Enum: ++enumerations; break;
            case soap::TypeKind::List: ++lists; break;
            default: ADD_FAILURE() << t->xmlName;
            }
        }
        EXPECT_EQ(types, row.types);
        // Compared with row.types on purpose: there have to be as many element classes as complex
        // types.
        EXPECT_EQ(elementClasses, row.types);
        EXPECT_EQ(enumerations, row.enumerations);
        EXPECT_EQ(lists, row.lists);
        // Each comparison below gives 0 or 1 and is added directly. Calls of other kinds, such as
        // method or parameter infos, add nothing.
        int classCalls = 0, infoCalls = 0, itemCalls = 0;
        for (const soap::RegistrationCall& c : callsOf(row.unit)) {
            classCalls += c.call == "RegisterXSClass";
            infoCalls += c.call == "RegisterXSInfo";
            itemCalls += c.call == "RegisterExternalPropName";
        }
        EXPECT_EQ(classCalls, row.classes);
        // Enumerations and lists are registered through the same call, so the log can only confirm
        // their sum: 91 + 89 = 180 for WSCargas.
        EXPECT_EQ(infoCalls, row.enumerations + row.lists);
        EXPECT_EQ(itemCalls, row.itemNames);
        // The total follows from the three checks before it as long as the row is consistent, so a
        // failure here alone points to a wrong figure in the table.
        EXPECT_EQ(classCalls + infoCalls + itemCalls, row.calls);
    }
}

// How many of the four units declare each of the 509 freight types.
TEST_F(FreightServices, TypesSharedBetweenTheUnits)
{
    // The key needs the namespace as well as the name, because the same XML name is used in more
    // than one namespace. The set of units keeps a unit from counting twice for one type.
    std::map<std::pair<std::string, std::string>, std::set<std::string>> declaredBy;
    for (const soap::TypeRegistration* t : RemClassRegistry().types()) {
        // Element classes accompany the complex types and are left out, so that the figure counts
        // types and not the classes that represent them.
        if (t->type->typeKind == soap::TypeKind::Class && isElementClass(t->type->name))
            continue;
        // Units outside the four are ignored. An entry is only created once a freight unit is
        // found, so types used solely by other units do not appear in the map and no type can end
        // up with a count of 0.
        for (const std::string& u : t->units)
            if (std::find(freightUnits.begin(), freightUnits.end(), u) != freightUnits.end())
                declaredBy[{t->nameSpace, t->xmlName}].insert(u);
    }
    std::map<std::size_t, int> histogram;
    for (const auto& [type, units] : declaredBy)
        ++histogram[units.size()];
    EXPECT_EQ(declaredBy.size(), 509u);
    // 278 + 137 + 21 + 73 makes the 509 types above. When a unit starts to use a type that another
    // already has, the size stays and the type moves up one group.
    EXPECT_EQ(histogram, (std::map<std::size_t, int>{{1, 278}, {2, 137}, {3, 21}, {4, 73}}));
}

// Whatever a unit's members, list items, bases, parameters and results use, the unit registers.
TEST_F(FreightServices, EveryUnitRegistersWhatItsTypesAndOperationsUse)
{
    for (std::size_t u = 0; u < freightUnits.size(); ++u) {
        const std::string& unit = freightUnits[u];
        SCOPED_TRACE(unit);
        // Counts the members, list items and parameters looked at. Without it, a unit for which
        // the filter found nothing would pass with no check made.
        int checked = 0;
        for (const soap::TypeRegistration* t : RemClassRegistry().types()) {
            if (std::find(t->units.begin(), t->units.end(), unit) == t->units.end())
                continue;
            if (t->type->typeKind == soap::TypeKind::Class) {
                // The cast depends on typeKind having just been tested; the list branch below does
                // the same with ListInfo. A type record holds only the common part, and reading
                // members or the base needs the record that belongs to its kind.
                const auto* c = reinterpret_cast<const soap::ClassInfo*>(t->type);
                // A class without a base hands over null, which registeredBy accepts. The base is
                // tested before its head is addressed, so a null base is never followed.
                EXPECT_TRUE(registeredBy(c->base ? &c->base->head : nullptr, unit)) << t->xmlName;
                // The comma expression advances both the member index and the count of checks.
                // Scalar members pass without a registration, so failures name only members whose
                // class, list or enumeration the unit does not register.
                for (int m = 0; m < c->memberCount; ++m, ++checked)
                    EXPECT_TRUE(registeredBy(c->members[m].type, unit)) << t->xmlName << "." << c->members[m].name;
            } else if (t->type->typeKind == soap::TypeKind::List) {
                ++checked;
                // A list is only usable if its item type is known too. Lists of scalars, such as
                // ArrayOfint, pass because their item needs no registration.
                EXPECT_TRUE(registeredBy(reinterpret_cast<const soap::ListInfo*>(t->type)->itemType, unit))
                    << t->xmlName;
            }
        }
        // Types used by operations alone may not be a member of anything, so the interface is
        // walked separately. It is found through the shared index of the two name lists.
        const soap::InterfaceInfo& info = *InvRegistry().find(freightInterfaces[u])->info;
        for (int i = 0; i < info.operationCount; ++i) {
            const soap::OperationInfo& op = info.operations[i];
            // registeredBy would accept a null result type; that every operation has one is
            // asserted by the operation table test.
            EXPECT_TRUE(registeredBy(op.resultType, unit)) << op.name;
            for (int k = 0; k < op.paramCount; ++k, ++checked)
                EXPECT_TRUE(registeredBy(op.params[k].type, unit)) << op.name << "." << op.params[k].name;
        }
        EXPECT_GT(checked, 0);
    }
}

// Runs the initialization again on registries that the suite's set-up has already filled. It
// compares with figures taken just before and not with fixed ones, so units outside the freight
// services can change without touching this test. If a repeated run did add entries, tests that
// count calls could depend on the order of execution.
TEST_F(FreightServices, ASecondInitializationChangesNoCount)
{
    // Taken as sizes and not as references to the logs, so that the later comparison sees the
    // state before the second run.
    std::map<std::string, std::size_t> before;
    for (const std::string& u : freightUnits)
        before[u] = callsOf(u).size();
    const std::size_t types = RemClassRegistry().types().size();
    const std::size_t interfaces = InvRegistry().interfaces().size();
    contracts::initializeUnits();
    // The call logs are the most sensitive place: a registration repeated for a type already known
    // could leave the registry's size unchanged, but would lengthen the unit's log.
    for (const std::string& u : freightUnits)
        EXPECT_EQ(callsOf(u).size(), before[u]) << u;
    EXPECT_EQ(RemClassRegistry().types().size(), types);
    EXPECT_EQ(InvRegistry().interfaces().size(), interfaces);
    // An unchanged number of interfaces does not exclude that methods were appended to an existing
    // one. 101 is the operation count of ICargas; methods added a second time would make it 202.
    EXPECT_EQ(InvRegistry().find("ICargas")->methods.size(), 101u);
}

} // namespace
