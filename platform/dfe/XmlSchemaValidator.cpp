// XML Schema validation with libxml2.
#include "platform/dfe/XmlSchemaValidator.h"

#include <filesystem>

#include <libxml/xmlerror.h>

#include "platform/dfe/Xmlsec_p.h"

namespace dfe {

using namespace detail;

struct XmlSchemaValidator::SchemaHolder {
    SchemaPtr schema;
};

namespace {

void collect(void* ctx, xmlErrorPtr error)
{
    if (!error || !error->message)
        return;
    std::string text = error->message;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    static_cast<ErrorCapture*>(ctx)->add(std::move(text));
}

} // namespace

XmlSchemaValidator::XmlSchemaValidator() = default;
XmlSchemaValidator::~XmlSchemaValidator() = default;

void XmlSchemaValidator::ClearCache() { m_cache.clear(); }

XmlSchemaValidator::Result XmlSchemaValidator::Validate(std::string_view xml, const std::string& schemaFile)
{
    ensureXmlSecurityStarted();
    ErrorCapture capture;

    auto cached = m_cache.find(schemaFile);
    if (cached == m_cache.end()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(schemaFile, ec))
            return {false, "Arquivo de schema não encontrado: " + schemaFile};
        SchemaParserPtr parser(xmlSchemaNewParserCtxt(schemaFile.c_str()));
        if (!parser)
            return {false, "Falha ao ler o schema: " + schemaFile};
        xmlSchemaSetParserStructuredErrors(parser.get(), collect, &capture);
        SchemaPtr schema(xmlSchemaParse(parser.get()));
        if (!schema) {
            std::string message = "Schema inválido: " + schemaFile;
            if (!capture.messages().empty())
                message += "\r\n" + capture.joined();
            return {false, message};
        }
        auto holder = std::make_unique<SchemaHolder>();
        holder->schema = std::move(schema);
        cached = m_cache.emplace(schemaFile, std::move(holder)).first;
    }

    std::string parseError;
    XmlDocPtr doc = parseXml(xml, parseError);
    if (!doc)
        return {false, parseError};

    capture.clear();
    SchemaValidPtr valid(xmlSchemaNewValidCtxt(cached->second->schema.get()));
    if (!valid)
        return {false, "Falha ao preparar a validação do schema: " + schemaFile};
    xmlSchemaSetValidStructuredErrors(valid.get(), collect, &capture);
    const int rc = xmlSchemaValidateDoc(valid.get(), doc.get());
    if (rc == 0)
        return {true, {}};
    std::string message = capture.joined();
    if (message.empty())
        message = "Falha na validação do schema: " + schemaFile;
    return {false, message};
}

} // namespace dfe
