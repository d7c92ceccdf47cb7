// The codes the converters write checked against the authority's schemas: each code must match
// the XML Schema pattern of its element in at least one of the published layouts (the lists
// moved between 2_01_01 and 2_01_02, and the model serves both).
#include "reinf/model/ConversaoReinf.h"

#include <gtest/gtest.h>

#include <libxml/xmlregexp.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dfe/DFeUtil.h"

using namespace reinf;

namespace {

// KAVRO_SHARED_DIR is a macro that the build must define. The folder itself may be absent, in
// which case the test is skipped.
const std::filesystem::path kXsd = std::filesystem::path(KAVRO_SHARED_DIR) / "reference" / "reinf-xsd";

/// Every xs:pattern given to an element of this name in the layouts' schemas.
std::vector<std::string> padroesDoElemento(const std::string& elemento)
{
    // Collected by plain text search, not by parsing the XML. Repeated patterns are kept, which
    // does no harm because one match is enough.
    std::vector<std::string> padroes;
    // A layout whose folder is absent is passed over, so the result covers the layouts that are
    // present.
    for (const char* versao : {"1_05_01", "2_01_01", "2_01_02"}) {
        const auto pasta = kXsd / versao;
        if (!std::filesystem::exists(pasta))
            continue;
        for (const auto& entrada : std::filesystem::recursive_directory_iterator(pasta)) {
            if (entrada.path().extension() != ".xsd")
                continue;
            const auto texto = dfe::readFile(entrada.path().string());
            if (!texto)
                continue;
            // The closing quote keeps longer names out: a search for "tpInsc" does not stop at an
            // element whose name merely begins that way. The name must be the first attribute,
            // spaced exactly so.
            const std::string marca = "<xs:element name=\"" + elemento + "\"";
            for (auto p = texto->find(marca); p != std::string::npos; p = texto->find(marca, p + 1)) {
                // A pattern belongs to this element only if it comes before the next `<xs:element
                // `; one found beyond that is another element's, and this occurrence is skipped.
                // Only the first pattern of each occurrence is taken.
                const auto fim = texto->find("<xs:element ", p + marca.size());
                const auto pat = texto->find("<xs:pattern value=\"", p);
                if (pat == std::string::npos || (fim != std::string::npos && pat > fim))
                    continue;
                // 19 is the length of `<xs:pattern value="`, so `ini` is the first character of
                // the pattern, and the text up to the next quote is the pattern itself.
                const auto ini = pat + 19;
                padroes.push_back(texto->substr(ini, texto->find('"', ini) - ini));
            }
        }
    }
    return padroes;
}

// True only for a match of the whole value. A pattern that libxml2 cannot compile counts as no
// match.
bool casaComPadrao(const std::string& padrao, const std::string& valor)
{
    xmlRegexpPtr re = xmlRegexpCompile(reinterpret_cast<const xmlChar*>(padrao.c_str()));
    if (!re)
        return false;
    // The result is 1 for a match, 0 for none and negative on an error, hence the comparison with
    // 1 instead of a plain truth test. The compiled expression is owned here and freed before
    // returning.
    const int r = xmlRegexpExec(re, reinterpret_cast<const xmlChar*>(valor.c_str()));
    xmlRegFreeRegexp(re);
    return r == 1;
}

struct Lista {
    const char* elemento;
    std::vector<std::string> codigos;
};

// Converts the enum values from `primeiro` up to, but not including, `quantos`; with 3 and 1, as
// for procEmi, that is the values 1 and 2. It relies on consecutive enum values, and `quantos`
// must be raised by hand when an enum grows, or the new code goes unchecked.
template <typename E> std::vector<std::string> codigos(std::string (*paraTexto)(E), int quantos, int primeiro = 0)
{
    std::vector<std::string> out;
    for (int i = primeiro; i < quantos; ++i)
        out.push_back(paraTexto(static_cast<E>(i)));
    return out;
}

} // namespace

