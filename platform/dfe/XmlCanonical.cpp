// Inclusive canonical XML 1.0 written straight from the tree, for the node sets a signature
// digests. libxml2's canonicalizer asks a visibility callback about every node, namespace and
// attribute of the whole document and walks all ancestors for each element's namespaces; for a
// plain subtree the answers are known, so this writer keeps the namespaces in scope on a stack
// instead and never looks outside the subtree but for its context.
#include "platform/dfe/XmlCanonical_p.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

#include <libxml/uri.h>

namespace dfe::detail {

namespace {

const xmlChar kXmlPrefix[] = "xml";
const xmlChar kXmlnsPrefix[] = "xmlns";

bool isXmlNamespace(const xmlNs* ns)
{
    return ns && ns->prefix && xmlStrEqual(ns->prefix, kXmlPrefix) && xmlStrEqual(ns->href, XML_XML_NAMESPACE);
}

// Canonical XML refuses relative namespace URIs; a prefix bound to nothing or a misused reserved
// prefix is left to libxml2 as well.
bool supportedDeclaration(const xmlNs* ns)
{
    if (ns->type != XML_NAMESPACE_DECL || !ns->href)
        return false;
    if (ns->prefix) {
        if (!*ns->prefix || !*ns->href || xmlStrEqual(ns->prefix, kXmlnsPrefix))
            return false;
        if (xmlStrEqual(ns->prefix, kXmlPrefix))
            return xmlStrEqual(ns->href, XML_XML_NAMESPACE);
    }
    if (!*ns->href)
        return true;
    xmlURIPtr uri = xmlParseURI(reinterpret_cast<const char*>(ns->href));
    const bool absolute = uri && uri->scheme && *uri->scheme;
    xmlFreeURI(uri);
    return absolute;
}

bool supportedAttribute(const xmlAttr* attr)
{
    if (attr->type != XML_ATTRIBUTE_NODE || (attr->ns && !attr->ns->prefix))
        return false;
    for (const xmlNode* c = attr->children; c; c = c->next)
        if (c->type != XML_TEXT_NODE)
            return false;
    return true;
}

// The next node of the document in document order.
const xmlNode* following(const xmlNode* node)
{
    if (node->type == XML_ELEMENT_NODE && node->children)
        return node->children;
    for (; node && node->type != XML_DOCUMENT_NODE; node = node->parent)
        if (node->next)
            return node->next;
    return nullptr;
}

// Attribute order of canonical XML: attributes without a namespace first, then by namespace URI
// and local name (libxml2's comparison, kept as it is).
int compareAttributes(const xmlAttr* a, const xmlAttr* b)
{
    if (a == b)
        return 0;
    if (a->ns == b->ns)
        return xmlStrcmp(a->name, b->name);
    if (!a->ns)
        return -1;
    if (!b->ns)
        return 1;
    const int byUri = xmlStrcmp(a->ns->href, b->ns->href);
    return byUri != 0 ? byUri : xmlStrcmp(a->name, b->name);
}

// How canonical XML escapes text and attribute values.
constexpr EntityTable kTextEntities = entityTable({{'<', "&lt;"}, {'>', "&gt;"}, {'&', "&amp;"}, {'\r', "&#xD;"}});
constexpr EntityTable kAttributeEntities =
    entityTable({{'<', "&lt;"}, {'&', "&amp;"}, {'"', "&quot;"}, {'\t', "&#x9;"}, {'\n', "&#xA;"}, {'\r', "&#xD;"}});
constexpr EntityTable kInstructionEntities = entityTable({{'\r', "&#xD;"}});

class CanonicalWriter {
public:
    CanonicalWriter(const xmlNode* excluded, std::string& out) : m_excluded(excluded), m_out(out) {}

    void apex(const xmlNode* top)
    {
        // The declarations of the ancestors, outermost first, so the nearest one is found first
        // from the top of the stack.
        std::vector<const xmlNode*> ancestors;
        for (const xmlNode* p = top->parent; p && p->type == XML_ELEMENT_NODE; p = p->parent)
            ancestors.push_back(p);
        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
            pushDeclarations(*it);
        element(top, true);
    }

private:
    struct Binding {
        const xmlChar* prefix;
        const xmlChar* href;
    };

    void pushDeclarations(const xmlNode* e)
    {
        for (const xmlNs* ns = e->nsDef; ns; ns = ns->next)
            if (!isXmlNamespace(ns))
                m_scope.push_back({ns->prefix, ns->href});
    }

    // The URI bound to the prefix, null when none.
    const xmlChar* bound(const xmlChar* prefix) const
    {
        for (auto it = m_scope.rbegin(); it != m_scope.rend(); ++it)
            if (xmlStrEqual(it->prefix, prefix))
                return it->href;
        return nullptr;
    }

    void node(const xmlNode* n)
    {
        if (n == m_excluded)
            return;
        switch (n->type) {
        case XML_ELEMENT_NODE: element(n, false); break;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (n->content)
                escaped(n->content, kTextEntities);
            break;
        case XML_PI_NODE:
            m_out += "<?";
            append(n->name);
            if (n->content && *n->content) {
                m_out += ' ';
                escaped(n->content, kInstructionEntities);
            }
            m_out += "?>";
            break;
        default: break; // comments are left out
        }
    }

