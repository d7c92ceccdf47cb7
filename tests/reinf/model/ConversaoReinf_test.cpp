// Code tables of the EFD-Reinf model: every coded enumeration, versions, kinds and schemas.
#include "reinf/model/ConversaoReinf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace reinf;

namespace {

/// Round trip value -> code -> value over the whole list, and the rules for unknown codes:
/// first value with ok false, no trimming, letter case ignored, empty for a value outside.
template <typename E>
void verificarTabela(const char* nome, std::string (*paraTexto)(E), E (*doTexto)(bool&, std::string_view),
                     const std::vector<std::string>& codigos, std::size_t valores = 0)
{
    // Every table runs through the same assertions, so the trace is what tells which enumeration a
    // failure belongs to.
    SCOPED_TRACE(nome);
    // A count of 0 means one value for each code. A caller that passes a count must keep it at or
    // below codigos.size(), because the loop indexes the list without a bounds check.
    if (valores == 0)
        valores = codigos.size();
    for (std::size_t i = 0; i < valores; ++i) {
        // The index is cast straight to the enumeration, so the enumerators must run from 0
        // without gaps and in the order of the codes. With the list {"1", "7", "8", "9"}, index 1
        // is the value written as "7". Reordering the enumerators or the list breaks the match.
        const E valor = static_cast<E>(static_cast<int>(i));
        const std::string codigo = paraTexto(valor);
        EXPECT_EQ(codigo, codigos[i]) << "valor " << i;
        bool ok = false;
        // The text fed back is the one just written, which closes the round trip. The flag starts
        // false, so a reader that finds the value but forgets to set it fails on the next line.
        EXPECT_EQ(doTexto(ok, codigo), valor) << "codigo '" << codigo << "'";
        EXPECT_TRUE(ok) << "codigo '" << codigo << "'";
        // The trailing blank is tried on codes that have text, for example "1 " for "1". A table
        // whose first code is empty skips this probe for that value.
        if (!codigo.empty()) {
            // The flag is preset to true here, the opposite of the result wanted, so the reader
            // has to clear it itself when it rejects the text.
            ok = true;
            EXPECT_EQ(doTexto(ok, codigo + " "), static_cast<E>(0)) << "not trimmed";
            EXPECT_FALSE(ok);
        }
    }
    // A value outside the enumeration writes nothing.
    EXPECT_EQ(paraTexto(static_cast<E>(static_cast<int>(valores))), "");
    // Together with the check one past the last value, this covers both ends of the range. A
    // writer that indexed its table without testing for negative values would fail here.
    EXPECT_EQ(paraTexto(static_cast<E>(-1)), "");
    // Unknown texts: the first value, not found.
    for (const char* desconhecido : {"zz", "-1", "100"}) {
        bool ok = true;
        EXPECT_EQ(doTexto(ok, desconhecido), static_cast<E>(0)) << desconhecido;
        EXPECT_FALSE(ok) << desconhecido;
    }
}

} // namespace

