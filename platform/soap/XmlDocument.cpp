/*
 * Turns text into a reference-counted libxml2 tree and back: parse() rejects unusable input and
 * passes the tree to adopt(), whose deleter frees it, while xml() serializes only the root
 * element.
 */
#include "platform/soap/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "platform/soap/SoapError.h"

namespace soap {

XmlDocument XmlDocument::parse(const std::string& xml)
{
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        throw Error("Documento XML inválido");
    // A DOCTYPE in the text sets intSubset; no XmlDocument owns the tree yet, so it has to be
    // freed before the throw.
    if (doc->intSubset) {
        xmlFreeDoc(doc);
        throw Error("Documento XML com DTD recusado");
    }
    return adopt(doc);
}

XmlDocument XmlDocument::adopt(_xmlDoc* doc)
{
    XmlDocument d;
    d.m_doc.reset(doc, [](xmlDocPtr p) { xmlFreeDoc(p); });
    return d;
}

std::string XmlDocument::xml() const
{
    if (!m_doc)
        return {};
    xmlNodePtr root = xmlDocGetRootElement(m_doc.get());
    if (!root)
        return {};
    xmlBufferPtr buf = xmlBufferCreate();
    xmlNodeDump(buf, m_doc.get(), root, 0, 0);
    std::string out(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                    static_cast<std::size_t>(xmlBufferLength(buf)));
    xmlBufferFree(buf);
    return out;
}

} // namespace soap
