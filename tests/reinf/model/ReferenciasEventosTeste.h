// Checks shared by the event tests that keep reference documents: the byte-exact comparison
// with the reference file, and the signed document against the authority's schema (our Validar
// and xmllint) and xmlsec1.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reinf/ReinfEventosTeste.h"
#include "reinf/model/TEventos.h"
#include "reinf/model/TReinfEvento.h"

namespace reinfteste {

/// tests/reinf/model/fixtures/<pasta>/<arquivo>.
inline fs::path referenciaDoEvento(const std::string& pasta, const std::string& arquivo)
{
    return fs::path(KAVRO_SOURCE_DIR) / "tests" / "reinf" / "model" / "fixtures" / pasta / arquivo;
}

/// The document equals its reference file byte for byte (KAVRO_REGRAVAR_REFERENCIAS rewrites it).
inline void conferirReferencia(const fs::path& arquivo, const std::string& xml)
{
    if (std::getenv("KAVRO_REGRAVAR_REFERENCIAS"))
        gravarArquivo(arquivo, xml);
    EXPECT_EQ(xml, lerArquivo(arquivo)) << arquivo;
}

/// Signs the generated document and checks it with our validation, with xmllint against the
/// official file of the layout and with xmlsec1 against the test CA.
inline void conferirAssinadoEValido(reinf::TReinfEvento& e, const std::string& elemento, reinf::TReinfSchema schema)
{
    e.SetXML(e.Assinar(e.XML(), elemento));
    ASSERT_NO_THROW(e.Validar(schema)) << e.ErroValidacaoCompleto;
    const std::string xsd =
        (pastaSchemas() / (reinf::SchemaReinfToStr(schema) + "-v" + e.VersaoDoSchema() + ".xsd")).string();
    std::string saida;
    EXPECT_TRUE(xmllintValida(e.XML(), xsd, saida)) << saida;
    EXPECT_TRUE(xmlsecVerifica(e.XML(), elemento, saida)) << saida;
}

/// A periodic event of a published layout, original or rectifying, and the name of its reference.
struct CasoLayout {
    reinf::TVersaoReinf versao;
    reinf::TIndRetificacao retif;
    const char* nome;
};

inline constexpr CasoLayout casosLayout[] = {
    {reinf::TVersaoReinf::v1_05_01, reinf::TIndRetificacao::trOriginal, "original-1_05_01"},
    {reinf::TVersaoReinf::v1_05_01, reinf::TIndRetificacao::trRetificacao, "retificacao-1_05_01"},
    {reinf::TVersaoReinf::v2_01_01, reinf::TIndRetificacao::trOriginal, "original-2_01_01"},
    {reinf::TVersaoReinf::v2_01_01, reinf::TIndRetificacao::trRetificacao, "retificacao-2_01_01"},
    {reinf::TVersaoReinf::v2_01_02, reinf::TIndRetificacao::trOriginal, "original-2_01_02"},
    {reinf::TVersaoReinf::v2_01_02, reinf::TIndRetificacao::trRetificacao, "retificacao-2_01_02"},
};

/// For every case of casosLayout: the event `preencher` builds equals its reference file
/// (<pasta>/<prefixo>-<case>.xml), carries nrRecibo only when rectifying, and signed passes
/// the authority's schema and xmlsec1.
template <class TEvento, class Preencher>
void conferirLayouts(const std::string& pasta, const std::string& prefixo, const std::string& elemento,
                     reinf::TReinfSchema schema, Preencher preencher)
{
    for (const auto& c : casosLayout) {
        SCOPED_TRACE(c.nome);
        auto comp = novoComponente(c.versao);
        TEvento e(comp.get());
        preencher(e, c);
        ASSERT_TRUE(e.GerarXML());
        conferirReferencia(referenciaDoEvento(pasta, prefixo + "-" + c.nome + ".xml"), e.XML());
        EXPECT_EQ(contem(e.XML(), "<nrRecibo>"), c.retif == reinf::TIndRetificacao::trRetificacao);
        conferirAssinadoEValido(e, elemento, schema);
    }
}

/// Every piece of `presentes` is in the document and none of `ausentes`.
inline void conferirTrechos(const std::string& xml, const std::vector<std::string>& presentes,
                            const std::vector<std::string>& ausentes)
{
    for (const auto& p : presentes)
        EXPECT_TRUE(contem(xml, p)) << p << "\n" << xml;
    for (const auto& a : ausentes)
        EXPECT_FALSE(contem(xml, a)) << a << "\n" << xml;
}

/// The INI file loaded through the event set (layout 2_01_02) gives one event of the kind whose
/// signed document is that of the event `preencher` builds in code, and which, generated again,
/// equals the reference file.
template <class TEvento, class Preencher>
void conferirIniPeloConjunto(reinf::TTipoEvento tipo, const fs::path& ini, Preencher preencher,
                             const fs::path& referencia)
{
    auto comp = novoComponente(reinf::TVersaoReinf::v2_01_02);
    comp->Configuracoes().Arquivos().SetPathSalvar(pastaTemporaria("ini-" + reinf::TipoEventoToStr(tipo)).string());
    reinf::TEventos ev(comp.get());
    ASSERT_TRUE(ev.LoadFromIni(ini.string()));
    reinf::IColecaoEventos* colecao = ev.ReinfEventos().Colecao(tipo);
    ASSERT_NE(colecao, nullptr);
    ASSERT_EQ(colecao->Count(), 1);
    reinf::TReinfEvento& carregado = colecao->Evento(0);
    EXPECT_TRUE(carregado.ErroValidacao.empty()) << carregado.ErroValidacao;
    EXPECT_EQ(ev.Gerados().Count(), 1);

    TEvento codigo(comp.get());
    preencher(codigo);
    ASSERT_TRUE(codigo.GerarXML());
    EXPECT_EQ(carregado.XML(), codigo.Assinar(codigo.XML(), reinf::TipoEventoToStrEvento(tipo)));
    ASSERT_TRUE(carregado.GerarXML());
    EXPECT_EQ(carregado.XML(), lerArquivo(referencia));
}

/// How many times the piece occurs in the text.
inline int ocorrencias(const std::string& texto, const std::string& trecho)
{
    int n = 0;
    for (auto p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + trecho.size()))
        ++n;
    return n;
}

/// The writer's alerts that name the description and the occurrence limit.
inline int alertasDeLimite(const reinf::TReinfEvento& e, const std::string& descricao, int maximo)
{
    int n = 0;
    for (const auto& a : e.Gerador.ListaDeAlertas())
        if (contem(a, descricao)
            && contem(a, "Número de ocorrências maior que o máximo permitido - Máximo " + std::to_string(maximo)))
            ++n;
    return n;
}

} // namespace reinfteste
