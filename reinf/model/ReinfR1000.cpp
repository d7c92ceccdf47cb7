// R-1000 writer and INI import, both from one description of the event's groups.
#include "reinf/model/ReinfR1000.h"

#include "platform/dfe/IniFile.h"

namespace ReinfR1000 {

using namespace reinf;
// Describes the contributor's registration event as nested row tables and uses the same tables to
// write the XML and to read the INI text. The tables build on one another, from contact and
// software house up to infoContri, which encloses the group of the operation mode. Conditions on
// the rows consult a context made from the settings, the operation mode and the registration type.
// On import the header is therefore read before the context is made and the tables are walked.
constexpr auto Obr = TOcorrencia::Obrigatoria;
constexpr auto Opc = TOcorrencia::Opcional;

namespace {

const TGrupoCampos<TContato>& descContato()
{
    // A function-local static is built on first use, so a table that needs this one gets it
    // complete whatever the order of initialization.
    static const TGrupoCampos<TContato> d{
        Texto("nmCtt", &TContato::NmCtt, 1, 70, Obr),       Texto("cpfCtt", &TContato::CpfCtt, 11, 11, Obr),
        Texto("foneFixo", &TContato::FoneFixo, 1, 13, Opc), Texto("foneCel", &TContato::FoneCel, 1, 13, Opc),
        Texto("email", &TContato::Email, 1, 60, Opc),
    };
    return d;
}

const TGrupoCampos<TSoftwareHouseCollectionItem>& descSoftHouse()
{
    using I = TSoftwareHouseCollectionItem;
    static const TGrupoCampos<I> d{
        Texto("cnpjSoftHouse", &I::CnpjSoftHouse, 14, 14, Obr),
        Texto("nmRazao", &I::NmRazao, 1, 100, Obr),
        Texto("nmCont", &I::NmCont, 1, 70, Obr),
        Texto("telefone", &I::Telefone, 1, 13, Opc),
        Texto("email", &I::email, 1, 60, Opc),
    };
    return d;
}

const TGrupoCampos<TInfoEFR>& descInfoEFR()
{
    static const TGrupoCampos<TInfoEFR> d{
        Codigo("ideEFR", &TInfoEFR::ideEFR, SimNaoToStr, StrToSimNao, 1, 1, Obr, {.padraoIni = "S"}),
        Texto("cnpjEFR", &TInfoEFR::cnpjEFR, 14, 14, Opc),
    };
    return d;
}

const TGrupoCampos<TInfoCadastro>& descInfoCadastro()
{
    using C = TInfoCadastro;
    // Conditions under "se" govern writing and those under "seIni" govern reading, so a group can
    // be read from the INI and still be left out of the XML. The three rows tied to v2_01_01 are
    // written from that layout on, since earlier ones do not have them. The "padraoIni" codes
    // stand in for keys the INI does not give.
    static const TGrupoCampos<C> d{
        Codigo("classTrib", &C::ClassTrib, ClassTribToStr, StrToClassTrib, 2, 2, Obr, {.padraoIni = "00"}),
        Codigo("indEscrituracao", &C::indEscrituracao, indEscrituracaoToStr, StrToindEscrituracao, 1, 1, Obr,
               {.padraoIni = "0"}),
        Codigo("indDesoneracao", &C::indDesoneracao, indDesoneracaoToStr, StrToindDesoneracao, 1, 1, Obr,
               {.padraoIni = "0"}),
        Codigo("indAcordoIsenMulta", &C::indAcordoIsenMulta, indAcordoIsenMultaToStr, StrToindAcordoIsenMulta, 1, 1,
               Obr, {.padraoIni = "0"}),
        // Only a legal entity has a special situation.
        Codigo("indSitPJ", &C::indSitPJ, indSitPJToStr, StrToindSitPJ, 1, 1, Opc,
               {.se = [](const C&, const TContextoEvento& c) { return c.TpInsc == TtpInsc::tiCNPJ; },
                .padraoIni = "0"}),
        Texto("indUniao", &C::indUniao, 1, 1, Opc, {.se = APartirDe<C>(TVersaoReinf::v2_01_01)}),
        Data("dtTransfFinsLucr", &C::dtTransfFinsLucr, Opc, {.se = APartirDe<C>(TVersaoReinf::v2_01_01)}),
        Data("dtObito", &C::dtObito, Opc, {.se = APartirDe<C>(TVersaoReinf::v2_01_01)}),
        Grupo("contato", &C::Contato, descContato()),
        Lista("softHouse", &C::SoftwareHouse, descSoftHouse(), 99, "Lista de Software House", 2),
        Grupo("infoEFR", &C::infoEFR, descInfoEFR(),
              {.se =
                   [](const C& i, const TContextoEvento& c) {
                       // Both conditions are needed: a public body without the flag writes no
                       // infoEFR, nor does another contributor with the flag set. No row of
                       // descInfoEFR fills the flag, so reading ideEFR through that table does not
                       // turn it on.
                       return c.TipoContribuinte == TContribuinte::tcOrgaoPublico
                           && i.infoEFR.PossuiNaturezaJuridicaNaRegra;
                   },
               .seIni = ChavePreenchida("ideEFR")}),
    };
    return d;
}

// Inside the mode group: the record's identification, its data unless excluded, and the new
// validity of an alteration when one was asked for.
const TGrupoCampos<TinfoContribuinte>& descModo()
{
    using T = TinfoContribuinte;
    // An exclusion carries the period alone. The registration data is barred on both sides, so an
    // INI text that still gives it for an exclusion does not fill infoCadastro.
    static const TGrupoCampos<T> d{
        Grupo("idePeriodo", &T::idePeriodo, GrupoPeriodo()),
        Grupo("infoCadastro", &T::infoCadastro, descInfoCadastro(),
              {.se = ForaDeExclusao<T>(), .seIni = IniForaDeExclusao()}),
        NovaValidade<T>(),
    };
    return d;
}

const TGrupoCampos<TinfoContribuinte>& descInfoContri()
{
    // Two levels wrap the same object: infoContri outside, the mode's group inside. The inner
    // table is declared first because the outer one is built from it, and being static it lasts as
    // long.
    static const TGrupoCampos<TinfoContribuinte> modo{
        GrupoModo(descModo()),
    };
    static const TGrupoCampos<TinfoContribuinte> d{
        Envolver<TinfoContribuinte>([](const TContextoEvento&) { return std::string("infoContri"); }, modo),
    };
    return d;
}

} // namespace

TevtInfoContri::TevtInfoContri(dfe::TComponenteDFe* AComponenteReinf) : TReinfEvento(AComponenteReinf) {}

TContextoEvento TevtInfoContri::contexto() const
{
    // A fresh context is made at each call, so a change of mode, layout or registration type takes
    // effect at the next write or import. The conditions in the tables see these values and not
    // the event itself.
    TContextoEvento c;
    c.VersaoDF = Configuracoes().Geral().VersaoDF;
    c.TipoContribuinte = Configuracoes().Geral().TipoContribuinte;
    c.ModoLancamento = ModoLancamento;
    c.TpInsc = ideContri.TpInsc;
    return c;
}

bool TevtInfoContri::GerarXML()
{
    // Writes the identification of the event, then the contributor, then the table's groups. The
    // mode is the one in ModoLancamento at this moment, so it must be set before the call.
    return GerarDocumento("evtInfoContribuinte", "evtInfoContri", ideContri, [this] {
        GerarIdeEvento(ideEvento);
        GerarIdeContri(ideContri);
        descInfoContri().Escrever(Gerador, infoContribuinte, contexto());
    });
}

void TevtInfoContri::LerIni(const dfe::IniFile& ini)
{
    // The address of ModoLancamento is handed over so that the header import can set the mode
    // along with the identification.
    LerIniCabecalho(ini, "evtInfoContri", *this, ideEvento, ideContri, &ModoLancamento,
                    Configuracoes().Geral().TipoContribuinte);
    // Making the context any earlier would test the rows against the previous mode and
    // registration type, for instance reading registration data for an exclusion.
    TLeituraIni leitura{ini, contexto(), ""};
    descInfoContri().Ler(infoContribuinte, "", leitura);
}

bool TevtInfoContri::LerArqIni(const std::string& AIniString)
{
    // Only the filling step is given here; ImportarIni parses the text and hands the resulting
    // document to LerIni.
    return ImportarIni(*this, AIniString, [this](const dfe::IniFile& ini) { LerIni(ini); });
}

} // namespace ReinfR1000
