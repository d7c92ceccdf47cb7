// Base of the periodic events written from one table of their groups: ideEvento in its second
// form (with indRetif), ideContri, then the body; the INI import reads the same table.
#pragma once
#include <string>

#include "reinf/model/ReinfCampos.h"
#include "reinf/model/TReinfEvento.h"

namespace dfe {
class IniFile;
}

namespace reinf {

class TReinfEventoPeriodico : public TReinfEvento {
public:
    using TReinfEvento::TReinfEvento;

    /// Fills the event from an INI text (LerIni), generates it and stores the document through
    /// the XML property, which signs and validates it. Errors reach the caller.
    bool LerArqIni(const std::string& AIniString) override;
    /// Fills the event from an INI document, without generating it.
    virtual void LerIni(const dfe::IniFile& ini) = 0;

    TIdeEvento2 ideEvento;
    TideContri ideContri;

protected:
    TContextoEvento contexto() const;

    /// The writer frame; the body is the group `grupo` (the event's information group, which
    /// has no INI section) holding the rows of `corpo`.
    template <class TInfo>
    bool GerarPeriodico(const std::string& schema, const std::string& elemento, const std::string& grupo,
                        const TGrupoCampos<TInfo>& corpo, TInfo& info)
    {
        return GerarDocumento(schema, elemento, ideContri, [&] {
            GerarIdeEvento2(ideEvento);
            GerarIdeContri(ideContri);
            Gerador.wGrupo(grupo);
            corpo.Escrever(Gerador, info, contexto());
            Gerador.wGrupo("/" + grupo);
        });
    }

    /// The first section (named after the event element), "ideEvento", "ideContri", then the
    /// body's sections.
    template <class TInfo>
    void LerIniPeriodico(const dfe::IniFile& ini, const std::string& elemento, const TGrupoCampos<TInfo>& corpo,
                         TInfo& info)
    {
        lerCabecalho(ini, elemento);
        TLeituraIni leitura{ini, contexto(), ""};
        corpo.Ler(info, "", leitura);
    }

private:
    void lerCabecalho(const dfe::IniFile& ini, const std::string& elemento);
};

} // namespace reinf