TEST(ConversaoReinfXsd, CodigosAceitosPelosEsquemasDaReceita)
{
    if (!std::filesystem::exists(kXsd))
        GTEST_SKIP() << "reference schemas not found at " << kXsd;
    // The checker itself: patterns are anchored and reject what they do not list.
    ASSERT_TRUE(casaComPadrao("01|02|90", "90"));
    ASSERT_FALSE(casaComPadrao("0|1", "2"));
    ASSERT_FALSE(casaComPadrao("1|2", "1 "));
    ASSERT_FALSE(casaComPadrao("\\d{2}", "5"));
    // Each row pairs an element name, spelled as in the schemas, with the codes its converter
    // writes.
    const Lista listas[] = {
        {"tpInsc", codigos(tpInscToStr, 4)},
        // peNenhum ("0") is the model's "not set"; the schemas accept only 1 and 2.
        {"procEmi", codigos(procEmiToStr, 3, 1)},
        {"indEscrituracao", codigos(indEscrituracaoToStr, 2)},
        {"indDesoneracao", codigos(indDesoneracaoToStr, 2)},
        {"indAcordoIsenMulta", codigos(indAcordoIsenMultaToStr, 2)},
        {"indSitPJ", codigos(indSitPJToStr, 5)},
        {"indJud", codigos(SimNaoToStr, 2)},
        {"tpProc", codigos(tpProcToStr, 2)},
        {"indAutoria", codigos(indAutoriaToStr, 2)},
        {"indSusp", codigos(indSuspToStr, 13)},
        {"indRetif", codigos(IndRetificacaoToStr, 2)},
        {"indObra", codigos(indObraToStr, 3)},
        {"indCPRB", codigos(indCPRBToStr, 2)},
        {"tpRepasse", codigos(tpRepasseToStr, 5)},
        {"indCom", codigos(indComToStr, 4)},
        {"indAquis", codigos(detAquisToStr, 7)},
        {"tpAjuste", codigos(tpAjusteToStr, 2)},
        {"codAjuste", codigos(codAjusteToStr, 11)},
        {"indNIF", codigos(indNIFToStr, 3)},
        {"indTpDeducao", codigos(indTpDeducaoToStr, 7)},
        {"tpIsencao", codigos(tpIsencaoToStr, 12)},
        {"indOrigRec", codigos(indOrigemRecursosToStr, 2)},
        {"tpCompeticao", codigos(tpCompeticaoToStr, 2)},
        {"categEvento", codigos(categEventoToStr, 4)},
        {"tpIngresso", codigos(tpIngressoToStr, 4)},
        {"tpReceita", codigos(tpReceitaToStr, 5)},
        {"indExistInfo", codigos(indExistInfoToStr, 3)},
        {"classTrib", codigos(ClassTribToStr, 20)},
        {"relDep", codigos(tpDependenteToStr, 9)},
        {"tpEntLig", codigos(tpEntLigToStr, 4)},
        // tiiNenhum has the empty code and leaves the element out.
        {"isenImun", codigos(tpIsencaoImunidadeToStr, 4, 1)},
        {"perApurQui", codigos(tpPerApurQuiToStr, 2)},
        {"perApurDec", codigos(tpPerApurDecToStr, 3)},
        {"perApurSem", codigos(tpPerApurSemToStr, 5)},
        {"fechRet", codigos(tpFechRetToStr, 2)},
    };
    for (const auto& l : listas) {
        SCOPED_TRACE(l.elemento);
        const auto padroes = padroesDoElemento(l.elemento);
        // An empty list points to a wrong element name or an unsuitable schema, not to a bad code.
        // The assertion ends the whole test, so later lists are not checked.
        ASSERT_FALSE(padroes.empty()) << "no pattern found for " << l.elemento;
        for (const auto& c : l.codigos) {
            // One matching pattern is enough, from any layout and any occurrence of the element. A
            // failed code does not stop the loop, so one run reports every rejected code.
            bool aceito = false;
            for (const auto& p : padroes)
                aceito = aceito || casaComPadrao(p, c);
            EXPECT_TRUE(aceito) << "code '" << c << "' matches no schema pattern of " << l.elemento;
        }
    }
}
