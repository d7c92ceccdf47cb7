// Shared groups of the 4000-series payment events: tables, conditions and frame.
#include "reinf/model/ReinfGruposPagamento.h"

#include "platform/dfe/IniFile.h"

namespace reinf::pagamentos {

// Supplies what the payment events have in common: row tables for the nested groups, the tests
// that decide whether an optional group is written, and the frame around each event's body. An
// event passes its schema and element names to the base class and implements EscreverCorpo and
// LerCorpo. The base writes or reads the identification groups first and then calls these hooks
// with a context built from the identification, so that order matters.
constexpr auto Obr = TOcorrencia::Obrigatoria;
constexpr auto Opc = TOcorrencia::Opcional;

bool Preenchido(const std::string& texto) { return texto.find_first_not_of(" \t\r\n") != std::string::npos; }

// The lawyers in ideAdv are not looked at: a list of lawyers with costs and fees both 0 leaves the
// whole group out. Costs 0 with fees 150 are enough to write it.
bool ComDespesas(const TdespProcJud& despesas) { return despesas.vlrDespCustas != 0 || despesas.vlrDespAdvogados != 0; }

// The other six fields do not count, so an address with only a city is treated as absent.
bool ComEndereco(const TendExt& endereco) { return Preenchido(endereco.dscLograd) || Preenchido(endereco.codPostal); }

const TGrupoCampos<TendExt>& descEndExt()
{
    using E = TendExt;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for tables that refer to it.
    static const TGrupoCampos<E> d{
        Texto("dscLograd", &E::dscLograd, 1, 80, Opc), Texto("nrLograd", &E::nrLograd, 1, 10, Opc),
        Texto("complem", &E::complem, 1, 30, Opc),     Texto("bairro", &E::bairro, 1, 60, Opc),
        Texto("cidade", &E::cidade, 1, 40, Opc),       Texto("estado", &E::estado, 1, 40, Opc),
        Texto("codPostal", &E::codPostal, 1, 12, Opc), Texto("telef", &E::telef, 1, 15, Opc),
    };
    return d;
}

namespace {

const TGrupoCampos<TideAdvCollectionItem>& descIdeAdv()
{
    using A = TideAdvCollectionItem;
    static const TGrupoCampos<A> d{
        Codigo("tpInscAdv", &A::tpInscAdv, tpInscToStr, StrTotpInsc, 1, 1, Obr),
        Texto("nrInscAdv", &A::nrInscAdv, 11, 14, Obr),
        Decimal("vlrAdv", &A::vlrAdv, 1, 14, Opc),
    };
    return d;
}

} // namespace

TGrupoCampos<TdespProcJud> TabelaDespProcJud(const std::string& secaoIdeAdv)
{
    using D = TdespProcJud;
    // Returned by value, not as a shared static, because the INI section of the lawyers differs
    // with the caller's argument.
    return {
        Decimal("vlrDespCustas", &D::vlrDespCustas, 1, 14, Obr),
        Decimal("vlrDespAdvogados", &D::vlrDespAdvogados, 1, 14, Obr),
        Lista("ideAdv", &D::ideAdv, descIdeAdv(), 99, "Identificação do advogado", 3, {.secaoIni = secaoIdeAdv}),
    };
}

TGrupoCampos<TinfoProcJud> TabelaInfoProcJud(const TGrupoCampos<TdespProcJud>& despesas,
                                             const std::string& secaoDespesas)
{
    using J = TinfoProcJud;
    return {
        Texto("nrProc", &J::nrProc, 1, 21, Obr),
        Codigo("indOrigRec", &J::indOrigRec, indOrigemRecursosToStr, StrToindOrigemRecursos, 1, 1, Obr),
        Texto("cnpjOrigRecurso", &J::cnpjOrigRecurso, 14, 14, Opc),
        Texto("desc", &J::desc, 1, 50, Opc),
        Grupo("despProcJud", &J::despProcJud, despesas, {.se = SeComDespesas<J>(), .secaoIni = secaoDespesas}),
    };
}

const TGrupoCampos<TinfoProcRetIRCollectionItem>& descInfoProcRetIR()
{
    using P = TinfoProcRetIRCollectionItem;
    static const TGrupoCampos<P> d{
        Codigo("tpProcRet", &P::tpProcRet, tpProcToStr, StrTotpProc, 1, 1, Obr),
        Texto("nrProcRet", &P::nrProcRet, 1, 21, Obr),
        Texto("codSusp", &P::codSusp, 1, 14, Opc),
        Decimal("vlrBaseSuspIR", &P::vlrBaseSuspIR, 1, 14, Opc),
        Decimal("vlrNIR", &P::vlrNIR, 1, 14, Opc),
        Decimal("vlrDepIR", &P::vlrDepIR, 1, 14, Opc),
    };
    return d;
}

TEventoPagamento::TEventoPagamento(dfe::TComponenteDFe* AComponenteReinf, TFormato formato)
    : TReinfEvento(AComponenteReinf), m_formato(formato)
{
}

TContextoEvento TEventoPagamento::contexto() const
{
    // The operation is fixed as an inclusion. The registration type and period are taken from the
    // object at each call, so a context built before the identification is filled would carry old
    // values.
    return ContextoDoEvento(*this, ideContri.TpInsc, TTipoOperacao::toInclusao, ideEvento.perApur);
}

bool TEventoPagamento::GerarXML()
{
    // The callback writes in document order: event identification, contributor, then the groups of
    // the derived class.
    return GerarDocumento(m_formato.schema, m_formato.elemento, ideContri, [this] {
        GerarIdeEvento2(ideEvento);
        GerarIdeContri(ideContri);
        EscreverCorpo(contexto());
    });
}

void TEventoPagamento::LerIni(const dfe::IniFile& ini)
{
    // The keys the text may give depend on the layout.
    VersaoDF = Configuracoes().Geral().VersaoDF;
    // The header import receives the whole of ideContri, so the flag is saved here and put back
    // afterwards.
    const bool orgaoPublico = ideContri.OrgaoPublico;
    LerIniCabecalhoPeriodico(ini, m_formato.elemento, *this, ideEvento, ideContri,
                             Configuracoes().Geral().TipoContribuinte);
    ideContri.OrgaoPublico = orgaoPublico;
    // A missing key stores an empty text, which clears any earlier natJur. Events without the
    // complement leave the field alone.
    if (m_formato.complemento)
        ideContri.infoComplContri.natJur = ini.ReadString("infoComplContri", "natJur", "");
    // The context must be built after the header import, which fills the type and period it
    // carries.
    LerCorpo(TLeituraIni{ini, contexto(), ""});
}

bool TEventoPagamento::LerArqIni(const std::string& AIniString)
{
    return ImportarIni(*this, AIniString, [this](const dfe::IniFile& ini) { LerIni(ini); });
}

} // namespace reinf::pagamentos
