// The batch envelope, assembled as text so that every event's signature stays valid.
#include "reinf/model/TLoteEventos.h"

#include <iterator>

#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/TComponenteDFe.h"
#include "reinf/model/EReinfException.h"
#include "reinf/model/TEventos.h"

namespace reinf {

// Collects signed documents as raw text and wraps them in a batch envelope. GerarXML empties the
// list, refills it by passing the XML of the set's events through LoadFromString, and writes one
// evento element per item with the identifier that IDEvento reads out of the item's text. Items
// loaded earlier from a file or stream are therefore replaced. The configured layout version picks
// between two envelope forms.
std::string TItemLoteEventos::IDEvento() const
{
    const auto p = XML.find("id=");
    if (p == std::string::npos)
        return {};
    // Four characters skip the attribute name, the equals sign and the opening quote. A
    // 36-character identifier is followed by the closing quote and bracket, which the digit filter
    // drops along with the letters. The bound check keeps substr from throwing when the text ends
    // right after the equals sign.
    const std::size_t inicio = p + 4;
    return "ID" + dfe::onlyNumbers(inicio < XML.size() ? std::string_view(XML).substr(inicio, 38) : std::string_view());
}

TLoteEventos::TLoteEventos(dfe::TComponenteDFe* AComponenteReinf, TEventos& eventos)
    : TReinfCollection(AComponenteReinf), m_eventos(eventos)
{
}

bool TLoteEventos::LoadFromString(const std::string& AXMLString)
{
    static const std::string fim = "</Reinf>";
    std::string resto = AXMLString;
    // Pieces are appended to what the list already holds; GerarXML depends on this to gather many
    // events after a single Clear.
    for (auto p = resto.find(fim); p != std::string::npos; p = resto.find(fim)) {
        New().XML = resto.substr(0, p + fim.size());
        resto = dfe::trim(resto.substr(p + fim.size()));
    }
    return Count() > 0;
}

bool TLoteEventos::LoadFromFile(const std::string& CaminhoArquivo)
{
    const auto bytes = dfe::readFile(CaminhoArquivo);
    if (!bytes)
        throw EReinfException("Não foi possível ler o arquivo " + CaminhoArquivo);
    LoadFromString(dfe::toUtf8(*bytes));
    for (int i = 0; i < Count(); ++i)
        Items(i).NomeArq = CaminhoArquivo;
    return true;
}

bool TLoteEventos::LoadFromStream(std::istream& AStream)
{
    AStream.clear();
    AStream.seekg(0);
    const std::string bytes((std::istreambuf_iterator<char>(AStream)), std::istreambuf_iterator<char>());
    return LoadFromString(dfe::toUtf8(bytes));
}

void TLoteEventos::GerarXML()
{
    // Gathering: each signed document of the set becomes one item, in set order.
    Clear();
    // An event whose text has no closing Reinf tag, such as one with an empty XML, adds no item.
    for (IColecaoEventos* c : m_eventos.ReinfEventos().Colecoes())
        for (int i = 0; i < c->Count(); ++i)
            LoadFromString(c->Evento(i).XML());

    const auto& geral = static_cast<const TConfiguracoesReinf&>(ComponenteReinf()->Configuracoes()).Geral();
    // Compares enumerators, so their order must follow the versions. v1_05_01 itself still takes
    // the old envelope.
    const bool novo = geral.VersaoDF > TVersaoReinf::v1_05_01;
    std::string eventos;
    for (int i = 0; i < Count(); ++i) {
        const TItemLoteEventos& item = Items(i);
        eventos += novo ? "<evento Id=\"" : "<evento id=\"";
        eventos += item.IDEvento();
        eventos += "\"> ";
        // XML allows a declaration only at the start of a document, so it must go before the event
        // is nested. The rest is copied unchanged to keep the signature valid.
        eventos += dfe::removeFirstDeclaration(item.XML);
        eventos += "</evento>";
    }

    std::string envelope = "<Reinf xmlns=\"" + geral.NameSpaceSchemas;
    if (novo) {
        // The contributor's digits: a punctuated tax number would otherwise give the wrong
        // inscription type and number.
        const std::string inscricao = dfe::onlyNumbers(geral.IdContribuinte);
        // With 14 digits the type is 1 and the first eight are sent: "12.345.678/0001-95" gives
        // 12345678. Any other length goes out as type 2 with all its digits.
        const bool cnpj = inscricao.size() == 14;
        envelope += "envioLoteEventosAssincrono/v1_00_00\"><envioLoteEventos><ideContribuinte><tpInsc>";
        envelope += cnpj ? "1" : "2";
        envelope += "</tpInsc><nrInsc>";
        envelope += cnpj ? inscricao.substr(0, 8) : inscricao;
        envelope += "</nrInsc></ideContribuinte><eventos>" + eventos + "</eventos></envioLoteEventos></Reinf>";
    } else {
        envelope += "envioLoteEventos/v" + VersaoReinfToStr(geral.VersaoDF) + "\"><loteEventos>" + eventos
            + "</loteEventos></Reinf>";
    }
    XML = std::move(envelope);
}

} // namespace reinf
