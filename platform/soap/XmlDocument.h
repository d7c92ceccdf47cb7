#pragma once
// A counted XML document (the schema element some answers carry): shared, released with its
// last holder, never freed as an object member.
#include <memory>
#include <string>

struct _xmlDoc;

namespace soap {

class XmlDocument {
public:
    XmlDocument() = default;
    /// Parses a document (no network, no DTD, no entities); throws soap::Error when it is not XML.
    static XmlDocument parse(const std::string& xml);
    /// Takes over a libxml2 document.
    static XmlDocument adopt(_xmlDoc* doc);

    bool isNull() const { return !m_doc; }
    /// The borrowed libxml2 document (null when empty).
    _xmlDoc* doc() const { return m_doc.get(); }
    /// The document's text, UTF-8, without declaration.
    std::string xml() const;
    long useCount() const { return m_doc.use_count(); }

    friend bool operator==(const XmlDocument& a, const XmlDocument& b) { return a.xml() == b.xml(); }

private:
    std::shared_ptr<_xmlDoc> m_doc;
};

} // namespace soap
