// The event set's steps over its collections in batch order.
#include "reinf/model/TReinfEventos.h"

#include <algorithm>

#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/TComponenteDFe.h"

namespace reinf {

// Keeps one collection of events per kind and runs the batch steps over them in one fixed order.
// The constructor sorts the collections into m_colecoes by this list, and the steps and the lookup
// by kind go through that vector, not the members. Events enter through the two loaders, which
// detect the kind and add an item, or are filled by the caller and written by Gerar. Gerar must
// precede Assinar for the latter, since signing takes its input from XML() and stores the signed
// text back, which SaveToFiles then records.
const std::array<TTipoEvento, 20>& TReinfEventos::OrdemDosEventos()
{
    using T = TTipoEvento;
    static const std::array<TTipoEvento, 20> ordem = {
        T::teR1000, T::teR1050, T::teR1070, T::teR2010, T::teR2020, T::teR2030, T::teR2040,
        T::teR2050, T::teR2055, T::teR2060, T::teR2070, T::teR2098, T::teR2099, T::teR3010,
        T::teR4010, T::teR4020, T::teR4040, T::teR4080, T::teR4099, T::teR9000,
    };
    return ordem;
}

bool TReinfEventos::ValidaTipo(TTipoEvento tipo) { return TipoComSchema(tipo); }

TReinfEventos::TReinfEventos(dfe::TComponenteDFe* AOwner)
    : m_owner(AOwner), m_R1000(AOwner), m_R1050(AOwner), m_R1070(AOwner), m_R2010(AOwner), m_R2020(AOwner),
      m_R2030(AOwner), m_R2040(AOwner), m_R2050(AOwner), m_R2055(AOwner), m_R2060(AOwner), m_R2070(AOwner),
      m_R2098(AOwner), m_R2099(AOwner), m_R3010(AOwner), m_R4099(AOwner), m_R9000(AOwner), m_R4010(AOwner),
      m_R4020(AOwner), m_R4040(AOwner), m_R4080(AOwner)
{
    // Every collection of the build, placed by its kind's position in the batch order.
    std::vector<IColecaoEventos*> todas = {&m_R1000, &m_R1050, &m_R1070, &m_R2010, &m_R2020, &m_R2030, &m_R2040,
                                           &m_R2050, &m_R2055, &m_R2060, &m_R2070, &m_R2098, &m_R2099, &m_R3010,
                                           &m_R4099, &m_R9000, &m_R4010, &m_R4020, &m_R4040, &m_R4080};
    // The vector above follows the member order, where R-4099 stands 15th; this pass moves it to
    // 19th, after R-4080. A collection whose kind is absent from OrdemDosEventos would be skipped
    // here and so by the batch steps too. The stored pointers refer to members of this object,
    // which is why it cannot be copied.
    for (TTipoEvento tipo : OrdemDosEventos())
        for (IColecaoEventos* c : todas)
            if (c->TipoEvento() == tipo)
                m_colecoes.push_back(c);
}

IColecaoEventos* TReinfEventos::Colecao(TTipoEvento tipo) const
{
    for (IColecaoEventos* c : m_colecoes)
        if (c->TipoEvento() == tipo)
            return c;
    return nullptr;
}

void TReinfEventos::Clear()
{
    for (IColecaoEventos* c : m_colecoes)
        c->Clear();
}

int TReinfEventos::Count() const
{
    int n = 0;
    for (IColecaoEventos* c : m_colecoes)
        n += c->Count();
    return n;
}

void TReinfEventos::Gerar()
{
    for (IColecaoEventos* c : m_colecoes)
        for (int i = 0; i < c->Count(); ++i)
            c->Evento(i).GerarXML();
}

void TReinfEventos::Assinar(bool comValidacao)
{
    for (IColecaoEventos* c : m_colecoes) {
        const std::string elemento = TipoEventoToStrEvento(c->TipoEvento());
        // Both conditions are needed: a kind that ValidaTipo rejects is still signed, but through
        // the overload that takes no schema.
        const bool validar = comValidacao && ValidaTipo(c->TipoEvento());
        const TReinfSchema schema = TipoEventoToSchemaReinf(c->TipoEvento());
        for (int i = 0; i < c->Count(); ++i) {
            TReinfEvento& e = c->Evento(i);
            e.SetXML(validar ? e.Assinar(e.XML(), elemento, schema) : e.Assinar(e.XML(), elemento));
        }
    }
}

void TReinfEventos::Validar()
{
    for (IColecaoEventos* c : m_colecoes) {
        if (!ValidaTipo(c->TipoEvento()))
            continue;
        const TReinfSchema schema = TipoEventoToSchemaReinf(c->TipoEvento());
        for (int i = 0; i < c->Count(); ++i)
            c->Evento(i).Validar(schema);
    }
}

void TReinfEventos::SaveToFiles(TGeradosCollection& gerados)
{
    const auto& cfg = static_cast<const TConfiguracoesReinf&>(m_owner->Configuracoes());
    std::string pasta = cfg.Arquivos().PathSalvar();
    // A blank folder setting falls back to one built from the current time and the contributor's
    // id. It is worked out once, before the loops, so all files of a call share a folder even if
    // the date changes meanwhile.
    if (dfe::trim(pasta).empty())
        pasta = dfe::pathWithDelim(cfg.Arquivos().GetPathReinf(m_owner->Relogio().now(), cfg.Geral().IdContribuinte));
    for (IColecaoEventos* c : m_colecoes) {
        for (int i = 0; i < c->Count(); ++i) {
            TReinfEvento& e = c->Evento(i);
            const std::string digitos = dfe::onlyNumbers(e.Id);
            // The index restarts at 0 for each kind and keeps apart events of one kind that have
            // the same digits in Id: two such R-1000 events end in "-R-1000-0" and "-R-1000-1".
            const std::string caminho =
                pasta + digitos + "-" + TipoEventoToStr(c->TipoEvento()) + "-" + std::to_string(i);
            e.SaveToFile(caminho);
            auto& g = gerados.New();
            g.TipoEvento = c->TipoEvento();
            g.PathNome = caminho;
            g.XML = e.XML();
            g.IdEvento = digitos;
        }
    }
}

bool TReinfEventos::LoadFromString(const std::string& AXMLString)
{
    bool ok = false;
    const TTipoEvento tipo = StringXMLToTipoEvento(ok, AXMLString);
    if (ok)
        if (IColecaoEventos* c = Colecao(tipo))
            c->NovoEvento().SetXML(AXMLString);
    // The result speaks of the whole set, not of this text: with three events already loaded, a
    // text of unknown kind adds nothing and still gives true.
    return Count() > 0;
}

bool TReinfEventos::LoadFromIni(const std::string& AIniString)
{
    bool ok = false;
    const TTipoEvento tipo = StringINIToTipoEvento(ok, AIniString);
    if (ok)
        if (IColecaoEventos* c = Colecao(tipo))
            c->NovoEvento().LerArqIni(AIniString);
    return Count() > 0;
}

} // namespace reinf