    void element(const xmlNode* e, bool isApex)
    {
        const std::size_t scopeMark = m_scope.size();
        m_out += '<';
        qualifiedName(e);
        namespaces(e, isApex);
        attributes(e, isApex);
        m_out += '>';
        for (const xmlNode* c = e->children; c; c = c->next)
            node(c);
        m_out += "</";
        qualifiedName(e);
        m_out += '>';
        m_scope.resize(scopeMark);
    }

    void qualifiedName(const xmlNode* e)
    {
        if (e->ns && e->ns->prefix && *e->ns->prefix) {
            append(e->ns->prefix);
            m_out += ':';
        }
        append(e->name);
    }

    // The apex carries every namespace in scope; below it only a declaration that changes what
    // its parent had in scope is written.
    void namespaces(const xmlNode* e, bool isApex)
    {
        m_rendered.clear();
        if (isApex) {
            pushDeclarations(e);
            for (auto it = m_scope.rbegin(); it != m_scope.rend(); ++it) {
                const bool shadowed = std::any_of(m_scope.rbegin(), it, [&](const Binding& nearer) {
                    return xmlStrEqual(nearer.prefix, it->prefix);
                });
                // An empty default namespace is no namespace at all.
                if (!shadowed && (it->prefix || *it->href))
                    m_rendered.push_back(*it);
            }
        } else {
            for (const xmlNs* ns = e->nsDef; ns; ns = ns->next) {
                if (isXmlNamespace(ns))
                    continue;
                const xmlChar* before = bound(ns->prefix);
                if (!ns->prefix && !before)
                    before = reinterpret_cast<const xmlChar*>("");
                if (!before || !xmlStrEqual(before, ns->href))
                    m_rendered.push_back({ns->prefix, ns->href});
            }
            pushDeclarations(e);
        }
        std::sort(m_rendered.begin(), m_rendered.end(),
                  [](const Binding& a, const Binding& b) { return xmlStrcmp(a.prefix, b.prefix) < 0; });
        for (const Binding& b : m_rendered) {
            if (b.prefix) {
                m_out += " xmlns:";
                append(b.prefix);
                m_out += '=';
            } else {
                m_out += " xmlns=";
            }
            quoted(b.href);
        }
    }

    // The apex also takes the nearest xml:* attributes of its ancestors that it lacks itself.
    void attributes(const xmlNode* e, bool isApex)
    {
        m_attributes.clear();
        for (const xmlAttr* a = e->properties; a; a = a->next)
            m_attributes.push_back(a);
        if (isApex) {
            for (const xmlNode* p = e->parent; p && p->type == XML_ELEMENT_NODE; p = p->parent)
                for (const xmlAttr* a = p->properties; a; a = a->next)
                    if (isXmlNamespace(a->ns)
                        && std::none_of(m_attributes.begin(), m_attributes.end(),
                                        [a](const xmlAttr* b) { return compareAttributes(a, b) == 0; }))
                        m_attributes.push_back(a);
        }
        if (m_attributes.size() > 1)
            std::sort(m_attributes.begin(), m_attributes.end(),
                      [](const xmlAttr* a, const xmlAttr* b) { return compareAttributes(a, b) < 0; });
        for (const xmlAttr* a : m_attributes) {
            m_out += ' ';
            if (a->ns && a->ns->prefix && *a->ns->prefix) {
                append(a->ns->prefix);
                m_out += ':';
            }
            append(a->name);
            m_out += "=\"";
            for (const xmlNode* c = a->children; c; c = c->next)
                if (c->content)
                    escaped(c->content, kAttributeEntities);
            m_out += '"';
        }
    }

    void append(const xmlChar* s) { m_out += reinterpret_cast<const char*>(s); }

    // Namespace URIs go out as they are: a URI that parses holds no quote to escape.
    void quoted(const xmlChar* href)
    {
        m_out += '"';
        append(href);
        m_out += '"';
    }

    void escaped(const xmlChar* text, const EntityTable& entities) { appendEscaped(m_out, text, entities); }

    const xmlNode* m_excluded;
    std::string& m_out;
    std::vector<Binding> m_scope; // declarations in scope, nearest last
    std::vector<Binding> m_rendered;
    std::vector<const xmlAttr*> m_attributes;
};

} // namespace

bool canonicalFormSupported(const xmlDoc* doc)
{
    if (!doc || doc->charset != XML_CHAR_ENCODING_UTF8)
        return false;
    for (const xmlNode* n = doc->children; n; n = following(n)) {
        switch (n->type) {
        case XML_ELEMENT_NODE:
            for (const xmlNs* ns = n->nsDef; ns; ns = ns->next)
                if (!supportedDeclaration(ns))
                    return false;
            for (const xmlAttr* a = n->properties; a; a = a->next)
                if (!supportedAttribute(a))
                    return false;
            break;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE: break;
        default: return false;
        }
    }
    return true;
}

void canonicalSubtree(const xmlNode* top, const xmlNode* excluded, std::string& out)
{
    if (!top || top == excluded || top->type != XML_ELEMENT_NODE)
        return;
    CanonicalWriter(excluded, out).apex(top);
}

} // namespace dfe::detail
