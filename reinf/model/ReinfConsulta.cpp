// Request of the receipt query.
#include "reinf/model/ReinfConsulta.h"

#include <initializer_list>

#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/HttpTransporte.h"

namespace ReinfConsulta {

using dfe::TTipoCampo;
using reinf::TTipoEvento;

// Turns an event type and its keys into a receipt query, either as a SOAP body in Gerador or as a
// path appended to a REST address. Both public methods start by deriving the registration types
// and the contributor's root here, so the caller only has to fill the keys first and may call
// either one. The derivation overwrites nrInscContrib and keeps its results in the object, yet
// running it again gives the same values. Each method then picks its keys by event type, and the
// two selections are not the same.
void TReinfConsulta::DefinirValores()
{
    // Only the length decides: 8 or 14 characters mean type "1", and any other length, even an
    // empty text, means "2". For example, "12345678000199" is kept whole in nrInscAdq, while
    // nrInscContrib becomes "12345678".
    if (nrInscContrib.size() == 8 || nrInscContrib.size() == 14) {
        if (nrInscContrib.size() == 14)
            nrInscAdq = nrInscContrib;
        // The full number has to be copied before this cut. On a later run the length is 8, so
        // nrInscAdq keeps what it already holds.
        nrInscContrib = nrInscContrib.substr(0, 8);
        tpInscContrib = "1";
    } else {
        tpInscContrib = "2";
    }
    // A number without 14 characters, an empty one included, gives "4" here. The producer's type
    // is taken from the same nrInscEstab but falls back to "2".
    tpInscEstab = nrInscEstab.size() == 14 ? "1" : "4";
    tpInscTomador = nrInscTomador.size() == 14 ? "1" : "4";
    tpInscProd = nrInscEstab.size() == 14 ? "1" : "2";
}

bool TReinfConsulta::GerarXML()
{
    DefinirValores();
    Gerador.LimparArquivo();
    const std::string codigo = reinf::TipoEventoToStr(TipoEvento);
    // A code such as "R-2010" gives "2010". The length check keeps substr from starting past the
    // end of a short code.
    const std::string numero = codigo.size() >= 6 ? codigo.substr(2, 4) : std::string();

    // The group element has no prefix while its fields carry "v1:". The prefix is therefore
    // cleared before the opening tag and again before the closing one, so that the two match.
    Gerador.Prefixo.clear();
    Gerador.wGrupo("consultar " + SoapEnvelope);
    Gerador.Prefixo = "v1:";
    const auto texto = [this](const char* tag, int min, int max, const std::string& valor) {
        Gerador.wCampo(TTipoCampo::tcStr, "", tag, min, max, 1, valor);
    };
    const auto inteiro = [this](const char* tag, const std::string& valor) {
        Gerador.wCampo(TTipoCampo::tcInt, "", tag, 1, 1, 1, valor);
    };
    texto("tipoEvento", 4, 4, numero);
    inteiro("tpInsc", tpInscContrib);
    texto("nrInsc", 11, 14, nrInscContrib);
    // Types without a case of their own, such as R-1000, send just the three fields above.
    switch (TipoEvento) {
    case TTipoEvento::teR2010:
        texto("perApur", 7, 7, perApur);
        texto("tpInscEstab", 1, 1, tpInscEstab);
        texto("nrInscEstab", 11, 14, nrInscEstab);
        texto("cnpjPrestador", 11, 14, cnpjPrestador);
        break;
    case TTipoEvento::teR2020:
        texto("perApur", 7, 7, perApur);
        texto("nrInscEstabPrest", 11, 14, nrInscEstab);
        texto("tpInscTomador", 1, 1, tpInscTomador);
        texto("nrInscTomador", 11, 14, nrInscTomador);
        break;
    case TTipoEvento::teR2030:
    case TTipoEvento::teR2040:
    case TTipoEvento::teR2050:
        texto("perApur", 7, 7, perApur);
        texto("nrInscEstab", 11, 14, nrInscEstab);
        break;
    case TTipoEvento::teR2055:
        // The contributor is also the acquirer, so its type is repeated beside the full number in
        // nrInscAdq, and nrInscEstab supplies the producer.
        texto("perApur", 7, 7, perApur);
        inteiro("tpInscAdq", tpInscContrib);
        texto("nrInscAdq", 11, 14, nrInscAdq);
        texto("tpInscProd", 1, 1, tpInscProd);
        texto("nrInscProd", 11, 14, nrInscEstab);
        break;
    case TTipoEvento::teR2060:
        texto("perApur", 7, 7, perApur);
        texto("tpInscEstab", 1, 1, tpInscEstab);
        texto("nrInscEstab", 11, 14, nrInscEstab);
        break;
    case TTipoEvento::teR2098:
    case TTipoEvento::teR2099: texto("perApur", 7, 7, perApur); break;
    case TTipoEvento::teR3010:
        Gerador.wCampo(TTipoCampo::tcDat, "", "dtApur", 10, 10, 1, dtApur);
        texto("nrInscEstab", 11, 14, nrInscEstab);
        break;
    default: break;
    }
    Gerador.Prefixo.clear();
    Gerador.wGrupo("/consultar");
    return Gerador.ListaDeAlertas().empty();
}

void TReinfConsulta::DefinirParametros(std::string& URL)
{
    DefinirValores();
    URL += "/" + dfe::replaceAll(reinf::TipoEventoToStr(TipoEvento), "-", "");
    const auto partes = [&URL](std::initializer_list<const std::string*> valores) {
        // The values are positional: an empty one still adds its slash, so those after it keep
        // their place.
        for (const std::string* v : valores)
            URL += "/" + dfe::percentEncodeSegment(*v);
    };
    switch (TipoEvento) {
    case TTipoEvento::teR1000:
    case TTipoEvento::teR1050:
    case TTipoEvento::teR1070: partes({&tpInscContrib, &nrInscContrib}); break;
    case TTipoEvento::teR2010:
        partes({&tpInscContrib, &nrInscContrib, &perApur, &tpInscEstab, &nrInscEstab, &cnpjPrestador});
        break;
    case TTipoEvento::teR2020:
        partes({&tpInscContrib, &nrInscContrib, &perApur, &nrInscEstab, &tpInscTomador, &nrInscTomador});
        break;
    case TTipoEvento::teR2030:
    case TTipoEvento::teR2040:
    case TTipoEvento::teR2050:
    case TTipoEvento::teR2060:
    case TTipoEvento::teR4040: partes({&tpInscContrib, &nrInscContrib, &perApur, &tpInscEstab, &nrInscEstab}); break;
    case TTipoEvento::teR2055:
        partes({&tpInscContrib, &nrInscContrib, &perApur, &tpInscContrib, &nrInscAdq, &tpInscProd, &nrInscEstab});
        break;
    case TTipoEvento::teR2098:
    case TTipoEvento::teR2099:
    case TTipoEvento::teR4099: partes({&tpInscContrib, &nrInscContrib, &perApur}); break;
    case TTipoEvento::teR3010: partes({&tpInscContrib, &nrInscContrib, &perApur, &nrInscEstab}); break;
    case TTipoEvento::teR4010:
    case TTipoEvento::teR4020:
        // Without a beneficiary the marker comes before the keys, as in
        // "/R4010/semCpfBeneficiario/1/12345678/2024-01/..."; with one, the number becomes the
        // last segment instead.
        if (cpfCnpjBenef.empty())
            URL += "/semCpfBeneficiario";
        partes({&tpInscContrib, &nrInscContrib, &perApur, &tpInscEstab, &nrInscEstab});
        if (!cpfCnpjBenef.empty())
            partes({&cpfCnpjBenef});
        break;
    case TTipoEvento::teR4080:
        partes({&tpInscContrib, &nrInscContrib, &perApur, &tpInscEstab, &nrInscEstab, &cnpjFonte});
        break;
    default: break;
    }
}

} // namespace ReinfConsulta
