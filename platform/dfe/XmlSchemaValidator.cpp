// XML Schema validation with libxml2.
#include "platform/dfe/XmlSchemaValidator.h"

#include <filesystem>

#include <libxml/xmlerror.h>

#include "platform/dfe/Xmlsec_p.h"

namespace dfe {

using namespace detail;

// Checks XML against schema files, compiling each schema once and keeping it in a map keyed by
// path. Text goes through Validate, which parses it and hands the tree to ValidateDocument; a tree
// already in memory enters there directly. Both obtain the schema from compiled, and collect
// gathers libxml2's errors into the message of a failed Result.
struct XmlSchemaValidator::SchemaHolder {
    SchemaPtr schema;
};

namespace {

void collect(void* ctx, xmlErrorPtr error)
{
    if (!error || !error->message)
        return;
    std::string text = error->message;
    // libxml2 ends its messages with a line feed, which would double the CR LF that joined() puts
    // between them.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    static_cast<ErrorCapture*>(ctx)->add(std::move(text));
}

} // namespace

XmlSchemaValidator::XmlSchemaValidator() = default;
XmlSchemaValidator::~XmlSchemaValidator() = default;

void XmlSchemaValidator::ClearCache() { m_cache.clear(); }

XmlSchemaValidator::SchemaHolder* XmlSchemaValidator::compiled(const std::string& schemaFile, Result& failure)
{
    // A hit never looks at the disk, so an edited schema takes effect only after ClearCache.
    // Failures are not stored and are retried on the next call.
    if (const auto cached = m_cache.find(schemaFile); cached != m_cache.end())
        return cached->second.get();
    std::error_code ec;
    // The error_code overload turns a file system error into false instead of an exception.
    if (!std::filesystem::is_regular_file(schemaFile, ec)) {
        failure = {false, "Arquivo de schema não encontrado: " + schemaFile};
        return nullptr;
    }
    ErrorCapture capture;
    SchemaParserPtr parser(xmlSchemaNewParserCtxt(schemaFile.c_str()));
    if (!parser) {
        failure = {false, "Falha ao ler o schema: " + schemaFile};
        return nullptr;
    }
    xmlSchemaSetParserStructuredErrors(parser.get(), collect, &capture);
    SchemaPtr schema(xmlSchemaParse(parser.get()));
    if (!schema) {
        failure = {false, "Schema inválido: " + schemaFile};
        if (!capture.messages().empty())
            failure.message += "\r\n" + capture.joined();
        return nullptr;
    }
    auto holder = std::make_unique<SchemaHolder>();
    holder->schema = std::move(schema);
    return m_cache.emplace(schemaFile, std::move(holder)).first->second.get();
}

XmlSchemaValidator::Result XmlSchemaValidator::Validate(std::string_view xml, const std::string& schemaFile)
{
    ensureXmlSecurityStarted();
    Result failure;
    // Compiling first reports a schema failure before any document error; ValidateDocument then
    // finds the schema in the cache.
    if (!compiled(schemaFile, failure))
        return failure;
    std::string parseError;
    XmlDocPtr doc = parseXml(xml, parseError);
    if (!doc)
        return {false, parseError};
    return ValidateDocument(doc.get(), schemaFile);
}

XmlSchemaValidator::Result XmlSchemaValidator::ValidateDocument(xmlDoc* doc, const std::string& schemaFile)
{
    ensureXmlSecurityStarted();
    Result failure;
    SchemaHolder* holder = compiled(schemaFile, failure);
    if (!holder)
        return failure;
    // Declared before the context so that it outlives the handler pointing to it.
    ErrorCapture capture;
    SchemaValidPtr valid(xmlSchemaNewValidCtxt(holder->schema.get()));
    if (!valid)
        return {false, "Falha ao preparar a validação do schema: " + schemaFile};
    xmlSchemaSetValidStructuredErrors(valid.get(), collect, &capture);
    const int rc = xmlSchemaValidateDoc(valid.get(), doc);
    // A positive code means an invalid document and -1 an internal error; both fail.
    if (rc == 0)
        return {true, {}};
    std::string message = capture.joined();
    if (message.empty())
        message = "Falha na validação do schema: " + schemaFile;
    return {false, message};
}

} // namespace dfe
