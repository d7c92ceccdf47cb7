// Request of the receipt query: the SOAP body of the old layouts and the REST resource path of
// the 2_01_xx layouts, from the event type and the keys of its events.
#pragma once
#include <string>

#include "platform/core/TDateTime.h"
#include "platform/dfe/TGerador.h"
#include "reinf/model/ConversaoReinf.h"

namespace ReinfConsulta {

class TReinfConsulta {
public:
    dfe::TGerador Gerador;
    /// Attribute text of the SOAP envelope, repeated on the body's group element.
    std::string SoapEnvelope;
    reinf::TTipoEvento TipoEvento = reinf::TTipoEvento::teR1000;
    std::string nrInscContrib; ///< 8-digit root, 11-digit CPF or 14-digit CNPJ
    std::string nrInscEstab; ///< establishment (for R-2055 the producer)
    std::string perApur; ///< "yyyy-mm"
    std::string cnpjPrestador;
    std::string nrInscTomador;
    core::TDateTime dtApur;
    std::string nrInscAdq; ///< set to the contributor's full number when it has 14 characters
    std::string cpfCnpjBenef;
    std::string cnpjFonte;

    /// Builds the SOAP body into Gerador; true when the writer recorded no alert.
    bool GerarXML();
    /// Appends the resource path to URL (the caller passes the query's address). Each value
    /// is one percent-encoded path segment.
    void DefinirParametros(std::string& URL);

private:
    /// Derived values; they stay in the object (nrInscContrib keeps its 8-character root).
    void DefinirValores();
    std::string tpInscContrib;
    std::string tpInscEstab;
    std::string tpInscTomador;
    std::string tpInscProd;
};

} // namespace ReinfConsulta
