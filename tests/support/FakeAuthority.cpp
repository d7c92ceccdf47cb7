// The fake EFD-Reinf web service: OpenSSL server loop, a small HTTP/1.1 parser, the routes of
// both families, xmlsec verification and libxml2 schema validation of each event.
#include "support/FakeAuthority.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_map>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <gtest/gtest.h>

#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/Xmlsec_p.h"

namespace testsupport {

namespace {

using Relogio = std::chrono::steady_clock;

// Runs a TLS server on a loopback port, in one background thread, that plays the tax authority for
// tests. laco accepts a connection and atender reads its requests; atenderRequisicao reads a
// batch's events, takes the next script step and lets responder choose the SOAP or REST answer,
// which is checked against its schema, logged and written. Batches, Ids and accepted events are
// kept in Impl, under a mutex shared with the test's thread. A SOAP batch is settled at once,
// while a REST batch waits until its protocol is queried.
std::string minusculas(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string aparado(std::string s)
{
    // A string of blanks has to leave here: substr with npos as its start would throw. For " ab
    // \r\n" the first kept position is 1 and the last is 2, so two characters are taken.
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

/// Value of attribute `nome` in the first start tag beginning at `inicio`.
std::string atributo(std::string_view texto, std::size_t inicio, const std::string& nome)
{
    // The end of the start tag bounds the search, so an attribute of a later element is not taken
    // for this one's. The blank before the name keeps "id" from matching the tail of a longer
    // name. Names are compared by case, so "Id" and "id" are different attributes.
    const auto fim = texto.find('>', inicio);
    const auto p = texto.find(" " + nome + "=\"", inicio);
    if (p == std::string::npos || p > fim)
        return {};
    // The 3 skips the blank, the equals sign and the opening quote around the name. An attribute
    // written with single quotes is not found.
    const auto a = p + nome.size() + 3;
    return std::string(texto.substr(a, texto.find('"', a) - a));
}

/// Text between <tag> and </tag> (first occurrence, prefix "v1:" allowed).
std::string elemento(std::string_view texto, const std::string& tag)
{
    // Matches a start tag without attributes. What comes back is the raw inner text, markup
    // included, so a call can be nested in another to search within one element. For
    // "<perApur>2024-03</perApur>" the text begins 7 + 2 characters after the tag's start and
    // gives "2024-03". An absent element and an empty one both give an empty string.
    for (const std::string& nome : {tag, "v1:" + tag}) {
        const auto a = texto.find("<" + nome + ">");
        if (a == std::string::npos)
            continue;
        const auto i = a + nome.size() + 2;
        const auto f = texto.find("</" + nome + ">", i);
        if (f != std::string::npos)
            return std::string(texto.substr(i, f - i));
    }
    return {};
}

/// Appends every piece to `out`: an answer grows in one string, without a temporary per "+".
template <class... Partes> void juntar(std::string& out, const Partes&... partes) { (out.append(partes), ...); }

struct SslCtxDeleter {
    void operator()(SSL_CTX* p) const { SSL_CTX_free(p); }
};
struct SslDeleter {
    void operator()(SSL* p) const { SSL_free(p); }
};
struct KeysMngrDeleter {
    void operator()(xmlSecKeysMngr* p) const { xmlSecKeysMngrDestroy(p); }
};

// libxml2 calls this once for each error, with `destino` as the std::string given when the handler
// was set. The message's closing line break is trimmed, so the errors join into one line.
void coletarErroSchema(void* destino, xmlError* erro)
{
    if (erro && erro->message)
        *static_cast<std::string*>(destino) += aparado(erro->message) + "; ";
}

/// The kind of an event by the stem of its namespace ("evtFechamento" is "R-2099").
std::string tipoDoNameSpace(const std::string& stem)
{
    static const std::map<std::string, std::string> tipos = {
        {"evtInfoContribuinte", "R-1000"},
        {"evt1050TabLig", "R-1050"},
        {"evtTabLig", "R-1050"},
        {"evtTabProcesso", "R-1070"},
        {"evtTomadorServicos", "R-2010"},
        {"evtPrestadorServicos", "R-2020"},
        {"evtRecursoRecebidoAssociacao", "R-2030"},
        {"evtRecursoRepassadoAssociacao", "R-2040"},
        {"evtInfoProdRural", "R-2050"},
        {"evtAquisicaoProdRural", "R-2055"},
        {"evt2055AquisicaoProdRural", "R-2055"},
        {"evtInfoCPRB", "R-2060"},
        {"evtPgtosDivs", "R-2070"},
        {"evtReabreEvPer", "R-2098"},
        {"evtFechamento", "R-2099"},
        {"evtEspDesportivo", "R-3010"},
        {"evt4010PagtoBeneficiarioPF", "R-4010"},
        {"evt4020PagtoBeneficiarioPJ", "R-4020"},
        {"evt4040PagtoBenefNaoIdentificado", "R-4040"},
        {"evt4080RetencaoRecebimento", "R-4080"},
        {"evt4099FechamentoDirf", "R-4099"},
        {"evtExclusao", "R-9000"},
    };
    // An unknown stem gives an empty kind. Such an event has no declaration keys, does not match a
    // step aimed at a kind, and is answered as an R-1000.
    const auto it = tipos.find(stem);
    return it == tipos.end() ? std::string() : it->second;
}

/// The installed file's stem for a namespace stem: the installation names R-2055's schema by the
/// older stem of layout 1_05_01, whatever stem the layout's namespace carries.
std::string nomeDoSchema(const std::string& stem)
{
    return stem == "evt2055AquisicaoProdRural" ? std::string("evtAquisicaoProdRural") : stem;
}

/// The elements that, with kind, period and contributor, make a periodic declaration one: the
/// keys by which the authority refuses a second original. Other kinds have none.
const std::vector<std::string>* chavesDeclaracao(const std::string& tipo)
{
    // The order of the names in a list is the order in which lerDeclaracao joins their values. A
    // kind that is not listed gives a null pointer, so its events have no declaration and may be
    // sent as originals again and again. The pointer stays valid, since the map is static and not
    // changed.
    static const std::map<std::string, std::vector<std::string>> chaves = {
        {"R-2010", {"nrInscEstab", "cnpjPrestador"}},
        {"R-2020", {"nrInscEstabPrest", "nrInscTomador"}},
        {"R-2050", {"nrInscEstab"}},
        {"R-2055", {"nrInscAdq", "nrInscProd"}},
        {"R-2060", {"nrInscEstab"}},
        {"R-4010", {"nrInscEstab", "cpfBenef"}},
        {"R-4020", {"nrInscEstab", "cnpjBenef"}},
        {"R-4040", {"nrInscEstab"}},
        {"R-4080", {"nrInscEstab", "cnpjFont"}},
    };
    const auto it = chaves.find(tipo);
    return it == chaves.end() ? nullptr : &it->second;
}

/// One event of a received batch, as the query answers it.
struct EventoGuardado {
    std::string id;
    std::string tipo; ///< "R-2099"
    std::string perApur;
    // Kind, period, contributor and the kind's keys joined by "|"; empty for kinds without keys.
    std::string declaracao;
    std::string reciboExcluido; ///< R-9000: the receipt it excludes
    /// Refused at reception (an Id received before, a second original): answered with this.
    std::vector<Ocorrencia> recusa;
    bool idRecebido = false; ///< the refusal is of an Id received before
};

/// What the fake knows of an event Id it received.
struct IdRecebido {
    enum class Estado { Pendente, Aceito, Rejeitado };
    // Pendente lasts until the batch is settled or the same Id arrives again. An Id that was
    // rejected may be sent anew; a pending or accepted one is refused.
    Estado estado = Estado::Pendente;
    std::string recibo;
    // A copy of the event, so that aceitar can settle it without looking for its batch.
    EventoGuardado evento;
};

/// A received batch: its contributor and its events.
struct LoteGuardado {
    std::string nrInsc;
    std::vector<EventoGuardado> eventos;
};

/// The published schema of each answer the fake gives, by the namespace of its Reinf element.
std::string schemaDaResposta(const std::string& nameSpace)
{
    // KAVRO_SHARED_DIR comes from the build. The table's names are relative to this folder.
    static const std::string raiz = std::string(KAVRO_SHARED_DIR) + "/reference/reinf-xsd/";
    static const std::map<std::string, std::string> schemas = {
        {"retornoLoteEventosAssincrono/v1_00_00", "comunicacao/v1_00_00/retornoLoteEventosAssincrono-v1_00_00.xsd"},
        {"retornoLoteEventos/v1_05_01", "comunicacao/v1_05_01/retornoLoteEventos-v1_05_01.xsd"},
        {"retornoRecibosChaveEvento/v1_05_01", "comunicacao/v1_05_01/retornoRecibosChaveEvento-v1_05_01.xsd"},
        {"evtTotal/v1_05_01", "comunicacao/v1_05_01/retorno5001TotalizadorEvento-v1_05_01.xsd"},
        {"evtTotalContrib/v1_05_01", "comunicacao/v1_05_01/retorno5011TotalizadorContribuinte-v1_05_01.xsd"},
        {"evtTotal/v2_01_02", "2_01_02/R-9001-evtTotal-v2_01_02d.xsd"},
        {"evtRet/v2_01_02", "2_01_02/R-9005-evtRet-v2_01_02d.xsd"},
        {"evtTotalContrib/v2_01_02", "2_01_02/R-9011-evtTotalContrib-v2_01_02d.xsd"},
        {"evtRetCons/v2_01_02", "2_01_02/R-9015-evtRetCons-v2_01_02d.xsd"},
    };
    const std::string prefixo = "http://www.reinf.esocial.gov.br/schemas/";
    // rfind from position 0 tests for a prefix. The remainder, such as "evtTotal/v2_01_02", is the
    // key of the table. A namespace outside this prefix gives an empty path, and erros then passes
    // that element over without checking it.
    if (nameSpace.rfind(prefixo, 0) != 0)
        return {};
    const auto it = schemas.find(nameSpace.substr(prefixo.size()));
    return it == schemas.end() ? std::string() : raiz + it->second;
}

/// The Reinf elements of an answer, outer ones first: each starts at a "<Reinf" and ends at its
/// own "</Reinf>".
std::vector<std::string_view> elementosReinf(std::string_view texto)
{
    std::vector<std::string_view> out;
    for (auto p = texto.find("<Reinf"); p != std::string_view::npos; p = texto.find("<Reinf", p + 1)) {
        // The character after the name must be a blank or ">", so that a longer element name is
        // not taken for Reinf.
        if (p + 6 >= texto.size() || (texto[p + 6] != ' ' && texto[p + 6] != '>'))
            continue;
        // Depth of the Reinf elements opened inside the one at `p`. For an outer element holding
        // one inner element, the inner start raises it to 1, the inner end lowers it to 0, and the
        // next end tag closes the outer one. The outer loop then moves on from p + 1 and finds the
        // inner element by itself. An element without an end tag is left out.
        int nivel = 0;
        for (auto q = p; q != std::string_view::npos;) {
            const auto abre = texto.find("<Reinf", q + 1);
            const auto fecha = texto.find("</Reinf>", q + 1);
            if (fecha == std::string_view::npos)
                break;
            if (abre != std::string_view::npos && abre < fecha) {
                ++nivel;
                q = abre;
                continue;
            }
            if (nivel == 0) {
                // The 8 is the length of "</Reinf>". The views point into `texto`, which has to
                // outlive them.
                out.push_back(texto.substr(p, fecha + 8 - p));
                break;
            }
            --nivel;
            q = fecha;
        }
    }
    return out;
}

/// Validates answers against the published schemas, each schema parsed once.
class ValidadorRespostas {
public:
    /// Why the answer's Reinf elements (the answer and the totalizers inside it) do not validate;
    /// empty when they all do or none has a published schema.
    std::string erros(std::string_view resposta)
    {
        // The server thread checks its answers here while a test may call errosDeSchema, so the
        // schema cache needs a lock of its own, apart from Impl's mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string out;
        for (std::string_view reinf : elementosReinf(resposta)) {
            std::string erro;
            // Each element is parsed alone, as a document of its own. That works because the
            // answers declare the namespace on each Reinf, the inner ones included.
            dfe::detail::XmlDocPtr doc = dfe::detail::parseXml(std::string(reinf), erro);
            if (!doc) {
                out += "resposta não é XML: " + erro + "; ";
                continue;
            }
            xmlNode* raiz = xmlDocGetRootElement(doc.get());
            const std::string ns = raiz->ns && raiz->ns->href ? reinterpret_cast<const char*>(raiz->ns->href) : "";
            const std::string xsd = schemaDaResposta(ns);
            if (xsd.empty())
                continue;
            xmlSchema* schema = carregar(xsd);
            if (!schema) {
                out += "schema ilegível: " + xsd + "; ";
                continue;
            }
            dfe::detail::SchemaValidPtr valid(xmlSchemaNewValidCtxt(schema));
            std::string mensagens;
            xmlSchemaSetValidStructuredErrors(valid.get(), coletarErroSchema, &mensagens);
            // Not only invalid documents give a value other than zero but also internal errors of
            // the validator, so both are reported.
            if (xmlSchemaValidateDoc(valid.get(), doc.get()) != 0)
                out += ns + ": " + mensagens;
        }
        return out;
    }

private:
    xmlSchema* carregar(const std::string& xsd)
    {
        auto it = m_schemas.find(xsd);
        if (it == m_schemas.end()) {
            dfe::detail::SchemaParserPtr parser(xmlSchemaNewParserCtxt(xsd.c_str()));
            // A schema that could not be parsed is stored as a null pointer. The file is then not
            // tried again, and erros reports it as unreadable for each element that needs it.
            it = m_schemas.emplace(xsd, dfe::detail::SchemaPtr(parser ? xmlSchemaParse(parser.get()) : nullptr)).first;
        }
        return it->second.get();
    }

    std::mutex m_mutex;
    std::map<std::string, dfe::detail::SchemaPtr> m_schemas;
};

} // namespace

// Shared by the server thread and the test's thread. The options, the listening socket, the port
// and the TLS context are set before the thread starts and stay unchanged while it runs. What the
// public methods read or replace later is guarded by `mutex`; the validator has its own lock.
struct FakeAuthority::Impl {
    OpcoesFake opcoes;
    int escuta = -1;
    int porta = 0;
    std::unique_ptr<SSL_CTX, SslCtxDeleter> ctx;
    std::thread fio;
    // Polled by the accept loop, the wait on a kept connection and the delay of an answer, so the
    // destructor does not have to wait for those to run out.
    std::atomic<bool> parar{false};

    mutable std::mutex mutex;
    std::vector<PassoRoteiro> passos;
    // May grow past the end of `passos`; passo limits the index, which makes the last step repeat.
    std::size_t proximoPasso = 0;
    std::vector<RequisicaoRecebida> recebidas;
    int falhasTls = 0;
    int conexoes = 0; // accepted so far; only the server thread counts them
    // One counter feeds both receipts and protocols, so numbers of the two kinds interleave and do
    // not repeat.
    int sequencia = 0;
    std::string ultimoProtocolo;
    // Keyed by the protocol given to the client.
    std::unordered_map<std::string, LoteGuardado> lotes;
    // Keyed by the event's Id, across batches.
    std::unordered_map<std::string, IdRecebido> ids;
    // Serves both the check for a second original and the receipt queries.
    std::vector<EventoAceito> aceitos;
    std::vector<EventoAceito> excluidos; ///< listed by the receipt query as excluded
    bool nomearRecibo = true;
    std::string codigoIdRecebido = kOcorrenciaIdRecebido;
    std::string textoIdRecebido = "Evento com o mesmo identificador já recebido";
    bool recusarIdNaRecepcao = false;
    bool recusarIdEmTexto = false;
    ValidadorRespostas validador;
    std::vector<std::string> foraDoSchema;

    /// The next step for a request carrying events of these kinds; a step aimed at another kind
    /// waits, and the request is accepted.
    PassoRoteiro passo(const std::vector<std::string>& tipos)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (passos.empty())
            return {};
        // With two steps, three requests get steps 0, 1 and 1. With no steps at all a default step
        // is returned. The index moves on only when a step is really used, so a step aimed at
        // R-2099 stays next in line while requests with other kinds pass.
        const PassoRoteiro p = passos[std::min(proximoPasso, passos.size() - 1)];
        if (!p.tipoEvento.empty() && std::find(tipos.begin(), tipos.end(), p.tipoEvento) == tipos.end())
            return {};
        ++proximoPasso;
        return p;
    }

    // ---- checks of the events -----------------------------------------------------------------

    /// What the answer needs of an event, read from its text alone (the checks are off).
    EventoRecebido lerEvento(const std::string& id, std::string_view bytes) const
    {
        // Reads by text search and parses nothing, which keeps large batches cheap when the checks
        // are off. The signature and the schema are not looked at, so `falhas` can name just a
        // difference between the Ids.
        EventoRecebido ev;
        ev.id = id;
        const auto raiz = bytes.find("<Reinf");
        if (raiz != std::string::npos) {
            ev.nameSpace = atributo(bytes, raiz, "xmlns");
            // The first "<" after the end of Reinf's start tag opens the event element, whose id
            // must equal the Id the batch gives it.
            const auto interno = bytes.find('<', bytes.find('>', raiz));
            if (interno != std::string::npos)
                ev.idInterno = atributo(bytes, interno, "id");
        }
        if (ev.nameSpace.rfind(opcoes.nameSpaceSchemas, 0) == 0) {
            // With "evtFechamento/v2_01_02" left after the prefix, the part before the slash is
            // the stem, and the kind becomes "R-2099".
            const std::string resto = ev.nameSpace.substr(opcoes.nameSpaceSchemas.size());
            ev.tipoEvento = tipoDoNameSpace(resto.substr(0, resto.find('/')));
        }
        ev.perApur = elemento(bytes, "perApur");
        lerDeclaracao(ev, bytes);
        if (ev.idInterno != id)
            ev.falhas += "id do evento difere do id do lote; ";
        return ev;
    }

    /// The declaration an event makes, whether it rectifies one, what an exclusion excludes.
    static void lerDeclaracao(EventoRecebido& ev, std::string_view bytes)
    {
        // A rectification is let through by receber even when the declaration already has an
        // original.
        ev.retificacao = aparado(elemento(bytes, "indRetif")) == "2";
        // The receipt is searched for inside infoExclusao, so an nrRecEvt elsewhere in the event
        // is not taken for an excluded one.
        ev.reciboExcluido = elemento(elemento(bytes, "infoExclusao"), "nrRecEvt");
        // tipoEvento and perApur must be filled in before this call, since the kind chooses the
        // keys and both become part of the text.
        const std::vector<std::string>* chaves = chavesDeclaracao(ev.tipoEvento);
        if (!chaves)
            return;
        // The sample R-2010 gives "R-2010|2024-03|12345678|12345678000190|98765432000198". The
        // contributor's number is read inside ideContri because other elements can hold an nrInsc
        // as well. A key the event lacks leaves an empty segment, so positions stay the same.
        ev.declaracao = ev.tipoEvento + "|" + ev.perApur + "|" + elemento(elemento(bytes, "ideContri"), "nrInsc");
        for (const std::string& chave : *chaves)
            ev.declaracao += "|" + elemento(bytes, chave);
    }

    // With the checks off this hands over to lerEvento. With them on it parses the event and adds
    // each failed check to `falhas`, going on after a failure so that one run reports them
    // together; only text that is no XML ends it early.
    EventoRecebido verificarEvento(const std::string& id, const std::string& bytes)
    {
        if (!opcoes.verificarAssinaturas)
            return lerEvento(id, bytes);
        EventoRecebido ev;
        ev.id = id;
        std::string erro;
        dfe::detail::XmlDocPtr doc = dfe::detail::parseXml(bytes, erro);
        if (!doc) {
            ev.falhas = "evento não é XML: " + erro;
            return ev;
        }
        xmlNode* raiz = xmlDocGetRootElement(doc.get());
        if (raiz->ns && raiz->ns->href)
            ev.nameSpace = reinterpret_cast<const char*>(raiz->ns->href);
        if (ev.nameSpace.rfind(opcoes.nameSpaceSchemas, 0) == 0) {
            const std::string resto = ev.nameSpace.substr(opcoes.nameSpaceSchemas.size());
            ev.tipoEvento = tipoDoNameSpace(resto.substr(0, resto.find('/')));
        }
        ev.perApur = elemento(bytes, "perApur");
        lerDeclaracao(ev, bytes);
        xmlNode* interno = xmlSecGetNextElementNode(raiz->children);
        if (interno) {
            // xmlGetProp returns a copy that the caller must free.
            if (xmlChar* v = xmlGetProp(interno, BAD_CAST "id")) {
                ev.idInterno = reinterpret_cast<const char*>(v);
                xmlFree(v);
            }
        }
        if (ev.idInterno != id)
            ev.falhas += "id do evento difere do id do lote; ";

        // Form: the signature is the last child of Reinf and uses the authority's algorithms.
        xmlNode* ultimo = nullptr;
        for (xmlNode* n = xmlSecGetNextElementNode(raiz->children); n; n = xmlSecGetNextElementNode(n->next))
            ultimo = n;
        const bool assinaturaPorUltimo = ultimo && xmlSecCheckNodeName(ultimo, xmlSecNodeSignature, xmlSecDSigNs);
        // The algorithms are looked for as text, with double quotes and this exact spelling. The
        // reference must point at the Id the batch gave, so a signature over another element does
        // not pass as well formed.
        ev.formaAssinatura = assinaturaPorUltimo
            && bytes.find("Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"") != std::string::npos
            && bytes.find("Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"") != std::string::npos
            && bytes.find("Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"") != std::string::npos
            && bytes.find("Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"") != std::string::npos
            && bytes.find("URI=\"#" + id + "\"") != std::string::npos;
        if (!ev.formaAssinatura)
            ev.falhas += "forma da assinatura; ";

        if (assinaturaPorUltimo) {
            const xmlChar* ids[] = {BAD_CAST "id", nullptr};
            // Without a DTD, libxml2 does not know that "id" is an identifier. It has to be
            // registered, or the reference "#<id>" would find no element and the verification
            // would fail.
            xmlSecAddIDs(doc.get(), raiz, ids);
            // Holds the client CA as its trusted certificate, so the signer's certificate has to
            // chain to it. If the manager cannot be set up, the signature counts as invalid.
            std::unique_ptr<xmlSecKeysMngr, KeysMngrDeleter> gerente(xmlSecKeysMngrCreate());
            if (gerente && xmlSecCryptoAppDefaultKeysMngrInit(gerente.get()) >= 0
                && xmlSecCryptoAppKeysMngrCertLoad(gerente.get(), opcoes.caClientes.c_str(), xmlSecKeyDataFormatPem,
                                                   xmlSecKeyDataTypeTrusted)
                    >= 0) {
                dfe::detail::DSigCtxPtr dsig(xmlSecDSigCtxCreate(gerente.get()));
                // Limits references to the document itself, so verifying does not fetch anything
                // from outside.
                dsig->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
                // Both tests are needed: the return value says that the processing ran, and the
                // status says whether the signature matched. A digest that differs can leave the
                // first at zero or above.
                ev.assinaturaValida =
                    xmlSecDSigCtxVerify(dsig.get(), ultimo) >= 0 && dsig->status == xmlSecDSigStatusSucceeded;
            }
            if (!ev.assinaturaValida)
                ev.falhas += "assinatura inválida; ";
        }

        // Schema: <folder>/<stem>-v<version>.xsd from the event's namespace.
        if (!opcoes.pastaSchemas.empty() && ev.nameSpace.rfind(opcoes.nameSpaceSchemas, 0) == 0) {
            // For "evtInfoContribuinte/v2_01_02" the stem is what stands before "/v" and the
            // version what follows it, which gives "evtInfoContribuinte-v2_01_02.xsd" in the
            // schema folder. An empty folder option turns this check off.
            const std::string resto = ev.nameSpace.substr(opcoes.nameSpaceSchemas.size());
            const auto barra = resto.find("/v");
            const std::string xsd = opcoes.pastaSchemas + "/" + nomeDoSchema(resto.substr(0, barra)) + "-v"
                + (barra == std::string::npos ? "" : resto.substr(barra + 2)) + ".xsd";
            std::string mensagens;
            // A schema that is missing or unreadable becomes a failure of the event, with the path
            // in the message, so a wrong folder shows up in the test.
            if (!std::filesystem::exists(xsd)) {
                mensagens = "schema ausente: " + xsd;
            } else {
                dfe::detail::SchemaParserPtr parser(xmlSchemaNewParserCtxt(xsd.c_str()));
                dfe::detail::SchemaPtr schema(parser ? xmlSchemaParse(parser.get()) : nullptr);
                dfe::detail::SchemaValidPtr valid(schema ? xmlSchemaNewValidCtxt(schema.get()) : nullptr);
                if (valid) {
                    xmlSchemaSetValidStructuredErrors(valid.get(), coletarErroSchema, &mensagens);
                    ev.schemaValido = xmlSchemaValidateDoc(valid.get(), doc.get()) == 0;
                } else {
                    mensagens = "schema ilegível: " + xsd;
                }
            }
            if (!ev.schemaValido)
                ev.falhas += "schema: " + mensagens;
        }
        return ev;
    }

    std::vector<EventoRecebido> verificarLote(const std::string& corpo)
    {
        std::vector<EventoRecebido> out;
        // The blank after the name keeps "<eventos>" from matching. Both spellings of the Id
        // attribute are accepted, because the two service families write it differently.
        for (auto p = corpo.find("<evento "); p != std::string::npos; p = corpo.find("<evento ", p + 1)) {
            std::string id = atributo(corpo, p, "Id");
            if (id.empty())
                id = atributo(corpo, p, "id");
            auto inicio = corpo.find('>', p) + 1;
            // One blank after the start tag is left out of the event's text. An XML declaration
            // must stand at the very start of a document, and parsing would fail with a blank
            // before it.
            if (inicio < corpo.size() && corpo[inicio] == ' ')
                ++inicio;
            const auto fim = corpo.find("</evento>", inicio);
            if (fim == std::string::npos)
                break;
            // Unchecked, the event is only read where it lies.
            out.push_back(opcoes.verificarAssinaturas
                              ? verificarEvento(id, corpo.substr(inicio, fim - inicio))
                              : lerEvento(id, std::string_view(corpo).substr(inicio, fim - inicio)));
        }
        return out;
    }

    // ---- answers ------------------------------------------------------------------------------

    std::string recibo() { return "1-00-1234-5678-" + dfe::padLeft(std::to_string(++sequencia), 6); }

    /// The signature the authority puts on its own documents, in the form the schemas ask; its
    /// values are fillers, since nothing checks the authority's signature.
    static std::string assinatura(std::string_view id)
    {
        std::string out;
        juntar(out,
               "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
               "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
               "Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/><Reference URI=\"#",
               id,
               "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
               "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms><DigestMethod "
               "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue>AAAA</DigestValue></Reference>"
               "</SignedInfo><SignatureValue>AAAA</SignatureValue><KeyInfo><X509Data><X509Certificate>AAAA"
               "</X509Certificate></X509Data></KeyInfo></Signature>");
        return out;
    }

    /// A protocol of the old family's closing, which its schema wants 49 characters long.
    static std::string protocoloDe49(const std::string& protocolo)
    {
        // A shorter protocol is filled with zeros on the left: one of 16 characters gets 33 of
        // them. A longer one is cut to its first 49.
        return protocolo.size() == 49 ? protocolo : dfe::padLeft(protocolo, 49, '0').substr(0, 49);
    }

    // ---- what the fake holds (the mutex is held by the caller) -------------------------------------

    /// What one event of a batch is answered with.
    struct Resultado {
        // `recibo` stays empty when the event was refused; `ocorrencias` may also come with an
        // acceptance, as warnings.
        bool aceito = false;
        std::string recibo;
        std::vector<Ocorrencia> ocorrencias;
    };

    // Settles an Id as accepted. It can run again for the same Id without harm: the receipt
    // already given is kept, which is what makes repeated queries of one batch return the same
    // number, and the event enters `aceitos` once.
    void aceitar(IdRecebido& r)
    {
        r.estado = IdRecebido::Estado::Aceito;
        if (r.recibo.empty())
            r.recibo = recibo();
        // An accepted exclusion takes the excluded event out: its declaration may be sent anew.
        if (!r.evento.reciboExcluido.empty())
            std::erase_if(aceitos, [&](const EventoAceito& a) {
                if (a.recibo != r.evento.reciboExcluido)
                    return false;
                excluidos.push_back(a);
                return true;
            });
        if (std::none_of(aceitos.begin(), aceitos.end(), [&](const EventoAceito& a) { return a.id == r.evento.id; }))
            aceitos.push_back({r.evento.id, r.evento.tipo, r.evento.perApur, r.evento.declaracao, r.recibo});
    }

    /// An event taken at reception: an Id received before is refused (naming the earlier receipt,
    /// when the options say so), and so is a second original of a declaration the fake holds.
    EventoGuardado receber(const EventoRecebido& ev)
    {
        // The event as it was read, with no refusal yet. The early returns below hand it back with
        // `recusa` filled in and do not register the Id.
        EventoGuardado g{ev.id, ev.tipoEvento, ev.perApur, ev.declaracao, ev.reciboExcluido, {}};
        const auto it = ids.find(ev.id);
        if (it != ids.end() && it->second.estado != IdRecebido::Estado::Rejeitado) {
            // The batch that brought it first is processed before this one.
            if (it->second.estado == IdRecebido::Estado::Pendente)
                aceitar(it->second);
            g.recusa = {{codigoIdRecebido,
                         textoIdRecebido + (nomearRecibo ? "; recibo " + it->second.recibo : std::string()), "/Reinf"}};
            g.idRecebido = true;
            return g;
        }
        // Three things let an event pass: no declaration keys, being a rectification, or no
        // accepted event with the same declaration under another Id. An event still pending is not
        // in `aceitos` and does not block another original.
        if (!ev.declaracao.empty() && !ev.retificacao)
            for (const EventoAceito& a : aceitos)
                if (a.declaracao == ev.declaracao && a.id != ev.id) {
                    g.recusa = {
                        {kOcorrenciaSegundaOriginal,
                         "Já existe evento original desta declaração (recibo " + a.recibo + "); envie uma retificação",
                         "/Reinf"}};
                    return g;
                }
        // Registers the Id as pending, and replaces the record of an earlier rejection, so a
        // corrected event can be sent again under its old Id.
        ids[ev.id] = IdRecebido{IdRecebido::Estado::Pendente, {}, g};
        return g;
    }

    /// The outcome of one received event: a refusal at reception stands; otherwise the step
    /// decides, and an accepted Id keeps its receipt whenever it is asked again.
    Resultado processar(const EventoGuardado& ev, const PassoRoteiro& p)
    {
        if (!ev.recusa.empty())
            return {false, {}, ev.recusa};
        // Anything but Rejeitar counts as acceptance here, Processando and StatusLote included;
        // callers that want no decision must not call this.
        const bool aceito = p.tipo != TipoResposta::Rejeitar;
        auto it = ids.find(ev.id);
        // The Id can be gone if esquecerRecebidos ran after the batch was copied; it is then
        // registered again from the batch's own copy.
        if (it == ids.end())
            it = ids.emplace(ev.id, IdRecebido{IdRecebido::Estado::Pendente, {}, ev}).first;
        IdRecebido& r = it->second;
        if (!aceito) {
            // A later rejection takes back an earlier acceptance. The event leaves `aceitos`, so
            // its declaration no longer blocks a new original, and the receipt is cleared, so that
            // a later acceptance draws a new one.
            if (r.estado == IdRecebido::Estado::Aceito)
                std::erase_if(aceitos, [&](const EventoAceito& a) { return a.id == ev.id; });
            r.estado = IdRecebido::Estado::Rejeitado;
            r.recibo.clear();
            return {false, {}, p.ocorrencias};
        }
        aceitar(r);
        return {true, r.recibo, p.ocorrencias};
    }

    // The texts go into the XML as they stand, so a script step must give them already fit for
    // XML. An empty list yields no element at all, rather than an empty one.
    std::string ocorrenciasRest(const PassoRoteiro& p) const
    {
        if (p.ocorrencias.empty())
            return {};
        std::string o = "<ocorrencias>";
        for (const auto& oc : p.ocorrencias)
            o += "<ocorrencia><codigo>" + oc.codigo + "</codigo><descricao>" + oc.descricao
                + "</descricao><tipo>1</tipo><localizacao>" + oc.localizacao + "</localizacao></ocorrencia>";
        return o + "</ocorrencias>";
    }

    static std::string regOcorrs(const std::vector<Ocorrencia>& ocorrencias)
    {
        std::string o;
        for (const auto& oc : ocorrencias)
            o += "<regOcorrs><tpOcorr>1</tpOcorr><localErroAviso>" + oc.localizacao + "</localErroAviso><codResp>"
                + oc.codigo + "</codResp><dscResp>" + oc.descricao + "</dscResp></regOcorrs>";
        return o;
    }

    /// An evtTotal (R-5001 / R-9001) for one received event.
    std::string evtTotal(const std::string& versao, const std::string& idEvento, const std::string& tpEv,
                         const Resultado& res)
    {
        const bool aceito = res.aceito;
        // The answer's own id is the event's with its third character replaced by 9: "ID1123…"
        // becomes "ID9123…" of equal length. An Id of three characters or fewer is appended whole,
        // which keeps substr in range.
        const std::string id = "ID9" + (idEvento.size() > 3 ? idEvento.substr(3) : idEvento);
        return "<Reinf xmlns=\"" + opcoes.nameSpaceSchemas + "evtTotal/" + versao + "\"><evtTotal id=\"" + id
            + "\"><ideEvento><perApur>2024-01</perApur></ideEvento><ideContri><tpInsc>1</tpInsc>"
              "<nrInsc>12345678</nrInsc></ideContri><ideRecRetorno><ideStatus><cdRetorno>"
            + (aceito ? "0" : "1") + "</cdRetorno><descRetorno>" + (aceito ? "SUCESSO" : "ERRO") + "</descRetorno>"
            + regOcorrs(res.ocorrencias) + "</ideStatus></ideRecRetorno><infoRecEv><nrProtEntr>"
            + protocoloDe49("1.2.202403.0000" + std::to_string(sequencia))
            + "</nrProtEntr><dhProcess>2024-03-05T14:07:11</dhProcess><tpEv>" + tpEv + "</tpEv><idEv>" + idEvento
            + "</idEv><hash>AAAA</hash></infoRecEv><infoTotal>"
            + (res.recibo.empty() ? std::string() : "<nrRecArqBase>" + res.recibo + "</nrRecArqBase>")
            + "<ideEstab><tpInsc>1</tpInsc><nrInsc>12345678000190</nrInsc></ideEstab></infoTotal></evtTotal>"
            + assinatura(id) + "</Reinf>";
    }

    /// The totalizer of one event of the new family, by its kind, appended to `out`.
    void totalizador(std::string& out, const EventoGuardado& ev, const std::string& nrInsc,
                     const std::string& protocolo, const Resultado& res)
    {
        const bool aceito = res.aceito;
        // As the authority writes it: a refused event's receipt leaf carries a filler.
        const std::string rec = aceito ? res.recibo : std::string("000");
        const std::string_view idSemPrefixo =
            ev.id.size() > 3 ? std::string_view(ev.id).substr(3) : std::string_view(ev.id);
        // An event whose kind is unknown is answered as an R-1000 and so gets an evtTotal.
        const std::string_view tpEv = ev.tipo.empty() ? std::string_view("R-1000") : std::string_view(ev.tipo);
        const std::string id = "ID9" + std::string(idSemPrefixo);
        // Opens Reinf and the totalizer element and writes the parts the four layouts share. Each
        // branch below closes the element it opened, and the signature and the end of Reinf are
        // added once after them.
        const auto inicio = [&](std::string_view stem) {
            juntar(out, "<Reinf xmlns=\"", opcoes.nameSpaceSchemas, stem, "/v2_01_02\"><", stem, " id=\"", id, "\">");
            juntar(out, "<ideEvento><perApur>", ev.perApur.empty() ? std::string_view("2024-01") : ev.perApur,
                   "</perApur></ideEvento><ideContri><tpInsc>1</tpInsc><nrInsc>", nrInsc,
                   "</nrInsc></ideContri><ideRecRetorno><ideStatus><cdRetorno>", aceito ? "0" : "1",
                   "</cdRetorno><descRetorno>", aceito ? "SUCESSO" : "ERRO", "</descRetorno>");
            out += regOcorrs(res.ocorrencias);
            out += "</ideStatus></ideRecRetorno>";
        };
        const auto tempos = [&] {
            juntar(out, "<dhRecepcao>2024-03-05T14:07:10</dhRecepcao><dhProcess>2024-03-05T14:07:11</dhProcess><tpEv>",
                   tpEv, "</tpEv><idEv>", ev.id, "</idEv><hash>AAAA</hash>");
        };
        // R-4099 begins with "R-40" too but has a totalizer of its own, so it is kept out. R-2099
        // gets evtTotalContrib, R-4099 evtRetCons, the other R-40 kinds and R-9000 evtRet, and the
        // rest evtTotal. The branches write receipt and protocol in different orders and under
        // different names; that order must stay, since the answer is validated against the
        // branch's schema.
        const bool r40 = tpEv.rfind("R-40", 0) == 0 && tpEv != "R-4099";
        if (tpEv == "R-2099") {
            inicio("evtTotalContrib");
            juntar(out, "<infoRecEv><nrProtEntr>", protocolo, "</nrProtEntr><nrRecArqBase>", rec, "</nrRecArqBase>");
            tempos();
            out += "</infoRecEv><infoTotalContrib><indExistInfo>1</indExistInfo><identEscritDCTF>00000001"
                   "</identEscritDCTF></infoTotalContrib></evtTotalContrib>";
        } else if (tpEv == "R-4099") {
            inicio("evtRetCons");
            juntar(out, "<infoRecEv><nrRecArqBase>", rec, "</nrRecArqBase><nrProtLote>", protocolo, "</nrProtLote>");
            tempos();
            out += "<fechRet>0</fechRet></infoRecEv></evtRetCons>";
        } else if (r40 || tpEv == "R-9000") {
            inicio("evtRet");
            juntar(out, "<infoRecEv><nrRecArqBase>", rec, "</nrRecArqBase><nrProtLote>", protocolo, "</nrProtLote>");
            tempos();
            out += "</infoRecEv></evtRet>";
        } else {
            inicio("evtTotal");
            juntar(out, "<infoRecEv><nrRecArqBase>", rec, "</nrRecArqBase><nrProtEntr>", protocolo, "</nrProtEntr>");
            tempos();
            // The receipt travels in infoRecEv: this layout's infoTotal has no leaf for it.
            out += "</infoRecEv></evtTotal>";
        }
        juntar(out, assinatura(id), "</Reinf>");
    }

    struct Resposta {
        int status = 200;
        std::string tipo = "application/xml";
        std::string corpo;
    };

    Resposta soapBatch(const RequisicaoRecebida& r, const PassoRoteiro& p)
    {
        // The events are settled as accepted whatever status the answer reports, so the client
        // sees the step's status while a later receipt query finds the events.
        if (p.tipo == TipoResposta::StatusLote) {
            // The batch taken and its events accepted, the answer giving the step's status alone.
            {
                std::lock_guard<std::mutex> lock(mutex);
                for (const auto& ev : r.eventos)
                    (void)processar(receber(ev), PassoRoteiro::aceitar());
            }
            return {200, "text/xml",
                    envelopeLote("<status><cdStatus>" + std::to_string(p.status) + "</cdStatus><descRetorno>" + p.corpo
                                 + "</descRetorno></status>")};
        }
        std::string eventos;
        for (std::size_t i = 0; i < r.eventos.size(); ++i) {
            const auto& ev = r.eventos[i];
            // Each event starts from the step itself. Where porEvento has an entry it replaces the
            // result, and an event that is not rejected loses the step's occurrences. With two
            // entries and three events, the third follows the step's own type.
            PassoRoteiro doEvento = p;
            if (i < p.porEvento.size()) {
                doEvento.tipo = p.porEvento[i];
                if (doEvento.tipo != TipoResposta::Rejeitar)
                    doEvento.ocorrencias.clear();
            }
            Resultado res;
            {
                // Processed at once: the old family answers the batch with its events' results.
                std::lock_guard<std::mutex> lock(mutex);
                // The lock covers one event at a time and is released before its answer is put
                // together.
                res = processar(receber(ev), doEvento);
            }
            eventos += "<evento id=\"" + ev.id + "\">"
                + evtTotal("v1_05_01", ev.id, ev.tipoEvento.empty() ? "1000" : dfe::onlyNumbers(ev.tipoEvento), res)
                + "</evento>";
        }
        // The batch's status comes from the step's type, 0 for Aceitar, 2 for Processando and 1
        // otherwise. It does not look at porEvento, so an accepted batch can hold rejected events.
        const bool aceito = p.tipo == TipoResposta::Aceitar;
        std::string status = "<status><cdStatus>"
            + std::string(aceito                                    ? "0"
                              : p.tipo == TipoResposta::Processando ? "2"
                                                                    : "1")
            + "</cdStatus><descRetorno>" + (aceito ? "Lote processado" : "Lote com ocorrências") + "</descRetorno>";
        if (!p.ocorrencias.empty()) {
            status += "<dadosRegistroOcorrenciaLote>";
            // This layout's code is written from its first digit on, so letters before it are
            // dropped. A code must hold at least one digit: substr would otherwise throw, and the
            // connection would end without an answer.
            for (const auto& oc : p.ocorrencias)
                status += "<ocorrencias><tipo>1</tipo><localizacaoErroAviso>/Reinf</localizacaoErroAviso><codigo>"
                    + oc.codigo.substr(oc.codigo.find_first_of("0123456789")) + "</codigo><descricao>" + oc.descricao
                    + "</descricao></ocorrencias>";
            status += "</dadosRegistroOcorrenciaLote>";
        }
        status += "</status>";
        return {200, "text/xml", envelopeLote(status + "<retornoEventos>" + eventos + "</retornoEventos>")};
    }

    /// The old family's batch answer around its status and events.
    std::string envelopeLote(const std::string& miolo) const
    {
        return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><ReceberLoteEventosResponse "
               "xmlns=\""
            + opcoes.nameSpaceServico + "RecepcaoLoteReinf\"><ReceberLoteEventosResult><Reinf xmlns=\""
            + opcoes.nameSpaceSchemas
            + "retornoLoteEventos/v1_05_01\"><retornoLoteEventos id=\"ID0000000000000001\">"
              "<ideTransmissor><IdTransmissor>12345678000190</IdTransmissor></ideTransmissor>"
            + miolo + "</retornoLoteEventos>" + assinatura("ID0000000000000001")
            + "</Reinf></ReceberLoteEventosResult></ReceberLoteEventosResponse></s:Body></s:Envelope>";
    }

    Resposta soapConsulta(const RequisicaoRecebida& r, const PassoRoteiro& p)
    {
        const std::string ns = opcoes.nameSpaceServico + "ConsultasReinf/";
        // The operation is what follows the service namespace in the SOAPAction. A different
        // action gives an empty name.
        std::string op = r.soapAction.rfind(ns, 0) == 0 ? r.soapAction.substr(ns.size()) : std::string();
        const bool aceito = p.tipo != TipoResposta::Rejeitar;
        std::string conteudo;
        if (op.rfind("ConsultaReciboEvento", 0) == 0) {
            // What it holds for the kind the operation names and the keys the request carries.
            const std::string tipo = "R" + op.substr(std::string_view("ConsultaReciboEvento").size());
            std::vector<std::string> chaves;
            for (const char* tag : {"nrInscEstab", "nrInscEstabPrest", "cnpjPrestador", "nrInscTomador", "nrInscProd"})
                if (std::string v = elemento(r.corpo, tag); v.size() > 1)
                    chaves.push_back(std::move(v));
            conteudo = p.tipo == TipoResposta::StatusLote
                ? listaComStatus(p)
                : listaDeRecibos(recibosDasChaves(tipo, elemento(r.corpo, "perApur"), chaves));
            return {200, "text/xml", envelopeSoap(op + "Response", op + "Result", conteudo)};
        }
        // Other operations are taken as the query of a closing. The answer repeats the protocol
        // asked for, widened to 49 characters, and does not look up a stored batch.
        conteudo = "<Reinf xmlns=\"" + opcoes.nameSpaceSchemas
            + "evtTotalContrib/v1_05_01\"><evtTotalContrib "
              "id=\"ID1123456780000002024030514071100001\"><ideEvento><perApur>2024-01</perApur></ideEvento>"
              "<ideContri><tpInsc>1</tpInsc><nrInsc>12345678</nrInsc></ideContri><ideRecRetorno><ideStatus>"
              "<cdRetorno>"
            + std::string(aceito ? "0" : "1") + "</cdRetorno><descRetorno>" + (aceito ? "SUCESSO" : "ERRO")
            + "</descRetorno>" + regOcorrs(p.ocorrencias) + "</ideStatus></ideRecRetorno><infoRecEv><nrProtEntr>"
            + protocoloDe49(elemento(r.corpo, "numeroProtocoloFechamento"))
            + "</nrProtEntr><dhProcess>2024-03-05T14:07:11</dhProcess><tpEv>2099</tpEv><idEv>ID1</idEv>"
              "<hash>AAAA</hash></infoRecEv><infoTotalContrib><nrRecArqBase>"
            + (aceito ? recibo() : "")
            + "</nrRecArqBase><indExistInfo>1</indExistInfo><identEscritDCTF>1</identEscritDCTF></infoTotalContrib>"
              "</evtTotalContrib>"
            + assinatura("ID1123456780000002024030514071100001") + "</Reinf>";
        return {200, "text/xml", envelopeSoap(op + "Response", op + "Result", conteudo)};
    }

    std::string envelopeSoap(const std::string& resposta, const std::string& resultado, const std::string& conteudo)
    {
        return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><" + resposta + " xmlns=\""
            + opcoes.nameSpaceServico + "ConsultasReinf\"><" + resultado + ">" + conteudo + "</" + resultado + "></"
            + resposta + "></s:Body></s:Envelope>";
    }

    std::string retornoAssincrono(std::string_view miolo) const
    {
        std::string out = inicioAssincrono();
        juntar(out, miolo, fimAssincrono);
        return out;
    }

    /// The asynchronous answer up to its contents (fimAssincrono closes it).
    std::string inicioAssincrono() const
    {
        std::string out;
        out.reserve(2048);
        juntar(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Reinf xmlns=\"", opcoes.nameSpaceSchemas,
               "retornoLoteEventosAssincrono/v1_00_00\"><retornoLoteEventosAssincrono><ideContribuinte><tpInsc>1"
               "</tpInsc><nrInsc>12345678</nrInsc></ideContribuinte>");
        return out;
    }
    // Must close exactly the elements that inicioAssincrono leaves open.
    static constexpr std::string_view fimAssincrono = "</retornoLoteEventosAssincrono></Reinf>";

    Resposta restLote(const RequisicaoRecebida& r, const PassoRoteiro& p)
    {
        // The refusal comes before anything is stored: no protocol is given and the Ids stay
        // unknown, so the same events can be sent again.
        if (p.tipo == TipoResposta::Rejeitar)
            return {422, "application/xml",
                    retornoAssincrono("<status><cdResposta>7</cdResposta><descResposta>Lote com ocorrências"
                                      "</descResposta>"
                                      + ocorrenciasRest(p) + "</status>")};
        std::string protocolo;
        {
            // One lock covers receiving the events, drawing the protocol and storing the batch, so
            // the test's thread does not see a batch half recorded.
            std::lock_guard<std::mutex> lock(mutex);
            std::vector<EventoGuardado> recebidos;
            for (const auto& ev : r.eventos)
                recebidos.push_back(receber(ev));
            const bool idRecebido =
                std::any_of(recebidos.begin(), recebidos.end(), [](const EventoGuardado& g) { return g.idRecebido; });
            // A front of the authority that speaks no XML: a plain text, what a client cannot read.
            if (recusarIdEmTexto && idRecebido)
                return {422, "text/plain", textoIdRecebido};
            // Gathers the refusals of the events whose Id was received before and refuses the
            // batch as a whole. With neither of the two flags set, the batch is taken, and the
            // refusal is reported for the event itself when the protocol is queried.
            if (recusarIdNaRecepcao && idRecebido) {
                PassoRoteiro recusa;
                for (const auto& g : recebidos)
                    if (g.idRecebido)
                        recusa.ocorrencias.insert(recusa.ocorrencias.end(), g.recusa.begin(), g.recusa.end());
                return {422, "application/xml",
                        retornoAssincrono("<status><cdResposta>7</cdResposta><descResposta>Lote recusado"
                                          "</descResposta>"
                                          + ocorrenciasRest(recusa) + "</status>")};
            }
            // The first number drawn gives "1.2.202403.0000001". The counter is not reset by
            // esquecerRecebidos, so an old protocol is not given out twice.
            protocolo = "1.2.202403.000000" + std::to_string(++sequencia);
            ultimoProtocolo = protocolo;
            auto& lote = lotes[protocolo];
            // Read inside ideContribuinte, so that an nrInsc belonging to an event is not taken
            // for the batch's contributor. The totalizers repeat it later.
            lote.nrInsc = elemento(elemento(r.corpo, "ideContribuinte"), "nrInsc");
            lote.eventos = std::move(recebidos);
        }
        // A status step changes just the code and the text of the answer; the batch is stored and
        // gets a protocol as usual.
        const bool comStatus = p.tipo == TipoResposta::StatusLote;
        std::string corpo = inicioAssincrono();
        juntar(corpo, "<status><cdResposta>", comStatus ? std::to_string(p.status) : std::string("1"),
               "</cdResposta><descResposta>", comStatus ? std::string_view(p.corpo) : "Lote aguardando processamento",
               "</descResposta></status><dadosRecepcaoLote><dhRecepcao>2024-03-05T14:07:10"
               "</dhRecepcao><versaoAplicativoRecepcao>1.0</versaoAplicativoRecepcao><protocoloEnvio>",
               protocolo, "</protocoloEnvio></dadosRecepcaoLote>", fimAssincrono);
        return {201, "application/xml", std::move(corpo)};
    }

    Resposta restConsulta(const std::string& protocolo, const PassoRoteiro& p)
    {
        // The batch is copied out under the lock, so the answer is written without holding it and
        // stays whole if the test clears the stored batches meanwhile.
        LoteGuardado lote;
        {
            std::lock_guard<std::mutex> lock(mutex);
            const auto it = lotes.find(protocolo);
            if (it == lotes.end())
                return {404, "application/xml",
                        retornoAssincrono("<status><cdResposta>9</cdResposta><descResposta>Lote não encontrado"
                                          "</descResposta></status>")};
            lote = it->second;
        }
        const std::string recepcao = "<dadosRecepcaoLote><dhRecepcao>2024-03-05T14:07:10</dhRecepcao>"
                                     "<versaoAplicativoRecepcao>1.0</versaoAplicativoRecepcao><protocoloEnvio>"
            + protocolo + "</protocoloEnvio></dadosRecepcaoLote>";
        // Returns before an event is settled, so the events stay pending and a later query can
        // still accept or reject them. The same goes for the status step below.
        if (p.tipo == TipoResposta::Processando)
            return {200, "application/xml",
                    retornoAssincrono("<status><cdResposta>1</cdResposta><descResposta>Lote aguardando processamento"
                                      "</descResposta></status>"
                                      + recepcao)};
        if (p.tipo == TipoResposta::StatusLote)
            return {200, "application/xml",
                    retornoAssincrono("<status><cdResposta>" + std::to_string(p.status) + "</cdResposta><descResposta>"
                                      + p.corpo + "</descResposta>" + ocorrenciasRest(p) + "</status>" + recepcao)};
        // The batch's code follows the step alone. An event refused at reception shows its refusal
        // in its own retornoEvento, even in a batch reported as successful.
        const bool aceito = p.tipo != TipoResposta::Rejeitar;
        std::string corpo = inicioAssincrono();
        juntar(corpo, "<status><cdResposta>", aceito ? "2" : "3", "</cdResposta><descResposta>",
               aceito ? "Lote processado com sucesso" : "Lote processado com ocorrências", "</descResposta></status>",
               recepcao,
               "<dadosProcessamentoLote><versaoAplicativoProcessamentoLote>1.0"
               "</versaoAplicativoProcessamentoLote></dadosProcessamentoLote><retornoEventos>");
        for (const auto& ev : lote.eventos) {
            juntar(corpo, "<evento Id=\"", ev.id, "\"><retornoEvento>");
            Resultado res;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // The events are settled here, at the query, not when the batch came in. Asking
                // again under an accepting step returns the same receipts; a rejecting step takes
                // them back.
                res = processar(ev, p);
            }
            totalizador(corpo, ev, lote.nrInsc, protocolo, res);
            corpo += "</retornoEvento></evento>";
        }
        juntar(corpo, "</retornoEventos>", fimAssincrono);
        return {200, "application/xml", std::move(corpo)};
    }

    /// The receipts of the held events of the path's kind (and period, where the path has one);
    /// an empty list when it holds none.
    Resposta restRecibo(const std::string& caminho, const PassoRoteiro& p)
    {
        // A status of the step's own (3 "Erro", say), no event listed.
        if (p.tipo == TipoResposta::StatusLote)
            return {200, "application/xml", listaComStatus(p)};
        std::vector<std::string> partes;
        // Splits the path at its slashes. min turns "not found" into the end of the text, and the
        // loop then stops because `a` passes the size. "R1000/1/12345678" gives three parts and
        // therefore no period.
        for (std::size_t a = 0; a <= caminho.size();) {
            const auto b = std::min(caminho.find('/', a), caminho.size());
            partes.push_back(caminho.substr(a, b - a));
            a = b + 1;
        }
        // This word is a marker and not a value, so it is removed before the parts are counted by
        // position and taken as keys.
        std::erase(partes, std::string("semCpfBeneficiario"));
        const std::string tipo = partes.empty() ? std::string() : partes[0];
        const std::string perApur = partes.size() > 3 ? partes[3] : std::string();
        // The kind's own keys (inscriptions after the period) must be the declaration's.
        std::vector<std::string> chaves;
        // Part 0 is the kind and part 3 the period, so keys begin at 4. Parts of a single
        // character, or empty ones, are skipped.
        for (std::size_t i = 4; i < partes.size(); ++i)
            if (partes[i].size() > 1)
                chaves.push_back(partes[i]);
        return {200, "application/xml", listaDeRecibos(recibosDasChaves(tipo, perApur, chaves))};
    }

    /// The held (and excluded) events of kind `tipo` ("R1000"), of the period when one is given,
    /// whose declaration carries every key, as receipt-list items.
    std::string recibosDasChaves(const std::string& tipo, const std::string& perApur,
                                 const std::vector<std::string>& chaves)
    {
        std::string eventos;
        // Held through both lists, so an event being excluded is not missed or listed twice.
        std::lock_guard<std::mutex> lock(mutex);
        const auto dasChaves = [&](const EventoAceito& a) {
            // The stored kind "R-1000" is compared without its hyphen. An empty period matches
            // events of every period.
            if (dfe::replaceAll(a.tipoEvento, "-", "") != tipo || (!perApur.empty() && a.perApur != perApur))
                return false;
            // An event without a declaration passes whatever keys are given. Otherwise each key
            // must begin a segment, which is why "|" is put before it: "98765432000198" is found
            // in "R-2010|2024-03|12345678|12345678000190|98765432000198". The keys' order does not
            // matter.
            return a.declaracao.empty() || std::all_of(chaves.begin(), chaves.end(), [&a](const std::string& c) {
                       return a.declaracao.find("|" + c) != std::string::npos;
                   });
        };
        for (const EventoAceito& a : aceitos)
            if (dasChaves(a))
                eventos += reciboListado(a, "1");
        for (const EventoAceito& a : excluidos)
            if (dasChaves(a))
                eventos += reciboListado(a, "3");
        return eventos;
    }

    /// One event of a receipt list, in the schema's order; `situacao` 1 active, 3 excluded.
    static std::string reciboListado(const EventoAceito& a, const char* situacao)
    {
        std::string out;
        juntar(out, "<evento id=\"", a.id, "\"><dtHoraRecebimento>20240305140711</dtHoraRecebimento><nrProtocolo>1.2.3",
               "</nrProtocolo><nrRecibo>", a.recibo, "</nrRecibo><situacaoEvento>", situacao,
               "</situacaoEvento><aplicacaoRecepcao>1</aplicacaoRecepcao>");
        // An event without a period gets no iniValid element rather than an empty one.
        if (!a.perApur.empty())
            juntar(out, "<iniValid>", a.perApur, "</iniValid>");
        out += "</evento>";
        return out;
    }

    /// A receipt-list answer with the step's own status (3 "Erro", say), no event listed.
    std::string listaComStatus(const PassoRoteiro& p) const
    {
        return "<Reinf xmlns=\"" + opcoes.nameSpaceSchemas
            + "retornoRecibosChaveEvento/v1_05_01\"><ideStatus><cdRetorno>" + std::to_string(p.status)
            + "</cdRetorno><descRetorno>" + p.corpo + "</descRetorno></ideStatus></Reinf>";
    }

    /// The receipt-list answer: 1 "one or more events found" with the list, 0 "none found"
    /// without one, as the schema documents the codes.
    std::string listaDeRecibos(const std::string& eventos) const
    {
        std::string out;
        juntar(out, "<Reinf xmlns=\"", opcoes.nameSpaceSchemas,
               "retornoRecibosChaveEvento/v1_05_01\"><ideStatus><cdRetorno>", eventos.empty() ? "0" : "1",
               "</cdRetorno><descRetorno>",
               eventos.empty() ? "Nenhum evento encontrado" : "Um ou mais eventos encontrados",
               "</descRetorno></ideStatus>");
        if (!eventos.empty())
            juntar(out, "<retornoEventos>", eventos, "</retornoEventos>");
        out += "</Reinf>";
        return out;
    }

    Resposta responder(RequisicaoRecebida& r, const PassoRoteiro& p)
    {
        const std::string& c = r.caminho;
        // Tests the end of the path, so the SOAP routes work under different folders, such as
        // "/WsREINF/RecepcaoLoteReinf.svc". The REST routes are compared from the start of the
        // path.
        const auto termina = [&c](const std::string& fim) {
            return c.size() >= fim.size() && c.compare(c.size() - fim.size(), fim.size(), fim) == 0;
        };
        switch (p.tipo) {
        case TipoResposta::ErroHttp:
        case TipoResposta::Lixo:
            // The request takes effect as if accepted, and the client gets an error or garbage all
            // the same. This is how a test makes a client retry something the server already has.
            // The copy has an accepting type, so the inner call passes the switch and does not
            // recurse again.
            if (p.tomarAntes) {
                PassoRoteiro aceito = p;
                aceito.tipo = TipoResposta::Aceitar;
                aceito.tomarAntes = false;
                (void)responder(r, aceito);
            }
            if (p.tipo == TipoResposta::ErroHttp)
                return {p.status, "text/xml", p.corpo};
            return {200, "text/html", "<html><body>Servico indisponivel"};
        default: break;
        }
        if (r.metodo == "POST" && termina("RecepcaoLoteReinf.svc"))
            return soapBatch(r, p);
        if (r.metodo == "POST" && termina("ConsultasReinf.svc"))
            return soapConsulta(r, p);
        if (r.metodo == "POST" && c == "/recepcao/lotes")
            return restLote(r, p);
        // The 16 is the length of "/consulta/lotes/", and the 23 below that of
        // "/consulta/reciboevento/"; a change of route must change both.
        if (r.metodo == "GET" && c.rfind("/consulta/lotes/", 0) == 0)
            return restConsulta(c.substr(16), p);
        if (r.metodo == "GET" && c.rfind("/consulta/reciboevento/", 0) == 0)
            return restRecibo(c.substr(23), p);
        return {404, "text/plain", "rota desconhecida"};
    }

    /// Records an answer its schema refuses, and fails the running test unless told not to.
    void conferirSchema(const std::string& pedido, const std::string& corpo)
    {
        // Runs without Impl's mutex, which is taken only to record the errors. Plain text and
        // unknown routes hold no Reinf element and so give no errors.
        const std::string erros = validador.erros(corpo);
        if (erros.empty())
            return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            foraDoSchema.push_back(pedido + ": " + erros);
        }
        if (opcoes.falharForaDoSchema)
            ADD_FAILURE() << "FakeAuthority: resposta fora do schema publicado (" << pedido << "): " << erros << "\n"
                          << corpo.substr(0, 4000);
    }

    // ---- connection -------------------------------------------------------------------------------

    /// Waits for the next request of a kept connection: false when the client closed it, the
    /// fake is stopping or the connection stayed idle too long.
    bool esperarProxima(SSL* ssl, int cliente, const std::string& sobra)
    {
        // Bytes of the next request may already lie in `sobra` or inside OpenSSL. poll sees just
        // the socket, so it would wait for data that has already arrived.
        if (!sobra.empty() || SSL_pending(ssl) > 0)
            return true;
        // The single server thread serves one connection at a time, so an idle client must not
        // hold it for long. The 50 ms slices let `parar` be noticed.
        const auto limite = Relogio::now() + std::chrono::seconds(5);
        while (!parar && Relogio::now() < limite) {
            pollfd pfd{cliente, POLLIN, 0};
            const int n = poll(&pfd, 1, 50);
            // A connection closed by the client also makes the socket readable; the next read then
            // finds its end.
            if (n > 0)
                return true;
            if (n < 0)
                return false;
        }
        return false;
    }

    /// Reads one request (headers, then the body by Content-Length) into `r`, starting from what
    /// the connection already delivered; what came after it stays in `dados`. False when the
    /// connection ended before a whole header.
    bool lerRequisicao(SSL* ssl, std::string& dados, RequisicaoRecebida& r, bool& fecharPedido)
    {
        char buf[16384];
        std::size_t fimCabecalho = std::string::npos;
        std::size_t tamanho = 0;
        while (true) {
            // Looks at what `dados` already holds before reading, since the connection may have
            // delivered this request together with the one before. The header is parsed once, when
            // its blank line is found.
            if (fimCabecalho == std::string::npos) {
                fimCabecalho = dados.find("\r\n\r\n");
                if (fimCabecalho != std::string::npos) {
                    const std::string cab = dados.substr(0, fimCabecalho);
                    std::size_t linha = cab.find("\r\n");
                    const std::string primeira = cab.substr(0, linha);
                    r.metodo = primeira.substr(0, primeira.find(' '));
                    const auto a = primeira.find(' ') + 1;
                    r.caminho = primeira.substr(a, primeira.find(' ', a) - a);
                    // `linha` is the position of the line break before the next header, so the
                    // request line is passed over. At the last header `prox` is npos, which ends
                    // the loop after that header has been read.
                    while (linha != std::string::npos) {
                        const auto prox = cab.find("\r\n", linha + 2);
                        const std::string l =
                            cab.substr(linha + 2, prox == std::string::npos ? std::string::npos : prox - linha - 2);
                        linha = prox;
                        const auto dp = l.find(':');
                        if (dp == std::string::npos)
                            continue;
                        // Header names are compared in lower case, as HTTP ignores their case.
                        // Content-Length goes through stoul, which throws on text that is no
                        // number, and laco then closes the connection. The expect header is
                        // recorded and gets no interim answer.
                        const std::string nome = minusculas(aparado(l.substr(0, dp)));
                        const std::string valor = aparado(l.substr(dp + 1));
                        if (nome == "content-type")
                            r.contentType = minusculas(aparado(valor.substr(0, valor.find(';'))));
                        else if (nome == "content-length")
                            tamanho = std::stoul(valor);
                        else if (nome == "expect")
                            r.expect = true;
                        else if (nome == "connection")
                            fecharPedido = minusculas(valor) == "close";
                        else if (nome == "soapaction") {
                            // Notes whether the quotes were there, so a test can check the
                            // client's form, and strips them for the routing.
                            r.soapActionComAspas = valor.size() >= 2 && valor.front() == '"' && valor.back() == '"';
                            r.soapAction = r.soapActionComAspas ? valor.substr(1, valor.size() - 2) : valor;
                        }
                    }
                }
            }
            // With the blank line at position 100 and a length of 50, the request is complete at
            // 154 bytes. Without a Content-Length the body counts as empty.
            if (fimCabecalho != std::string::npos && dados.size() >= fimCabecalho + 4 + tamanho)
                break;
            const int n = SSL_read(ssl, buf, sizeof buf);
            // The end of the connection, an error and the socket's timeout all arrive here. Once
            // the header is complete the request goes on with the part of the body that came.
            if (n <= 0) {
                ERR_clear_error();
                if (fimCabecalho == std::string::npos)
                    return false;
                break;
            }
            dados.append(buf, static_cast<std::size_t>(n));
        }
        r.corpo = dados.substr(fimCabecalho + 4, tamanho);
        // Removes this request alone, so bytes of a following one stay for the next call. min
        // covers a body that was cut short.
        dados.erase(0, std::min(dados.size(), fimCabecalho + 4 + tamanho));
        return true;
    }

    void atender(int cliente, int conexao)
    {
        // A client that stays silent, or does not read, holds a blocking call for at most five
        // seconds. This also bounds how long the destructor may wait for the thread.
        timeval limite{5, 0};
        setsockopt(cliente, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
        setsockopt(cliente, SOL_SOCKET, SO_SNDTIMEO, &limite, sizeof limite);
        // On a kept connection an answer must not wait for the acknowledgement of what went before.
        int um = 1;
        setsockopt(cliente, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
        std::unique_ptr<SSL, SslDeleter> ssl(SSL_new(ctx.get()));
        SSL_set_fd(ssl.get(), cliente);
        // A failed handshake is counted and ends here, with no request logged. A client without
        // the required certificate ends up in this branch.
        if (SSL_accept(ssl.get()) != 1) {
            // OpenSSL's error queue belongs to the thread, and this thread serves the later
            // connections too, so leftovers would be taken for their errors.
            ERR_clear_error();
            std::lock_guard<std::mutex> lock(mutex);
            ++falhasTls;
            return;
        }
        // What belongs to the connection, not to a request. Each request starts as a copy of it,
        // so the log shows protocol version, certificate and resumption for each one.
        RequisicaoRecebida conexaoVista;
        conexaoVista.conexao = conexao;
        conexaoVista.versaoTls = SSL_get_version(ssl.get());
        conexaoVista.sessaoRetomada = SSL_session_reused(ssl.get()) == 1;
        // This call returns a reference of its own, which has to be freed. Without a client
        // certificate the name stays empty.
        if (X509* peer = SSL_get1_peer_certificate(ssl.get())) {
            char nome[512] = {};
            X509_NAME_oneline(X509_get_subject_name(peer), nome, sizeof nome);
            conexaoVista.certificadoCliente = nome;
            X509_free(peer);
        }

        std::string dados;
        // The first request is read without a wait, as the client is expected to send it straight
        // after the handshake. Later ones go through esperarProxima.
        for (bool primeira = true;; primeira = false) {
            if (!primeira && !esperarProxima(ssl.get(), cliente, dados))
                break;
            RequisicaoRecebida r = conexaoVista;
            bool fecharPedido = false;
            if (!lerRequisicao(ssl.get(), dados, r, fecharPedido))
                return;
            // The connection is kept only if the options allow it and the client did not ask for
            // it to be closed.
            const bool manter = opcoes.manterConexoes && !fecharPedido;
            const Desfecho desfecho = atenderRequisicao(ssl.get(), std::move(r), manter);
            // Leaving without SSL_shutdown sends no TLS close, so the client sees a connection cut
            // off, not one properly ended.
            if (desfecho == Desfecho::Abandonar)
                return;
            if (desfecho == Desfecho::Falhou || !manter)
                break;
        }
        SSL_shutdown(ssl.get());
        ERR_clear_error();
    }

    enum class Desfecho {
        Respondida,
        Falhou, ///< the answer could not be written
        Abandonar, ///< the connection ends with no answer and no TLS close
    };

    /// Answers one request by the script.
    Desfecho atenderRequisicao(SSL* ssl, RequisicaoRecebida&& r, bool manter)
    {
        // The kinds the request carries: the batch's events, or those of the batch a query names.
        std::vector<std::string> tipos;
        const auto termina = [&r](const std::string& fim) {
            return r.caminho.size() >= fim.size()
                && r.caminho.compare(r.caminho.size() - fim.size(), fim.size(), fim) == 0;
        };
        // The batch has to be read before the step is chosen, because passo compares the events'
        // kinds with the kind a step is aimed at. Requests other than these two leave the list
        // empty, so a step with a kind waits for them.
        if (r.metodo == "POST" && (termina("RecepcaoLoteReinf.svc") || r.caminho == "/recepcao/lotes")) {
            r.eventos = verificarLote(r.corpo);
            for (const auto& ev : r.eventos)
                tipos.push_back(ev.tipoEvento);
        } else if (r.metodo == "GET" && r.caminho.rfind("/consulta/lotes/", 0) == 0) {
            std::lock_guard<std::mutex> lock(mutex);
            const auto it = lotes.find(r.caminho.substr(16));
            if (it != lotes.end())
                for (const auto& ev : it->second.eventos)
                    tipos.push_back(ev.tipo);
        }
        const PassoRoteiro p = passo(tipos);
        Resposta resposta;
        // With Fechar the request is not processed at all: the batch is not stored. With
        // perderResposta it is processed and then goes unanswered, which leaves the server holding
        // what the client believes lost.
        if (p.tipo != TipoResposta::Fechar)
            resposta = responder(r, p);
        // What the fake says in the authority's own forms must be what their schemas allow;
        // the error pages and garbage a step asks for are no such form.
        if (p.tipo != TipoResposta::Fechar && p.tipo != TipoResposta::ErroHttp && p.tipo != TipoResposta::Lixo)
            conferirSchema(r.metodo + " " + r.caminho, resposta.corpo);
        const bool semResposta = p.tipo == TipoResposta::Fechar || p.perderResposta;
        // Zero in the log marks a request that got no answer.
        r.statusRespondido = semResposta ? 0 : resposta.status;
        {
            // The request ends here: its body goes to the log without a copy.
            std::lock_guard<std::mutex> lock(mutex);
            // Logged before the answer is sent, so a test that has received the answer finds its
            // request in requisicoes().
            recebidas.push_back(std::move(r));
        }
        // Called without the mutex, so the function may use the public methods, such as setting a
        // new script, without blocking itself.
        if (p.antesDeResponder)
            p.antesDeResponder();
        // Sleeps in slices of 10 ms so that stopping cuts the wait short. The delay is rounded up:
        // 25 ms becomes three slices.
        for (int esperado = 0; esperado < p.atrasoMs && !parar; esperado += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (semResposta || parar)
            return Desfecho::Abandonar;
        std::string texto;
        texto.reserve(resposta.corpo.size() + 160);
        juntar(texto, "HTTP/1.1 ", std::to_string(resposta.status), " Resposta\r\nContent-Type: ", resposta.tipo,
               "; charset=utf-8\r\nContent-Length: ", std::to_string(resposta.corpo.size()),
               manter ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n", resposta.corpo);
        // A write that was cut off or timed out counts as failed, and atender then ends the
        // connection instead of waiting for another request.
        return SSL_write(ssl, texto.data(), static_cast<int>(texto.size())) == static_cast<int>(texto.size())
            ? Desfecho::Respondida
            : Desfecho::Falhou;
    }

    void laco()
    {
        // A limit on the thread's life, so a test that hangs does not keep the server going for
        // ever. It is looked at between connections.
        const auto fim = Relogio::now() + std::chrono::seconds(opcoes.vidaMaximaSegundos);
        while (!parar && Relogio::now() < fim) {
            pollfd pfd{escuta, POLLIN, 0};
            // Wakes every 50 ms to look at `parar` and the time limit; a timeout and an error are
            // both treated as no client.
            if (poll(&pfd, 1, 50) <= 0)
                continue;
            const int cliente = accept(escuta, nullptr, nullptr);
            if (cliente < 0)
                continue;
            try {
                // Connections are numbered from 1, counting those whose handshake fails.
                atender(cliente, ++conexoes);
            } catch (...) {
                // a malformed request ends its own connection only
            }
            // atender has already freed its TLS object, which does not close the socket given by
            // SSL_set_fd, so the descriptor is closed here for normal and failed connections
            // alike.
            close(cliente);
        }
    }
};

FakeAuthority::FakeAuthority(OpcoesFake opcoes) : d(std::make_unique<Impl>())
{
    d->opcoes = std::move(opcoes);
    std::signal(SIGPIPE, SIG_IGN); // a client that gave up must not end the test program
    // Done before the thread starts, because the server thread uses the XML security library as
    // soon as a signed event arrives.
    dfe::detail::ensureXmlSecurityStarted();

    d->ctx.reset(SSL_CTX_new(TLS_server_method()));
    // TLS 1.2 is the lowest version accepted; with somenteTls12 it is the highest as well.
    SSL_CTX_set_min_proto_version(d->ctx.get(), TLS1_2_VERSION);
    if (d->opcoes.somenteTls12)
        SSL_CTX_set_max_proto_version(d->ctx.get(), TLS1_2_VERSION);
    // These calls return 1 on success. The CA file serves two purposes: client certificates are
    // checked against it here, and event signatures in verificarEvento.
    if (SSL_CTX_use_certificate_file(d->ctx.get(), d->opcoes.certServidor.c_str(), SSL_FILETYPE_PEM) != 1
        || SSL_CTX_use_PrivateKey_file(d->ctx.get(), d->opcoes.chaveServidor.c_str(), SSL_FILETYPE_PEM) != 1
        || SSL_CTX_load_verify_locations(d->ctx.get(), d->opcoes.caClientes.c_str(), nullptr) != 1)
        throw std::runtime_error("FakeAuthority: certificados do servidor");
    // Without a context name no session of a verified client could be resumed.
    static const unsigned char contextoSessao[] = "kavro-fake-authority";
    // The terminating zero is left out. The 20 bytes stay within OpenSSL's limit of 32 for this
    // name.
    SSL_CTX_set_session_id_context(d->ctx.get(), contextoSessao, sizeof contextoSessao - 1);
    // SSL_VERIFY_PEER alone would let a client without a certificate go on; the second flag makes
    // that handshake fail.
    SSL_CTX_set_verify(d->ctx.get(),
                       d->opcoes.exigirCertificadoCliente ? SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT
                                                          : SSL_VERIFY_NONE,
                       nullptr);

    d->escuta = socket(AF_INET, SOCK_STREAM, 0);
    int um = 1;
    setsockopt(d->escuta, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, so several fakes can run side by side. getsockname
    // below reads which it was, after bind.
    endereco.sin_port = 0;
    if (bind(d->escuta, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 || listen(d->escuta, 8) != 0)
        throw std::runtime_error("FakeAuthority: porta");
    socklen_t tam = sizeof endereco;
    getsockname(d->escuta, reinterpret_cast<sockaddr*>(&endereco), &tam);
    d->porta = ntohs(endereco.sin_port);
    // Started last, since laco uses the socket, the options and the TLS context as soon as it
    // runs.
    d->fio = std::thread([this] { d->laco(); });
}

FakeAuthority::~FakeAuthority()
{
    // The order matters: ask the thread to stop, wait for it, and close the listening socket
    // afterwards. Closed earlier, the thread could still poll a descriptor that no longer belongs
    // to it.
    d->parar = true;
    if (d->fio.joinable())
        d->fio.join();
    if (d->escuta >= 0)
        close(d->escuta);
}

int FakeAuthority::porta() const { return d->porta; }
std::string FakeAuthority::base() const { return "https://127.0.0.1:" + std::to_string(d->porta); }

void FakeAuthority::roteiro(std::vector<PassoRoteiro> passos)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->passos = std::move(passos);
    // A new script starts at its first step, however far the old one had come. What was received
    // before is kept.
    d->proximoPasso = 0;
}

std::vector<RequisicaoRecebida> FakeAuthority::requisicoes() const
{
    // Returns a copy made under the lock, because the server thread may be adding to the log at
    // the same time.
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->recebidas;
}

int FakeAuthority::falhasTls() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->falhasTls;
}

std::vector<std::string> FakeAuthority::respostasForaDoSchema() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->foraDoSchema;
}

// Takes no lock here, as the validator locks itself.
std::string FakeAuthority::errosDeSchema(const std::string& resposta) const { return d->validador.erros(resposta); }

std::string FakeAuthority::ultimoProtocolo() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->ultimoProtocolo;
}

std::vector<EventoAceito> FakeAuthority::aceitos() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->aceitos;
}

// Adds an event as if accepted earlier. It blocks a second original of its declaration and shows
// up in receipt queries, but its Id is not registered, so an event sent with that Id is not
// refused as a repeat.
void FakeAuthority::guardarAceito(EventoAceito evento)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->aceitos.push_back(std::move(evento));
}

// Forgets what was received, while the script, the request log and the counter stay. Protocols
// given before this call are answered with 404 afterwards.
void FakeAuthority::esquecerRecebidos()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->ids.clear();
    d->aceitos.clear();
    d->excluidos.clear();
    d->lotes.clear();
}

// Applies to batches received from now on; refusals already stored keep their old text. If both
// flags are set, the plain text wins, as restLote tests it first.
void FakeAuthority::recusaDeIdRecebido(std::string codigo, std::string texto, bool naRecepcao, bool emTexto)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->codigoIdRecebido = std::move(codigo);
    d->textoIdRecebido = std::move(texto);
    d->recusarIdNaRecepcao = naRecepcao;
    d->recusarIdEmTexto = emTexto;
}

// With false the refusal leaves out the earlier receipt, so a client has to find it by another
// query.
void FakeAuthority::reciboNaRecusaDeId(bool nomear)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->nomearRecibo = nomear;
}

std::string FakeAuthority::gravarTabelaServicos(const std::string& pasta, const std::string& semSecao) const
{
    std::filesystem::create_directories(pasta);
    const std::string arquivo = pasta + "/servicos-fake.ini";
    // Binary mode writes the "\r\n" line ends as they are on each platform.
    std::ofstream f(arquivo, std::ios::binary);
    f << ";;;;;;;;;;;;;; ENDERECOS DO Reinf (servidor de teste) ;;;;;;;;;;;;;;;;\r\n";
    for (const std::string& secao : {std::string("Reinf_H"), std::string("Reinf_P")}) {
        // Leaving one section out lets a test see how a client deals with a missing environment:
        // "Reinf_H" as the argument leaves "Reinf_P" alone in the file.
        if (secao == semSecao)
            continue;
        const std::string b = base();
        // The 1.x entries lead to the SOAP routes and the 2.10 entries to the REST ones. The query
        // entry stops at "/consulta", under which responder has the routes for batches and
        // receipts, so the rest of the path must come from the client.
        f << "[" << secao << "]\r\n"
          << "EnviarLoteEventos_1.30=" << b << "/RecepcaoLoteReinf.svc\r\n"
          << "ConsultarLoteEventos_1.30=" << b << "/ConsultasReinf.svc\r\n"
          << "EnviarLoteEventos_1.32=" << b << "/WsREINF/RecepcaoLoteReinf.svc\r\n"
          << "ConsultarLoteEventos_1.32=" << b << "/WsREINF/ConsultasReinf.svc\r\n"
          << "EnviarLoteEventos_1.40=" << b << "/WsREINF/RecepcaoLoteReinf.svc\r\n"
          << "ConsultarLoteEventos_1.40=" << b << "/WsREINFConsultas/ConsultasReinf.svc\r\n"
          << "EnviarLoteEventos_2.10=" << b << "/recepcao/lotes\r\n"
          << "ConsultarLoteEventos_2.10=" << b << "/consulta\r\n\r\n";
    }
    return arquivo;
}

} // namespace testsupport
