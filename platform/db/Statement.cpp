// Prepared statements: translation, parameters by name and binding of values.
#include "platform/db/Statement.h"

#include <algorithm>

#include <sqlite3.h>

#include <QRegularExpression>

#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/Params.h"

namespace db {

Statement::Statement(Database& database, const QString& sql)
    : m_handle(database.Handle()), m_generation(database.generation()), m_sql(sql)
{
    if (!m_handle)
        throw EDatabaseError("Banco de dados '" + database.DatabaseName().toStdString() + "' não está conectado");
    const std::string translated = database.dialect().translate(sql.toUtf8().toStdString());
    const char* tail = translated.c_str();
    const char* end = tail + translated.size();
    try {
        while (tail < end) {
            sqlite3_stmt* stmt = nullptr;
            const char* next = nullptr;
            const int rc = sqlite3_prepare_v3(m_handle, tail, static_cast<int>(end - tail), SQLITE_PREPARE_PERSISTENT,
                                              &stmt, &next);
            if (rc != SQLITE_OK) {
                const std::string raw = sqlite3_errmsg(m_handle);
                throw EDatabaseError(raw, sqlite3_extended_errcode(m_handle), raw + "\n" + translated);
            }
            tail = next;
            if (!stmt)
                continue; // blanks or comments only
            Part part{std::unique_ptr<sqlite3_stmt, Finalizer>(stmt), {}};
            const int count = sqlite3_bind_parameter_count(stmt);
            part.slotToName.resize(static_cast<std::size_t>(count) + 1, -1);
            for (int slot = 1; slot <= count; ++slot) {
                const char* raw = sqlite3_bind_parameter_name(stmt, slot);
                const QString name = raw ? QString::fromUtf8(raw + 1).toUpper() : QString::number(slot);
                int index = static_cast<int>(m_names.indexOf(name));
                if (index < 0) {
                    index = static_cast<int>(m_names.size());
                    m_names.append(name);
                }
                part.slotToName[static_cast<std::size_t>(slot)] = index;
            }
            m_parts.push_back(std::move(part));
        }
    } catch (...) {
        m_parts.clear();
        throw;
    }
}

Statement::~Statement() = default;

void Statement::Finalizer::operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }

bool Statement::validFor(const Database& database, const QString& sql) const
{
    return database.Handle() == m_handle && database.generation() == m_generation && sql == m_sql;
}

void Statement::bind(int index, const core::Variant& value, FieldType type)
{
    for (Part& p : m_parts)
        for (std::size_t slot = 1; slot < p.slotToName.size(); ++slot)
            if (p.slotToName[slot] == index)
                bindValue(p.stmt.get(), static_cast<int>(slot), value, type);
}

void Statement::bind(const Param& param)
{
    const int index = static_cast<int>(m_names.indexOf(param.Name().toUpper()));
    if (index >= 0)
        bind(index, param.Value(), param.DataType());
}

int Statement::execute()
{
    // Several statements (a translated block) are one call: all of them stay, or none, as
    // Oracle undoes a block that fails.
    const bool block = m_parts.size() > 1;
    if (block)
        checkSqlite(sqlite3_exec(m_handle, "SAVEPOINT kavro_block", nullptr, nullptr, nullptr), m_handle, "Bloco");
    int changes = 0;
    for (Part& p : m_parts) {
        sqlite3_reset(p.stmt.get());
        int rc;
        while ((rc = sqlite3_step(p.stmt.get())) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE) {
            const std::string raw = sqlite3_errmsg(m_handle);
            const int code = sqlite3_extended_errcode(m_handle);
            const std::string text = sqlite3_sql(p.stmt.get());
            sqlite3_reset(p.stmt.get());
            if (block) {
                sqlite3_exec(m_handle, "ROLLBACK TO kavro_block", nullptr, nullptr, nullptr);
                sqlite3_exec(m_handle, "RELEASE kavro_block", nullptr, nullptr, nullptr);
            }
            throw EDatabaseError(raw, code, raw + "\n" + text);
        }
        changes = sqlite3_changes(m_handle);
        sqlite3_reset(p.stmt.get());
    }
    if (block)
        checkSqlite(sqlite3_exec(m_handle, "RELEASE kavro_block", nullptr, nullptr, nullptr), m_handle, "Bloco");
    return changes;
}