// Each call gives the writer, the reader and the codes in enumerator order. The template takes its
// enumeration from both function pointers, so a writer and a reader of different enumerations do
// not compile together. A new value needs its code added at the same position in the list.
TEST(ConversaoReinf, TodasAsEnumeracoesCodificadas)
{
    verificarTabela("TtpInsc", tpInscToStr, StrTotpInsc, {"1", "2", "3", "4"});
    // Codes start at "0" here and at "1" in the table above, yet both belong to the value at
    // position 0. The code is therefore never to be taken for the number of the enumerator.
    verificarTabela("TprocEmi", procEmiToStr, StrToprocEmi, {"0", "1", "2"});
    verificarTabela("TindEscrituracao", indEscrituracaoToStr, StrToindEscrituracao, {"0", "1"});
    verificarTabela("TindDesoneracao", indDesoneracaoToStr, StrToindDesoneracao, {"0", "1"});
    verificarTabela("TindAcordoIsenMulta", indAcordoIsenMultaToStr, StrToindAcordoIsenMulta, {"0", "1"});
    verificarTabela("TindSitPJ", indSitPJToStr, StrToindSitPJ, {"0", "1", "2", "3", "4"});
    verificarTabela("TtpSimNao", SimNaoToStr, StrToSimNao, {"S", "N"});
    verificarTabela("TtpProc", tpProcToStr, StrTotpProc, {"1", "2"});
    verificarTabela("TindAutoria", indAutoriaToStr, StrToindAutoria, {"1", "2"});
    // Leading zeros are part of the code and the sequence has gaps: "08" sits at position 5, right
    // after "05", and "92" at position 12. Converting the text to a number would not give the
    // enumerator.
    verificarTabela("TindSusp", indSuspToStr, StrToindSusp,
                    {"01", "02", "03", "04", "05", "08", "09", "10", "11", "12", "13", "90", "92"});
    verificarTabela("TIndRetificacao", IndRetificacaoToStr, StrToIndRetificacao, {"1", "2"});
    verificarTabela("TpindObra", indObraToStr, StrToindObra, {"0", "1", "2"});
    verificarTabela("TpindCPRB", indCPRBToStr, StrToindCPRB, {"0", "1"});
    verificarTabela("TtpRepasse", tpRepasseToStr, StrTotpRepasse, {"1", "2", "3", "4", "5"});
    verificarTabela("TindCom", indComToStr, StrToindCom, {"1", "7", "8", "9"});
    verificarTabela("TdetAquis", detAquisToStr, StrTodetAquis, {"1", "2", "3", "4", "5", "6", "7"});
    verificarTabela("TtpAjuste", tpAjusteToStr, StrTotpAjuste, {"0", "1"});
    verificarTabela("TcodAjuste", codAjusteToStr, StrTocodAjuste,
                    {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"});
    verificarTabela("TindNIF", indNIFToStr, StrToindNIF, {"1", "2", "3"});
    verificarTabela("TindTpDeducao", indTpDeducaoToStr, StrToindTpDeducao, {"1", "2", "3", "4", "5", "7", "8"});
    verificarTabela("TtpIsencao", tpIsencaoToStr, StrTotpIsencao,
                    {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "99"});
    verificarTabela("TindPerReferencia", indPerReferenciaToStr, StrToindPerReferencia, {"1", "2"});
    verificarTabela("TindOrigemRecursos", indOrigemRecursosToStr, StrToindOrigemRecursos, {"1", "2"});
    verificarTabela("TtpCompeticao", tpCompeticaoToStr, StrTotpCompeticao, {"1", "2"});
    verificarTabela("TcategEvento", categEventoToStr, StrTocategEvento, {"1", "2", "3", "4"});
    verificarTabela("TtpIngresso", tpIngressoToStr, StrTotpIngresso, {"1", "2", "3", "4"});
    verificarTabela("TtpReceita", tpReceitaToStr, StrTotpReceita, {"1", "2", "3", "4", "5"});
    verificarTabela("TindExistInfo", indExistInfoToStr, StrToindExistInfo, {"1", "2", "3"});
    // Twenty codes with several gaps: "06" follows "04" at position 5 and "99" is at position 19.
    // The first code, "00", is also the value that an unknown text falls back to.
    verificarTabela("TpClassTrib", ClassTribToStr, StrToClassTrib,
                    {"00", "01", "02", "03", "04", "06", "07", "08", "09", "10",
                     "11", "13", "14", "21", "22", "60", "70", "80", "85", "99"});
    verificarTabela("TtpDependente", tpDependenteToStr, StrTotpDependente,
                    {"1", "2", "3", "6", "8", "9", "10", "11", "12"});
    verificarTabela("TtpEntLig", tpEntLigToStr, StrTotpEntLig, {"1", "2", "3", "4"});
    // The first value is written as an empty text, the same text a value outside the enumeration
    // gives. The writer's result alone cannot tell the two apart, so the reader's flag matters for
    // this table.
    verificarTabela("TtpIsencaoImunidade", tpIsencaoImunidadeToStr, StrTotpIsencaoImunidade, {"", "1", "2", "3"});
    verificarTabela("TtpPerApurQui", tpPerApurQuiToStr, StrTotpPerApurQui, {"1", "2"});
    verificarTabela("TtpPerApurDec", tpPerApurDecToStr, StrTotpPerApurDec, {"1", "2", "3"});
    verificarTabela("TtpPerApurSem", tpPerApurSemToStr, StrTotpPerApurSem, {"1", "2", "3", "4", "5"});
    verificarTabela("TtpFechRet", tpFechRetToStr, StrTotpFechRet, {"0", "1"});
}

TEST(ConversaoReinf, CasosDeBorda)
{
    bool ok = true;
    // The fallback is the first value, which is also what the valid code "1" gives. A caller that
    // ignores the flag would take "5" for a CNPJ, so each rejected text is checked for both value
    // and flag.
    EXPECT_EQ(StrTotpInsc(ok, "5"), TtpInsc::tiCNPJ);
    EXPECT_FALSE(ok);
    EXPECT_EQ(StrTotpInsc(ok, "2"), TtpInsc::tiCPF);
    EXPECT_TRUE(ok);
    // The table checks pass codes exactly as they are written, in upper case here, so the lower
    // case letters have to be tried separately.
    EXPECT_EQ(StrToSimNao(ok, "s"), TtpSimNao::tpSim);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToSimNao(ok, "n"), TtpSimNao::tpNao);
    EXPECT_TRUE(ok);
    // The leading blank complements the trailing one of the table checks: neither side of the text
    // is trimmed before the comparison.
    EXPECT_EQ(StrTotpInsc(ok, " 1"), TtpInsc::tiCNPJ);
    EXPECT_FALSE(ok);

    // The dependent list holds a tenth code that belongs to no value.
    EXPECT_EQ(StrTotpDependente(ok, "99"), TtpDependente::ttdConjuge);
    EXPECT_FALSE(ok);
    // The last code that does have a value still reads, at position 8 of the nine, which shows
    // that rejecting "99" does not cut the list short.
    EXPECT_EQ(StrTotpDependente(ok, "12"), TtpDependente::ttdAgregadoOutros);
    EXPECT_TRUE(ok);

    // The empty code of "no exemption" reads back with ok.
    EXPECT_EQ(tpIsencaoImunidadeToStr(TtpIsencaoImunidade::tiiNenhum), "");
    // The value equals the fallback for unknown texts, so the flag on the next line is what proves
    // the empty text was found as a code.
    EXPECT_EQ(StrTotpIsencaoImunidade(ok, ""), TtpIsencaoImunidade::tiiNenhum);
    EXPECT_TRUE(ok);

    EXPECT_EQ(StrToTipoOperacao(ok, "ALTERACAO"), TTipoOperacao::toAlteracao);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToTipoOperacao(ok, "exclusao"), TTipoOperacao::toExclusao);
    EXPECT_TRUE(ok);
    // An unknown operation comes back as an inclusion with the flag false. Code that acts on the
    // value must look at the flag first, or an unrecognised word would be handled as an inclusion.
    EXPECT_EQ(StrToTipoOperacao(ok, "remocao"), TTipoOperacao::toInclusao);
    EXPECT_FALSE(ok);
}

