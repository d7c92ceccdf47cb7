// Signing and schema validation of EFD-Reinf events through the certificate layer, beside the
// same work done with direct xmlsec1 and libxml2 calls in the same run. Goal: at most 1.3 times
// the direct calls.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <openssl/pkcs12.h>
#include <xmlsec/crypto.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include "bench/MedianReporter.h"
#include "platform/dfe/TDFeSSL.h"
#include "tests/support/AmostrasReinf.h"
#include "tests/support/TestPki.h"

namespace {

// Signs two sample events and validates each signed text against its schema, once through TDFeSSL
// and once with library calls. A single environment, built on first use, supplies both paths with
// the same certificate, key and samples. Its constructor also starts the XML libraries, so the
// direct functions depend on it having run. The benchmark argument picks the sample, and main
// pairs the two results by that argument.
const std::string kSchemas = std::string(KAVRO_BINARY_DIR) + "/host/Lib/Schemas/Reinf/";

// One sample: elemento names the element whose id the signature refers to, and schema is both the
// file path and the key into the compiled schemas.
struct Caso {
    const char* nome;
    std::string xml;
    std::string elemento;
    std::string schema;
};

// cert is initialised from pki, so pki must stay declared before it. chave and certificado hold
// one reference each for the whole run, and the signing code takes extra ones.
struct Ambiente {
    testsupport::TestPki pki;
    testsupport::CertificadoEmitido cert;
    dfe::TDFeSSL ssl;
    EVP_PKEY* chave = nullptr;
    X509* certificado = nullptr;
    std::map<std::string, xmlSchemaPtr> schemas;
    Caso casos[2];

    Ambiente()
        : cert(pki.emitir({})), casos{{"R1000", testsupport::amostraR1000(), "evtInfoContri",
                                       kSchemas + "evtInfoContribuinte-v2_01_02.xsd"},
                                      {"R2010x100", testsupport::amostraR2010(100), "evtServTom",
                                       kSchemas + "evtTomadorServicos-v2_01_02.xsd"}}
    {
        // The file and its password have to be set before the certificate is loaded.
        ssl.SetArquivoPFX(cert.pfx);
        ssl.SetSenha(cert.senha);
        ssl.CarregarCertificado(); // also starts libxml2 and xmlsec
        // The same PFX is opened again with OpenSSL, so that the direct path signs with the same
        // key.
        std::ifstream in(cert.pfx, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // d2i_PKCS12 advances the pointer it is given, so it gets a separate variable.
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size()));
        // The key and certificate returned here belong to the caller and outlive p12. The null
        // last argument leaves out additional certificates.
        PKCS12_parse(p12, cert.senha.c_str(), &chave, &certificado, nullptr);
        PKCS12_free(p12);
        // Compiling the schemas here keeps that cost out of the direct timings. The parser context
        // can be freed at once because the compiled schema does not need it.
        for (const auto& c : casos) {
            xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(c.schema.c_str());
            schemas[c.schema] = xmlSchemaParse(parser);
            xmlSchemaFreeParserCtxt(parser);
        }
    }
};

Ambiente& ambiente()
{
    static Ambiente a;
    return a;
}

// ---- the direct calls -------------------------------------------------------------------------

xmlNodePtr procurar(xmlNodePtr no, const xmlChar* nome)
{
    // Depth-first search in document order through this node, its descendants and its following
    // siblings. It compares local names without regard to namespace and returns null when nothing
    // matches.
    for (; no; no = no->next) {
        if (no->type == XML_ELEMENT_NODE && xmlStrEqual(no->name, nome))
            return no;
        if (xmlNodePtr achado = procurar(no->children, nome))
            return achado;
    }
    return nullptr;
}

