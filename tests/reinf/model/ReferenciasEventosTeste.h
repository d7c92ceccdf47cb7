// Checks of the periodic event tests built on the shared ones: every published layout, original
// and rectifying, against reference files and the authority's schemas; pieces of a document;
// an INI fixture loaded through the event set; occurrence-limit alerts.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reinf/model/ReinfEventoReferencia.h"
#include "reinf/model/TEventos.h"
#include "reinf/model/TReinfEvento.h"

namespace reinfteste {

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
/// our validation, the authority's schema and xmlsec1.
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
        conferirReferencia(e.XML(), fixture(pasta, prefixo + "-" + c.nome + ".xml"));
        EXPECT_EQ(contem(e.XML(), "<nrRecibo>"), c.retif == reinf::TIndRetificacao::trRetificacao);
        const std::string assinado = e.Assinar(e.XML(), elemento);
        conferirAssinado(e, assinado, elemento, schema);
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