TEST(ConversaoReinf, VersoesEmTextoENumero)
{
    struct Caso {
        TVersaoReinf versao;
        const char* texto;
        double numero;
    };
    // The rows must follow the enumerators, because the loop also uses their position as the
    // integer form of the version. The number is a table value of its own and cannot be computed
    // from the digits of the text: 1_05_01 pairs with 1.51 and 2_01_01 with 2.21.
    const Caso casos[] = {
        {TVersaoReinf::v1_03_00, "1_03_00", 1.3},  {TVersaoReinf::v1_03_02, "1_03_02", 1.32},
        {TVersaoReinf::v1_04_00, "1_04_00", 1.4},  {TVersaoReinf::v1_05_00, "1_05_00", 1.5},
        {TVersaoReinf::v1_05_01, "1_05_01", 1.51}, {TVersaoReinf::v2_01_01, "2_01_01", 2.21},
        {TVersaoReinf::v2_01_02, "2_01_02", 2.22},
    };
    int posicao = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(VersaoReinfToStr(c.versao), c.texto);
        EXPECT_DOUBLE_EQ(VersaoReinfToDbl(c.versao), c.numero);
        bool ok = false;
        EXPECT_EQ(StrToVersaoReinf(ok, c.texto), c.versao);
        EXPECT_TRUE(ok);
        // The integer is the position in the enumeration, 0 to 6, and not the version number. The
        // counter advances once per row, since the assertion evaluates its arguments a single
        // time.
        EXPECT_EQ(IntToVersaoReinf(ok, posicao++), c.versao);
        EXPECT_TRUE(ok);
    }
    // Seven is one past the last version: the text comes back empty, the number 0, and the
    // conversion from integer gives the first version with the flag false.
    EXPECT_EQ(VersaoReinfToStr(static_cast<TVersaoReinf>(7)), "");
    EXPECT_EQ(VersaoReinfToDbl(static_cast<TVersaoReinf>(7)), 0.0);
    bool ok = true;
    EXPECT_EQ(IntToVersaoReinf(ok, 7), TVersaoReinf::v1_03_00);
    EXPECT_FALSE(ok);
    // The layout families split at v1_05_01.
    EXPECT_GT(TVersaoReinf::v2_01_01, TVersaoReinf::v1_05_01);
    // Comparing versions with < and > relies on the enumerators being declared from oldest to
    // newest. A version inserted out of order would change the outcome of such comparisons.
    EXPECT_LT(TVersaoReinf::v1_05_00, TVersaoReinf::v1_05_01);
}

