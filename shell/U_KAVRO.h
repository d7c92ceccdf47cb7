#pragma once
// The shared database routines: one statement each, on a transient query of "Data_Base" in the
// current library context, freed before the routine returns. Database errors reach the caller
// unless a routine says otherwise.
#include <memory>
#include <optional>

#include <QImage>
#include <QString>
#include <QStringList>

#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"

namespace db {
class Dataset;
class Query;
} // namespace db

namespace shell {

/// The company's name in upper case; "<Todas>" for a code of 0 or less (no query); "" when the
/// company does not exist.
QString RazaoSocialEmpresa(double Codigo);
/// The current company's logo, or nullopt (no row, no picture, or any error: never reported).
std::optional<QImage> LogotipoEmpresa();
/// The database user of the session.
QString UsuarioBanco();
/// The first column of "SELECT Campo FROM Tabela WHERE CampoChave = :1 [AND (Condicao)]" with the
/// text form of `Chave` bound, or Null when no row. The four names are constants of the calling
/// code, never user input; only the key is bound.
core::Variant BuscaValor(const QString& Tabela, const QString& Campo, const QString& CampoChave,
                         const QString& Condicao, const core::Variant& Chave);
/// The session's current company (an integer variant; Null when none is set).
core::Variant EmpresaAtual();
/// Next value of a sequence (the name trimmed). Any failure raises core::Error
/// "Sequence <name> não existe!".
double ProximoSequencial(const QString& NomeSequence);
/// The server's date and time.
core::TDateTime DataHoraServidor();
/// Whether the current record of `Query` holds unsaved changes (false when missing, closed or empty).
bool RegistroAlterado(db::Dataset* Query);
/// Asks the spreadsheet file to export to: "" when cancelled or when an existing file is not to be
/// replaced.
QString NomeArquivoExcel();
/// Creates a query on "data_base" into `Query` (freeing what it held), with `SQL` as its one line,
/// opens it and returns it. The caller owns it.
db::Query& AbreQuery(std::unique_ptr<db::Query>& Query, const QString& SQL);
/// The date and time in the session's time zone.
core::TDateTime DataHoraSessao();
/// The system's folder for temporary files, with its trailing separator.
QString DiretorioTemporario();
/// The session parameters the host left in KAVRO.KAVRO_SESSION ("*BDE*" rows, in n_value order):
/// one "name=value" line each, the prefix removed; the rows are then deleted. Neither commits
/// nor rolls back.
QStringList ParametrosSessao();
/// `Data` when greater than 0, else today's date at midnight (the context's clock).
core::TDateTime DataPadrao(core::TDateTime Data);
/// `ValorVerdadeiro` when `Condicao` converts to true, else `ValorFalso`.
core::Variant IIf(const core::Variant& Condicao, const core::Variant& ValorVerdadeiro, const core::Variant& ValorFalso);

} // namespace shell
