// The risk-management contract: its registrations counted against the figures of the contract,
// the extension chains on the wire (base level first), its requests against a hand-written golden
// and the generated schemas, and its answers read into objects the caller owns.
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "ContractFixture.h"
#include "contracts/gen/ApisulLog_Integracao_Modelo.h"
#include "contracts/gen/ApisulLog_Integracao_Modelo_Retorno.h"
#include "contracts/gen/ApisulLog_Modelo_Retorno.h"
#include "contracts/gen/ISMP.h"
#include "contracts/model/RegistryDump.h"
#include "platform/soap/InvRegistry.h"
#include "platform/soap/RemClassRegistry.h"
#include "platform/soap/SoapMessage.h"

namespace {

using namespace contractstest;
namespace Modelo = partners::ApisulLog::Integracao::Modelo;
namespace Retorno = partners::ApisulLog::Integracao::Modelo::Retorno;
namespace BaseRetorno = partners::ApisulLog::Modelo::Retorno;
using soap::InvRegistry;
using soap::RemClassRegistry;

using Canned = CannedAnswer;

// Checks one contract from registration to the wire. The first tests count and query what the unit
// recorded; the others build objects, write them or send them through the proxy, and compare the
// XML with schemas, expected child names or a golden file. The proxy talks to a canned answer that
// also keeps the last request, so each exchange can be examined from both sides without a network.
// All of it needs registerAll first, since writing an unregistered type throws.
const std::string base = "http://schemas.datacontract.org/2004/07/";

// Wraps inner in the envelope and result element of an operation. The fragment may use three
// prefixes declared here: a for the base return level, b for the integration return types and m
// for the model types. For ReprogramaSMP the nesting is ReprogramaSMPResponse, then
// ReprogramaSMPResult, then inner.
std::string answer(const std::string& op, const std::string& inner)
{
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><" + op
        + "Response xmlns=\"http://tempuri.org/\"><" + op + "Result xmlns:a=\"" + base
        + "ApisulLog.Modelo.Retorno\" xmlns:b=\"" + base + "ApisulLog.Integracao.Modelo.Retorno\" xmlns:m=\"" + base
        + "ApisulLog.Integracao.Modelo\">" + inner + "</" + op + "Result></" + op + "Response></s:Body></s:Envelope>";
}

class RiskManagement : public testing::Test {
protected:
    static void SetUpTestSuite() { registerAll(); }
};

TEST_F(RiskManagement, RegistrationCallsOfTheUnit)
{
    // The map starts a kind of call at 0 on first use, so a kind that never occurs compares as 0
    // instead of failing the lookup.
    std::map<std::string, int> calls;
    int returnInfos = 0;
    for (const soap::RegistrationCall& c : soap::registrationCalls()) {
        if (c.unit != "ApisulLog")
            continue;
        ++calls[c.call];
        // Result entries use the same call as parameters and are told apart by name: argument 1 is
        // the operation and argument 2 the parameter, so InsereSMP with InsereSMPResult counts as
        // a result.
        if (c.call == "RegisterParamInfo" && c.arguments[2] == c.arguments[1] + "Result")
            ++returnInfos;
    }
    EXPECT_EQ(calls["RegisterInterface"] + calls["RegisterDefaultSOAPAction"] + calls["RegisterInvokeOptions"], 3);
    EXPECT_EQ(calls["RegisterMethodInfo"], 12);
    // What remains after the 12 results are taken off is 11 real parameters; the total is 23
    // calls.
    EXPECT_EQ(calls["RegisterParamInfo"] - returnInfos, 11);
    EXPECT_EQ(returnInfos, 12);
    // Agrees with the next test, which finds 44 complex-type classes and 44 element classes, 88
    // together. The 19 list types there match the RegisterXSInfo count in the same way.
    EXPECT_EQ(calls["RegisterXSClass"], 88);
    EXPECT_EQ(calls["RegisterXSInfo"], 19);
    EXPECT_EQ(calls["RegisterExternalPropName"], 29);
}

TEST_F(RiskManagement, TypesListsAndElementsPerNamespace)
{
    // Each pair holds the number of complex-type classes, then the number of list types. The first
    // numbers add up to 44 and the second to 19.
    const std::map<std::string, std::pair<int, int>> expected = {
        {"ApisulLog.Integracao.Modelo", {16, 12}},
        {"ApisulLog.Integracao.Modelo.Chamada", {6, 0}},
        {"ApisulLog.Integracao.Modelo.Retorno", {11, 0}},
        {"ApisulLog.Modelo.Retorno", {3, 1}},
        {"ApisulLog.Modelo.Filtro.SMPPlanoViagem", {1, 1}},
        {"ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP", {6, 5}},
        {"ApisulLog.Negocio.Integracao.Modelo.Retorno", {1, 0}},
    };
    std::map<std::string, std::pair<int, int>> found;
    int elements = 0, elementClasses = 0;
    for (const soap::TypeRegistration* t : RemClassRegistry().types()) {
        // Takes only types whose sole unit is this one. A type registered by a further unit as
        // well has a longer list and is left out.
        if (t->units != std::vector<std::string>{"ApisulLog"})
            continue;
        ASSERT_EQ(t->nameSpace.rfind(base, 0), 0u) << t->nameSpace;
        // Drops the common prefix to get the table's key, which is why the assertion above must
        // first prove that the prefix is there.
        auto& row = found[t->nameSpace.substr(base.size())];
        if (t->type->typeKind == soap::TypeKind::List) {
            ++row.second;
        } else if (isElementClass(t->type->name)) {
            ++elementClasses;
            // The cast relies on the type header being the first part of ClassInfo, and is valid
            // only for classes, so list types are sorted out before it. An element class adds no
            // members of its own; it takes them from its base.
            EXPECT_EQ(reinterpret_cast<const soap::ClassInfo*>(t->type)->memberCount, 0);
        } else {
            ++row.first;
            // memberCount covers one level only, so inherited members are counted once, at the
            // class that declares them, and 246 holds no duplicates.
            elements += reinterpret_cast<const soap::ClassInfo*>(t->type)->memberCount;
        }
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(elementClasses, 44);
    EXPECT_EQ(elements, 246);
    EXPECT_EQ(Modelo::SMPPontoModeloIntegracao_info.memberCount, 23);
    // The derived point reaches the 23 members of the plain point through this base pointer.
    EXPECT_EQ(Modelo::SMPPontoReprogramacaoModeloIntegracao_info.base, &Modelo::SMPPontoModeloIntegracao_info);
    EXPECT_EQ(RemClassRegistry().itemName(Modelo::SMPPontoDocumentoSMPModeloIntegracao_info, "ListDocumentoSMP"),
              "SMPPontoDocumentoSMPModeloIntegracao");
}

TEST_F(RiskManagement, InterfaceAndOperationInformation)
{
    const soap::InterfaceRegistration& r = *InvRegistry().find("ISMP");
    EXPECT_EQ(r.nameSpace, "http://tempuri.org/");
    EXPECT_EQ(r.encoding, "utf-8");
    EXPECT_TRUE(r.document);
    EXPECT_EQ(r.soapAction("InserePreSMP"), "http://tempuri.org/ISMP/InserePreSMP");
    ASSERT_EQ(r.info->operationCount, 12);
    for (int i = 0; i < r.info->operationCount; ++i) {
        const soap::OperationInfo& op = r.info->operations[i];
        SCOPED_TRACE(op.name);
        EXPECT_STREQ(op.params[0].name, "token");
        // The marks are a bit set, so this tests one bit and allows others beside it. The secret
        // mark goes with the token of every operation.
        EXPECT_TRUE(op.params[0].marks & soap::mark::secret);
        const soap::MethodRegistration& m = *r.method(op.name);
        EXPECT_EQ(m.returnName, std::string(op.name) + "Result");
        EXPECT_EQ(m.returnMarks, soap::mark::optional | soap::mark::nillable);
        // The token has no parameter entry, although it is the first parameter in the interface's
        // own table: the two sources record different things.
        EXPECT_EQ(m.param("token"), nullptr);
        const soap::ParamRegistration* ret = m.param(m.returnName);
        ASSERT_NE(ret, nullptr);
        EXPECT_EQ(ret->marks, soap::mark::nillable);
        // One operation returns a type from another namespace; the other eleven share one.
        EXPECT_EQ(ret->nameSpace,
                  base
                      + (std::string(op.name) == "InserePreSMP" ? "ApisulLog.Negocio.Integracao.Modelo.Retorno"
                                                                : "ApisulLog.Integracao.Modelo.Retorno"));
    }
    const struct {
        const char* op;
        const char* param;
        const char* nameSpace;
        const char* item;
    } rows[] = {
        {"InsereSMP", "smp", "ApisulLog.Integracao.Modelo", ""},
        {"BuscaSMP", "buscaSMPModeloIntegracao", "ApisulLog.Integracao.Modelo.Chamada", ""},
        {"InserePontoSMP", "listPontoSMP", "ApisulLog.Integracao.Modelo", "SMPPontoModeloIntegracao"},
        {"AtualizaPreSMPCarregamento", "preSMPModeloIntegracao", "ApisulLog.Integracao.Modelo", ""},
        {"InserePreSMP", "preSMP", "ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.param);
        const soap::ParamRegistration* p = r.method(row.op)->param(row.param);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->nameSpace, base + row.nameSpace);
        // An item name is present only for the list parameter; for a single object it is empty.
        EXPECT_EQ(p->arrayItemName, row.item);
        EXPECT_EQ(p->marks, soap::mark::nillable);
    }
    // Like the token, a parameter with nothing to record gives null, so callers must check the
    // result before using it.
    EXPECT_EQ(r.method("InserePontoSMP")->param("idSMP"), nullptr);
    EXPECT_TRUE(r.method("BuscaListaSMP")->params.size() == 1); // its return element only
}

// Each level's elements in ordinal order, the base level first, each in its own namespace.
TEST_F(RiskManagement, AnswersWriteTheirBaseLevelsFirst)
{
    Retorno::RetornoInsereSMP_Element r;
    // The setters run in exactly the reverse of the expected element order, so a writer that
    // followed the order of assignment would fail.
    r.SetNumeroSMP(915);
    // Larger than 2147483647, the highest signed 32-bit value, so a narrowing anywhere on the way
    // would change the text checked below.
    r.SetIdSMP(3000000123);
    r.SetAnoSMP(2024);
    // An empty list that has been set still writes its element, which is why all three message
    // lists appear among the children.
    r.SetMensagensSucesso({});
    r.SetMensagensAviso({});
    r.SetTransacaoOk(true);
    r.SetMensagensErro({});
    const std::string xml = soap::writeObject(r);
    EXPECT_EQ(rootChildren(xml),
              (std::vector<std::string>{"MensagensErro", "TransacaoOk", "MensagensAviso", "MensagensSucesso", "AnoSMP",
                                        "IdSMP", "NumeroSMP"}));
    EXPECT_NE(xml.find("IdSMP>3000000123<"), std::string::npos) << xml;
    EXPECT_EQ(validateBody(xml, CONTRACTS_XSD_DIR, "risk-retorno-insere"), "");
    // Reads the document as the base class, not as the element class that wrote it. Both share the
    // XML form, so writing it again must give identical text.
    const std::unique_ptr<soap::TRemotable> back = soap::readObject(xml, Retorno::RetornoInsereSMP_info);
    EXPECT_EQ(soap::writeObject(*back), xml);
}

TEST_F(RiskManagement, RescheduledPointWritesItsOwnElementLast)
{
    // The first case sets only the derived member and shows that unset inherited ones leave no
    // element. The second sets three inherited members in an order other than that of the schema,
    // and they must still come before StatusPonto.
    const struct {
        const char* name;
        bool pointElements;
        std::vector<std::string> children;
    } cases[] = {
        {"StatusPonto alone", false, {"StatusPonto"}},
        {"after the point's elements", true, {"Cidade", "IdSMPPonto", "Identificador", "StatusPonto"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = std::make_unique<Modelo::SMPPontoReprogramacaoModeloIntegracao>();
        p->SetStatusPonto(3);
        if (c.pointElements) {
            p->SetIdentificador("CD-01");
            p->SetCidade("Curitiba");
            p->SetIdSMPPonto(88);
        }
        // Must come before the point is moved into the list below, after which p is empty.
        EXPECT_EQ(rootChildren(soap::writeObject(*p)), c.children);
        Modelo::ReprogramaSMPModeloIntegracao request;
        soap::OwnedList<Modelo::SMPPontoReprogramacaoModeloIntegracao> points;
        points.add(std::move(p));
        // The list takes over the point and the request takes over the list, so request alone owns
        // the whole tree when its address goes to the proxy.
        request.SetPontos(std::move(points));
        Canned t(answer("ReprogramaSMP", "<a:TransacaoOk>true</a:TransacaoOk>"));
        contracts::ApisulLog::ISMPProxy(t).ReprogramaSMP(5, &request);
        EXPECT_EQ(validateBody(t.last.body, CONTRACTS_XSD_DIR, "risk-reprograma"), "");
        // The list item must carry the name of the derived type; the name of the plain point would
        // not match this text.
        EXPECT_NE(t.last.body.find("SMPPontoReprogramacaoModeloIntegracao>"), std::string::npos) << t.last.body;
    }
}

TEST_F(RiskManagement, PointsListThenTheWholeLongIdentifier)
{
    soap::OwnedList<Modelo::SMPPontoModeloIntegracao> points;
    auto first = std::make_unique<Modelo::SMPPontoModeloIntegracao>();
    first->SetIdentificador("CD-01");
    first->SetCidade("Curitiba");
    first->SetIdTipoPontoSMP(1);
    points.add(std::move(first));
    auto second = std::make_unique<Modelo::SMPPontoModeloIntegracao>();
    second->SetCidade("Joinville");
    second->SetIdTipoPontoSMP(2);
    second->SetJanelaFinal(nullptr); // present and nil
    points.add(std::move(second));
    Canned t(answer("InserePontoSMP", "<a:TransacaoOk>true</a:TransacaoOk>"));
    // The arguments are the token, the list and the identifier. The list is passed without a move,
    // and the identifier again exceeds the signed 32-bit range, so it must reach the request as a
    // 64-bit value.
    const auto result = contracts::ApisulLog::ISMPProxy(t).InserePontoSMP(17, points, 3000000000LL);
    // Both sides are canonicalised first, so differences in attribute order or quoting do not
    // count, while a changed element or value does.
    EXPECT_EQ(c14n(t.last.body, "out-risk-ponto.xml"),
              c14n(readFile(std::string(GOLDEN_DIR) + "/risk-insere-ponto-smp.xml"), "risk-ponto.xml"));
    EXPECT_EQ(validateBody(t.last.body, CONTRACTS_XSD_DIR, "risk-ponto"), "");
    EXPECT_EQ(t.last.soapAction, "http://tempuri.org/ISMP/InserePontoSMP");
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->TransacaoOk());
}

TEST_F(RiskManagement, ListQuerySendsOnlyTheTokenAndReadsMessagesInOrder)
{
    // The answer mixes levels: the messages and TransacaoOk belong to the base level under prefix
    // a, the list of results to the derived level under b, and its items to the model namespace
    // under m.
    Canned t(answer("BuscaListaSMP",
                    "<a:MensagensErro><a:RetornoMensagem><a:Codigo>41</a:Codigo><a:Mensagem>Token expirado"
                    "</a:Mensagem></a:RetornoMensagem><a:RetornoMensagem><a:Codigo>7</a:Codigo><a:Mensagem>Tente "
                    "de novo</a:Mensagem></a:RetornoMensagem></a:MensagensErro><a:TransacaoOk>false</a:TransacaoOk>"
                    "<b:ListaResumidaSMPs><m:SMPResumidaModeloIntegracao><m:NumeroSMP>12</m:NumeroSMP>"
                    "<m:Placa>ABC1D23</m:Placa></m:SMPResumidaModeloIntegracao></b:ListaResumidaSMPs>"));
    const auto result = contracts::ApisulLog::ISMPProxy(t).BuscaListaSMP(99);
    // The argument 99 is the token, and the request wrapper holds nothing else.
    EXPECT_EQ(wrapperChildren(t.last.body), std::vector<std::string>{"token"});
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->MensagensErro().size(), 2u);
    // Codes 41 and 7 are deliberately not in ascending order, so a reader that sorted or reversed
    // the messages would be noticed.
    EXPECT_EQ(result->MensagensErro()[0]->Codigo(), 41);
    EXPECT_EQ(result->MensagensErro()[0]->Mensagem(), "Token expirado");
    EXPECT_EQ(result->MensagensErro()[1]->Codigo(), 7);
    // Tells a false that was sent from an element that was absent: the value alone would be false
    // in the first case and says nothing about the second.
    EXPECT_TRUE(result->TransacaoOk_Specified());
    EXPECT_FALSE(result->TransacaoOk());
    ASSERT_EQ(result->ListaResumidaSMPs().size(), 1u);
    EXPECT_EQ(result->ListaResumidaSMPs()[0]->Placa(), "ABC1D23");
}

TEST_F(RiskManagement, TokenIsMaskedInDumps)
{
    // The token is masked because of its secret mark in the operation's parameter table. The
    // search text leaves out the namespace prefix, so the check does not depend on which one is
    // chosen.
    const contracts::SampleRequest r = contracts::sampleRequest("ISMP", "BuscaListaSMP");
    EXPECT_NE(r.message.find("token>****</"), std::string::npos) << r.message;
}

} // namespace
