// Code tables of the EFD-Reinf event model and their conversions.
#include "reinf/model/ConversaoReinf.h"

#include <array>
#include <cstddef>

namespace reinf {

namespace {

// Compares two texts with only the ASCII letters A to Z folded, so the result doesn't depend on
// the locale. Bytes outside that range, such as the parts of an accented UTF-8 letter, must be
// identical. It allocates nothing, and two empty texts are equal.
bool igualSemCaixa(std::string_view a, std::string_view b)
{
    // The lengths must match before the loop, because it indexes both texts with one counter
    // bounded by the size of a. It also rules out prefix matches: "1" is not equal to "10".
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // As unsigned values, bytes from 128 up lie above 'Z', so the range tests below leave them
        // as they are.
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // For 'S' this gives 83 - 65 + 97 = 115, which is 's'. The arithmetic is done in int,
        // hence the cast back to a byte.
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

/// Code at the value's position; empty for a value outside the first `valores` positions.
template <typename E, std::size_t N>
std::string paraTexto(const std::array<std::string_view, N>& codigos, E valor, std::size_t valores = N)
{
    // A negative value turns into a very large index here, so the next line tests the sign on the
    // int and the limits on the index.
    const auto i = static_cast<std::size_t>(static_cast<int>(valor));
    // Both limits are needed: valores may be smaller than the table, to hide trailing codes, and N
    // keeps the access inside the array even if a caller passes a larger valores.
    if (static_cast<int>(valor) < 0 || i >= valores || i >= N)
        return {};
    // Copies the code into a string the caller owns, so the result doesn't refer to the table.
    return std::string(codigos[i]);
}

/// First code equal to the text (case ignored, not trimmed); a match beyond the last value,
/// or no match, gives the first value with ok = false.
template <typename E, std::size_t N>
E doTexto(const std::array<std::string_view, N>& codigos, bool& ok, std::string_view texto, std::size_t valores = N)
{
    // Scans all N codes, including those from position valores on. Such a code is recognised and
    // then refused on the next lines, with the same outcome as an unknown text.
    for (std::size_t i = 0; i < N; ++i) {
        if (igualSemCaixa(codigos[i], texto)) {
            // With valores = 9, a match at position 8 is accepted and one at position 9 gives ok =
            // false.
            ok = i < valores;
            // The position becomes the enumeration value through a plain cast, so the table order
            // must follow the declaration order in the header. Inserting or moving a value on one
            // side only would shift the codes after it without a compile error.
            return ok ? static_cast<E>(static_cast<int>(i)) : static_cast<E>(0);
        }
    }
    // ok is written on each path that returns, so the caller need not initialise it. It must be
    // tested, because the fallback value is also a legitimate result.
    ok = false;
    return static_cast<E>(0);
}

// Positional lookup for tables of any element type, with the caller choosing the result for a
// value outside. T is deduced from both the table and foraDaTabela, so the two must agree exactly:
// a table of double needs 0.0, as a plain 0 would not compile.
template <typename E, std::size_t N, typename T> T porPosicao(const std::array<T, N>& tabela, E valor, T foraDaTabela)
{
    // The sign is tested on the int before the conversion to std::size_t, so a negative value gets
    // foraDaTabela instead of being used as an index.
    const int i = static_cast<int>(valor);
    return (i < 0 || static_cast<std::size_t>(i) >= N) ? foraDaTabela : tabela[static_cast<std::size_t>(i)];
}

// Codes of the coded enumerations, in the order of their values.
constexpr std::array<std::string_view, 4> kTtpInsc{"1", "2", "3", "4"};
// In this table the code equals the position, while in kTtpInsc it is the position plus one. The
// declared array size must match the list: a larger size would silently add empty entries at the
// end, and a smaller one does not compile.
constexpr std::array<std::string_view, 3> kTprocEmi{"0", "1", "2"};
constexpr std::array<std::string_view, 2> kTindEscrituracao{"0", "1"};
constexpr std::array<std::string_view, 2> kTindDesoneracao{"0", "1"};
constexpr std::array<std::string_view, 2> kTindAcordoIsenMulta{"0", "1"};
constexpr std::array<std::string_view, 5> kTindSitPJ{"0", "1", "2", "3", "4"};
// "S" is at position 0, so a text that is not found also yields tpSim. Only ok tells the two cases
// apart.
constexpr std::array<std::string_view, 2> kTtpSimNao{"S", "N"};
constexpr std::array<std::string_view, 2> kTtpProc{"1", "2"};
constexpr std::array<std::string_view, 2> kTindAutoria{"1", "2"};
// The codes have gaps, so the position can't be computed from the number: "08" is at position 5
// and "92" at position 12. The leading zero is part of the code, and "8" is not found.
constexpr std::array<std::string_view, 13> kTindSusp{"01", "02", "03", "04", "05", "08", "09",
                                                     "10", "11", "12", "13", "90", "92"};
constexpr std::array<std::string_view, 2> kTIndRetificacao{"1", "2"};
constexpr std::array<std::string_view, 3> kTpindObra{"0", "1", "2"};
constexpr std::array<std::string_view, 2> kTpindCPRB{"0", "1"};
constexpr std::array<std::string_view, 5> kTtpRepasse{"1", "2", "3", "4", "5"};
// The codes jump from "1" to "7", so icPAA at position 2 is written as "8".
constexpr std::array<std::string_view, 4> kTindCom{"1", "7", "8", "9"};
constexpr std::array<std::string_view, 7> kTdetAquis{"1", "2", "3", "4", "5", "6", "7"};
constexpr std::array<std::string_view, 2> kTtpAjuste{"0", "1"};
// Codes of one and two digits share this table. Whole texts are compared, so "1" finds position 0
// and can't be taken for "10" or "11".
constexpr std::array<std::string_view, 11> kTcodAjuste{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
constexpr std::array<std::string_view, 3> kTindNIF{"1", "2", "3"};
// There is no "6": itdDependentes at position 5 is written as "7" and itdDescontoSimplMensal at
// position 6 as "8".
constexpr std::array<std::string_view, 7> kTindTpDeducao{"1", "2", "3", "4", "5", "7", "8"};
// The last code breaks the sequence: tiOutros at position 11 is written as "99", not "12".
constexpr std::array<std::string_view, 12> kTtpIsencao{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "99"};
constexpr std::array<std::string_view, 2> kTindPerReferencia{"1", "2"};
constexpr std::array<std::string_view, 2> kTindOrigemRecursos{"1", "2"};
constexpr std::array<std::string_view, 2> kTtpCompeticao{"1", "2"};
constexpr std::array<std::string_view, 4> kTcategEvento{"1", "2", "3", "4"};
constexpr std::array<std::string_view, 4> kTtpIngresso{"1", "2", "3", "4"};
constexpr std::array<std::string_view, 5> kTtpReceita{"1", "2", "3", "4", "5"};
constexpr std::array<std::string_view, 3> kTindExistInfo{"1", "2", "3"};
// Two-digit codes with gaps ("05" and "12" are absent). The digits in each value name of
// TpClassTrib repeat its code, which makes the order easy to check: ct06 is at position 5 and ct99
// at position 19.
constexpr std::array<std::string_view, 20> kTpClassTrib{"00", "01", "02", "03", "04", "06", "07", "08", "09", "10",
                                                        "11", "13", "14", "21", "22", "60", "70", "80", "85", "99"};
// The one table here with more codes than its enumeration has values. Its two conversions must
// therefore pass the count of 9. A new value in TtpDependente needs that count raised in both of
// them.
constexpr std::array<std::string_view, 10> kTtpDependente{"1", "2", "3", "6", "8", "9", "10", "11", "12", "99"};
constexpr std::array<std::string_view, 4> kTtpEntLig{"1", "2", "3", "4"};
// The first entry occupies position 0, so the numbered codes sit at their own positions:
// tiiTributacaoNormal is 1 and is written as "1".
constexpr std::array<std::string_view, 4> kTtpIsencaoImunidade{"", "1", "2", "3"};
constexpr std::array<std::string_view, 2> kTtpPerApurQui{"1", "2"};
constexpr std::array<std::string_view, 3> kTtpPerApurDec{"1", "2", "3"};
constexpr std::array<std::string_view, 5> kTtpPerApurSem{"1", "2", "3", "4", "5"};
constexpr std::array<std::string_view, 2> kTtpFechRet{"0", "1"};

} // namespace

// The pairs from here on only bind an enumeration to its table; the range check and the search are
// in paraTexto and doTexto. tiCAEPF, for example, is position 2 and gives "3".
std::string tpInscToStr(TtpInsc valor) { return paraTexto(kTtpInsc, valor); }
// The enumeration is named explicitly because it appears only in the return type of doTexto and
// can't be deduced from the arguments.
TtpInsc StrTotpInsc(bool& ok, std::string_view texto) { return doTexto<TtpInsc>(kTtpInsc, ok, texto); }
std::string procEmiToStr(TprocEmi valor) { return paraTexto(kTprocEmi, valor); }
TprocEmi StrToprocEmi(bool& ok, std::string_view texto) { return doTexto<TprocEmi>(kTprocEmi, ok, texto); }
std::string indEscrituracaoToStr(TindEscrituracao valor) { return paraTexto(kTindEscrituracao, valor); }
TindEscrituracao StrToindEscrituracao(bool& ok, std::string_view texto)
{
    return doTexto<TindEscrituracao>(kTindEscrituracao, ok, texto);
}
std::string indDesoneracaoToStr(TindDesoneracao valor) { return paraTexto(kTindDesoneracao, valor); }
TindDesoneracao StrToindDesoneracao(bool& ok, std::string_view texto)
{
    return doTexto<TindDesoneracao>(kTindDesoneracao, ok, texto);
}
std::string indAcordoIsenMultaToStr(TindAcordoIsenMulta valor) { return paraTexto(kTindAcordoIsenMulta, valor); }
TindAcordoIsenMulta StrToindAcordoIsenMulta(bool& ok, std::string_view texto)
{
    return doTexto<TindAcordoIsenMulta>(kTindAcordoIsenMulta, ok, texto);
}
std::string indSitPJToStr(TindSitPJ valor) { return paraTexto(kTindSitPJ, valor); }
TindSitPJ StrToindSitPJ(bool& ok, std::string_view texto) { return doTexto<TindSitPJ>(kTindSitPJ, ok, texto); }
std::string SimNaoToStr(TtpSimNao valor) { return paraTexto(kTtpSimNao, valor); }
// Accepts "s" and "n" as well as the capitals, while writing gives the capitals. Longer words such
// as "sim" are not found, because the whole text is compared.
TtpSimNao StrToSimNao(bool& ok, std::string_view texto) { return doTexto<TtpSimNao>(kTtpSimNao, ok, texto); }
std::string tpProcToStr(TtpProc valor) { return paraTexto(kTtpProc, valor); }
TtpProc StrTotpProc(bool& ok, std::string_view texto) { return doTexto<TtpProc>(kTtpProc, ok, texto); }
std::string indAutoriaToStr(TindAutoria valor) { return paraTexto(kTindAutoria, valor); }
TindAutoria StrToindAutoria(bool& ok, std::string_view texto) { return doTexto<TindAutoria>(kTindAutoria, ok, texto); }
std::string indSuspToStr(TindSusp valor) { return paraTexto(kTindSusp, valor); }
// "90" is found at position 11 and gives siDecisaoDefinitivaAFavorDoContribuinte. A code with a
// blank around it is not found, as nothing is trimmed.
TindSusp StrToindSusp(bool& ok, std::string_view texto) { return doTexto<TindSusp>(kTindSusp, ok, texto); }
std::string IndRetificacaoToStr(TIndRetificacao valor) { return paraTexto(kTIndRetificacao, valor); }
TIndRetificacao StrToIndRetificacao(bool& ok, std::string_view texto)
{
    return doTexto<TIndRetificacao>(kTIndRetificacao, ok, texto);
}
std::string indObraToStr(TpindObra valor) { return paraTexto(kTpindObra, valor); }
TpindObra StrToindObra(bool& ok, std::string_view texto) { return doTexto<TpindObra>(kTpindObra, ok, texto); }
std::string indCPRBToStr(TpindCPRB valor) { return paraTexto(kTpindCPRB, valor); }
TpindCPRB StrToindCPRB(bool& ok, std::string_view texto) { return doTexto<TpindCPRB>(kTpindCPRB, ok, texto); }
std::string tpRepasseToStr(TtpRepasse valor) { return paraTexto(kTtpRepasse, valor); }
TtpRepasse StrTotpRepasse(bool& ok, std::string_view texto) { return doTexto<TtpRepasse>(kTtpRepasse, ok, texto); }
std::string indComToStr(TindCom valor) { return paraTexto(kTindCom, valor); }
// "9" is found at position 3 and gives icMercExterno, whereas "2" is in no entry and gives
// icProdRural with ok = false.
TindCom StrToindCom(bool& ok, std::string_view texto) { return doTexto<TindCom>(kTindCom, ok, texto); }
std::string detAquisToStr(TdetAquis valor) { return paraTexto(kTdetAquis, valor); }
TdetAquis StrTodetAquis(bool& ok, std::string_view texto) { return doTexto<TdetAquis>(kTdetAquis, ok, texto); }
std::string tpAjusteToStr(TtpAjuste valor) { return paraTexto(kTtpAjuste, valor); }
TtpAjuste StrTotpAjuste(bool& ok, std::string_view texto) { return doTexto<TtpAjuste>(kTtpAjuste, ok, texto); }
std::string codAjusteToStr(TcodAjuste valor) { return paraTexto(kTcodAjuste, valor); }
TcodAjuste StrTocodAjuste(bool& ok, std::string_view texto) { return doTexto<TcodAjuste>(kTcodAjuste, ok, texto); }
std::string indNIFToStr(TindNIF valor) { return paraTexto(kTindNIF, valor); }
TindNIF StrToindNIF(bool& ok, std::string_view texto) { return doTexto<TindNIF>(kTindNIF, ok, texto); }
std::string indTpDeducaoToStr(TindTpDeducao valor) { return paraTexto(kTindTpDeducao, valor); }
TindTpDeducao StrToindTpDeducao(bool& ok, std::string_view texto)
{
    // "7" is at position 5 and gives itdDependentes; "6" is in no entry and gives itdOficial with
    // ok = false.
    return doTexto<TindTpDeducao>(kTindTpDeducao, ok, texto);
}
std::string tpIsencaoToStr(TtpIsencao valor) { return paraTexto(kTtpIsencao, valor); }
TtpIsencao StrTotpIsencao(bool& ok, std::string_view texto) { return doTexto<TtpIsencao>(kTtpIsencao, ok, texto); }
std::string indPerReferenciaToStr(TindPerReferencia valor) { return paraTexto(kTindPerReferencia, valor); }
TindPerReferencia StrToindPerReferencia(bool& ok, std::string_view texto)
{
    return doTexto<TindPerReferencia>(kTindPerReferencia, ok, texto);
}
std::string indOrigemRecursosToStr(TindOrigemRecursos valor) { return paraTexto(kTindOrigemRecursos, valor); }
TindOrigemRecursos StrToindOrigemRecursos(bool& ok, std::string_view texto)
{
    return doTexto<TindOrigemRecursos>(kTindOrigemRecursos, ok, texto);
}
std::string tpCompeticaoToStr(TtpCompeticao valor) { return paraTexto(kTtpCompeticao, valor); }
TtpCompeticao StrTotpCompeticao(bool& ok, std::string_view texto)
{
    return doTexto<TtpCompeticao>(kTtpCompeticao, ok, texto);
}
std::string categEventoToStr(TcategEvento valor) { return paraTexto(kTcategEvento, valor); }
TcategEvento StrTocategEvento(bool& ok, std::string_view texto)
{
    return doTexto<TcategEvento>(kTcategEvento, ok, texto);
}
std::string tpIngressoToStr(TtpIngresso valor) { return paraTexto(kTtpIngresso, valor); }
TtpIngresso StrTotpIngresso(bool& ok, std::string_view texto) { return doTexto<TtpIngresso>(kTtpIngresso, ok, texto); }
std::string tpReceitaToStr(TtpReceita valor) { return paraTexto(kTtpReceita, valor); }
TtpReceita StrTotpReceita(bool& ok, std::string_view texto) { return doTexto<TtpReceita>(kTtpReceita, ok, texto); }
std::string indExistInfoToStr(TindExistInfo valor) { return paraTexto(kTindExistInfo, valor); }
TindExistInfo StrToindExistInfo(bool& ok, std::string_view texto)
{
    return doTexto<TindExistInfo>(kTindExistInfo, ok, texto);
}
std::string ClassTribToStr(TpClassTrib valor) { return paraTexto(kTpClassTrib, valor); }
// "06" gives ct06 from position 5. An unlisted code such as "05" gives ct00 with ok = false, so a
// caller that ignores ok would see a valid-looking class.
TpClassTrib StrToClassTrib(bool& ok, std::string_view texto) { return doTexto<TpClassTrib>(kTpClassTrib, ok, texto); }
// Ten codes for nine values: the tenth ("99") belongs to no value and reads as not found.
std::string tpDependenteToStr(TtpDependente valor) { return paraTexto(kTtpDependente, valor, 9); }
TtpDependente StrTotpDependente(bool& ok, std::string_view texto)
{
    // The 9 must equal the one in tpDependenteToStr. "12" at position 8 gives ttdAgregadoOutros,
    // while "99" at position 9 fails the limit and gives ttdConjuge with ok = false.
    return doTexto<TtpDependente>(kTtpDependente, ok, texto, 9);
}
std::string tpEntLigToStr(TtpEntLig valor) { return paraTexto(kTtpEntLig, valor); }
TtpEntLig StrTotpEntLig(bool& ok, std::string_view texto) { return doTexto<TtpEntLig>(kTtpEntLig, ok, texto); }
std::string tpIsencaoImunidadeToStr(TtpIsencaoImunidade valor) { return paraTexto(kTtpIsencaoImunidade, valor); }
TtpIsencaoImunidade StrTotpIsencaoImunidade(bool& ok, std::string_view texto)
{
    return doTexto<TtpIsencaoImunidade>(kTtpIsencaoImunidade, ok, texto);
}
std::string tpPerApurQuiToStr(TtpPerApurQui valor) { return paraTexto(kTtpPerApurQui, valor); }
TtpPerApurQui StrTotpPerApurQui(bool& ok, std::string_view texto)
{
    return doTexto<TtpPerApurQui>(kTtpPerApurQui, ok, texto);
}
std::string tpPerApurDecToStr(TtpPerApurDec valor) { return paraTexto(kTtpPerApurDec, valor); }
TtpPerApurDec StrTotpPerApurDec(bool& ok, std::string_view texto)
{
    return doTexto<TtpPerApurDec>(kTtpPerApurDec, ok, texto);
}
std::string tpPerApurSemToStr(TtpPerApurSem valor) { return paraTexto(kTtpPerApurSem, valor); }
// "5" is at position 4 and gives pasSemana05; "05" is not found, although the value name is
// written with the zero.
TtpPerApurSem StrTotpPerApurSem(bool& ok, std::string_view texto)
{
    return doTexto<TtpPerApurSem>(kTtpPerApurSem, ok, texto);
}
std::string tpFechRetToStr(TtpFechRet valor) { return paraTexto(kTtpFechRet, valor); }
TtpFechRet StrTotpFechRet(bool& ok, std::string_view texto) { return doTexto<TtpFechRet>(kTtpFechRet, ok, texto); }

namespace {

// Unaccented words in the order of TTipoOperacao. "INCLUSAO" is accepted, but a spelling with an
// accent is not, because only ASCII letters are folded.
constexpr std::array<std::string_view, 3> kTipoOperacao{"inclusao", "alteracao", "exclusao"};

// Version texts and numbers: the numbers are a table of their own ("2_01_01" is 2.21).
constexpr std::array<std::string_view, 7> kVersaoTexto{"1_03_00", "1_03_02", "1_04_00", "1_05_00",
                                                       "1_05_01", "2_01_01", "2_01_02"};
// Parallel to kVersaoTexto, so a new version needs an entry at the same position in both tables
// and in TVersaoReinf. The numbers rise with the position, so comparing them orders the versions
// as the enumeration does.
constexpr std::array<double, 7> kVersaoNumero{1.3, 1.32, 1.4, 1.5, 1.51, 2.21, 2.22};

// What is kept for one event kind. The kind itself is not stored: it is the position of the entry
// in kEventos.
struct FatosEvento {
    // The event code with its "R-" prefix; the kind detection doesn't look at it.
    std::string_view texto;
    // Element name without brackets. The search for it is case-sensitive, so its spelling must
    // match the documents exactly.
    std::string_view elemento;
    // Not unique to a kind: R-5001 and R-9001 share schevtTotal, so a schema can't be turned back
    // into one kind.
    TReinfSchema schema;
};

using S = TReinfSchema;
// Entries must follow the declaration order of TTipoEvento, because the kind is used as the index
// and the index is returned as the kind. The order also settles searches: "evtFechaEvPer" stands
// before "evtFech", so a text with "<evtFechaEvPer" gives teR2099 and not teR4099, whose shorter
// name it also contains.
constexpr std::array<FatosEvento, 26> kEventos{{
    {"R-1000", "evtInfoContri", S::schevtInfoContribuinte},
    {"R-2099", "evtFechaEvPer", S::schevtFechamento},
    {"R-1070", "evtTabProcesso", S::schevtTabProcesso},
    {"R-2010", "evtServTom", S::schevtTomadorServicos},
    {"R-2020", "evtServPrest", S::schevtPrestadorServicos},
    {"R-2030", "evtAssocDespRec", S::schevtRecursoRecebidoAssociacao},
    {"R-2040", "evtAssocDespRep", S::schevtRecursoRepassadoAssociacao},
    {"R-2050", "evtComProd", S::schevtInfoProdRural},
    {"R-2055", "evtAqProd", S::schevtAquisicaoProdRural},
    {"R-2060", "evtCPRB", S::schevtInfoCPRB},
    {"R-2070", "evtPgtosDivs", S::schevtPgtosDivs},
    {"R-2098", "evtReabreEvPer", S::schevtReabreEvPer},
    {"R-3010", "evtEspDesportivo", S::schevtEspDesportivo},
    {"R-5001", "evtTotal", S::schevtTotal},
    {"R-5011", "evtTotalContrib", S::schevtTotalConsolid},
    {"R-9000", "evtExclusao", S::schevtExclusao},
    {"R-1050", "evtTabLig", S::schevt1050TabLig},
    {"R-4010", "evtRetPF", S::schevt4010PagtoBeneficiarioPF},
    {"R-4020", "evtRetPJ", S::schevt4020PagtoBeneficiarioPJ},
    {"R-4040", "evtBenefNId", S::schevt4040PagtoBenefNaoIdentificado},
    {"R-4080", "evtRetRec", S::schevt4080RetencaoRecebimento},
    {"R-4099", "evtFech", S::schevt4099FechamentoDirf},
    {"R-9001", "evtTotal", S::schevtTotal},
    {"R-9005", "evtRet", S::schevtRet},
    {"R-9011", "evtTotalContrib", S::schevtTotalConsolid},
    {"R-9015", "evtRetConsolid", S::schevtRetConsolid},
}};

// The value names of TReinfSchema without their "sch".
constexpr std::array<std::string_view, 29> kSchemas{"evtInfoContribuinte",
                                                    "evtFechamento",
                                                    "evtTabProcesso",
                                                    "evtTomadorServicos",
                                                    "evtPrestadorServicos",
                                                    "evtRecursoRecebidoAssociacao",
                                                    "evtRecursoRepassadoAssociacao",
                                                    "evtInfoProdRural",
                                                    "evtAquisicaoProdRural",
                                                    "evtInfoCPRB",
                                                    "evtPgtosDivs",
                                                    "evtReabreEvPer",
                                                    "evtEspDesportivo",
                                                    "evtTotalv1",
                                                    "evtTotalConsolidv1",
                                                    "evtExclusao",
                                                    "Erro",
                                                    "ConsultaLoteEventos",
                                                    "EnvioLoteEventos",
                                                    "evt1050TabLig",
                                                    "evt4010PagtoBeneficiarioPF",
                                                    "evt4020PagtoBeneficiarioPJ",
                                                    "evt4040PagtoBenefNaoIdentificado",
                                                    "evt4080RetencaoRecebimento",
                                                    "evt4099FechamentoDirf",
                                                    "evtTotal",
                                                    "evtRet",
                                                    "evtTotalConsolid",
                                                    "evtRetConsolid"};

// In the order of TLayOutReinf, sending first. TReinfSchema lists the two services the other way
// round, so positions can't be carried from one to the other.
constexpr std::array<std::string_view, 2> kServicos{"EnviarLoteEventos", "ConsultarLoteEventos"};

// Shared search of the XML and INI detection: each element name is wrapped in abre and fecha and
// looked up anywhere in the text. Table order decides, not the place in the text, so an element
// near the end can win over an earlier one that has a higher position.
TTipoEvento procurarTipo(bool& ok, std::string_view texto, std::string_view abre, std::string_view fecha)
{
    try {
        // Up to 26 passes over the text, one per kind. An unrecognised text costs all of them.
        for (std::size_t i = 0; i < kEventos.size(); ++i) {
            std::string procura;
            // Reserves the final length at once; "[" + "evtCPRB" + "]" needs 1 + 7 + 1 = 9
            // characters.
            procura.reserve(abre.size() + kEventos[i].elemento.size() + fecha.size());
            procura.append(abre).append(kEventos[i].elemento).append(fecha);
            if (texto.find(procura) != std::string_view::npos) {
                ok = true;
                return static_cast<TTipoEvento>(static_cast<int>(i));
            }
        }
    } catch (...) {
        // A failure inside the search is "not found", as an unknown text.
    }
    // Reached after a search without a match and after an exception alike, so the caller can't
    // tell the two apart.
    ok = false;
    return TTipoEvento::teR1000;
}

} // namespace

TTipoOperacao StrToTipoOperacao(bool& ok, std::string_view texto)
{
    return doTexto<TTipoOperacao>(kTipoOperacao, ok, texto);
}

std::string VersaoReinfToStr(TVersaoReinf versao)
{
    // The view is copied into an owned string; a value outside the table gives a default view and
    // so an empty string.
    return std::string(porPosicao(kVersaoTexto, versao, std::string_view{}));
}

// The result suits comparisons between versions, but 0.0 marks a value outside the table and sorts
// below each real version.
double VersaoReinfToDbl(TVersaoReinf versao) { return porPosicao(kVersaoNumero, versao, 0.0); }

TVersaoReinf StrToVersaoReinf(bool& ok, std::string_view texto)
{
    // The underscores are part of the text: "1_05_01" gives v1_05_01, while "1.05.01" is not
    // found.
    return doTexto<TVersaoReinf>(kVersaoTexto, ok, texto);
}

TVersaoReinf IntToVersaoReinf(bool& ok, int posicao)
{
    // The limit comes from the table, not from the enumeration. Positions 0 to 6 are accepted; -1
    // and 7 are refused. Since stored positions are read through here, new versions belong at the
    // end, or the stored numbers would change meaning.
    ok = posicao >= 0 && posicao < static_cast<int>(kVersaoTexto.size());
    return ok ? static_cast<TVersaoReinf>(posicao) : TVersaoReinf::v1_03_00;
}

std::string TipoEventoToStr(TTipoEvento tipo)
{
    const int i = static_cast<int>(tipo);
    // The entry is a structure and only one field is wanted, so the range is tested here directly
    // instead of through porPosicao. The same test guards the next two functions.
    if (i < 0 || static_cast<std::size_t>(i) >= kEventos.size())
        return {};
    return std::string(kEventos[static_cast<std::size_t>(i)].texto);
}

std::string TipoEventoToStrEvento(TTipoEvento tipo)
{
    const int i = static_cast<int>(tipo);
    if (i < 0 || static_cast<std::size_t>(i) >= kEventos.size())
        return {};
    // Returns the bare name; the bracket or angle sign is added only by the kind detection.
    return std::string(kEventos[static_cast<std::size_t>(i)].elemento);
}

TReinfSchema TipoEventoToSchemaReinf(TTipoEvento tipo)
{
    const int i = static_cast<int>(tipo);
    // schErro is a real value of TReinfSchema, so the caller must compare with it before using the
    // result. SchemaReinfToStr turns it into "Erro", not into an empty text.
    if (i < 0 || static_cast<std::size_t>(i) >= kEventos.size())
        return TReinfSchema::schErro;
    return kEventos[static_cast<std::size_t>(i)].schema;
}

std::string SchemaReinfToStr(TReinfSchema schema)
{
    // kSchemas must keep the order of TReinfSchema, which differs from that of the event kinds:
    // schevtTotal is position 25 there, while teR5001 is position 13.
    return std::string(porPosicao(kSchemas, schema, std::string_view{}));
}

std::string LayOutReinfToServico(TLayOutReinf layout)
{
    return std::string(porPosicao(kServicos, layout, std::string_view{}));
}

TLayOutReinf ServicoToLayOutReinf(bool& ok, std::string_view servico)
{
    // The fallback is the sending service, so ok must be tested before acting on the result, or an
    // unknown name would be treated as a send.
    return doTexto<TLayOutReinf>(kServicos, ok, servico);
}

TReinfSchema LayOutReinfToSchema(TLayOutReinf layout)
{
    // Mapped by name because the two enumerations order the services differently. Without a
    // default label, compilers that check switches can warn about a layout added later; until it
    // has a case it falls through to schErro.
    switch (layout) {
    case TLayOutReinf::LayEnvioLoteEventos: return TReinfSchema::schEnvioLoteEventos;
    case TLayOutReinf::LayConsultaLoteEventos: return TReinfSchema::schConsultaLoteEventos;
    }
    return TReinfSchema::schErro;
}

// The closing sign is left open because attributes may follow the name, as in "<evtCPRB id=". A
// name with a namespace prefix, such as "<ns:evtCPRB", doesn't match.
TTipoEvento StringXMLToTipoEvento(bool& ok, std::string_view texto) { return procurarTipo(ok, texto, "<", ""); }

// The closing bracket makes the whole section name count: "[evtFechaEvPer]" can't match
// "[evtFech]". Blanks inside the brackets or a different letter case prevent a match.
TTipoEvento StringINIToTipoEvento(bool& ok, std::string_view texto) { return procurarTipo(ok, texto, "[", "]"); }

} // namespace reinf
