// The event set: one collection per event kind that can be sent, visited in the fixed batch
// order for generation, signing, validation, saving and loading.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfColecaoEventos.h"
#include "reinf/model/ReinfR1000.h"
#include "reinf/model/ReinfR1050.h"
#include "reinf/model/ReinfR1070.h"
#include "reinf/model/ReinfR2010.h"
#include "reinf/model/ReinfR2020.h"
#include "reinf/model/ReinfR2030.h"
#include "reinf/model/ReinfR2040.h"
#include "reinf/model/ReinfR2050.h"
#include "reinf/model/ReinfR2055.h"
#include "reinf/model/ReinfR2060.h"
#include "reinf/model/ReinfR2070.h"
#include "reinf/model/ReinfR2098.h"
#include "reinf/model/ReinfR2099.h"
#include "reinf/model/ReinfR3010.h"
#include "reinf/model/ReinfR4010.h"
#include "reinf/model/ReinfR4020.h"
#include "reinf/model/ReinfR4040.h"
#include "reinf/model/ReinfR4080.h"
#include "reinf/model/ReinfR4099.h"
#include "reinf/model/ReinfR9000.h"

namespace reinf {

/// One file written by SaveToFiles.
struct TGeradosCollectionItem {
    TTipoEvento TipoEvento = TTipoEvento::teR1000;
    std::string PathNome; ///< path without ".xml"
    std::string XML; ///< the document saved
    std::string IdEvento; ///< digits of the event identifier
};

class TGeradosCollection : public TListaReinf<TGeradosCollectionItem> {};

class TReinfEventos {
public:
    /// The twenty sendable kinds in batch order; every step visits the collections in it.
    static const std::array<TTipoEvento, 20>& OrdemDosEventos();
    /// Whether the event set validates events of the kind (R-2070 is never validated).
    static bool ValidaTipo(TTipoEvento tipo);

    /// Creates the collections with the owning component.
    explicit TReinfEventos(dfe::TComponenteDFe* AOwner);
    TReinfEventos(const TReinfEventos&) = delete;
    TReinfEventos& operator=(const TReinfEventos&) = delete;

    ReinfR1000::TR1000Collection& R1000() { return m_R1000; }
    ReinfR1050::TR1050Collection& R1050() { return m_R1050; }
    ReinfR1070::TR1070Collection& R1070() { return m_R1070; }
    ReinfR2010::TR2010Collection& R2010() { return m_R2010; }
    ReinfR2020::TR2020Collection& R2020() { return m_R2020; }
    ReinfR2030::TR2030Collection& R2030() { return m_R2030; }
    ReinfR2040::TR2040Collection& R2040() { return m_R2040; }
    ReinfR2050::TR2050Collection& R2050() { return m_R2050; }
    ReinfR2055::TR2055Collection& R2055() { return m_R2055; }
    ReinfR2060::TR2060Collection& R2060() { return m_R2060; }
    ReinfR2070::TR2070Collection& R2070() { return m_R2070; }
    ReinfR2098::TR2098Collection& R2098() { return m_R2098; }
    ReinfR2099::TR2099Collection& R2099() { return m_R2099; }
    ReinfR3010::TR3010Collection& R3010() { return m_R3010; }
    ReinfR4099::TR4099Collection& R4099() { return m_R4099; }
    ReinfR9000::TR9000Collection& R9000() { return m_R9000; }
    ReinfR4010::TR4010Collection& R4010() { return m_R4010; }
    ReinfR4020::TR4020Collection& R4020() { return m_R4020; }
    ReinfR4040::TR4040Collection& R4040() { return m_R4040; }
    ReinfR4080::TR4080Collection& R4080() { return m_R4080; }

    /// The collections of this build in batch order (kinds whose event class is not built yet
    /// are missing, so nothing of theirs is ever loaded or sent).
    const std::vector<IColecaoEventos*>& Colecoes() const { return m_colecoes; }
    /// The collection of a kind, or null when the kind has none here.
    IColecaoEventos* Colecao(TTipoEvento tipo) const;

    /// Empties every collection.
    void Clear();
    /// Events in all collections.
    int Count() const;
    /// GerarXML of every event, collections in order, items in index order.
    void Gerar();
    /// Signs every event's XML with its kind's element and stores the signed text. With
    /// `comValidacao`, each event Validar checks is also validated on its signed tree as it is
    /// signed; Validar then takes that verdict, in its own order, without parsing the text again.
    void Assinar(bool comValidacao = false);
    /// Validates every event against its kind's schema, R-2070 excepted.
    void Validar();
    /// Writes every event to folder + digits of Id + "-" + "R-xxxx" + "-" + index (".xml") and
    /// records each file in `gerados`. A file that cannot be written raises; files written
    /// before stay recorded.
    void SaveToFiles(TGeradosCollection& gerados);
    /// One event document: detected kind, new item, document stored through the XML property
    /// (signed and validated when unsigned). True when the set holds any event afterwards.
    bool LoadFromString(const std::string& AXMLString);
    /// One event INI text: detected kind, new item, the event's LerArqIni.
    bool LoadFromIni(const std::string& AIniString);

private:
    dfe::TComponenteDFe* m_owner;
    ReinfR1000::TR1000Collection m_R1000;
    ReinfR1050::TR1050Collection m_R1050;
    ReinfR1070::TR1070Collection m_R1070;
    ReinfR2010::TR2010Collection m_R2010;
    ReinfR2020::TR2020Collection m_R2020;
    ReinfR2030::TR2030Collection m_R2030;
    ReinfR2040::TR2040Collection m_R2040;
    ReinfR2050::TR2050Collection m_R2050;
    ReinfR2055::TR2055Collection m_R2055;
    ReinfR2060::TR2060Collection m_R2060;
    ReinfR2070::TR2070Collection m_R2070;
    ReinfR2098::TR2098Collection m_R2098;
    ReinfR2099::TR2099Collection m_R2099;
    ReinfR3010::TR3010Collection m_R3010;
    ReinfR4099::TR4099Collection m_R4099;
    ReinfR9000::TR9000Collection m_R9000;
    ReinfR4010::TR4010Collection m_R4010;
    ReinfR4020::TR4020Collection m_R4020;
    ReinfR4040::TR4040Collection m_R4040;
    ReinfR4080::TR4080Collection m_R4080;
    std::vector<IColecaoEventos*> m_colecoes;
};

} // namespace reinf