TEST(ConversaoReinf, TiposDeEventoEEsquemas)
{
    // The element name and the schema name are kept apart because they often differ: R-2010 has
    // the element evtServTom and the schema evtTomadorServicos.
    struct Caso {
        TTipoEvento tipo;
        const char* texto;
        const char* elemento;
        const char* schema;
    };
    // The order is that of the enumerators and not of the event numbers: R-2099 is at position 1
    // and R-1050 at 16. The loop checks each position, so a kind inserted in the middle of the
    // enumeration shifts the later ones and fails.
    const Caso casos[] = {
        {TTipoEvento::teR1000, "R-1000", "evtInfoContri", "evtInfoContribuinte"},
        {TTipoEvento::teR2099, "R-2099", "evtFechaEvPer", "evtFechamento"},
        {TTipoEvento::teR1070, "R-1070", "evtTabProcesso", "evtTabProcesso"},
        {TTipoEvento::teR2010, "R-2010", "evtServTom", "evtTomadorServicos"},
        {TTipoEvento::teR2020, "R-2020", "evtServPrest", "evtPrestadorServicos"},
        {TTipoEvento::teR2030, "R-2030", "evtAssocDespRec", "evtRecursoRecebidoAssociacao"},
        {TTipoEvento::teR2040, "R-2040", "evtAssocDespRep", "evtRecursoRepassadoAssociacao"},
        {TTipoEvento::teR2050, "R-2050", "evtComProd", "evtInfoProdRural"},
        {TTipoEvento::teR2055, "R-2055", "evtAqProd", "evtAquisicaoProdRural"},
        {TTipoEvento::teR2060, "R-2060", "evtCPRB", "evtInfoCPRB"},
        {TTipoEvento::teR2070, "R-2070", "evtPgtosDivs", "evtPgtosDivs"},
        {TTipoEvento::teR2098, "R-2098", "evtReabreEvPer", "evtReabreEvPer"},
        {TTipoEvento::teR3010, "R-3010", "evtEspDesportivo", "evtEspDesportivo"},
        {TTipoEvento::teR5001, "R-5001", "evtTotal", "evtTotal"},
        {TTipoEvento::teR5011, "R-5011", "evtTotalContrib", "evtTotalConsolid"},
        {TTipoEvento::teR9000, "R-9000", "evtExclusao", "evtExclusao"},
        {TTipoEvento::teR1050, "R-1050", "evtTabLig", "evt1050TabLig"},
        {TTipoEvento::teR4010, "R-4010", "evtRetPF", "evt4010PagtoBeneficiarioPF"},
        {TTipoEvento::teR4020, "R-4020", "evtRetPJ", "evt4020PagtoBeneficiarioPJ"},
        {TTipoEvento::teR4040, "R-4040", "evtBenefNId", "evt4040PagtoBenefNaoIdentificado"},
        {TTipoEvento::teR4080, "R-4080", "evtRetRec", "evt4080RetencaoRecebimento"},
        {TTipoEvento::teR4099, "R-4099", "evtFech", "evt4099FechamentoDirf"},
        {TTipoEvento::teR9001, "R-9001", "evtTotal", "evtTotal"},
        {TTipoEvento::teR9005, "R-9005", "evtRet", "evtRet"},
        {TTipoEvento::teR9011, "R-9011", "evtTotalContrib", "evtTotalConsolid"},
        {TTipoEvento::teR9015, "R-9015", "evtRetConsolid", "evtRetConsolid"},
    };
    int i = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(static_cast<int>(c.tipo), i++);
        EXPECT_EQ(TipoEventoToStr(c.tipo), c.texto);
        EXPECT_EQ(TipoEventoToStrEvento(c.tipo), c.elemento);
        // The schema name is reached in two steps, from kind to schema value and from schema value
        // to text, so one row covers both tables.
        EXPECT_EQ(SchemaReinfToStr(TipoEventoToSchemaReinf(c.tipo)), c.schema);
    }
    // R-9001 shares its element and schema names with R-5001, and R-9011 with R-5011. A kind
    // therefore cannot be recovered from its schema alone.
    EXPECT_EQ(TipoEventoToSchemaReinf(TTipoEvento::teR9001), TReinfSchema::schevtTotal);
    EXPECT_EQ(TipoEventoToSchemaReinf(TTipoEvento::teR9011), TReinfSchema::schevtTotalConsolid);
    // The 26 kinds occupy 0 to 25. Past the end the schema is an explicit error value, while the
    // text of the kind is empty.
    EXPECT_EQ(TipoEventoToSchemaReinf(static_cast<TTipoEvento>(26)), TReinfSchema::schErro);
    EXPECT_EQ(TipoEventoToStr(static_cast<TTipoEvento>(26)), "");

    // The error value has a text of its own, "Erro", so an empty text means a number outside the
    // schema enumeration, as in the last check.
    EXPECT_EQ(SchemaReinfToStr(TReinfSchema::schErro), "Erro");
    EXPECT_EQ(SchemaReinfToStr(TReinfSchema::schevtTotalv1), "evtTotalv1");
    EXPECT_EQ(SchemaReinfToStr(TReinfSchema::schevtRetConsolid), "evtRetConsolid");
    EXPECT_EQ(SchemaReinfToStr(static_cast<TReinfSchema>(29)), "");
}