sqlite3_stmt* Statement::query()
{
    if (m_parts.empty())
        throw EDatabaseError("O texto SQL não contém um comando");
    sqlite3_reset(m_parts.front().stmt.get());
    return m_parts.front().stmt.get();
}

void Statement::reset()
{
    for (Part& p : m_parts)
        sqlite3_reset(p.stmt.get());
}

void bindValue(sqlite3_stmt* stmt, int slot, const core::Variant& value, FieldType type)
{
    using core::VariantType;
    int rc = SQLITE_OK;
    switch (value.type()) {
    case VariantType::Null: rc = sqlite3_bind_null(stmt, slot); break;
    case VariantType::Text: {
        const QString& text = *value.textIf();
        if (text.isEmpty()) {
            rc = sqlite3_bind_null(stmt, slot);
            break;
        }
        if (type == FieldType::Date || type == FieldType::DateTime) {
            try {
                bindValue(stmt, slot, core::Variant(value.toDateTime()), type);
                return;
            } catch (const core::Error&) {
                // not a date: bound as the text it is
            }
        }
        const QByteArray utf8 = text.toUtf8();
        rc = sqlite3_bind_text(stmt, slot, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        break;
    }
    case VariantType::Integer: rc = sqlite3_bind_int64(stmt, slot, value.toInt64()); break;
    case VariantType::Float: rc = sqlite3_bind_double(stmt, slot, value.toDouble()); break;
    case VariantType::DateTime: {
        // The database's one stored form of a date, time included, whole seconds.
        const core::TDateTime dt = value.toDateTime();
        std::string text = core::ToIsoText(type == FieldType::Date ? dt.datePart() : dt, false);
        text.resize(std::min<std::size_t>(text.size(), 19));
        rc = sqlite3_bind_text(stmt, slot, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
    }
    case VariantType::Boolean: rc = sqlite3_bind_int(stmt, slot, value.toBool() ? 1 : 0); break;
    case VariantType::Blob: {
        const QByteArray bytes = value.toBytes();
        rc = sqlite3_bind_blob(stmt, slot, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    checkSqlite(rc, sqlite3_db_handle(stmt), "Parâmetro");
}

FieldType fieldTypeFromDeclared(const QString& declared, int& size)
{
    size = 0;
    const QString t = declared.trimmed().toUpper();
    if (t.isEmpty())
        return FieldType::Unknown;
    int precision = -1, scale = -1;
    static const QRegularExpression args(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"));
    const auto m = args.match(t);
    if (m.hasMatch()) {
        precision = m.captured(1).toInt();
        scale = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    }
    auto has = [&](const char* word) { return t.contains(QLatin1String(word)); };
    if (has("CHAR") || has("TEXT") || has("STRING")) {
        if (has("CLOB"))
            return FieldType::Memo;
        size = precision > 0 ? precision : 0;
        return FieldType::String;
    }
    if (has("CLOB") || has("MEMO") || t == u"LONG")
        return FieldType::Memo;
    if (has("BLOB") || has("RAW") || has("BINARY"))
        return FieldType::Blob;
    if (has("TIMESTAMP") || has("DATETIME"))
        return FieldType::DateTime;
    if (t.startsWith(u"DATE"))
        return FieldType::DateTime; // an Oracle DATE carries the time
    if (t.startsWith(u"TIME"))
        return FieldType::Time;
    if (has("BOOL"))
        return FieldType::Boolean;
    if (has("SMALLINT"))
        return FieldType::SmallInt;
    if (has("BIGINT"))
        return FieldType::LargeInt;
    if (has("INT"))
        return FieldType::Integer;
    if (has("CURRENCY") || has("MONEY"))
        return FieldType::Currency;
    if (has("NUMBER") || has("NUMERIC") || has("DECIMAL")) {
        if (precision > 0 && scale == 0)
            return precision <= 9 ? FieldType::Integer : FieldType::LargeInt;
        return FieldType::Float;
    }
    if (has("REAL") || has("FLOA") || has("DOUB"))
        return FieldType::Float;
    return FieldType::Unknown;
}

} // namespace db
