// The message writer: builds the envelope as a libxml2 tree and saves it in the interface's
// encoding (characters outside ISO-8859-1 become character references there).
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include <libxml/xmlsave.h>

#include "platform/soap/Message_p.h"
#include "platform/soap/SoapError.h"
#include "platform/soap/SoapMessage.h"
#include "platform/soap/TXSDateTime.h"
#include "platform/soap/TXSDecimal.h"
#include "platform/soap/Variant.h"
#include "platform/soap/XmlDocument.h"

namespace soap {

namespace detail {

// Only kinds with a built-in XML type have an entry here. Other kinds, such as Object, List or
// Enum, give nullptr and need their own TypeInfo.
const ScalarInfo* scalarOf(Kind kind)
{
    switch (kind) {
    case Kind::String: return &xs::string;
    case Kind::Int: return &xs::int_;
    case Kind::Short: return &xs::short_;
    case Kind::UnsignedByte: return &xs::unsignedByte;
    case Kind::Long: return &xs::long_;
    case Kind::Double: return &xs::double_;
    case Kind::Boolean: return &xs::boolean;
    case Kind::Variant: return &xs::anyType;
    case Kind::DateTime: return &xs::dateTime;
    case Kind::Decimal: return &xs::decimal;
    case Kind::Bytes: return &xs::base64Binary;
    default: return nullptr;
    }
}

// An explicit TypeInfo wins over the kind. With a null type the kind must be one that scalarOf
// knows, because its result is dereferenced without a test.
const TypeRegistration& typeRegistration(Kind kind, const TypeInfo* type)
{
    if (type)
        return RemClassRegistry().require(*type);
    return RemClassRegistry().require(scalarOf(kind)->head);
}

// Joins what the operation declares with what the interface registered for the parameter. Of the
// operation's own marks only the secret bit is taken; registered marks are then added with OR, so
// a registration can add a mark but not clear the secret one.
PartInfo paramPart(const InterfaceRegistration& iface, const OperationInfo& op, int index)
{
    const ParamInfo& p = op.params[index];
    PartInfo part{p.name, p.kind, p.type, p.marks & mark::secret, {}, {}};
    if (const MethodRegistration* m = iface.method(op.name))
        if (const ParamRegistration* r = m->param(p.name)) {
            part.marks |= r->marks;
            part.contentNamespace = r->nameSpace;
            part.itemName = r->arrayItemName;
        }
    return part;
}

// A registered return name wins. Otherwise document style derives it from the operation, so an
// operation Foo gives "FooResult", and RPC style uses "return".
std::string returnName(const InterfaceRegistration& iface, const OperationInfo& op)
{
    if (const MethodRegistration* m = iface.method(op.name); m && !m->returnName.empty())
        return m->returnName;
    return iface.document ? std::string(op.name) + "Result" : "return";
}

// The name stays null because callers pass the result of returnName separately. Return options can
// be registered on the method or as a parameter entry under the return name, and the marks of both
// are combined.
PartInfo resultPart(const InterfaceRegistration& iface, const OperationInfo& op)
{
    PartInfo part{nullptr, op.resultKind, op.resultType, 0, {}, {}};
    if (const MethodRegistration* m = iface.method(op.name)) {
        part.marks = m->returnMarks;
        if (const ParamRegistration* r = m->param(returnName(iface, op))) {
            part.marks |= r->marks;
            part.contentNamespace = r->nameSpace;
            part.itemName = r->arrayItemName;
        }
    }
    return part;
}

} // namespace detail

namespace {

using namespace detail;

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// Uses the shortest digits that read back as the same double, independent of locale. For example
// 0.1 gives "0.1" and 1e22 gives "1e+22", which leaves as "1E+22".
std::string formatDouble(double v)
{
    // NaN and the infinities are handled first because XML Schema spells them NaN, INF and -INF,
    // while to_chars would give "nan" and "inf".
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v < 0 ? "-INF" : "INF";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    if (auto e = s.find('e'); e != std::string::npos)
        s[e] = 'E';
    return s;
}

// The 32-byte buffer is ample: a 64-bit integer needs at most 20 characters with its sign. That is
// why the error code of to_chars is not looked at.
template <class T> std::string formatInt(T v)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Refuses what XML 1.0 cannot carry: bad UTF-8, C0 controls other than tab, LF and CR, U+FFFE/F.
void checkText(const std::string& text, const char* element)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        std::size_t len = 1;
        unsigned cp = c;
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                throw Error(std::string("Caractere que o XML não aceita no elemento ") + element);
        } else {
            // Each case keeps the payload bits of the lead byte. A stray continuation byte (0x80
            // to 0xBF) and the leads 0xC0 and 0xC1 match none of the cases and are refused.
            if (c >= 0xF0 && c <= 0xF4)
                len = 4, cp = c & 0x07;
            else if (c >= 0xE0)
                len = 3, cp = c & 0x0F;
            else if (c >= 0xC2 && c < 0xE0)
                len = 2, cp = c & 0x1F;
            else
                throw Error(std::string("Texto que não é UTF-8 no elemento ") + element);
            // Must come before the continuation loop, which would otherwise read past the end when
            // the text stops in the middle of a character.
            if (i + len > n)
                throw Error(std::string("Texto que não é UTF-8 no elemento ") + element);
            for (std::size_t k = 1; k < len; ++k) {
                if ((p[i + k] & 0xC0) != 0x80)
                    throw Error(std::string("Texto que não é UTF-8 no elemento ") + element);
                // Each continuation byte adds six bits. For E2 82 AC, cp goes from 0x02 to 0x82
                // and then to 0x20AC, the euro sign.
                cp = (cp << 6) | (p[i + k] & 0x3F);
            }
            // Two-byte forms need no test here because the leads that could make them overlong
            // were refused above. E0 80 80 decodes to 0 and is caught as a three-byte overlong.
            const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
            // Surrogates and values past the Unicode range can appear in well-shaped sequences: ED
            // A0 80 gives 0xD800 and F4 90 80 80 gives 0x110000.
            if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                throw Error(std::string("Texto que não é UTF-8 no elemento ") + element);
            if (cp == 0xFFFE || cp == 0xFFFF)
                throw Error(std::string("Caractere que o XML não aceita no elemento ") + element);
        }
        i += len;
    }
}