TEST(ConversaoReinf, ServicosELayouts)
{
    EXPECT_EQ(LayOutReinfToServico(TLayOutReinf::LayEnvioLoteEventos), "EnviarLoteEventos");
    EXPECT_EQ(LayOutReinfToServico(TLayOutReinf::LayConsultaLoteEventos), "ConsultarLoteEventos");
    EXPECT_EQ(LayOutReinfToServico(static_cast<TLayOutReinf>(2)), "");
    bool ok = false;
    // Service names are matched without regard to letter case. An unknown one falls back to the
    // sending layout with the flag false, so the flag has to be tested before the layout is used.
    EXPECT_EQ(ServicoToLayOutReinf(ok, "consultarloteeventos"), TLayOutReinf::LayConsultaLoteEventos);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ServicoToLayOutReinf(ok, "ConsultarRecibo"), TLayOutReinf::LayEnvioLoteEventos);
    EXPECT_FALSE(ok);
    EXPECT_EQ(LayOutReinfToSchema(TLayOutReinf::LayEnvioLoteEventos), TReinfSchema::schEnvioLoteEventos);
    EXPECT_EQ(LayOutReinfToSchema(TLayOutReinf::LayConsultaLoteEventos), TReinfSchema::schConsultaLoteEventos);
    // A layout outside the enumeration maps to the error schema, whereas its service name is
    // empty.
    EXPECT_EQ(LayOutReinfToSchema(static_cast<TLayOutReinf>(5)), TReinfSchema::schErro);
}

