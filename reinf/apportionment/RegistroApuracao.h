#pragma once
// The apportionment record, one row of KAVRO_FIS.REINF_APURACAO per company and month, as the
// list and the detail form edit it: the statements that read and write it, the display settings,
// the defaults of a new row and the checks before a row is stored. No widgets here: the list's
// handlers call these.
#include <array>
#include <functional>

#include <QString>
#include <QStringList>

#include "platform/core/TDateTime.h"

namespace db {
class Dataset;
class Query;
class Session;
class UpdateSQL;
} // namespace db
namespace ui {
class Dialogs;
}

namespace reinf {

/// The months as a competence shows them, "Janeiro" to "Dezembro" (index 0 is January). The
/// list's COMPETENCIA column and the detail form's competence editor both take them from here.
const std::array<QString, 12>& mesesCompetencia();
/// "Março/2024" for any day of March 2024.
QString textoCompetencia(core::TDateTime data);

/// The list: every stored column and the computed ones of the apportionments of the company bound
/// to CODIGO_EMPRESA (0: of every company), then the query markers on lines of their own, then
/// the order, newest month first. A filter or a title click works at the markers.
QStringList sqlApuracoes();
/// Insert, modify and delete of the list's rows. The modify is keyed by the old identifier and
/// leaves the identifier, the company and the first day alone; none of the three writes the
/// authorized validity, which only the engine records.
void defineAtualizacaoApuracao(db::UpdateSQL& atualizacao);
/// The companies that may hold apportionments (UF, CODIGO_EMPRESA, RAZAO_SOCIAL "01 - name"):
/// every company but the branches that are not associated with the company they belong to.
QStringList sqlEmpresasApuracao();
/// The defaults of a new apportionment of the company bound to CODIGO_EMPRESA: one row, from its
/// latest apportionment when it has one (mark 1), the fixed defaults otherwise (mark 2).
QStringList sqlDadosIniciaisApuracao();

/// The columns' captions, edit masks of the contact's phones and CPF (digits stored) and the
/// display format of the closing and transmission moments; run after every open of the list.
void formataApuracao(db::Dataset& apuracao);

/// The defaults of the row just inserted into `apuracao`: reopens `dadosIniciais` for the current
/// company of `empresa`, then sets the company, the open state and the contributor data; the
/// validity only when the default has a start. A failure cancels the inserted row and is raised
/// again. The identifier waits for the row's storing (numeraNovaApuracao): a month never stored
/// takes no number.
void preencheNovaApuracao(db::Dataset& apuracao, db::Dataset& empresa, db::Query& dadosIniciais);
/// The identifier of a row being inserted that has none yet, from kavro_fis.sq_reinf_apuracao.
void numeraNovaApuracao(db::Dataset& apuracao);

/// Whether company `empresa` has an apportionment in the month of `data` (its time ignored).
bool existeApuracaoNoPeriodo(db::Session& session, core::TDateTime data, double empresa);

/// Tells whether a company has an apportionment in a date's month.
using ExisteApuracao = std::function<bool(core::TDateTime data, double empresa)>;

/// The checks before `apuracao`'s row is stored: a period is given and, for a new row, its
/// company has no apportionment in that month yet. A failed check shows its message box
/// ("Apuração Reinf", error icon) and ends in the silent abort, the row left in edit.
void verificaApuracao(db::Dataset& apuracao, ui::Dialogs& dialogs, const ExisteApuracao& existe);

} // namespace reinf