// Builds one message in one tree. envelope() or standalone() has to run first, since the other
// methods use the root and the namespaces these set up; save() comes last. Nodes handed out belong
// to the Writer's document and must not be used after the Writer is gone. A Writer that has thrown
// should be dropped, as its tree is half built and its depth count is not wound back.
class Writer {
public:
    Writer(bool rpc, const WriteOptions& options) : m_rpc(rpc), m_options(options) { m_doc.reset(xmlNewDoc(X("1.0"))); }

    xmlDocPtr doc() const { return m_doc.get(); }

    xmlNodePtr envelope()
    {
        // The root starts without a namespace because a declaration needs an existing node to hang
        // on. Only after declare() can the envelope namespace be assigned to the root itself.
        m_root = xmlNewDocNode(m_doc.get(), nullptr, X("Envelope"), nullptr);
        xmlDocSetRootElement(m_doc.get(), m_root);
        m_env = declare(envelopeNamespace, "SOAP-ENV");
        xmlSetNs(m_root, m_env);
        m_xsd = declare(xsdNamespace, "xsd");
        m_xsi = declare(xsiNamespace, "xsi");
        // Outside RPC style m_enc stays null until a variant array needs it, so document messages
        // do not carry an unused declaration.
        if (m_rpc)
            m_enc = declare(encodingNamespace, "SOAP-ENC");
        return m_root;
    }

    /// A standalone element (writeObject): its namespace declared on it.
    xmlNodePtr standalone(const char* name, const std::string& nameSpace)
    {
        // Unlike envelope(), this leaves m_env and m_enc null, so envNs() has nothing to offer for
        // a standalone element.
        m_root = xmlNewDocNode(m_doc.get(), nullptr, X(name), nullptr);
        xmlDocSetRootElement(m_doc.get(), m_root);
        m_xsi = declare(xsiNamespace, "xsi");
        m_xsd = declare(xsdNamespace, "xsd");
        xmlSetNs(m_root, ns(nameSpace));
        return m_root;
    }

    xmlNsPtr envNs() const { return m_env; }
    xmlNsPtr encNs() const { return m_enc; }

    // Gives one declaration per URI for the whole message, reusing those made by envelope() or
    // standalone(). An empty URI means no namespace and returns null, so callers that read the
    // prefix must not pass one.
    xmlNsPtr ns(const std::string& uri)
    {
        if (uri.empty())
            return nullptr;
        for (const auto& [u, p] : m_namespaces)
            if (u == uri)
                return p;
        // The counter moves only when a new URI turns up, so the generated prefixes run ns1, ns2
        // and so on in order of first use.
        const std::string prefix = "ns" + std::to_string(++m_next);
        return declare(uri.c_str(), prefix.c_str());
    }

    xmlNodePtr child(xmlNodePtr parent, const char* name, xmlNsPtr ns)
    {
        // Not xmlNewChild: it gives a child without namespace its parent's.
        return xmlAddChild(parent, xmlNewDocNode(m_doc.get(), ns, X(name), nullptr));
    }

    // The value is added as raw text, so characters such as & and < are escaped when the tree is
    // saved and must not be escaped beforehand. The element name serves only the error message.
    void text(xmlNodePtr node, const std::string& value, const char* element)
    {
        checkText(value, element);
        xmlNodeAddContentLen(node, X(value.c_str()), static_cast<int>(value.size()));
    }

