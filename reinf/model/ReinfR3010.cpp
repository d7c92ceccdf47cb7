// R-3010 writer and INI import, both from one description of the event's groups.
#include "reinf/model/ReinfR3010.h"

#include "platform/dfe/IniFile.h"

namespace ReinfR3010 {

using namespace reinf;
// Maps each group of the event to a table that pairs element names with struct members, sizes and
// occurrence. The tables nest from descEstabelecimentos down to tickets, other receipts and
// processes. GerarXML walks them with Escrever and LerIni with Ler, so a field added to a table
// takes part in both directions. Each table is a function-local static, built on first use
// together with the tables it contains.
constexpr auto Obr = TOcorrencia::Obrigatoria;
constexpr auto Opc = TOcorrencia::Opcional;

namespace {

const TGrupoCampos<TreceitaIngressosCollectionItem>& descReceitaIngressos()
{
    using I = TreceitaIngressosCollectionItem;
    // The order of the entries is the order of the elements in the XML, so an entry cannot be
    // moved freely.
    static const TGrupoCampos<I> d{
        Codigo("tpIngresso", &I::tpIngresso, tpIngressoToStr, StrTotpIngresso, 1, 1, Obr),
        Texto("descIngr", &I::descIngr, 1, 30, Obr),
        Inteiro("qtdeIngrVenda", &I::qtdeIngrVenda, 1, 6, Obr),
        Inteiro("qtdeIngrVendidos", &I::qtdeIngrVendidos, 1, 6, Obr),
        Inteiro("qtdeIngrDev", &I::qtdeIngrDev, 1, 6, Obr),
        Decimal("precoIndiv", &I::precoIndiv, 1, 14, Obr),
        Decimal("vlrTotal", &I::vlrTotal, 1, 14, Obr),
    };
    return d;
}

const TGrupoCampos<ToutrasReceitasCollectionItem>& descOutrasReceitas()
{
    using I = ToutrasReceitasCollectionItem;
    // Here the description is mandatory and limited to 20 characters, against 30 for a ticket's
    // description.
    static const TGrupoCampos<I> d{
        Codigo("tpReceita", &I::tpReceita, tpReceitaToStr, StrTotpReceita, 1, 1, Obr),
        Decimal("vlrReceita", &I::vlrReceita, 1, 14, Obr),
        Texto("descReceita", &I::descReceita, 1, 20, Obr),
    };
    return d;
}

const TGrupoCampos<TboletimCollectionItem>& descBoletim()
{
    using I = TboletimCollectionItem;
    // The padraoIni values stand in for keys missing from an INI text and do not touch an event
    // filled in code: uf becomes "SP" when imported without the key, but stays empty in a struct
    // nobody filled. The last number of a list is the width of its index in the section names, so
    // a receitaIngressos section carries 2 + 3 + 3 = 8 digits: establishment, bulletin, ticket
    // line.
    static const TGrupoCampos<I> d{
        Texto("nrBoletim", &I::nrBoletim, 1, 7, Obr),
        Codigo("tpCompeticao", &I::tpCompeticao, tpCompeticaoToStr, StrTotpCompeticao, 1, 1, Obr, {.padraoIni = "1"}),
        Codigo("categEvento", &I::categEvento, categEventoToStr, StrTocategEvento, 1, 1, Obr, {.padraoIni = "1"}),
        Texto("modDesportiva", &I::modDesportiva, 1, 100, Obr),
        Texto("nomeCompeticao", &I::nomeCompeticao, 1, 100, Obr),
        Texto("cnpjMandante", &I::cnpjMandante, 14, 14, Obr),
        Texto("cnpjVisitante", &I::cnpjVisitante, 14, 14, Opc),
        Texto("nomeVisitante", &I::nomeVisitante, 1, 80, Opc),
        Texto("pracaDesportiva", &I::pracaDesportiva, 1, 100, Obr),
        Inteiro("codMunic", &I::codMunic, 7, 7, Opc),
        Texto("uf", &I::uf, 2, 2, Obr, {.padraoIni = "SP"}),
        Inteiro("qtdePagantes", &I::qtdePagantes, 1, 6, Obr),
        Inteiro("qtdeNaoPagantes", &I::qtdeNaoPagantes, 1, 6, Obr),
        Lista("receitaIngressos", &I::receitaIngressos, descReceitaIngressos(), 99,
              "Lista de Receita de venda de ingressos", 3),
        Lista("outrasReceitas", &I::outrasReceitas, descOutrasReceitas(), 99, "Lista de Outras Receitas", 3),
    };
    return d;
}

const TGrupoCampos<TinfoProcCollectionItem>& descInfoProc()
{
    using I = TinfoProcCollectionItem;
    // Only the suspension code may be missing; a process listed here needs its suspended amount.
    static const TGrupoCampos<I> d{
        Codigo("tpProc", &I::tpProc, tpProcToStr, StrTotpProc, 1, 1, Obr),
        Texto("nrProc", &I::nrProc, 1, 21, Obr),
        Texto("codSusp", &I::codSusp, 1, 14, Opc),
        Decimal("vlrCPSusp", &I::vlrCPSusp, 1, 14, Obr),
    };
    return d;
}

// The processes are numbered under the establishment ("infoProc" + 2 + 2 digits), as the
// totals are ("receitaTotal" + 2 digits).
const TGrupoCampos<TreceitaTotal>& descReceitaTotal()
{
    using T = TreceitaTotal;
    // vlrCPSuspTotal is the only optional amount; the others are mandatory even when they are
    // zero.
    static const TGrupoCampos<T> d{
        Decimal("vlrReceitaTotal", &T::vlrReceitaTotal, 1, 14, Obr),
        Decimal("vlrCP", &T::vlrCP, 1, 14, Obr),
        Decimal("vlrCPSuspTotal", &T::vlrCPSuspTotal, 1, 14, Opc),
        Decimal("vlrReceitaClubes", &T::vlrReceitaClubes, 1, 14, Obr),
        Decimal("vlrRetParc", &T::vlrRetParc, 1, 14, Obr),
        Lista("infoProc", &T::infoProc, descInfoProc(), 50, "Lista de Informações de Processos", 2),
    };
    return d;
}

const TGrupoCampos<TideEstabCollectionItem>& descIdeEstab()
{
    using I = TideEstabCollectionItem;
    // The bulletins come before the totals in the document. receitaTotal is a group and not a
    // list, so it adds no index of its own to the section names.
    static const TGrupoCampos<I> d{
        Codigo("tpInscEstab", &I::tpInscEstab, tpInscToStr, StrTotpInsc, 1, 1, Obr),
        Texto("nrInscEstab", &I::nrInscEstab, 1, 14, Obr),
        Lista("boletim", &I::boletim, descBoletim(), 99, "Lista de Boletim", 3),
        // Once per establishment, after its bulletins, also without any.
        Grupo("receitaTotal", &I::receitaTotal, descReceitaTotal()),
    };
    return d;
}

// The establishments stand inside ideContri.
const TGrupoCampos<TevtEspDesportivo>& descEstabelecimentos()
{
    // A table with a single entry, because the establishments hang directly from the event object,
    // up to 25 of them with a two-digit index.
    static const TGrupoCampos<TevtEspDesportivo> d{
        Lista("ideEstab", &TevtEspDesportivo::ideEstab, descIdeEstab(), 25, "Lista de Identificação de Estabelecimento",
              2),
    };
    return d;
}

} // namespace

TevtEspDesportivo::TevtEspDesportivo(dfe::TComponenteDFe* AComponenteReinf) : TReinfEvento(AComponenteReinf) {}

bool TevtEspDesportivo::GerarXML()
{
    return GerarDocumento("evtEspDesportivo", "evtEspDesportivo", ideContri, [this] {
        GerarIdeEvento3(ideEvento);
        // The callback runs while ideContri is still open, which is what places the establishments
        // inside it; writing them after a plain GerarIdeContri would put them beside it.
        GerarIdeContriCom(ideContri, [this] {
            descEstabelecimentos().Escrever(Gerador, *this, ContextoDoEvento(*this, ideContri.TpInsc));
        });
    });
}

void TevtEspDesportivo::LerIni(const dfe::IniFile& ini)
{
    // The header has to be read first: the context built next takes ideContri.TpInsc, which would
    // otherwise still hold the value from before the import.
    LerIniCabecalhoApuracao(ini, "evtEspDesportivo", *this, ideEvento, ideContri,
                            Configuracoes().Geral().TipoContribuinte);
    TLeituraIni leitura{ini, ContextoDoEvento(*this, ideContri.TpInsc), ""};
    // Starts with an empty index; each list on the way down appends its own digits.
    descEstabelecimentos().Ler(*this, "", leitura);
}

bool TevtEspDesportivo::LerArqIni(const std::string& AIniString)
{
    return ImportarIni(*this, AIniString, [this](const dfe::IniFile& ini) { LerIni(ini); });
}

} // namespace ReinfR3010