// Parses the text, appends a signature template to the root, fills it in with the shared key and
// returns the whole document as UTF-8. The element must exist and carry an id attribute.
std::string assinarDireto(const std::string& xml, const std::string& elemento)
{
    Ambiente& a = ambiente();
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    xmlNodePtr root = xmlDocGetRootElement(doc);
    xmlNodePtr evento = procurar(root, reinterpret_cast<const xmlChar*>(elemento.c_str()));
    xmlAttrPtr attr = xmlHasNsProp(evento, BAD_CAST "id", nullptr);
    xmlChar* id = xmlNodeListGetString(doc, attr->children, 1);
    // Without a DTD the parser does not know that this attribute is an ID. Registering it is what
    // lets the "#" reference below find the element.
    xmlAddID(nullptr, doc, id, attr);
    const std::string uri = "#" + std::string(reinterpret_cast<char*>(id));
    xmlFree(id);

    xmlNodePtr sig = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha256Id, nullptr);
    // The template must be in the tree before signing, because the reference is resolved within
    // its document.
    xmlAddChild(root, sig);
    xmlNodePtr ref =
        xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha256Id, nullptr, BAD_CAST uri.c_str(), nullptr);
    // Transforms run in the order they are added: the enveloped one leaves the signature out of
    // the digested nodes, then canonicalization turns the rest into bytes.
    xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId);
    xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId);
    xmlSecTmplX509DataAddCertificate(xmlSecTmplKeyInfoAddX509Data(xmlSecTmplSignatureEnsureKeyInfo(sig, nullptr)));

    xmlSecKeyPtr key = xmlSecKeyCreate();
    // The adopting call takes over one reference, which is released with the context. Without the
    // extra reference the shared key would be freed after the first signature.
    EVP_PKEY_up_ref(a.chave);
    xmlSecKeySetValue(key, xmlSecOpenSSLEvpKeyAdopt(a.chave));
    xmlSecKeyDataPtr x509 = xmlSecKeyDataCreate(xmlSecOpenSSLKeyDataX509Id);
    // The certificate is adopted twice, as the key's own and as a listed one, and each adoption
    // consumes a reference, hence two increments.
    X509_up_ref(a.certificado);
    xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, a.certificado);
    X509_up_ref(a.certificado);
    xmlSecOpenSSLKeyDataX509AdoptCert(x509, a.certificado);
    xmlSecKeyAdoptData(key, x509);

    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
    ctx->signKey = key;
    xmlSecDSigCtxSign(ctx, sig);
    // The context owns the key by now, and the key owns its X509 data, so this one call releases
    // all three.
    xmlSecDSigCtxDestroy(ctx);

    xmlChar* texto = nullptr;
    int tamanho = 0;
    // Dumped after signing, when the digest, signature value and certificate have been filled in.
    // The length is returned separately and the buffer belongs to the caller.
    xmlDocDumpMemoryEnc(doc, &texto, &tamanho, "UTF-8");
    std::string out(reinterpret_cast<char*>(texto), static_cast<size_t>(tamanho));
    xmlFree(texto);
    xmlFreeDoc(doc);
    return out;
}

// Parses the signed text anew, so the timing includes that step. The schema must be one of the
// paths compiled by the environment, since indexing the map with another would yield a null
// schema.
bool validarDireto(const std::string& xml, const std::string& schema)
{
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    xmlSchemaValidCtxtPtr valid = xmlSchemaNewValidCtxt(ambiente().schemas[schema]);
    // Zero means valid; a positive value is a validation error and a negative one an internal
    // failure.
    const bool ok = xmlSchemaValidateDoc(valid, doc) == 0;
    xmlSchemaFreeValidCtxt(valid);
    xmlFreeDoc(doc);
    return ok;
}

// ---- benchmarks -------------------------------------------------------------------------------

void BM_AssinarValidar_Nosso(benchmark::State& state)
{
    Ambiente& a = ambiente();
    // The argument indexes casos directly, so the registrations may pass only 0 or 1.
    const Caso& c = a.casos[state.range(0)];
    // main reads this label back to title the ratio line.
    state.SetLabel(c.nome);
    std::string mensagem;
    for (auto _ : state) {
        const std::string assinado = a.ssl.Assinar(c.xml, c.elemento);
        if (!a.ssl.Validar(assinado, c.schema, mensagem))
            state.SkipWithError(mensagem.c_str());
        benchmark::DoNotOptimize(assinado.data());
    }
}

// Mirrors the other benchmark step by step, with the same sample and the same order, so that the
// two medians can be compared.
void BM_AssinarValidar_Direto(benchmark::State& state)
{
    Ambiente& a = ambiente();
    const Caso& c = a.casos[state.range(0)];
    state.SetLabel(c.nome);
    for (auto _ : state) {
        const std::string assinado = assinarDireto(c.xml, c.elemento);
        if (!validarDireto(assinado, c.schema))
            state.SkipWithError("direct validation failed");
        benchmark::DoNotOptimize(assinado.data());
    }
}

BENCHMARK(BM_AssinarValidar_Nosso)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AssinarValidar_Direto)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each event's pair of runs, by its argument: ours over the direct calls.
    std::printf("\nsign + validate, ours / direct xmlsec1+libxml2, medians:\n");
    // The library appends the argument to the function name, so sample 1 is reported as
    // BM_AssinarValidar_Nosso/1.
    for (const char* argument : {"/0", "/1"}) {
        const std::string ours = std::string("BM_AssinarValidar_Nosso") + argument;
        reporter.printRatio("  " + reporter.label(ours), ours, std::string("BM_AssinarValidar_Direto") + argument, 1.3,
                            "ours", "direct");
    }
    benchmark::Shutdown();
    return 0;
}