    void nil(xmlNodePtr node) { xmlSetNsProp(node, m_xsi, X("nil"), X("true")); }

    // The type name is a prefixed name inside an attribute value, where libxml2 does not track
    // prefixes. It holds because the prefix is declared on the root and so is in scope at every
    // node. The namespace must not be empty, since ns() would then return null and the prefix is
    // read from it.
    void xsiType(xmlNodePtr node, const std::string& nameSpace, const std::string& name)
    {
        xmlNsPtr p = nameSpace == xsdNamespace ? m_xsd : ns(nameSpace);
        const std::string qname = std::string(reinterpret_cast<const char*>(p->prefix)) + ":" + name;
        xmlSetNsProp(node, m_xsi, X("type"), X(qname.c_str()));
    }

    void typeOf(xmlNodePtr node, Kind kind, const TypeInfo* type)
    {
        const TypeRegistration& r = typeRegistration(kind, type);
        xsiType(node, r.nameSpace, r.xmlName);
    }

    /// Writes one element (or, for an inline list, its items) for a value held in member form.
    void value(xmlNodePtr parent, const char* name, xmlNsPtr elementNs, Kind kind, const TypeInfo* type, Marks marks,
               const void* storage, const std::string& itemName, const std::string& contentNs)
    {
        if (kind == Kind::Object) {
            // A member holds its object in an ObjectSlot, while object() takes the bare pointer.
            // List items and top-level parts already have that pointer and call object() directly.
            object(parent, name, elementNs, static_cast<const ObjectSlot*>(storage)->object.get(), type, marks);
            return;
        }
        if (kind == Kind::List) {
            list(parent, name, elementNs, type, marks, storage, itemName, contentNs);
            return;
        }
        if (kind == Kind::Document) {
            const auto& d = *static_cast<const XmlDocument*>(storage);
            // A null document and one without a root element are treated alike: both end as a nil
            // element under the given name.
            xmlNodePtr root = d.isNull() ? nullptr : xmlDocGetRootElement(d.doc());
            // With the reference mark the document's root takes the place of the named element, so
            // name and namespace are not used. Without it the root is nested inside that element.
            if (root && (marks & mark::reference)) {
                // The source document keeps ownership of its nodes, so a deep copy made for this
                // document is attached instead of the node itself.
                xmlAddChild(parent, xmlDocCopyNode(root, m_doc.get(), 1));
            } else {
                xmlNodePtr node = child(parent, name, elementNs);
                if (root)
                    xmlAddChild(node, xmlDocCopyNode(root, m_doc.get(), 1));
                else
                    nil(node);
            }
            return;
        }
        xmlNodePtr node = child(parent, name, elementNs);
        scalar(node, name, kind, type, marks, storage);
    }

    void scalar(xmlNodePtr node, const char* name, Kind kind, const TypeInfo* type, Marks marks, const void* storage)
    {
        // A variant is left out because its type depends on the value it holds; variant() writes
        // the xsi:type itself. Writing one here too would announce anyType first.
        if (m_rpc && kind != Kind::Variant)
            typeOf(node, kind, type);
        // Stands before the switch so that the value is not read at all. A masked date or decimal
        // member therefore shows the mask even when it is null.
        if ((marks & mark::secret) && m_options.maskSecrets) {
            xmlNodeAddContent(node, X("****"));
            return;
        }
        switch (kind) {
        case Kind::String: text(node, *static_cast<const std::string*>(storage), name); break;
        case Kind::Int: text(node, formatInt(*static_cast<const std::int32_t*>(storage)), name); break;
        case Kind::Short: text(node, formatInt(*static_cast<const std::int16_t*>(storage)), name); break;
        case Kind::UnsignedByte:
            text(node, formatInt(unsigned(*static_cast<const std::uint8_t*>(storage))), name);
            break;
        case Kind::Long: text(node, formatInt(*static_cast<const std::int64_t*>(storage)), name); break;
        case Kind::Double: text(node, formatDouble(*static_cast<const double*>(storage)), name); break;
        case Kind::Boolean: text(node, *static_cast<const bool*>(storage) ? "true" : "false", name); break;
        case Kind::DateTime:
            if (const auto& p = *static_cast<const std::unique_ptr<TXSDateTime>*>(storage))
                text(node, p->NativeToXS(), name);
            else
                nil(node);
            break;
        case Kind::Decimal:
            if (const auto& p = *static_cast<const std::unique_ptr<TXSDecimal>*>(storage))
                text(node, p->DecimalString(), name);
            else
                nil(node);
            break;
        case Kind::Bytes: text(node, encodeBase64(*static_cast<const ByteList*>(storage)), name); break;
        case Kind::Variant: variant(node, name, *static_cast<const Variant*>(storage)); break;
        case Kind::Enum: {
            // The slot holds either an index into the declared names or, with a negative ordinal,
            // the text to write as it is. With a count of 3, ordinals 0 to 2 write a name, -1
            // writes raw, and 3 throws.
            const auto& e = *static_cast<const EnumSlot*>(storage);
            // The cast holds only if type is the head of an EnumInfo, so kind and type must be
            // passed as a matching pair.
            const auto* info = reinterpret_cast<const EnumInfo*>(type);
            RemClassRegistry().require(*type);
            if (e.ordinal < 0)
                text(node, e.raw, name);
            else if (e.ordinal < info->count)
                text(node, info->values[e.ordinal], name);
            else
                throw Error(std::string("Valor fora da enumeração ") + type->name + " no elemento " + name);
            break;
        }
        default: throw Error(std::string("Tipo de valor não suportado no elemento ") + name);
        }
    }

