#pragma once
// The report of an apportionment's authorization protocols: A4 portrait, the company logo and
// the title, the apportionment's header values, one group per event kind and its lines.
#include <QString>

namespace report {
class Report;
}

namespace reinf {

/// Names of the header values the form fills before each print.
namespace protocolos {
inline const QString logotipo = QStringLiteral("qriLogotipo");
inline const QString empresa = QStringLiteral("qrlEmpresa");
inline const QString apuracao = QStringLiteral("qrlApuracao");
inline const QString periodo = QStringLiteral("qrlPeriodo");
inline const QString usuarioFechamento = QStringLiteral("qrlUsuarioFechamento");
inline const QString dataFechamento = QStringLiteral("qrlDataFechamento");
inline const QString dataTransmissao = QStringLiteral("qrlDataTransmissao");
inline const QString usuarioEmissao = QStringLiteral("qrlUsuarioEmissao"); ///< the printing user, in the footer
} // namespace protocolos

/// Lays the report's bands out on `rpt` (empty before): its records are the protocol list's
/// lines (TIPO_EVENTO groups them). `softwareHouse` is the
/// name printed at the left of the footer.
void montaRelatorioProtocolos(report::Report& rpt, const QString& softwareHouse);

} // namespace reinf
