#pragma once
// The smaller checks of the detail form that keep the apportionment row consistent: the DIRF
// responsible person and the competence. No widgets here: the form's handlers call these and
// move the focus themselves.
#include <optional>

#include <QString>
#include <QStringList>

#include "platform/core/TDateTime.h"

namespace db {
class Dataset;
class Session;
} // namespace db
namespace ui {
class Dialogs;
}

namespace reinf {

/// Resolves the responsible person typed as `texto` into `apuracao`'s row (CODIGO_ENTIDADE holds
/// the code): an empty text clears the reference and the name; an unknown, inactive or non
/// individual entity shows its warning, clears what it must and returns false (the caller keeps
/// the focus in the code); a valid one stores its ID_ENTIDADE and NOME.
bool validaResponsavelDirf(db::Session& session, db::Dataset& apuracao, const QString& texto, ui::Dialogs& dialogs);

/// Whether the row has a responsible person before a 4000-series action. Both the code and the
/// stored reference count: a refused code stays typed while its reference was cleared.
bool responsavelDirfInformado(db::Dataset& apuracao, ui::Dialogs& dialogs);

/// The first day of the month of a competence typed as "dd/mm/yyyy"; none for a text shorter than
/// ten characters. A text that is not a date raises the conversion error.
std::optional<core::TDateTime> primeiroDiaCompetencia(const QString& texto);

/// The layout version in force on P_DATA_INICIAL, as VERSAO.
QString sqlVersao();

/// Sets DATA_INICIAL to the competence's first day and VERSAO from the package for that day;
/// nothing for a short text. Returns whether the row changed.
bool aplicaCompetencia(db::Session& session, db::Dataset& apuracao, const QString& texto);

/// The authorized events of the apportionment bound to ID_REINF_APURACAO that hold a protocol and
/// that no other event references: the latest R-1000, R-1070 per process, R-2010 per supplier,
/// R-2050 and R-2060 per establishment, the latest R-2099; ordered by ORDEM, then transmission.
QStringList sqlProtocolos();

} // namespace reinf