    // Writes the xsi:type in both styles, because the declared anyType tells a receiver nothing
    // about the content. The name is passed down unchanged through nested arrays, so an error
    // names the outer element and not "item".
    void variant(xmlNodePtr node, const char* name, const Variant& v)
    {
        switch (v.type()) {
        case Variant::Type::Null: nil(node); break;
        case Variant::Type::Boolean:
            xsiType(node, xsdNamespace, "boolean");
            text(node, v.asBool() ? "true" : "false", name);
            break;
        case Variant::Type::Int:
            xsiType(node, xsdNamespace, "int");
            text(node, formatInt(v.asInt()), name);
            break;
        case Variant::Type::Long:
            xsiType(node, xsdNamespace, "long");
            text(node, formatInt(v.asLong()), name);
            break;
        case Variant::Type::Double:
            xsiType(node, xsdNamespace, "double");
            text(node, formatDouble(v.asDouble()), name);
            break;
        case Variant::Type::String:
            xsiType(node, xsdNamespace, "string");
            text(node, v.asString(), name);
            break;
        case Variant::Type::Bytes:
            xsiType(node, xsdNamespace, "base64Binary");
            text(node, encodeBase64(v.asBytes()), name);
            break;
        case Variant::Type::Array: {
            // A SOAP-encoded array of anyType items.
            xmlNsPtr enc = m_enc ? m_enc : (m_enc = declare(encodingNamespace, "SOAP-ENC"));
            xsiType(node, encodingNamespace, "Array");
            // The xsd prefix can be written out because envelope() and standalone() both declare
            // it under that name. Three items give "xsd:anyType[3]", and an empty array gives
            // "xsd:anyType[0]".
            const std::string at = "xsd:anyType[" + std::to_string(v.asArray().size()) + "]";
            xmlSetNsProp(node, enc, X("arrayType"), X(at.c_str()));
            for (const Variant& item : v.asArray())
                variant(child(node, "item", nullptr), name, item);
            break;
        }
        case Variant::Type::Xml: rawContent(node, v.asXml()); break;
        }
    }

    // Complex content kept from a reading: its attributes and children under this element, the
    // prefixes it declared bound as they came where the message has not bound them otherwise.
    void rawContent(xmlNodePtr node, const XmlDocument& d)
    {
        xmlNodePtr root = d.isNull() ? nullptr : xmlDocGetRootElement(d.doc());
        if (!root) {
            nil(node);
            return;
        }
        // Prefixes are kept because text or attribute values, such as an xsi:type, may refer to
        // them and are not rewritten. If the content bound ns1 to A and the message binds ns1 to
        // B, this node gets its own ns1 for A. The exception is a node that itself uses ns1:
        // rebinding it there would change the element's own name.
        for (xmlNsPtr n = root->nsDef; n; n = n->next) {
            xmlNsPtr bound = xmlSearchNs(m_doc.get(), node, n->prefix);
            const bool ownPrefix = node->ns && xmlStrEqual(node->ns->prefix, n->prefix);
            if (!bound || (!xmlStrEqual(bound->href, n->href) && !ownPrefix))
                xmlNewNs(node, n->href, n->prefix);
        }
        for (xmlAttrPtr a = root->properties; a; a = a->next) {
            xmlNsPtr ans = nullptr;
            if (a->ns) {
                // Looks for the URI rather than the prefix, so an attribute whose namespace the
                // message already declares reuses that declaration.
                ans = xmlSearchNsByHref(m_doc.get(), node, a->ns->href);
                if (!ans)
                    ans = xmlNewNs(node, a->ns->href, a->ns->prefix);
            }
            // libxml2 allocates this string for the caller. xmlSetNsProp makes its own copy, so it
            // is freed here on each round.
            xmlChar* value = xmlNodeListGetString(root->doc, a->children, 1);
            xmlSetNsProp(node, ans, a->name, value);
            xmlFree(value);
        }
        for (xmlNodePtr c = root->children; c; c = c->next)
            xmlAddChild(node, xmlDocCopyNode(c, m_doc.get(), 1));
        // Must run after the children are attached: it walks the subtree and ties each namespace
        // in use to a declaration in scope at its node, adding one where none is found.
        xmlReconciliateNs(m_doc.get(), node);
    }

