// R-1070 writer and INI import, both from one description of the event's groups.
#include "reinf/model/ReinfR1070.h"

#include <algorithm>

#include "platform/dfe/IniFile.h"

namespace ReinfR1070 {

using namespace reinf;
// Describes a process with its suspensions and court data as nested field tables, and uses the
// outermost one for both the XML and the INI import. Conditions attached to the fields decide what
// takes part: .se looks at the model and the context, .seIni at the INI section being read. The
// context comes from contexto(), so ideContri and ModoLancamento have to be filled before Escrever
// or Ler runs.
constexpr auto Obr = TOcorrencia::Obrigatoria;
constexpr auto Opc = TOcorrencia::Opcional;

namespace {

// A suspension code counts only as a number above 0: blanks around it aside, digits alone with
// one of them not 0. Any length counts, so a code too long for the layout (or for 64 bits) is
// still written whole and refused by the schema rather than dropped.
bool codSuspInformado(const TinfoSuspCollectionItem& i, const TContextoEvento&)
{
    // An empty or all-blank code ends here, since the positions below would have no character to
    // point at.
    const auto ini = i.codSusp.find_first_not_of(" \t\r\n");
    if (ini == std::string::npos)
        return false;
    const auto fim = i.codSusp.find_last_not_of(" \t\r\n");
    // A view of the trimmed part, without a copy: for " 0012" followed by a line break, ini is 1
    // and fim is 4, which gives the 4 characters "0012".
    const std::string_view v(i.codSusp.data() + ini, fim - ini + 1);
    // "0012" passes both tests; "000" fails the second, and "12 3" fails the first because of the
    // blank inside. No conversion to a number takes place, so length cannot overflow.
    return std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })
        && v.find_first_not_of('0') != std::string_view::npos;
}

// The court identifier had two digits up to layout 1_03_02 and four from 1_04_00.
int larguraIdVara(const TContextoEvento& c) { return c.VersaoDF <= TVersaoReinf::v1_03_02 ? 2 : 4; }

const TGrupoCampos<TinfoSuspCollectionItem>& descInfoSusp()
{
    using I = TinfoSuspCollectionItem;
    // codSusp is optional and depends on codSuspInformado, so an item whose code is blank or zero
    // can still carry its other three fields.
    static const TGrupoCampos<I> d{
        TextoAjustado<I>("codSusp", &I::codSusp, [](const TContextoEvento&) { return 14; }, Opc,
                         {.se = codSuspInformado}),
        Codigo("indSusp", &I::indSusp, indSuspToStr, StrToindSusp, 2, 2, Obr, {.padraoIni = "01"}),
        Data("dtDecisao", &I::dtDecisao, Obr),
        Codigo("indDeposito", &I::indDeposito, SimNaoToStr, StrToSimNao, 1, 1, Obr, {.padraoIni = "S"}),
    };
    return d;
}

const TGrupoCampos<TdadosProcJud>& descDadosProcJud()
{
    using D = TdadosProcJud;
    // idVara takes its width from the layout in the context, through larguraIdVara: 2 for
    // v1_03_02, 4 for any later version.
    static const TGrupoCampos<D> d{
        Texto("ufVara", &D::UfVara, 2, 2, Obr, {.chaveIni = "UfVara", .padraoIni = "SP"}),
        Inteiro("codMunic", &D::codMunic, 7, 7, Obr, {.padraoIni = "0"}),
        TextoAjustado<D>("idVara", &D::idVara, larguraIdVara, Obr, {.padraoIni = "0"}),
    };
    return d;
}

