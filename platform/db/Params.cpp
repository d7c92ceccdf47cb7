// Parameters: lookup by name and the scan of ":name" in SQL texts.
#include "platform/db/Params.h"

#include "platform/db/DatabaseError.h"

namespace db {

// Assigning a value marks the parameter as bound, even when the value is Null. A type already set,
// by the constructor or an earlier value, stays: an Integer given to a String parameter leaves it
// String.
void Param::setValue(const core::Variant& v)
{
    m_value = v;
    m_bound = true;
    if (m_type == FieldType::Unknown) {
        switch (v.type()) {
        case core::VariantType::Text: m_type = FieldType::String; break;
        case core::VariantType::Integer: m_type = FieldType::Integer; break;
        case core::VariantType::Float: m_type = FieldType::Float; break;
        case core::VariantType::DateTime: m_type = FieldType::DateTime; break;
        case core::VariantType::Boolean: m_type = FieldType::Boolean; break;
        case core::VariantType::Blob: m_type = FieldType::Blob; break;
        // The type stays Unknown, so a later value that is not Null can still decide it.
        case core::VariantType::Null: break;
        }
    }
}

Param* Params::FindParam(const QString& name)
{
    // Case folding keeps the length: names of another length are passed over without comparing.
    for (auto& p : m_items)
        if (p->Name().size() == name.size() && p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

const Param* Params::FindParam(const QString& name) const { return const_cast<Params*>(this)->FindParam(name); }

Param& Params::ParamByName(const QString& name)
{
    if (Param* p = FindParam(name))
        return *p;
    throw EDatabaseError("Parâmetro '" + name.toStdString() + "' não encontrado");
}

const Param& Params::ParamByName(const QString& name) const { return const_cast<Params*>(this)->ParamByName(name); }

Param& Params::CreateParam(FieldType type, const QString& name)
{
    // Each parameter has its own allocation, so the returned reference survives growth of the
    // list. Names are not checked for duplicates; FindParam returns the first match.
    m_items.push_back(std::make_unique<Param>(name, type));
    return *m_items.back();
}

// With A=1 and B=2 held, the names b, C give B with its value 2, then a new unbound C; A is
// destroyed, and pointers to it dangle. A kept parameter retains its old spelling.
void Params::rebuild(const QStringList& names)
{
    std::vector<std::unique_ptr<Param>> next;
    for (const QString& name : names) {
        std::unique_ptr<Param> kept;
        for (auto& p : m_items)
            if (p && p->Name().compare(name, Qt::CaseInsensitive) == 0) {
                // The move leaves a null slot, which the test above passes over, so a repeated
                // name gets a fresh parameter.
                kept = std::move(p);
                break;
            }
        next.push_back(kept ? std::move(kept) : std::make_unique<Param>(name));
    }
    m_items = std::move(next);
}

QStringList parseParamNames(const QString& sql)
{
    // Every query text is read here each time a query gets it: the loop works on the characters
    // themselves, with a short path for ASCII.
    QStringList names;
    const QChar* text = sql.constData();
    const int n = static_cast<int>(sql.size());
    auto isNameChar = [](QChar c) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
                || u == u'$' || u == u'#';
        return c.isLetterOrNumber();
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            // literal or quoted identifier; a doubled quote stays inside
            for (++i; i < n; ++i) {
                if (text[i] == c) {
                    if (i + 1 < n && text[i + 1] == c)
                        ++i;
                    else
                        break;
                }
            }
        } else if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            while (i < n && text[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const int end = static_cast<int>(sql.indexOf(QStringLiteral("*/"), i + 2));
            i = end < 0 ? n : end + 1;
        } else if (c == u':') {
            if (i + 1 < n && (text[i + 1] == u':' || text[i + 1] == u'=')) {
                // Steps over the second character too, or the second colon of "::date" would start
                // a parameter named date.
                ++i;
                continue;
            }
            // A colon directly after a name character, as in a:b, starts no parameter.
            if (i > 0 && isNameChar(text[i - 1]))
                continue;
            int j = i + 1;
            while (j < n && isNameChar(text[j]))
                ++j;
            if (j > i + 1) {
                // A view into the SQL text; it is copied only when the name is new.
                const QStringView name(text + i + 1, j - i - 1);
                bool seen = false;
                for (const QString& s : names)
                    if (s.size() == name.size() && s.compare(name, Qt::CaseInsensitive) == 0)
                        seen = true;
                if (!seen)
                    names.append(name.toString());
            }
            // For ":id" at 10, j is 13 and i becomes 12, so the loop resumes at 13. A lone colon
            // leaves i unchanged.
            i = j - 1;
        }
    }
    return names;
}

} // namespace db
