// The data module: Database1 on "Data_Base", its own-connect handler, the translation file.
#include "shell/TDataModule_Library.h"

#include <QDir>
#include <QFileInfo>

#include "platform/core/Errors.h"
#include "platform/core/Variant.h"
#include "platform/db/Query.h"
#include "platform/db/Savepoint.h"

namespace shell {

namespace {
// Runs a call that writes only the session's memory: nothing of the file is written, so no write
// lock of the folder is taken (one per call, else).
void inSessionMemory(db::Database& database, db::Query& query)
{
    // Needs a connected database, the same one the query reaches by name, since the savepoint is
    // opened on its handle before the statement runs. If ExecSQL throws, release is skipped and
    // the exception goes on to the caller.
    db::Savepoint session(database.Handle(), db::Savepoint::Writes::TempOnly);
    query.ExecSQL();
    session.release();
}
} // namespace

// Builds "NAME=value" entries; an empty setting leaves its entry with nothing after the equals
// sign. Database1AfterConnect reads "DEFAULT COMPANY" back by that name, so the two must stay in
// step.
QStringList TDataModule_Library::designTimeParams(const Settings& settings)
{
    return {
        QStringLiteral("SERVER NAME=") + settings.serverName,
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),
        QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),
        QStringLiteral("USER NAME=") + settings.userName,
        QStringLiteral("PASSWORD=") + settings.password,
        QStringLiteral("DEFAULT COMPANY=1"),
    };
}

// The session is held by reference and must outlive this object, while the role password is copied
// for use at a later connect.
TDataModule_Library::TDataModule_Library(db::Session& session, const Settings& settings, QString hostDirectory,
                                         const core::FormatSettings& formatSettings)
    : Database1(QStringLiteral("Data_Base"), &session), m_session(session), m_hostDirectory(std::move(hostDirectory)),
      m_rolePassword(settings.rolePassword)
{
    Database1.setParams(designTimeParams(settings));
    Database1.setFormatSettings(&formatSettings);
    // Capturing this is sound because the class can be neither copied nor moved, so the address
    // stays the same for as long as Database1 exists.
    Database1.AfterConnect = [this](db::Database& database) { Database1AfterConnect(database); };
    // An exception from here abandons the construction, and createDataModule then leaves the
    // context's pointer as it was.
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library() = default;

// Runs three statements in turn through one query object, replacing its text each time. A
// statement that fails ends the sequence with its exception; just the reading of the company
// number has a fallback.
void TDataModule_Library::Database1AfterConnect(db::Database& database)
{
    // The role, the date format and the company are the session's own, kept in its memory.
    db::Query query(m_session, QStringLiteral("Data_Base"));
    // The password travels as a bound value so it never stands in a statement's text.
    query.SQL().Add(QStringLiteral("SET ROLE KAVRO_USER IDENTIFIED BY :senha"));
    query.ParamByName(QStringLiteral("senha")).setAsString(m_rolePassword);
    inSessionMemory(database, query);

    query.SQL().Clear();
    query.SQL().Add(QStringLiteral("BEGIN KAVRO.SET_NLS_PARAMETERS; END;"));
    inSessionMemory(database, query);

    double empresa = 1;
    try {
        const QString text = database.paramValue(QStringLiteral("DEFAULT COMPANY"));
        // A blank parameter keeps company 1, "7" gives 7, and text that raises core::Error on
        // conversion falls back to 1.
        if (!text.trimmed().isEmpty())
            empresa = core::Variant(text).toDouble(database.formatSettings());
    } catch (const core::Error&) {
        empresa = 1; // not a number
    }
    query.SQL().Clear();
    query.SQL().Add(QStringLiteral("BEGIN KAVRO.PKG_KAVRO.SET_EMPRESA(:empresa); END;"));
    query.ParamByName(QStringLiteral("empresa")).setAsFloat(empresa);
    inSessionMemory(database, query);
}

void TDataModule_Library::DataModuleCreate()
{
    const QString path = QDir(m_hostDirectory).filePath(QString::fromLatin1(translationFileName));
    if (!QFileInfo::exists(path))
        return;
    cxLocalizer.LoadFromFile(path);
    // Index 1 is chosen when the file holds two or more languages, otherwise index 0. The count is
    // known only after loading, and activation comes last, so a load that throws never reaches it.
    cxLocalizer.setLanguageIndex(cxLocalizer.LanguageCount() > 1 ? 1 : 0);
    cxLocalizer.setActive(true);
}

void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    db::Query query(m_session, QStringLiteral("Data_Base"));
    query.SQL().Add(QStringLiteral("BEGIN KAVRO.PKG_KAVRO.SET_EMPRESA(:empresa); END;"));
    query.ParamByName(QStringLiteral("empresa")).setAsFloat(codigo_empresa);
    // The connection must be open before inSessionMemory asks for its handle. When Database1
    // connects by itself here, Database1AfterConnect sets the default company first, and the
    // statement below then replaces it with codigo_empresa.
    if (!Database1.Connected())
        Database1.Open();
    inSessionMemory(Database1, query);
}

} // namespace shell