// An exclusion names the process alone; the court data belong to a judicial process only.
const TGrupoCampos<TideProcesso>& descIdeProcesso()
{
    using P = TideProcesso;
    // Import decides on the operation and a filled UfVara, without looking at tpProc. Court data
    // read for a process that is not judicial therefore stay in the model, and the writer's own
    // condition leaves them out.
    const auto dadosIni = [](const TLeituraIni& l, const std::string& secao) {
        return IniForaDeExclusao()(l, secao) && ChavePreenchida("UfVara")(l, secao);
    };
    // In an exclusion tpProc, nrProc and the validity remain, while indAutoria, infoSusp and
    // dadosProcJud drop out. Grupo names its template arguments because DadosProcJud has a const
    // and a non-const overload, so its address alone does not tell which is meant.
    static const TGrupoCampos<P> d{
        Codigo("tpProc", &P::tpProc, tpProcToStr, StrTotpProc, 1, 1, Obr, {.padraoIni = "1"}),
        Texto("nrProc", &P::nrProc, 1, 21, Obr),
        Texto("iniValid", &P::IniValid, 7, 7, Obr),
        Texto("fimValid", &P::FimValid, 7, 7, Opc),
        Codigo("indAutoria", &P::indAutoria, indAutoriaToStr, StrToindAutoria, 1, 1, Opc, {.se = ForaDeExclusao<P>()}),
        Lista("infoSusp", &P::infoSusp, descInfoSusp(), 50, "Lista de Informações de Suspensão", 2,
              {.se = ForaDeExclusao<P>(), .seIni = IniForaDeExclusao()}),
        Grupo<P, TdadosProcJud>("dadosProcJud", &P::DadosProcJud, descDadosProcJud(),
                                {.se =
                                     [](const P& p, const TContextoEvento& c) {
                                         return c.ModoLancamento != TTipoOperacao::toExclusao
                                             && p.tpProc == TtpProc::tpJudicial;
                                     },
                                 .seIni = dadosIni}),
    };
    return d;
}

const TGrupoCampos<TinfoProcesso>& descModo()
{
    static const TGrupoCampos<TinfoProcesso> d{
        Grupo("ideProcesso", &TinfoProcesso::ideProcesso, descIdeProcesso()),
        NovaValidade<TinfoProcesso>(),
    };
    return d;
}

const TGrupoCampos<TinfoProcesso>& descInfoProcesso()
{
    // Initialised before d, which wraps it in infoProcesso.
    static const TGrupoCampos<TinfoProcesso> modo{GrupoModo(descModo())};
    static const TGrupoCampos<TinfoProcesso> d{
        Envolver<TinfoProcesso>([](const TContextoEvento&) { return std::string("infoProcesso"); }, modo),
    };
    return d;
}

} // namespace

TevtTabProcesso::TevtTabProcesso(dfe::TComponenteDFe* AComponenteReinf) : TReinfEvento(AComponenteReinf) {}

// Built anew on each call, so a change to TpInsc or ModoLancamento shows in the next context
// taken.
TContextoEvento TevtTabProcesso::contexto() const { return ContextoDoEvento(*this, ideContri.TpInsc, ModoLancamento); }

bool TevtTabProcesso::GerarXML()
{
    return GerarDocumento("evtTabProcesso", "evtTabProcesso", ideContri, [this] {
        GerarIdeEvento(ideEvento);
        GerarIdeContri(ideContri);
        descInfoProcesso().Escrever(Gerador, infoProcesso, contexto());
    });
}

void TevtTabProcesso::LerIni(const dfe::IniFile& ini)
{
    LerIniCabecalho(ini, "evtTabProcesso", *this, ideEvento, ideContri, &ModoLancamento,
                    Configuracoes().Geral().TipoContribuinte);
    // Taken only after the header has been read, because the exclusion tests depend on the
    // operation it carries.
    TLeituraIni leitura{ini, contexto(), ""};
    descInfoProcesso().Ler(infoProcesso, "", leitura);
}

bool TevtTabProcesso::LerArqIni(const std::string& AIniString)
{
    return ImportarIni(*this, AIniString, [this](const dfe::IniFile& ini) { LerIni(ini); });
}

} // namespace ReinfR1070
