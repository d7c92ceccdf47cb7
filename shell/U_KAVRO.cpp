// The shared database routines.
#include "shell/U_KAVRO.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/core/Errors.h"
#include "platform/db/Dataset.h"
#include "platform/db/Query.h"
#include "platform/db/Savepoint.h"
#include "shell/LibraryContext.h"

namespace shell {

namespace {
// Runs the shell's small database statements and a few local helpers, taking session, clock,
// dialogs and format settings from the current LibraryContext. A query routine builds its query
// through transientQuery or AbreQuery, binds its parameter if it has one, opens it and copies the
// result out before the unique_ptr frees it. The two routines that change data, ProximoSequencial
// and ParametrosSessao, do so under a db::Savepoint on libraryHandle and call release() once the
// statement has succeeded.
const QString alias = QStringLiteral("Data_Base");

// Comes back closed with one SQL line, so a caller can still append lines or bind parameters
// before Open.
std::unique_ptr<db::Query> transientQuery(const QString& sql)
{
    auto query = std::make_unique<db::Query>(LibraryContext::instance().session(), alias);
    query->SQL().Add(sql);
    return query;
}

// The handle of the library's database, opened when it is not yet.
sqlite3* libraryHandle()
{
    // The savepoint must sit on the connection the transient queries use, hence the same alias; it
    // is taken before the query opens, so the connection may still be closed here.
    db::Database& database = LibraryContext::instance().session().database(alias);
    if (!database.Connected())
        database.Open();
    return database.Handle();
}
} // namespace

QString RazaoSocialEmpresa(double Codigo)
{
    if (Codigo <= 0)
        return QStringLiteral("<Todas>");
    auto query =
        transientQuery(QStringLiteral("select RAZAO_SOCIAL NOME from KAVRO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    query->ParamByName(QStringLiteral("empresa")).setAsFloat(Codigo);
    query->Open();
    if (query->IsEmpty())
        return {};
    return query->FieldByName(QStringLiteral("NOME")).AsString().toUpper();
}

std::optional<QImage> LogotipoEmpresa()
{
    try {
        auto query = transientQuery(QStringLiteral("SELECT LOGOTIPO FROM KAVRO_FIS.EMPRESA"));
        query->SQL().Add(QStringLiteral(" WHERE CODIGO_EMPRESA = KAVRO.PKG_KAVRO.GET_EMPRESA"));
        query->Open();
        if (query->IsEmpty() || query->FieldByName(QStringLiteral("LOGOTIPO")).IsNull())
            return std::nullopt;
        QImage image;
        if (!image.loadFromData(query->FieldByName(QStringLiteral("LOGOTIPO")).AsBytes()))
            return std::nullopt;
        return image;
    } catch (...) {
        // A missing logo never stops the caller (reports, forms): no picture instead.
        return std::nullopt;
    }
}

QString UsuarioBanco()
{
    auto query = transientQuery(QStringLiteral("select user \"USER\" from dual"));
    query->Open();
    return query->FieldByName(QStringLiteral("USER")).AsString();
}

core::Variant BuscaValor(const QString& Tabela, const QString& Campo, const QString& CampoChave,
                         const QString& Condicao, const core::Variant& Chave)
{
    auto query = transientQuery(QStringLiteral("SELECT ") + Campo + QStringLiteral(" FROM ") + Tabela
                                + QStringLiteral(" WHERE ") + CampoChave + QStringLiteral(" = :1"));
    // Without the parentheses an OR in Condicao would escape the key test: "K = :1 AND A OR B"
    // also takes rows of other keys wherever B holds.
    if (!Condicao.isEmpty())
        query->SQL().Add(QStringLiteral("AND (") + Condicao + QStringLiteral(")"));
    query->ParamByName(QStringLiteral("1")).setAsString(Chave.toString(LibraryContext::instance().formatSettings()));
    query->Open();
    if (query->IsEmpty())
        return {};
    // No ORDER BY is given: when several rows match, the value is that of whichever row the
    // database delivers first.
    return query->Fields(0).Value();
}

core::Variant EmpresaAtual()
{
    auto query = transientQuery(QStringLiteral("select KAVRO.PKG_KAVRO.Get_Empresa EMPRESA from dual"));
    query->Open();
    const db::Field& empresa = query->FieldByName(QStringLiteral("EMPRESA"));
    if (query->IsEmpty() || empresa.IsNull())
        return {};
    return core::Variant(empresa.AsLargeInt());
}

double ProximoSequencial(const QString& NomeSequence)
{
    const QString name = NomeSequence.trimmed();
    const std::string failure = "Sequence " + name.toStdString() + " não existe!";
    // The name is a constant of the calling code; anything but a (schema-qualified) identifier
    // is refused before it could reach the statement's text.
    static const QRegularExpression identifier(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*(\\.[A-Za-z_][A-Za-z0-9_$#]*)?$"));
    // One schema prefix at most: "KAVRO.SEQ" passes, "A.B.C" and "SEQ-1" are refused with the same
    // message as a failed read.
    if (!identifier.match(name).hasMatch())
        throw core::Error(failure);
    try {
        auto query = transientQuery(QStringLiteral("SELECT ") + name + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL"));
        // The read writes the sequence: outside a transaction it takes the write lock first.
        db::Savepoint taking(libraryHandle());
        // The savepoint is declared after the query, so an exception here destroys it first, while
        // the query still exists.
        query->Open();
        // A double holds whole numbers exactly up to 2^53, which bounds the sequence values this
        // can return unchanged.
        const double value = query->FieldByName(QStringLiteral("SEQUENCIAL")).AsFloat();
        taking.release();
        return value;
    } catch (const core::Abort&) {
        // Passed on as it is; the handler below would reword it as a missing sequence.
        throw;
    } catch (const std::exception& e) {
        throw core::Error(failure, e.what());
    }
}

core::TDateTime DataHoraServidor()
{
    auto query = transientQuery(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    query->Open();
    return query->FieldByName(QStringLiteral("Data")).AsDateTime();
}

bool RegistroAlterado(db::Dataset* Query)
{
    if (!Query || !Query->Active() || Query->IsEmpty())
        return false;
    const core::FormatSettings& fs = Query->formatSettings();
    for (int i = 0; i < Query->FieldCount(); ++i) {
        const db::Field& field = Query->Fields(i);
        if (field.DataType() == db::FieldType::Blob || field.DataType() == db::FieldType::Graphic) {
            // A blob decides only when it was changed; an untouched one says nothing.
            if (field.Value() != field.OldValue())
                return true;
            continue;
        }
        switch (Query->State()) {
        case db::DataSetState::Edit:
            // Values are compared in their text form, so a difference the format settings round
            // away does not count as a change.
            if (field.NewValue().toString(fs) != field.OldValue().toString(fs))
                return true;
            break;
        case db::DataSetState::Insert:
            // On insertion a single non-null field is enough, even when a default value and not
            // the user filled it.
            if (!field.IsNull())
                return true;
            break;
        default: break;
        }
    }
    return false;
}

QString NomeArquivoExcel()
{
    ui::Dialogs& dialogs = LibraryContext::instance().dialogs();
    ui::FileDialogOptions options;
    options.filter = QStringLiteral("Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS");
    options.title = QStringLiteral("Exportar dados do grid");
    options.defaultExt = QStringLiteral("Null");
    const std::optional<QString> chosen = dialogs.saveFileName(options);
    if (!chosen || chosen->isEmpty())
        return {};
    // The question is asked only for an existing file; closing it any other way than with Yes
    // counts as a cancelled export.
    if (QFileInfo::exists(*chosen)
        && dialogs.messageDlg(QStringLiteral("Arquivo já existe. Deseja substituí-lo?"), ui::MsgDlgType::Confirmation,
                              ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No)
            != ui::DialogResult::Yes)
        return {};
    return *chosen;
}

db::Query& AbreQuery(std::unique_ptr<db::Query>& Query, const QString& SQL)
{
    // Assigning frees the previous query, so references AbreQuery returned for it dangle. If Open
    // throws, Query already holds the new, unopened query.
    Query = std::make_unique<db::Query>(LibraryContext::instance().session(), QStringLiteral("data_base"));
    Query->SQL().Clear();
    Query->SQL().Add(SQL);
    Query->Open();
    return *Query;
}

core::TDateTime DataHoraSessao()
{
    std::unique_ptr<db::Query> query;
    AbreQuery(query, QStringLiteral("select current_date from dual"));
    return query->Fields(0).AsDateTime();
}

QString DiretorioTemporario()
{
    QString path = QDir::toNativeSeparators(QDir::tempPath());
    if (!path.endsWith(QDir::separator()))
        path += QDir::separator();
    return path;
}

QStringList ParametrosSessao()
{
    QStringList lines;
    auto query =
        transientQuery(QStringLiteral("select * from kavro.kavro_session where name like '*BDE*%' order by n_value"));
    query->Open();
    for (query->First(); !query->Eof(); query->Next()) {
        // Every occurrence of the prefix goes, case-sensitively.
        const QString name =
            query->FieldByName(QStringLiteral("name")).AsString().replace(QStringLiteral("*BDE*"), QString());
        lines << name + QLatin1Char('=') + query->FieldByName(QStringLiteral("c_value")).AsString();
    }
    query->Close();
    query->SQL().Clear();
    query->SQL().Add(QStringLiteral("delete kavro.kavro_session where name like '*BDE*%'"));
    // The session's rows live in its memory: removing them takes no write lock of the folder.
    db::Savepoint removing(libraryHandle(), db::Savepoint::Writes::TempOnly);
    // The lines are already copied out; should the delete fail, its exception reaches the caller
    // and the collected lines are lost with it.
    query->ExecSQL();
    removing.release();
    return lines;
}

core::TDateTime DataPadrao(core::TDateTime Data)
{
    // Zero stands for no date, and negative values, days before 30/12/1899, are replaced by today
    // as well.
    if (Data.value > 0)
        return Data;
    return LibraryContext::instance().clock().today();
}

core::Variant IIf(const core::Variant& Condicao, const core::Variant& ValorVerdadeiro, const core::Variant& ValorFalso)
{
    // Both values are ordinary arguments, evaluated before the call whichever is chosen.
    return Condicao.toBool() ? ValorVerdadeiro : ValorFalso;
}

} // namespace shell
