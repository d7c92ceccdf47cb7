// Inclusive canonical XML 1.0 (without comments) of the node sets a signature digests: an
// element's subtree, less one subtree inside it (the enveloped signature).
#pragma once
#include <array>
#include <initializer_list>
#include <string>
#include <utility>

#include <libxml/tree.h>

namespace dfe::detail {

/// Whether canonicalSubtree can write any subtree of the document as libxml2's canonicalizer
/// would: a UTF-8 tree of elements, text, CDATA, comments and processing instructions, whose
/// attributes hold text only and whose namespace declarations are absolute URIs (or an empty
/// default). Anything else (entity references, relative namespace URIs, which canonicalization
/// must refuse) is left to libxml2.
bool canonicalFormSupported(const xmlDoc* doc);

/// Appends to `out` the inclusive C14N 1.0 without comments of the subtree of `top` without the
/// subtree of `excluded` (null, or a node inside it): the namespaces in scope and the nearest
/// xml:* attributes of the ancestors on `top`, only redeclarations below it, attributes sorted,
/// text and attribute values escaped, every element written with its end tag. The same bytes
/// xmlC14NExecute gives for that node set; the document must pass canonicalFormSupported.
void canonicalSubtree(const xmlNode* top, const xmlNode* excluded, std::string& out);

/// The entity each byte is written as by an XML writer, null for a byte written as it is; the
/// string's end stops every scan. Shared by the canonical and the signed-text writers, which
/// escape the same bytes differently.
using EntityTable = std::array<const char*, 256>;

constexpr EntityTable entityTable(std::initializer_list<std::pair<char, const char*>> entities)
{
    EntityTable table{};
    table[0] = "";
    for (const auto& [c, entity] : entities)
        table[static_cast<unsigned char>(c)] = entity;
    return table;
}

/// Appends `text` to `out` with each byte `entities` names written as its entity.
inline void appendEscaped(std::string& out, const xmlChar* text, const EntityTable& entities)
{
    const char* run = reinterpret_cast<const char*>(text);
    for (;;) {
        const char* p = run;
        while (!entities[static_cast<unsigned char>(*p)])
            ++p;
        out.append(run, static_cast<std::size_t>(p - run));
        if (!*p)
            return;
        out += entities[static_cast<unsigned char>(*p)];
        run = p + 1;
    }
}

} // namespace dfe::detail