TEST(ConversaoReinf, TipoDoDocumentoXMLEINI)
{
    struct Caso {
        const char* nome;
        const char* texto;
        TTipoEvento esperado;
        bool ok;
    };
    // The search goes through the kinds in value order. A document with evtFechaEvPer also
    // contains evtFech, yet it gives R-2099 because that kind, at position 1, is tried before
    // R-4099, at 21. Reordering the enumeration could change which kind such a document gets.
    const Caso xml[] = {
        {"R-4099", R"(<Reinf xmlns="x"><evtFech id="ID1"><ideEvento/></evtFech></Reinf>)", TTipoEvento::teR4099, true},
        {"R-2099", R"(<Reinf><evtFechaEvPer id="ID1"/></Reinf>)", TTipoEvento::teR2099, true},
        {"R-1000", R"(<?xml version="1.0"?><Reinf><evtInfoContri id="ID"/></Reinf>)", TTipoEvento::teR1000, true},
        {"R-1050 found after R-9000 in value order", "<Reinf><evtTabLig id=\"x\"/></Reinf>", TTipoEvento::teR1050,
         true},
        // The substring search finds the shorter name of an earlier kind first.
        {"evtTotalContrib read as R-5001", "<evtTotalContrib>", TTipoEvento::teR5001, true},
        {"evtRetCons read as R-9005", "<evtRetCons>", TTipoEvento::teR9005, true},
        {"case matters", "<EVTINFOCONTRI>", TTipoEvento::teR1000, false},
        {"nothing known", "<Reinf><outro/></Reinf>", TTipoEvento::teR1000, false},
        {"empty", "", TTipoEvento::teR1000, false},
    };
    for (const auto& c : xml) {
        SCOPED_TRACE(c.nome);
        // Starting from the opposite of the expected flag makes the function write it in both
        // outcomes, found and not found.
        bool ok = !c.ok;
        EXPECT_EQ(StringXMLToTipoEvento(ok, c.texto), c.esperado);
        EXPECT_EQ(ok, c.ok);
    }
    // In an INI text the name counts as a section, brackets included, so the same name used as a
    // key is not found. The section need not come first: evtRetPJ is found after ideContri.
    const Caso ini[] = {
        {"evtTabLig", "[evtTabLig]\r\nId=ID1\r\n[ideEvento]\r\n", TTipoEvento::teR1050, true},
        {"evtRetPJ", "[ideContri]\r\n[evtRetPJ]\r\n", TTipoEvento::teR4020, true},
        {"name without brackets", "evtTabLig=1", TTipoEvento::teR1000, false},
    };
    for (const auto& c : ini) {
        SCOPED_TRACE(c.nome);
        bool ok = !c.ok;
        EXPECT_EQ(StringINIToTipoEvento(ok, c.texto), c.esperado);
        EXPECT_EQ(ok, c.ok);
    }
}