    // A null object becomes a nil element without an xsi:type. The declared type must be given in
    // that case, since it is dereferenced to look up its registration.
    void object(xmlNodePtr parent, const char* name, xmlNsPtr elementNs, const TRemotable* obj,
                const TypeInfo* declared, Marks marks)
    {
        xmlNodePtr node = child(parent, name, elementNs);
        if (!obj) {
            RemClassRegistry().require(*declared);
            nil(node);
            return;
        }
        objectBody(node, *obj, reinterpret_cast<const ClassInfo*>(declared));
    }

    void objectBody(xmlNodePtr node, const TRemotable& obj, const ClassInfo* declared)
    {
        // The count is shared with list(), so a chain alternating objects and lists also reaches
        // the limit. It turns a cycle in the object graph into an error instead of a stack
        // overflow. The matching decrement is at the end of the method.
        if (++m_depth > 256)
            throw Error("Objeto aninhado demais para escrever (ciclo?)");
        const ClassInfo& actual = obj.classInfo();
        const TypeRegistration& reg = RemClassRegistry().require(actual.head);
        if (m_rpc) {
            // RPC style states the type of every object. The other branch does so only when a
            // receiver could not tell it from the declaration.
            xsiType(node, reg.nameSpace, reg.xmlName);
        } else if (declared && declared != &actual) {
            // Compares registered names, not classes: a derived object in a base-typed element
            // gets an xsi:type, but two classes registered under the same namespace and name do
            // not need one.
            const TypeRegistration& d = RemClassRegistry().require(declared->head);
            if (d.nameSpace != reg.nameSpace || d.xmlName != reg.xmlName)
                xsiType(node, reg.nameSpace, reg.xmlName);
        }
        members(node, obj, actual);
        --m_depth;
    }

    void members(xmlNodePtr node, const TRemotable& obj, const ClassInfo& cls)
    {
        // Base members go first, as XML Schema puts the content of a base type ahead of what an
        // extension adds. The recursion starts writing at the topmost ancestor.
        if (cls.base)
            members(node, obj, *cls.base);
        if (!cls.memberCount)
            return;
        const TypeRegistration& reg = RemClassRegistry().require(cls.head);
        // Taken from the class that declares the members, not from the object's actual class, so
        // inherited elements stay in the namespace of the base. In RPC style member elements have
        // no namespace.
        xmlNsPtr own = m_rpc ? nullptr : ns(reg.nameSpace);
        // The object is only read here. Nothing may be written through self or the field pointers,
        // since the caller passed it as const.
        auto& self = const_cast<TRemotable&>(obj); // the field thunk is shared with the reader
        for (int i = 0; i < cls.memberCount; ++i) {
            const MemberInfo& m = cls.members[i];
            const FieldRef f = cls.field(self, i);
            // A member is left out only if it is marked optional and has a flag that is false.
            // Without the mark, or without a flag, it is written, as nil where its kind has a null
            // state.
            if ((m.marks & mark::optional) && f.specified && !*f.specified)
                continue;
            // itemNames runs parallel to cls.members, so both must have the same order and length.
            // The empty last argument makes a list use the namespace of its own type registration.
            value(node, m.name, (m.marks & mark::unqualified) ? nullptr : own, m.kind, m.type, m.marks, f.value,
                  reg.itemNames[static_cast<std::size_t>(i)], {});
        }
    }

