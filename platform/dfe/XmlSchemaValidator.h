// XML Schema validation with libxml2, compiled schemas kept by file path.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct _xmlDoc;

namespace dfe {

/// Validates documents against schema files. The schema is read from its path, so its relative
/// imports (xmldsig-core-schema.xsd beside the event schemas) resolve next to it; only local
/// files are ever read. Compiled schemas are kept for the life of the object. Not thread-safe.
class XmlSchemaValidator {
public:
    XmlSchemaValidator();
    ~XmlSchemaValidator();
    XmlSchemaValidator(const XmlSchemaValidator&) = delete;
    XmlSchemaValidator& operator=(const XmlSchemaValidator&) = delete;

    struct Result {
        bool ok = false;
        /// The validator's messages joined by CR LF (empty when valid).
        std::string message;
    };

    /// Never throws for a bad document or schema: a missing or broken schema file, a document
    /// that does not parse (or carries a DTD) and a schema violation are all failures with
    /// their message.
    Result Validate(std::string_view xml, const std::string& schemaFile);
    /// The same for a document already in memory (the signed tree before it is written out).
    Result ValidateDocument(_xmlDoc* doc, const std::string& schemaFile);

    /// Forgets the compiled schemas (a schema file changed on disk).
    void ClearCache();

private:
    struct SchemaHolder;
    /// The compiled schema of the file, read on first use; null with `failure` filled when the
    /// file is missing or not a schema.
    SchemaHolder* compiled(const std::string& schemaFile, Result& failure);
    std::map<std::string, std::unique_ptr<SchemaHolder>> m_cache;
};

} // namespace dfe
