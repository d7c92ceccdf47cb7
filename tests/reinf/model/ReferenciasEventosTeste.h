// Checks shared by the event tests that keep reference documents: the byte-exact comparison
// with the reference file, and the signed document against the authority's schema (our Validar
// and xmllint) and xmlsec1.
#pragma once
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "reinf/ReinfEventosTeste.h"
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