    void list(xmlNodePtr parent, const char* name, xmlNsPtr elementNs, const TypeInfo* type, Marks marks,
              const void* storage, std::string itemName, const std::string& contentNs)
    {
        const auto* info = reinterpret_cast<const ListInfo*>(type);
        const TypeRegistration& reg = RemClassRegistry().require(*type);
        const Kind ik = info->itemKind;
        // Leaves before the item logic: the bytes form a single text value, with neither item
        // elements nor an arrayType.
        if (ik == Kind::UnsignedByte) { // a byte list (StreamBody): base64 text
            xmlNodePtr node = child(parent, name, elementNs);
            if (m_rpc)
                xsiType(node, reg.nameSpace, reg.xmlName);
            text(node, encodeBase64(*static_cast<const ByteList*>(storage)), name);
            return;
        }
        const TypeRegistration& itemReg = typeRegistration(ik, info->itemType);
        // A name from the registration wins. The fallback is "item" in RPC style and the XML name
        // of the item type in document style. The parameter is taken by value because it is
        // changed here.
        if (itemName.empty())
            itemName = m_rpc ? "item" : itemReg.xmlName;
        // Asked before any element is made, so an item kind without a vector form here is refused
        // even when the list is empty.
        const std::size_t n = listSize(ik, storage);
        xmlNodePtr holder = parent;
        xmlNsPtr itemNs = nullptr;
        // An unbounded list has no element of its own: items go straight into the parent under the
        // element's namespace, and an empty list leaves no trace. Otherwise an empty list still
        // writes its holder element.
        if (marks & mark::unbounded) {
            itemName = itemName.empty() ? name : itemName;
            itemNs = elementNs;
        } else {
            holder = child(parent, name, elementNs);
            if (m_rpc) {
                xsiType(holder, encodingNamespace, "Array");
                xmlNsPtr p = itemReg.nameSpace == xsdNamespace ? m_xsd : ns(itemReg.nameSpace);
                // States item type and length together: two items of a type T in the XSD namespace
                // give "xsd:T[2]". As in xsiType, the item type's namespace must not be empty,
                // because the prefix is read from p.
                const std::string at = std::string(reinterpret_cast<const char*>(p->prefix)) + ":" + itemReg.xmlName
                    + "[" + std::to_string(n) + "]";
                xmlSetNsProp(holder, m_enc, X("arrayType"), X(at.c_str()));
            } else {
                // Sets the namespace of the items only; the holder keeps elementNs. A registered
                // content namespace overrides that of the list type.
                itemNs = ns(contentNs.empty() ? reg.nameSpace : contentNs);
            }
        }
        if (++m_depth > 256)
            throw Error("Lista aninhada demais para escrever");
        for (std::size_t i = 0; i < n; ++i) {
            const void* item = listItem(ik, storage, i);
            // A null entry in an object list is not skipped: object() writes it as a nil item, so
            // positions and the announced length stay right.
            if (ik == Kind::Object) {
                object(holder, itemName.c_str(), itemNs, static_cast<const TRemotable*>(item), info->itemType, marks);
            } else {
                xmlNodePtr node = child(holder, itemName.c_str(), itemNs);
                scalar(node, itemName.c_str(), ik, info->itemType, marks, item);
            }
        }
        --m_depth;
    }

    // The storage has no type of its own here, so the item kind must match the vector behind it
    // exactly. The cases have to stay in step with those of listItem.
    static std::size_t listSize(Kind ik, const void* s)
    {
        switch (ik) {
        case Kind::Object: return static_cast<const ObjectListSlot*>(s)->items.size();
        case Kind::Enum: return static_cast<const EnumListSlot*>(s)->items.size();
        case Kind::String: return static_cast<const std::vector<std::string>*>(s)->size();
        case Kind::Int: return static_cast<const std::vector<std::int32_t>*>(s)->size();
        case Kind::Short: return static_cast<const std::vector<std::int16_t>*>(s)->size();
        case Kind::Long: return static_cast<const std::vector<std::int64_t>*>(s)->size();
        case Kind::Double: return static_cast<const std::vector<double>*>(s)->size();
        case Kind::Boolean: return static_cast<const std::vector<bool>*>(s)->size();
        case Kind::Variant: return static_cast<const std::vector<Variant>*>(s)->size();
        default: throw Error("Lista de itens não suportada");
        }
    }

    // Item i in member form (an object item as its TRemotable*); bool items through a buffer.
    const void* listItem(Kind ik, const void* s, std::size_t i)
    {
        switch (ik) {
        case Kind::Object: return static_cast<const ObjectListSlot*>(s)->items[i].get();
        case Kind::Enum: return &static_cast<const EnumListSlot*>(s)->items[i];
        case Kind::String: return &(*static_cast<const std::vector<std::string>*>(s))[i];
        case Kind::Int: return &(*static_cast<const std::vector<std::int32_t>*>(s))[i];
        case Kind::Short: return &(*static_cast<const std::vector<std::int16_t>*>(s))[i];
        case Kind::Long: return &(*static_cast<const std::vector<std::int64_t>*>(s))[i];
        case Kind::Double: return &(*static_cast<const std::vector<double>*>(s))[i];
        // vector<bool> packs its elements and has no address to give out, so the value is copied
        // to a member. The pointer is good only until the next bool item is fetched; list() writes
        // each item before asking for another.
        case Kind::Boolean: m_bool = (*static_cast<const std::vector<bool>*>(s))[i]; return &m_bool;
        case Kind::Variant: return &(*static_cast<const std::vector<Variant>*>(s))[i];
        default: throw Error("Lista de itens não suportada");
        }
    }

