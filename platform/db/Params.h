#pragma once
// Query and procedure parameters: named, typed values bound to SQL as parameters.
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/core/Variant.h"
#include "platform/db/Field.h"

namespace db {

/// One parameter. The kind set by the typed setters decides how the value is bound: dates in
/// the database's stored form "yyyy-mm-dd hh:nn:ss" (Date without its time), and an empty text
/// binds Null, as the original database treats it.
class Param {
public:
    explicit Param(QString name, FieldType type = FieldType::Unknown) : m_name(std::move(name)), m_type(type) {}

    const QString& Name() const { return m_name; }
    FieldType DataType() const { return m_type; }
    void setDataType(FieldType t) { m_type = t; }
    /// Set once a value was assigned; a detail query fills only unbound parameters from its master.
    bool Bound() const { return m_bound; }
    void setBound(bool v) { m_bound = v; }

    const core::Variant& Value() const { return m_value; }
    void setValue(const core::Variant& v);
    bool IsNull() const { return m_value.isNull() || (m_value.textIf() && m_value.textIf()->isEmpty()); }
    void Clear()
    {
        m_value = core::Variant();
        m_bound = true;
    }

    QString AsString() const { return m_value.toString(); }
    void setAsString(const QString& v) { assign(FieldType::String, v); }
    std::int64_t AsInteger() const { return m_value.toInt64(); }
    void setAsInteger(std::int64_t v) { assign(FieldType::Integer, v); }
    double AsFloat() const { return m_value.toDouble(); }
    void setAsFloat(double v) { assign(FieldType::Float, v); }
    void setAsCurrency(double v) { assign(FieldType::Currency, v); }
    core::TDateTime AsDateTime() const { return m_value.toDateTime(); }
    void setAsDate(core::TDateTime v) { assign(FieldType::Date, v.datePart()); }
    void setAsDateTime(core::TDateTime v) { assign(FieldType::DateTime, v); }
    void setAsBlob(const QByteArray& v) { assign(FieldType::Blob, v); }
    void setAsBoolean(bool v) { assign(FieldType::Boolean, v); }

private:
    void assign(FieldType t, const core::Variant& v)
    {
        m_type = t;
        m_value = v;
        m_bound = true;
    }
    QString m_name;
    FieldType m_type;
    core::Variant m_value;
    bool m_bound = false;
};

/// An ordered list of parameters, looked up by name without regard to case.
class Params {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    Param& Items(int i) { return *m_items.at(static_cast<std::size_t>(i)); }
    const Param& Items(int i) const { return *m_items.at(static_cast<std::size_t>(i)); }
    Param& operator[](int i) { return Items(i); }
    /// Throws db::EDatabaseError "Parâmetro '<name>' não encontrado".
    Param& ParamByName(const QString& name);
    const Param& ParamByName(const QString& name) const;
    Param* FindParam(const QString& name);
    const Param* FindParam(const QString& name) const;
    /// Adds a parameter (procedures declare theirs this way).
    Param& CreateParam(FieldType type, const QString& name);
    void Clear() { m_items.clear(); }
    /// Replaces the list by `names`, keeping the value of every name present before.
    void rebuild(const QStringList& names);

private:
    std::vector<std::unique_ptr<Param>> m_items;
};

/// The distinct ":name" parameters of a SQL text in order of first appearance. String literals,
/// quoted identifiers, comments, "::" and PL/SQL's ":=" are skipped; ":1" is a name.
QStringList parseParamNames(const QString& sql);

} // namespace db
