// Text fields at their edges, in every event kind: control characters pasted into a name are left
// out and the event still signs and validates against the authority's schema; a line break (as a
// text from the database carries it) is one blank between the words; a value that is no UTF-8 at
// all (an INI file saved in Latin-1) is refused at generation, naming the event and field.
#include <gtest/gtest.h>

#include <string>

#include "reinf/model/EReinfException.h"
#include "reinf/model/ReinfEventoReferencia.h"
#include "reinf/model/ReinfGruposPagamento.h"
#include "reinf/model/TEventos.h"

using namespace reinf;
using namespace reinfteste;

namespace {

// A complete R-1000, which has no INI fixture of its own.
constexpr const char* kIniR1000 = R"([evtInfoContri]
Id=
Sequencial=0
ModoLancamento=inclusao
[ideEvento]
procEmi=1
verProc=KAVRO 1.0
[ideContri]
tpInsc=1
nrInsc=12345678000190
[idePeriodo]
iniValid=2024-01
[infoCadastro]
classTrib=99
indEscrituracao=1
indDesoneracao=0
indAcordoIsenMulta=0
indSitPJ=0
[contato]
nmCtt=João da Silva
cpfCtt=12345678909
[softHouse01]
cnpjSoftHouse=98765432000198
nmRazao=Kavro Sistemas Ltda
nmCont=Maria Souza
)";

// One text field of each kind: a name or description where the kind has one, else the
// version of the emitting program, which every kind carries.
struct Caso {
    TTipoEvento tipo;
    const char* pasta; // fixtures/<pasta>/<arquivo>; none for R-1000
    const char* arquivo;
    const char* secao;
    const char* chave; // also the element's name
};

const Caso casos[] = {
    {TTipoEvento::teR1000, nullptr, nullptr, "contato", "nmCtt"},
    {TTipoEvento::teR1050, "r1050", "R-1050-inclusao.ini", "ideEvento", "verProc"},
    {TTipoEvento::teR1070, "r1070", "R-1070-inclusao.ini", "ideEvento", "verProc"},
    {TTipoEvento::teR2010, "r2010", "R-2010.ini", "nfs001", "obs"},
    {TTipoEvento::teR2020, "r2020", "R-2020.ini", "nfs001", "obs"},
    {TTipoEvento::teR2030, "r2030", "R-2030.ini", "recursosRec002", "nmEmprExt"},
    {TTipoEvento::teR2040, "r2040", "R-2040.ini", "infoRecurso001001", "descRecurso"},
    {TTipoEvento::teR2050, "r2050", "R-2050.ini", "ideEvento", "verProc"},
    {TTipoEvento::teR2055, "r2055", "R-2055.ini", "ideEvento", "verProc"},
    {TTipoEvento::teR2060, "r2060", "R-2060.ini", "tipoAjuste001001", "descAjuste"},
    {TTipoEvento::teR2070, "r2070", "R-2070.ini", "ideBenef", "nmRazaoBenef"},
    {TTipoEvento::teR2098, "r2098", "R-2098.ini", "ideEvento", "verProc"},
    {TTipoEvento::teR2099, "r2099", "R-2099.ini", "ideRespInf", "nmResp"},
    {TTipoEvento::teR3010, "r3010", "R-3010.ini", "boletim01001", "nomeVisitante"},
    {TTipoEvento::teR4010, "r4010", "R-4010.ini", "ideBenef", "nmBenef"},
    {TTipoEvento::teR4020, "r4020", "R-4020.ini", "ideBenef", "nmBenef"},
    {TTipoEvento::teR4040, "r4040", "R-4040.ini", "infoPgto001001", "descr"},
    {TTipoEvento::teR4080, "r4080", "R-4080.ini", "ideRend001", "observ"},
    {TTipoEvento::teR4099, "r4099", "R-4099-fechamento.ini", "ideRespInf", "nmResp"},
    {TTipoEvento::teR9000, "r9000", "R-9000.ini", "ideEvento", "verProc"},
};

std::string iniDoCaso(const Caso& c)
{
    return c.pasta ? lerArquivo(fixture(c.pasta, c.arquivo)) : std::string(kIniR1000);
}

// The INI text with the key of the section set to `valor` (the key must be there).
std::string comValor(const std::string& ini, const std::string& secao, const std::string& chave,
                     const std::string& valor)
{
    const auto inicio = ini.find("[" + secao + "]");
    if (inicio == std::string::npos)
        return {};
    const auto fimSecao = ini.find("\n[", inicio);
    const auto linha = ini.find("\n" + chave + "=", inicio);
    if (linha == std::string::npos || (fimSecao != std::string::npos && linha > fimSecao))
        return {};
    const auto valorInicio = linha + 2 + chave.size();
    auto valorFim = ini.find_first_of("\r\n", valorInicio);
    if (valorFim == std::string::npos)
        valorFim = ini.size();
    return ini.substr(0, valorInicio) + valor + ini.substr(valorFim);
}

std::string nomeDoCaso(const testing::TestParamInfo<Caso>& info)
{
    std::string nome = TipoEventoToStr(info.param.tipo);
    std::erase(nome, '-');
    return nome;
}

class ReinfTextos : public testing::TestWithParam<Caso> {};