    /// A top-level part (parameter, return element): element in the wrapper's namespace unless
    /// unqualified, its content by the registrations.
    void part(xmlNodePtr wrapper, const PartInfo& p, const char* name, xmlNsPtr wrapperNs, const void* arg)
    {
        xmlNsPtr elementNs = (m_rpc || (p.marks & mark::unqualified)) ? nullptr : wrapperNs;
        // At top level arg is the object pointer itself, not an ObjectSlot, so this cannot go
        // through value(), which would cast it to the wrong type.
        if (p.kind == Kind::Object) {
            object(wrapper, name, elementNs, static_cast<const TRemotable*>(arg), p.type, p.marks);
            return;
        }
        if (p.kind == Kind::DateTime || p.kind == Kind::Decimal) { // passed as the object itself
            xmlNodePtr node = child(wrapper, name, elementNs);
            if (m_rpc)
                typeOf(node, p.kind, nullptr);
            // Null is tested before the mask, so a missing secret date or decimal shows as nil
            // here and not as masked text.
            if (!arg)
                nil(node);
            else if ((p.marks & mark::secret) && m_options.maskSecrets)
                xmlNodeAddContent(node, X("****"));
            else if (p.kind == Kind::DateTime)
                text(node, static_cast<const TXSDateTime*>(arg)->NativeToXS(), name);
            else
                text(node, static_cast<const TXSDecimal*>(arg)->DecimalString(), name);
            return;
        }
        if (!arg) { // a nullable scalar left out, or a missing value: nil
            xmlNodePtr node = child(wrapper, name, elementNs);
            if (m_rpc)
                typeOf(node, p.kind == Kind::List ? Kind::List : p.kind, p.type);
            nil(node);
            return;
        }
        // From here on arg is not null and points to the value in the same form as a member's
        // storage.
        value(wrapper, name, elementNs, p.kind, p.type, p.marks, arg, p.itemName, p.contentNamespace);
    }

    std::string save(const std::string& encoding)
    {
        xmlChar* mem = nullptr;
        int size = 0;
        // The last argument turns indentation off, so no white space is added to the message
        // content. The size is needed because the result is a byte buffer in the target encoding.
        xmlDocDumpFormatMemoryEnc(m_doc.get(), &mem, &size, encoding.c_str(), 0);
        // libxml2 reports failure by leaving the buffer null, for example when it does not know
        // the encoding name.
        if (!mem)
            throw Error("Falha ao gravar a mensagem SOAP na codificação " + encoding);
        std::string out(reinterpret_cast<const char*>(mem), static_cast<std::size_t>(size));
        xmlFree(mem);
        return out;
    }

private:
    // Hangs the declaration on the root, so m_root must be set first, and records it so that ns()
    // finds it again.
    xmlNsPtr declare(const char* uri, const char* prefix)
    {
        xmlNsPtr p = xmlNewNs(m_root, X(uri), X(prefix));
        m_namespaces.emplace_back(uri, p);
        return p;
    }

    // Owns the whole tree. The node and namespace pointers kept below point into it and are not
    // freed separately.
    DocPtr m_doc;
    xmlNodePtr m_root = nullptr;
    xmlNsPtr m_env = nullptr, m_xsd = nullptr, m_xsi = nullptr, m_enc = nullptr;
    std::vector<std::pair<std::string, xmlNsPtr>> m_namespaces;
    int m_next = 0;
    // Nesting level of the objects and lists being written.
    int m_depth = 0;
    bool m_rpc;
    WriteOptions m_options;
    bool m_bool = false;
};

std::string messageEncoding(const InterfaceRegistration& iface)
{
    return iface.encoding.empty() ? std::string("utf-8") : iface.encoding;
}

void writeHeaders(Writer& w, xmlNodePtr env, const InterfaceRegistration& iface,
                  const std::vector<const TSOAPHeader*>& headers, bool answer)
{
    // Without headers the Header element is left out altogether instead of being written empty.
    if (headers.empty())
        return;
    xmlNodePtr header = w.child(env, "Header", w.envNs());
    for (const TSOAPHeader* h : headers) {
        const HeaderRegistration* reg = nullptr;
        // A registration matches the header's own class or its direct base, not a more distant
        // ancestor. The loop has no break, so with several matches the last one registered counts.
        for (const HeaderRegistration& r : iface.headers)
            if (r.headerClass == &h->classInfo() || (h->classInfo().base && r.headerClass == h->classInfo().base))
                reg = &r;
        // An answer refuses headers registered for requests only, and a request refuses those for
        // responses only. A header without a registration is refused in both.
        if (!reg || reg->direction == (answer ? HeaderDirection::hmtRequest : HeaderDirection::hmtResponse))
            throw Error("Cabeçalho não registrado para a interface " + std::string(iface.info->name) + ": "
                        + h->classInfo().head.name);
        xmlNodePtr node = w.child(header, reg->name.c_str(), w.ns(reg->nameSpace));
        // The registered class is passed as the declared one, so a header of a derived class can
        // be marked with its own xsi:type.
        w.objectBody(node, *h, reg->headerClass);
    }
}

