// Checks shared by the event tests: a document against its reference file, a signed document
// against the authority's schema and xmlsec1, and an INI fixture loaded through the event set.
#pragma once
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "reinf/ReinfEventosTeste.h"
#include "reinf/model/EReinfException.h"
#include "reinf/model/TEventos.h"

namespace reinfteste {

/// tests/reinf/model/fixtures/<pasta>/<arquivo>.
inline fs::path fixture(const std::string& pasta, const std::string& arquivo)
{
    return fs::path(KAVRO_SOURCE_DIR) / "tests" / "reinf" / "model" / "fixtures" / pasta / arquivo;
}

/// The document equals its reference file byte for byte; KAVRO_REGRAVAR_REFERENCIAS rewrites it.
inline void conferirReferencia(const std::string& xml, const fs::path& arquivo)
{
    if (std::getenv("KAVRO_REGRAVAR_REFERENCIAS"))
        gravarArquivo(arquivo, xml);
    EXPECT_EQ(xml, lerArquivo(arquivo)) << arquivo;
}

/// The authority's schema of a stem at the version the component validates with.
inline std::string xsdDoEvento(const reinf::TReinfEvento& e, const std::string& stem)
{
    return (pastaSchemas() / (stem + "-v" + e.VersaoDoSchema() + ".xsd")).string();
}

/// A signed document passes our validation, `xmllint --schema` with the official file and
/// `xmlsec1 --verify` against the test CA; a changed byte fails the signature check.
inline void conferirAssinado(reinf::TReinfEvento& e, const std::string& signedXml, const std::string& elemento,
                             reinf::TReinfSchema schema)
{
    ASSERT_NO_THROW(e.Validar(schema)) << e.ErroValidacaoCompleto;
    std::string saida;
    EXPECT_TRUE(xmllintValida(signedXml, xsdDoEvento(e, reinf::SchemaReinfToStr(schema)), saida)) << saida;
    EXPECT_TRUE(xmlsecVerifica(signedXml, elemento, saida)) << saida;
    std::string alterado = signedXml;
    const auto p = alterado.find("<nrInsc>1");
    ASSERT_NE(p, std::string::npos);
    alterado[p + 8] = '2';
    EXPECT_FALSE(xmlsecVerifica(alterado, elemento, saida));
}

/// A generated event of a layout that publishes no schema for it: it signs and verifies, and
/// its validation says there is no schema, naming the file it looked for.
inline void conferirSemSchema(reinf::TReinfEvento& e, const std::string& elemento, reinf::TReinfSchema schema)
{
    e.Assinar(e.XML(), elemento);
    std::string saida;
    EXPECT_TRUE(xmlsecVerifica(e.XMLAssinado, elemento, saida)) << saida;
    const std::string nome = reinf::SchemaReinfToStr(schema) + "-v" + e.VersaoDoSchema();
    ASSERT_FALSE(fs::exists(pastaSchemas() / (nome + ".xsd")));
    try {
        e.Validar(schema);
        ADD_FAILURE() << "validou sem schema";
    } catch (const reinf::EReinfException& ex) {
        EXPECT_EQ(std::string(ex.what()), "Não há schema para validar o evento: " + nome + ".xsd");
    }
}

/// Loads an INI fixture file through the event set (LoadFromIni, which also saves the files).
inline void carregarIni(reinf::TEventos& ev, const fs::path& arquivo) { ASSERT_TRUE(ev.LoadFromIni(arquivo.string())); }

} // namespace reinfteste
