// The batch envelope: the signed documents of the event set wrapped, byte for byte, in the
// envelope of the configured layout family.
#pragma once
#include <istream>
#include <string>

#include "reinf/model/CommonReinfRetorno.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/ReinfColecaoEventos.h"

namespace reinf {

class TEventos;

class TItemLoteEventos {
public:
    /// One signed event document ending with "</Reinf>".
    std::string XML;
    /// Not filled.
    TTipoEvento TipoEvento = TTipoEvento::teR1000;
    /// The file the item was loaded from, when it was.
    std::string NomeArq;
    /// "" without an "id=" in XML; else "ID" + the digits of the 38 characters after `id="`.
    std::string IDEvento() const;
};

class TLoteEventos : public TReinfCollection {
public:
    /// `eventos` is the component's event set, read by each GerarXML.
    TLoteEventos(dfe::TComponenteDFe* AComponenteReinf, TEventos& eventos);

    TItemLoteEventos& New() { return m_itens.New(); }
    TItemLoteEventos& Add() { return m_itens.Add(); }
    TItemLoteEventos& Items(int indice) { return m_itens.Items(indice); }
    int Count() const { return m_itens.Count(); }
    void Clear() { m_itens.Clear(); }

    /// Held with the batch; the envelope is built without them.
    TideContri IdeEmpregador;
    CommonReinf::TIdeTransmissor IdeTransmissor;

    /// The finished envelope.
    std::string XML;

    /// Rebuilds the items from the event set (collections in batch order) and the envelope.
    void GerarXML();
    /// Splits a text into items, one per piece up to and including "</Reinf>"; text after the
    /// last one is dropped. True when the batch then holds an item.
    bool LoadFromString(const std::string& AXMLString);
    /// Reads the file, loads it and sets NomeArq of every item. Raises when it cannot be read.
    bool LoadFromFile(const std::string& CaminhoArquivo);
    /// The whole stream from its start.
    bool LoadFromStream(std::istream& AStream);

private:
    TEventos& m_eventos;
    TListaReinf<TItemLoteEventos> m_itens;
};

} // namespace reinf
