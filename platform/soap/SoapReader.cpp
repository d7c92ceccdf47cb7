// The message reader. Answers are outside input: parsed without network, DTD or entity
// substitution, within size, depth and work bounds; href cycles and bad numbers are refused by name.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <unordered_map>

#include <libxml/parser.h>

#include "platform/soap/Message_p.h"
#include "platform/soap/SoapError.h"
#include "platform/soap/SoapMessage.h"
#include "platform/soap/TXSDateTime.h"
#include "platform/soap/TXSDecimal.h"
#include "platform/soap/Variant.h"
#include "platform/soap/XmlDocument.h"

namespace soap {

namespace {

using namespace detail;

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

const char* name(xmlNodePtr n) { return reinterpret_cast<const char*>(n->name); }

// Compares namespace and local name; the prefix plays no part, and an element without a namespace
// never matches. A null node is simply no match, so the result of firstElement can be passed
// straight in.
bool is(xmlNodePtr n, const char* ns, const char* local)
{
    return n && n->type == XML_ELEMENT_NODE && std::strcmp(name(n), local) == 0 && n->ns
        && std::strcmp(reinterpret_cast<const char*>(n->ns->href), ns) == 0;
}

xmlNodePtr firstElement(xmlNodePtr n)
{
    for (xmlNodePtr c = n ? n->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            return c;
    return nullptr;
}

xmlNodePtr nextElement(xmlNodePtr n)
{
    for (xmlNodePtr c = n->next; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            return c;
    return nullptr;
}

// Absent and empty attributes both come back as an empty string, so callers that must tell them
// apart ask hasAttribute first. Without ns, only an attribute in no namespace is found.
std::string attribute(xmlNodePtr n, const char* ns, const char* local)
{
    xmlChar* v = ns ? xmlGetNsProp(n, X(local), X(ns)) : xmlGetNoNsProp(n, X(local));
    if (!v)
        return {};
    std::string out(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return out;
}

bool hasAttribute(xmlNodePtr n, const char* ns, const char* local)
{
    return (ns ? xmlHasNsProp(n, X(local), X(ns)) : xmlHasNsProp(n, X(local), nullptr)) != nullptr;
}

// Joins the element's own text and CDATA pieces, so "12" and "3" split by a comment read as "123".
// Text inside child elements is left out.
std::string content(xmlNodePtr n)
{
    std::string out;
    for (xmlNodePtr c = n->children; c; c = c->next)
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
            out += reinterpret_cast<const char*>(c->content);
    return out;
}

// Trims XML white space at both ends only: " a  b " becomes "a  b". Text of nothing but white
// space becomes empty, which the number and boolean readers then refuse.
std::string collapsed(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Reads values out of one parsed document. indexIds and budgetFor must run before the first read:
// without the index no href resolves, and the budget starts at 0, so the first charge would throw.
// The node pointers it keeps belong to the document, which must outlive the reader. The spent
// units add up across all reads made with the same reader.
class Reader {
public:
    explicit Reader(const ReadLimits& limits) : m_limits(limits) {}

    // Walks n, its following siblings and everything below them. emplace keeps the first element
    // when an id occurs twice, so a later duplicate is never a target.
    void indexIds(xmlNodePtr n)
    {
        for (xmlNodePtr c = n; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE)
                continue;
            if (hasAttribute(c, nullptr, "id"))
                m_ids.emplace(attribute(c, nullptr, "id"), c);
            indexIds(c->children);
        }
    }

    /// Sets the work this answer may take from the document it came in: a multiple of reading
    /// each element once, the extra no less than the floor and no more than the cap.
    void budgetFor(xmlNodePtr root)
    {
        // With the default limits, an answer costing 1000 once gets a multiple of 7000, raised to
        // the floor of 65536: a budget of 66536. One costing 100000 would get 700000 and is held
        // to 262144: a budget of 362144.
        const std::size_t once = subtreeCost(root);
        const std::size_t factor = m_limits.maxReadFactor > 1 ? m_limits.maxReadFactor - 1 : 0;
        const std::size_t cap = m_limits.maxExtraReads;
        std::size_t extra = 0;
        if (factor) {
            // Dividing the cap instead of multiplying first keeps once * factor from overflowing.
            const std::size_t multiple = once > cap / factor ? cap : once * factor;
            extra = std::min(std::max(multiple, m_limits.minExtraReads), cap);
        }
        m_budget = once + extra;
    }

    /// The node a value is read from: itself, or the multi-reference its href names. A reference
    /// to an element being read (one that holds the reference) is a cycle.
    xmlNodePtr deref(xmlNodePtr n)
    {
        // The targets followed so far, to catch references that point at each other before any of
        // them is opened; m_open catches a reference back to an element whose content is being
        // read.
        std::vector<xmlNodePtr> chain;
        while (hasAttribute(n, nullptr, "href")) {
            const std::string href = attribute(n, nullptr, "href");
            auto it = href.size() > 1 && href[0] == '#' ? m_ids.find(href.substr(1)) : m_ids.end();
            if (it == m_ids.end())
                throw Error("Referência \"" + href + "\" sem destino no elemento " + name(n));
            if (std::find(m_open.begin(), m_open.end(), it->second) != m_open.end()
                || std::find(chain.begin(), chain.end(), it->second) != chain.end())
                throw Error("Referência circular \"" + href + "\" no elemento " + name(n));
            chain.push_back(it->second);
            if (chain.size() > 256)
                throw Error("Referências demais no elemento " + std::string(name(n)));
            n = it->second;
        }
        // Charged at every visit, with or without an href: a 130-byte text reached by three
        // references costs 3 units each time, 9 in all.
        charge(cost(n), n);
        return n;
    }

    bool isNil(xmlNodePtr n)
    {
        if (!hasAttribute(n, xsiNamespace, "nil"))
            return false;
        const std::string v = collapsed(attribute(n, xsiNamespace, "nil"));
        return v == "true" || v == "1";
    }

    /// Reads one element into member-form storage. `specified` (optional members) is set when a
    /// value was read; a nil scalar leaves it absent.
    void value(xmlNodePtr node, const char* element, Kind kind, const TypeInfo* type, Marks marks, void* storage,
               bool* specified)
    {
        // A Document marked as reference keeps its node as it stands, because below the element
        // itself becomes the root that is copied.
        if (kind != Kind::Document || !(marks & mark::reference))
            node = deref(node);
        if (kind == Kind::Object) {
            auto& slot = *static_cast<ObjectSlot*>(storage);
            slot.object = isNil(node) ? nullptr : object(node, reinterpret_cast<const ClassInfo&>(*type));
            if (specified)
                *specified = true; // a nil object member reads as present and empty, writes back nil
            return;
        }
        if (kind == Kind::List) {
            if (isNil(node)) {
                if (specified)
                    *specified = true;
                return;
            }
            listItems(node, type, storage);
            if (specified)
                *specified = true;
            return;
        }
        if (kind == Kind::Document) {
            auto& d = *static_cast<XmlDocument*>(storage);
            // For a reference part the element is the document root itself; otherwise the root is
            // its first child element and the outer one is only a wrapper. Nil or empty content
            // leaves d unchanged yet marks the member present.
            xmlNodePtr root = isNil(node) ? nullptr : (marks & mark::reference) ? node : firstElement(node);
            if (root) {
                charge(subtreeCost(root), root);
                xmlDocPtr doc = xmlNewDoc(X("1.0"));
                xmlDocSetRootElement(doc, xmlDocCopyNode(root, doc, 1));
                d = XmlDocument::adopt(doc);
            }
            if (specified)
                *specified = true;
            return;
        }
        if (isNil(node)) {
            // Nil on a scalar is no value: the member stays absent, never 0 or false.
            return;
        }
        scalar(node, element, kind, type, storage);
        if (specified)
            *specified = true;
    }

    // from_chars checks the range of T, so "70000" fails for a 16-bit member and "-1" for an
    // unsigned one. It takes no leading plus, hence the skip: "+12" is read from the "1". The end
    // pointer must reach the end of the text, which refuses "12a".
    template <class T> T integer(const std::string& raw, const char* element)
    {
        const std::string t = collapsed(raw);
        const char* b = t.data() + (t.size() > 1 && t[0] == '+' ? 1 : 0);
        T v{};
        auto r = std::from_chars(b, t.data() + t.size(), v);
        if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size())
            throw Error(std::string("Número inválido ou fora do intervalo no elemento ") + element + ": \"" + t + "\"");
        return v;
    }

    double real(const std::string& raw, const char* element)
    {
        const std::string t = collapsed(raw);
        if (t == "INF")
            return std::numeric_limits<double>::infinity();
        if (t == "-INF")
            return -std::numeric_limits<double>::infinity();
        if (t == "NaN")
            return std::numeric_limits<double>::quiet_NaN();
        const char* b = t.data() + (t.size() > 1 && t[0] == '+' ? 1 : 0);
        double v = 0;
        auto r = std::from_chars(b, t.data() + t.size(), v);
        // from_chars also accepts spellings such as "inf" or "nan"; isfinite refuses them, leaving
        // just the three special names handled above.
        if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
            throw Error(std::string("Número inválido no elemento ") + element + ": \"" + t + "\"");
        return v;
    }

    bool boolean(const std::string& raw, const char* element)
    {
        const std::string t = collapsed(raw);
        if (t == "true" || t == "1")
            return true;
        if (t == "false" || t == "0")
            return false;
        throw Error(std::string("Valor lógico inválido no elemento ") + element + ": \"" + t + "\"");
    }

    // Writes through a cast chosen by kind alone, so storage must hold exactly the type of that
    // case. Strings keep their white space as sent; numbers, booleans, dates, decimals and
    // enumerators are trimmed first.
    void scalar(xmlNodePtr node, const char* element, Kind kind, const TypeInfo* type, void* storage)
    {
        const std::string t = content(node);
        try {
            switch (kind) {
            case Kind::String: *static_cast<std::string*>(storage) = t; break;
            case Kind::Int: *static_cast<std::int32_t*>(storage) = integer<std::int32_t>(t, element); break;
            case Kind::Short: *static_cast<std::int16_t*>(storage) = integer<std::int16_t>(t, element); break;
            case Kind::UnsignedByte: *static_cast<std::uint8_t*>(storage) = integer<std::uint8_t>(t, element); break;
            case Kind::Long: *static_cast<std::int64_t*>(storage) = integer<std::int64_t>(t, element); break;
            case Kind::Double: *static_cast<double*>(storage) = real(t, element); break;
            case Kind::Boolean: *static_cast<bool*>(storage) = boolean(t, element); break;
            case Kind::DateTime:
                *static_cast<std::unique_ptr<TXSDateTime>*>(storage) =
                    std::make_unique<TXSDateTime>(TXSDateTime::fromXSDateTime(collapsed(t)));
                break;
            case Kind::Decimal:
                *static_cast<std::unique_ptr<TXSDecimal>*>(storage) =
                    std::make_unique<TXSDecimal>(TXSDecimal::fromXSDecimal(collapsed(t)));
                break;
            case Kind::Bytes: *static_cast<ByteList*>(storage) = decodeBase64(t); break;
            case Kind::Variant: *static_cast<Variant*>(storage) = variant(node, element); break;
            case Kind::Enum: {
                const auto* info = reinterpret_cast<const EnumInfo*>(type);
                auto& e = *static_cast<EnumSlot*>(storage);
                const std::string v = collapsed(t);
                // Text that matches no enumerator is kept rather than refused: with values A and
                // B, "B" gives ordinal 1 and an empty raw, "C" gives ordinal -1 and raw "C".
                e.ordinal = -1;
                e.raw = v;
                for (int i = 0; i < info->count; ++i)
                    if (v == info->values[i]) {
                        e.ordinal = i;
                        e.raw.clear();
                    }
                break;
            }
            default: throw Error(std::string("Tipo de valor não suportado no elemento ") + element);
            }
        } catch (const Error& e) {
            // The converters called without the element's name cannot report it, so it is added
            // here, unless the message already contains it.
            const std::string what = e.what();
            if (what.find(element) != std::string::npos)
                throw;
            throw Error(what + " (elemento " + element + ")");
        }
    }

    // With no declared type, xsi:type decides. The order matters: arrays first, then an element
    // with children as raw XML, then text by its XML Schema type. Text with no type, or with one
    // from another namespace, stays a string: "12" typed as the schema's long becomes a 64-bit 12,
    // untyped it stays "12".
    Variant variant(xmlNodePtr node, const char* element)
    {
        const std::string type = collapsed(attribute(node, xsiNamespace, "type"));
        std::string local = type, uri;
        if (auto colon = type.find(':'); colon != std::string::npos) {
            local = type.substr(colon + 1);
            xmlNsPtr ns = xmlSearchNs(node->doc, node, X(type.substr(0, colon).c_str()));
            uri = ns ? reinterpret_cast<const char*>(ns->href) : "";
        }
        if (uri == encodingNamespace && local == "Array") {
            // Nested like a list, and its items may refer back to it like an object's members.
            const Open open(*this, node);
            Variant::Array items;
            for (xmlNodePtr c = firstElement(node); c; c = nextElement(c)) {
                xmlNodePtr item = deref(c);
                items.push_back(isNil(item) ? Variant() : variant(item, element));
            }
            return Variant(std::move(items));
        }
        if (firstElement(node))
            return rawContent(node);
        const std::string t = content(node);
        if (uri != xsdNamespace && !type.empty())
            return Variant(t);
        if (local == "boolean")
            return Variant(boolean(t, element));
        if (local == "int" || local == "short" || local == "unsignedByte")
            return Variant(integer<std::int32_t>(t, element));
        if (local == "long")
            return Variant(integer<std::int64_t>(t, element));
        if (local == "double" || local == "float" || local == "decimal")
            return Variant(real(t, element));
        if (local == "base64Binary")
            return Variant(decodeBase64(t));
        return Variant(t);
    }

    // Complex content under anyType: the element as it came, with every namespace in scope on its
    // copy so the prefixes of QName values inside (xsi:type) keep their meaning.
    Variant rawContent(xmlNodePtr node)
    {
        charge(subtreeCost(node), node);
        xmlDocPtr doc = xmlNewDoc(X("1.0"));
        xmlNodePtr copy = xmlDocCopyNode(node, doc, 1);
        xmlDocSetRootElement(doc, copy);
        // Adds the declarations that sit on ancestors outside the copy. Prefixes already bound on
        // the copy are left alone, since the nearer declaration wins. The list is allocated by
        // libxml and freed here; its entries belong to the document.
        if (xmlNsPtr* inScope = xmlGetNsList(node->doc, node)) {
            for (xmlNsPtr* n = inScope; *n; ++n)
                if (!xmlSearchNs(doc, copy, (*n)->prefix))
                    xmlNewNs(copy, (*n)->href, (*n)->prefix);
            xmlFree(inScope);
        }
        return Variant(XmlDocument::adopt(doc));
    }

    // Picks the class to create from xsi:type, but accepts it only if its base chain reaches the
    // declared class; otherwise the declared one is used. The caller stores the object where the
    // declared type is expected, so an unrelated class must not get through.
    const ClassInfo& actualClass(xmlNodePtr node, const ClassInfo& declared)
    {
        if (!hasAttribute(node, xsiNamespace, "type"))
            return declared;
        const std::string type = collapsed(attribute(node, xsiNamespace, "type"));
        const auto colon = type.find(':');
        xmlNsPtr ns =
            xmlSearchNs(node->doc, node, colon == std::string::npos ? nullptr : X(type.substr(0, colon).c_str()));
        const std::string uri = ns ? reinterpret_cast<const char*>(ns->href) : "";
        const std::string local = colon == std::string::npos ? type : type.substr(colon + 1);
        for (const TypeInfo* t : RemClassRegistry().findAll(uri, local)) {
            if (t->typeKind != TypeKind::Class)
                continue;
            const auto* c = reinterpret_cast<const ClassInfo*>(t);
            for (const ClassInfo* b = c; b; b = b->base)
                if (b == &declared)
                    return *c;
        }
        return declared; // the declared type's own name, or one the contract does not derive
    }

    std::unique_ptr<TRemotable> object(xmlNodePtr node, const ClassInfo& declared)
    {
        const Open open(*this, node);
        const ClassInfo& cls = actualClass(node, declared);
        RemClassRegistry().require(cls.head);
        std::unique_ptr<TRemotable> obj(cls.create());
        // The members of the whole chain, base first: the order they are expected in.
        struct Slot {
            const ClassInfo* cls;
            int index;
        };
        // Collected backwards from the most derived class, then reversed. For a base with A, B and
        // a derived class with C the loop gives C, B, A and the reversal A, B, C.
        std::vector<Slot> slots;
        for (const ClassInfo* c = &cls; c; c = c->base)
            for (int i = c->memberCount - 1; i >= 0; --i)
                slots.push_back({c, i});
        std::reverse(slots.begin(), slots.end());
        std::size_t cursor = 0;
        for (xmlNodePtr c = firstElement(node); c; c = nextElement(c)) {
            // A class with no members gives n = 0: the loop does not run, the modulo never sees 0,
            // and the element is kept as unknown.
            const std::size_t n = slots.size();
            std::size_t found = n;
            // The search starts after the last match and wraps round. Elements in order are found
            // at the first try and out-of-order ones are still found. When a name occurs in both
            // base and derived class, two such elements in a row reach both slots.
            for (std::size_t k = 0; k < n && found == n; ++k) {
                const std::size_t at = (cursor + k) % n;
                const MemberInfo& m = slots[at].cls->members[slots[at].index];
                if (std::strcmp(m.name, name(c)) == 0
                    || (m.kind == Kind::Document && (m.marks & mark::reference) && std::strcmp(name(c), "schema") == 0))
                    found = at;
            }
            if (found == n) {
                keepUnknown(*obj, c); // an element the contract does not declare
                continue;
            }
            const Slot& s = slots[found];
            const MemberInfo& m = s.cls->members[s.index];
            const FieldRef f = s.cls->field(*obj, s.index);
            // An unbounded list has no wrapper: each repeated element is one item. The cursor then
            // stands past the list, so the next item is found by wrapping: with three slots and
            // the list at 1, the search visits 2, 0, 1.
            if (m.kind == Kind::List && (m.marks & mark::unbounded)) {
                listItem(c, reinterpret_cast<const ListInfo*>(m.type), f.value);
                if (f.specified)
                    *f.specified = true;
            } else {
                value(c, m.name, m.kind, m.type, m.marks, f.value, f.specified);
            }
            cursor = found + 1;
        }
        return obj;
    }

    // Charged like the other copies, so undeclared content counts towards the budget too. It is
    // stored as XML text, and hrefs inside it are not followed.
    void keepUnknown(TRemotable& obj, xmlNodePtr node)
    {
        charge(subtreeCost(node), node);
        xmlDocPtr doc = xmlNewDoc(X("1.0"));
        xmlDocSetRootElement(doc, xmlDocCopyNode(node, doc, 1)); // namespaces declared on the copy
        UnknownElementsAccess::keep(obj, XmlDocument::adopt(doc).xml());
    }

    // A list of unsigned bytes travels as one base64 text, not as an element per item. Other lists
    // are opened first, so they count towards the depth bound and their items cannot refer back to
    // them.
    void listItems(xmlNodePtr node, const TypeInfo* type, void* storage)
    {
        const auto* info = reinterpret_cast<const ListInfo*>(type);
        if (info->itemKind == Kind::UnsignedByte) {
            *static_cast<ByteList*>(storage) = decodeBase64(content(node));
            return;
        }
        const Open open(*this, node);
        for (xmlNodePtr c = firstElement(node); c; c = nextElement(c))
            listItem(c, info, storage);
    }

    void listItem(xmlNodePtr c, const ListInfo* info, void* storage)
    {
        xmlNodePtr item = deref(c);
        const Kind ik = info->itemKind;
        const char* element = name(c);
        switch (ik) {
        case Kind::Object:
            // A nil item is stored as a null pointer instead of being dropped, so the items after
            // it keep their positions.
            static_cast<ObjectListSlot*>(storage)->items.push_back(
                isNil(item) ? nullptr : object(item, reinterpret_cast<const ClassInfo&>(*info->itemType)));
            break;
        case Kind::Enum: {
            EnumSlot e;
            scalar(item, element, ik, info->itemType, &e);
            static_cast<EnumListSlot*>(storage)->items.push_back(std::move(e));
            break;
        }
        case Kind::String: push<std::string>(item, element, ik, storage); break;
        case Kind::Int: push<std::int32_t>(item, element, ik, storage); break;
        case Kind::Short: push<std::int16_t>(item, element, ik, storage); break;
        case Kind::Long: push<std::int64_t>(item, element, ik, storage); break;
        case Kind::Double: push<double>(item, element, ik, storage); break;
        case Kind::Variant: push<Variant>(item, element, ik, storage); break;
        case Kind::Boolean: {
            bool b = false;
            if (!isNil(item))
                scalar(item, element, ik, nullptr, &b);
            static_cast<std::vector<bool>*>(storage)->push_back(b);
            break;
        }
        default: throw Error(std::string("Lista de itens não suportada no elemento ") + element);
        }
    }

    template <class T> void push(xmlNodePtr item, const char* element, Kind ik, void* storage)
    {
        // A nil item keeps the default value, so a list of 5, nil, 7 reads as 5, 0, 7 and the
        // positions still match.
        T v{};
        if (!isNil(item) || ik == Kind::Variant)
            scalar(item, element, ik, nullptr, &v);
        static_cast<std::vector<T>*>(storage)->push_back(std::move(v));
    }

private:
    /// While it lives, an element that holds values is being read: it counts towards the nesting
    /// bound, and a reference to it from inside is a cycle.
    class Open {
    public:
        Open(Reader& reader, xmlNodePtr node) : m_reader(reader)
        {
            // Checked before the push: with a limit of 64 the 65th nested element throws. A
            // constructor that throws runs no destructor, so nothing is popped that was not
            // pushed. A negative limit counts as 0 and refuses the first element.
            if (reader.m_open.size() >= static_cast<std::size_t>(std::max(reader.m_limits.maxDepth, 0)))
                throw Error("Resposta aninhada além do limite no elemento " + std::string(name(node)));
            reader.m_open.push_back(node);
        }
        ~Open() { m_reader.m_open.pop_back(); }
        Open(const Open&) = delete;
        Open& operator=(const Open&) = delete;

    private:
        Reader& m_reader;
    };

    // The work of building one element's value: one unit, and one more per 64 bytes of its text.
    static std::size_t cost(xmlNodePtr n)
    {
        std::size_t text = 0;
        for (xmlNodePtr c = n->children; c; c = c->next)
            if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
                text += static_cast<std::size_t>(xmlStrlen(c->content));
        // Text of 63 bytes costs 1, of 64 bytes 2, of 6400 bytes 101; the unit for the element
        // itself keeps empty elements from being free.
        return 1 + text / 64;
    }

    // The same for an element and everything under it, without recursion.
    static std::size_t subtreeCost(xmlNodePtr root)
    {
        std::size_t total = 0;
        // Goes down to the first child, else climbs until a node has a next sibling. Reaching root
        // ends the walk, so root's own siblings are never counted.
        for (xmlNodePtr n = root; n;) {
            if (n->type == XML_ELEMENT_NODE) {
                total += cost(n);
                if (n->children) {
                    n = n->children;
                    continue;
                }
            }
            while (n != root && !n->next)
                n = n->parent;
            if (n == root)
                break;
            n = n->next;
        }
        return total;
    }

    void charge(std::size_t units, xmlNodePtr at)
    {
        // The total covers everything read from the document so far; spending exactly the budget
        // is still allowed.
        m_spent += units;
        if (m_spent > m_budget)
            throw Error("Resposta além do limite de " + std::to_string(m_budget)
                        + " valores lidos (multi-referências repetidas demais) no elemento " + name(at));
    }

    ReadLimits m_limits;
    std::unordered_map<std::string, xmlNodePtr> m_ids;
    std::vector<xmlNodePtr> m_open;
    std::size_t m_budget = 0;
    std::size_t m_spent = 0;
};

DocPtr parse(const std::string& body, const ReadLimits& limits)
{
    if (body.size() > limits.maxBytes)
        throw Error("Resposta maior que o limite de " + std::to_string(limits.maxBytes) + " bytes");
    // xmlReadMemory takes the length as an int; this check matters when a caller raises maxBytes
    // above 2147483647.
    if (body.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw Error("Resposta grande demais");
    // XML_PARSE_NONET forbids network access, and leaving out XML_PARSE_NOENT and
    // XML_PARSE_DTDLOAD means that no entity is substituted and no external DTD loaded. The other
    // two flags keep libxml from printing its own messages.
    DocPtr doc(xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc)
        throw Error("A resposta não é um documento XML");
    // Well-formed text with a DOCTYPE still parses, so it has to be refused here. After this,
    // content() meets no entity references, which it would skip.
    if (doc->intSubset || doc->extSubset)
        throw Error("Resposta com DTD recusada");
    return doc;
}

} // namespace

// Checks the envelope, then reads in this order: Fault, headers, var and out parameters, result.
// Values go into the slots as they are read, so an error halfway leaves the earlier ones filled.
void readAnswer(const std::string& text, const InterfaceRegistration& iface, const OperationInfo& op,
                AnswerSlots& slots, const ReadLimits& limits)
{
    DocPtr doc = parse(text, limits);
    xmlNodePtr env = xmlDocGetRootElement(doc.get());
    if (!is(env, envelopeNamespace, "Envelope"))
        throw Error("A resposta não é um envelope SOAP 1.1");
    xmlNodePtr header = nullptr, body = nullptr;
    for (xmlNodePtr c = firstElement(env); c; c = nextElement(c)) {
        // A Header counts only before the Body, and the first of each wins; other children of the
        // envelope are ignored.
        if (is(c, envelopeNamespace, "Header") && !header && !body)
            header = c;
        else if (is(c, envelopeNamespace, "Body") && !body)
            body = c;
    }
    if (!body)
        throw Error("Envelope SOAP sem corpo");
    Reader r(limits);
    r.indexIds(body->children);
    r.budgetFor(env);
    xmlNodePtr first = firstElement(body);
    // Stops at the last element even if it has an id, so a body whose only element carries one
    // still yields an answer.
    while (first && hasAttribute(first, nullptr, "id") && nextElement(first))
        first = nextElement(first); // multi-references before the answer
    // Tested before headers and parameters, so a Fault leaves the slots untouched. Its children
    // are matched by local name alone.
    if (is(first, envelopeNamespace, "Fault")) {
        std::string code, textOut, detail;
        for (xmlNodePtr c = firstElement(first); c; c = nextElement(c)) {
            if (std::strcmp(name(c), "faultcode") == 0)
                code = collapsed(content(c));
            else if (std::strcmp(name(c), "faultstring") == 0)
                textOut = content(c);
            else if (std::strcmp(name(c), "detail") == 0) {
                // content() would miss text in nested elements; xmlNodeGetContent gathers it from
                // every level and returns a buffer that has to be freed here.
                xmlChar* all = xmlNodeGetContent(c);
                detail = all ? collapsed(reinterpret_cast<const char*>(all)) : "";
                xmlFree(all);
            }
        }
        throw Fault(code, textOut, detail);
    }
    if (!first)
        throw Error("Corpo SOAP vazio na resposta de " + std::string(op.name));
    if (header && slots.headers) {
        for (xmlNodePtr h = firstElement(header); h; h = nextElement(h))
            for (const HeaderRegistration& reg : iface.headers) {
                if (reg.direction == HeaderDirection::hmtRequest || reg.name != name(h))
                    continue;
                std::unique_ptr<TRemotable> obj = r.object(h, *reg.headerClass);
                slots.headers->emplace_back(static_cast<TSOAPHeader*>(obj.release()));
            }
    }
    // Parameters by name; the result by its name, else the first other element.
    std::set<xmlNodePtr> used;
    for (int i = 0; i < op.paramCount; ++i) {
        const ParamInfo& p = op.params[i];
        void* storage =
            static_cast<std::size_t>(i) < slots.params.size() ? slots.params[static_cast<std::size_t>(i)] : nullptr;
        if ((p.mode != PassMode::Var && p.mode != PassMode::Out) || !storage)
            continue;
        for (xmlNodePtr c = firstElement(first); c; c = nextElement(c))
            if (std::strcmp(name(c), p.name) == 0) {
                // Marked so that the fallback for the result below does not take a parameter's
                // element for it.
                used.insert(c);
                const PartInfo part = paramPart(iface, op, i);
                if (part.kind == Kind::List && (part.marks & mark::unbounded))
                    continue;
                r.value(c, p.name, p.kind, p.type, part.marks, storage, nullptr);
                break;
            }
    }
    if (!op.hasResult || !slots.result)
        return;
    const PartInfo part = resultPart(iface, op);
    const std::string rname = returnName(iface, op);
    xmlNodePtr result = nullptr;
    for (xmlNodePtr c = firstElement(first); c && !result; c = nextElement(c))
        if (rname == name(c))
            result = c;
    // The expected name is tried first, then any element no parameter claimed: with "Result"
    // expected and only an unclaimed "return" in the answer, that one is taken.
    for (xmlNodePtr c = firstElement(first); c && !result; c = nextElement(c))
        if (!used.count(c))
            result = c;
    // An empty inline list has no element at all, so it shows as a result that is not present.
    if (part.kind == Kind::List && (part.marks & mark::unbounded)) {
        // An inline result list: every element of the result's name is an item.
        for (xmlNodePtr c = firstElement(first); c; c = nextElement(c))
            if (result && std::strcmp(name(c), name(result)) == 0)
                r.listItem(c, reinterpret_cast<const ListInfo*>(part.type), slots.result);
        if (slots.resultPresent)
            *slots.resultPresent = result != nullptr;
        return;
    }
    // Without a result the function returns with resultPresent untouched, so the caller has to
    // initialise it.
    if (!result)
        return;
    bool present = false;
    r.value(result, name(result), part.kind, part.type, part.marks, slots.result, &present);
    if (slots.resultPresent)
        *slots.resultPresent = present;
}

bool readValue(const std::string& xml, Kind kind, const TypeInfo* type, void* storage, const ReadLimits& limits)
{
    DocPtr doc = parse(xml, limits);
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    if (!root)
        throw Error("A resposta não tem elemento raiz");
    Reader r(limits);
    r.indexIds(root);
    r.budgetFor(root);
    bool present = false;
    // Marks of 0 mean that a Document value is the first child element of the root, not the root
    // itself.
    r.value(root, name(root), kind, type, 0, storage, &present);
    return present;
}

std::unique_ptr<TRemotable> readObject(const std::string& xml, const ClassInfo& cls, const ReadLimits& limits)
{
    DocPtr doc = parse(xml, limits);
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    Reader r(limits);
    r.indexIds(root);
    r.budgetFor(root);
    // Goes straight to object(), so an href or xsi:nil on the root is not looked at, while
    // xsi:type still picks the class.
    return r.object(root, cls);
}

} // namespace soap
