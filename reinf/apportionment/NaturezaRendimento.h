#pragma once
// The rules of the income natures the retention grids apply when a nature is typed or chosen:
// which codes a row may take, and which withholding taxes a nature's `tributo` list names.
#include <cstdint>

#include <QString>
#include <QStringList>

namespace reinf {

/// The beneficiary kind of a retention grid: R-4010 pays individuals, R-4020 legal entities.
enum class Declarante { PF, PJ };

/// The nature accepted for any tax type and, in R-4010, for any declarant.
constexpr std::int64_t naturezaLivre = 12052;

enum class ResultadoNatureza { Aceita, Inexistente, NaoPermitida };

/// The outcome for an active nature `codigo` (`existe` false when there is none) with
/// `vinculos` links to the row's tax type and the nature's `declarante`.
ResultadoNatureza avaliaNatureza(Declarante grade, std::int64_t codigo, bool existe, int vinculos,
                                 const QString& declarante);

/// The warning of a refused code.
QString mensagemNatureza(ResultadoNatureza resultado, const QString& codigo, const QString& impostoDescricao);

/// The items of a nature's `tributo` list ("IR, Agreg, PP") that hold `tipo`, trimmed, with
/// "Agreg" read as "IVA" and "PP" as "PIS/PASEP".
QStringList itensTributo(const QString& tributo, const QString& tipo);

/// Whether a tax type's description begins with one of `itens` (case ignored).
bool impostoDosItens(const QString& descricaoImposto, const QStringList& itens);

} // namespace reinf