xmlNodePtr body(Writer& w, const InterfaceRegistration& iface, const std::vector<const TSOAPHeader*>& headers,
                bool answer)
{
    xmlNodePtr env = w.envelope();
    // Has to run before Body is created, since children are appended in call order and SOAP wants
    // Header ahead of Body.
    writeHeaders(w, env, iface, headers, answer);
    return w.child(env, "Body", w.envNs());
}

xmlNodePtr wrapper(Writer& w, xmlNodePtr b, const InterfaceRegistration& iface, const std::string& name)
{
    xmlNodePtr node = w.child(b, name.c_str(), w.ns(iface.nameSpace));
    // Document style carries no encodingStyle. In RPC style the attribute tells the receiver that
    // the content follows the SOAP encoding rules.
    if (!iface.document)
        xmlSetNsProp(node, w.envNs(), X("encodingStyle"), X(encodingNamespace));
    return node;
}

} // namespace

std::string writeRequest(const InterfaceRegistration& iface, const OperationInfo& op,
                         const std::vector<const void*>& args, const std::vector<const TSOAPHeader*>& headers,
                         const WriteOptions& options)
{
    // One entry is needed per declared parameter, Out ones included, since args is indexed by
    // parameter position. The entry of an Out parameter is not read.
    if (args.size() != op.paramCount)
        throw Error("Número de argumentos errado para " + std::string(op.name));
    Writer w(!iface.document, options);
    xmlNodePtr b = body(w, iface, headers, false);
    xmlNodePtr wrap = wrapper(w, b, iface, op.name);
    for (int i = 0; i < op.paramCount; ++i) {
        if (op.params[i].mode == PassMode::Out)
            continue;
        // wrap->ns is the interface namespace set by wrapper(). part() drops it for RPC style and
        // for unqualified parameters.
        w.part(wrap, paramPart(iface, op, i), op.params[i].name, wrap->ns, args[static_cast<std::size_t>(i)]);
    }
    return w.save(messageEncoding(iface));
}

std::string writeAnswer(const InterfaceRegistration& iface, const OperationInfo& op, const void* result,
                        const std::vector<const void*>& args, const std::vector<const TSOAPHeader*>& headers)
{
    Writer w(!iface.document, {});
    xmlNodePtr b = body(w, iface, headers, true);
    xmlNodePtr wrap = wrapper(w, b, iface, std::string(op.name) + "Response");
    // The result goes ahead of the Var and Out parameters, which follow in declaration order.
    if (op.hasResult) {
        const std::string name = returnName(iface, op);
        w.part(wrap, resultPart(iface, op), name.c_str(), wrap->ns, result);
    }
    for (int i = 0; i < op.paramCount; ++i) {
        const PassMode mode = op.params[i].mode;
        // Only parameters that carry a value back are written. If args is shorter than the
        // parameter list, the missing ones are passed as null and come out as nil elements.
        if (mode == PassMode::Var || mode == PassMode::Out)
            w.part(wrap, paramPart(iface, op, i), op.params[i].name, wrap->ns,
                   i < static_cast<int>(args.size()) ? args[static_cast<std::size_t>(i)] : nullptr);
    }
    return w.save(messageEncoding(iface));
}

std::string writeFault(const std::string& code, const std::string& text, const std::string& detail)
{
    Writer w(false, {});
    xmlNodePtr env = w.envelope();
    xmlNodePtr b = w.child(env, "Body", w.envNs());
    xmlNodePtr fault = w.child(b, "Fault", w.envNs());
    // The children of Fault have no namespace, as in SOAP 1.1. The code is written as given, so a
    // prefix in it must be one the envelope declares, such as SOAP-ENV.
    w.text(w.child(fault, "faultcode", nullptr), code, "faultcode");
    w.text(w.child(fault, "faultstring", nullptr), text, "faultstring");
    if (!detail.empty())
        w.text(w.child(fault, "detail", nullptr), detail, "detail");
    // No interface is passed in, so there is no configured encoding to follow and UTF-8 is used.
    return w.save("utf-8");
}

std::string writeObject(const TRemotable& object, const WriteOptions& options)
{
    const TypeRegistration& reg = RemClassRegistry().require(object.classInfo().head);
    Writer w(false, options);
    xmlNodePtr root = w.standalone(reg.xmlName.c_str(), reg.nameSpace);
    // The object's own class is given as the declared one, so the root gets no xsi:type. Nested
    // objects still get one where their class differs from the declaration.
    w.objectBody(root, object, &object.classInfo());
    return w.save("utf-8");
}

} // namespace soap