TEST_P(ReinfTextos, CaracteresDeControleSaemEOEventoValida)
{
    const Caso& c = GetParam();
    // SOH and FS are not XML 1.0; DEL is, and stays.
    const std::string ini = comValor(iniDoCaso(c), c.secao, c.chave, "Ana\x01 Li\x7Fma\x1C");
    ASSERT_FALSE(ini.empty()) << c.secao << "/" << c.chave;

    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TEventos ev(comp.get());
    TReinfEvento& e = ev.ReinfEventos().Colecao(c.tipo)->NovoEvento();
    ASSERT_NO_THROW(e.LerArqIni(ini)) << e.ErroValidacaoCompleto;

    const std::string& assinado = e.XML();
    ASSERT_TRUE(contem(assinado, "<Signature"));
    EXPECT_TRUE(contem(assinado, std::string("<") + c.chave + ">Ana Li\x7Fma</" + c.chave + ">")) << assinado;
    EXPECT_EQ(assinado.find_first_of(std::string("\x01\x1C", 2)), std::string::npos);
    std::string saida;
    const std::string elemento = TipoEventoToStrEvento(c.tipo);
    EXPECT_TRUE(xmlsecVerifica(assinado, elemento, saida)) << saida;
    if (TipoComSchema(c.tipo)) {
        const TReinfSchema schema = TipoEventoToSchemaReinf(c.tipo);
        EXPECT_TRUE(xmllintValida(assinado, xsdDoEvento(e, SchemaReinfToStr(schema)), saida)) << saida;
    }
}

TEST_P(ReinfTextos, ValorQueNaoEUtf8ERecusadoNaGeracao)
{
    const Caso& c = GetParam();
    // "José" as a Latin-1 file holds it.
    const std::string ini = comValor(iniDoCaso(c), c.secao, c.chave, "Jos\xE9");
    ASSERT_FALSE(ini.empty());

    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TEventos ev(comp.get());
    TReinfEvento& e = ev.ReinfEventos().Colecao(c.tipo)->NovoEvento();
    try {
        e.LerArqIni(ini);
        ADD_FAILURE() << "gerou " << e.XML();
    } catch (const EReinfException& ex) {
        const std::string mensagem = ex.what();
        ASSERT_EQ(e.Id.size(), 36u);
        EXPECT_EQ(mensagem.rfind("ID: " + e.Id + "\r\n Evento " + TipoEventoToStr(c.tipo) + ": O campo " + c.chave
                                     + " (",
                                 0),
                  0u)
            << mensagem;
        EXPECT_TRUE(contem(mensagem, "/" + std::string(c.chave) + ") tem um texto que não é UTF-8 válido")) << mensagem;
    }
    EXPECT_TRUE(e.XML().empty());
    EXPECT_TRUE(e.XMLAssinado.empty());
}

// The event's ideEvento, whichever of the model's bases holds it.
template <class... Classes> TIdeEvento* ideEventoEntre(TReinfEvento& e)
{
    TIdeEvento* ide = nullptr;
    ((ide = ide ? ide : dynamic_cast<Classes*>(&e) ? &dynamic_cast<Classes&>(e).ideEvento : nullptr), ...);
    return ide;
}

TIdeEvento* ideEventoDe(TReinfEvento& e)
{
    return ideEventoEntre<TReinfEventoPeriodico, pagamentos::TEventoPagamento, ReinfR1000::TevtInfoContri,
                          ReinfR1050::TevtTabLig, ReinfR1070::TevtTabProcesso, ReinfR2030::TevtAssocDespRec,
                          ReinfR2040::TevtAssocDespRep, ReinfR2070::TevtPgtosDivs, ReinfR2098::TevtReabreEvPer,
                          ReinfR2099::TevtFechaEvPer, ReinfR3010::TevtEspDesportivo, ReinfR4099::TevtFech,
                          ReinfR9000::TevtExclusao>(e);
}

TEST_P(ReinfTextos, QuebraDeLinhaViraUmEspacoEOEventoValida)
{
    const Caso& c = GetParam();
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TEventos ev(comp.get());
    TReinfEvento& e = ev.ReinfEventos().Colecao(c.tipo)->NovoEvento();
    ASSERT_NO_THROW(e.LerArqIni(iniDoCaso(c))) << e.ErroValidacaoCompleto;
    TIdeEvento* ide = ideEventoDe(e);
    ASSERT_NE(ide, nullptr);

    // The way the engine fills the model: from the database, where a text may hold line breaks.
    ide->VerProc = "Linha1\r\nLinha2\tTab";
    ASSERT_TRUE(e.GerarXML());
    EXPECT_TRUE(contem(e.XML(), "<verProc>Linha1 Linha2 Tab</verProc>")) << e.XML();
    ASSERT_NO_THROW(e.SetXML(e.XML())) << e.ErroValidacaoCompleto;
    const std::string& assinado = e.XML();
    std::string saida;
    EXPECT_TRUE(xmlsecVerifica(assinado, TipoEventoToStrEvento(c.tipo), saida)) << saida;
    if (TipoComSchema(c.tipo)) {
        const TReinfSchema schema = TipoEventoToSchemaReinf(c.tipo);
        EXPECT_TRUE(xmllintValida(assinado, xsdDoEvento(e, SchemaReinfToStr(schema)), saida)) << saida;
    }
}

INSTANTIATE_TEST_SUITE_P(TodosOsTipos, ReinfTextos, testing::ValuesIn(casos), nomeDoCaso);

} // namespace
