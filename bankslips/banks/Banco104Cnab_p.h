#pragma once
// Bank 104's two file layouts, reached only through the file hooks of its rule class.
#include <QString>
#include <QStringList>

#include "bankslips/core/TqxEndereco.h"
#include "bankslips/files/CnabRecord.h"
#include "bankslips/files/TqxCobranca.h"

namespace bankslips::banks::banco104 {

inline constexpr const char* kCodigo = "104";
inline constexpr const char* kNome = "Caixa Econ. Federal";

/// The CNAB400 remittance: header, one detail per slip, trailer.
bool GerarRemessaCNAB400(TqxCobranca& ACobranca, QStringList& ARemessa);
/// The CNAB400 return into `Titulos`, one slip per detail; a record shorter than 400 characters,
/// wherever it stands, a line before the trailer that is no detail or optional record (empty, of
/// blanks, of no type, a header or trailer), a missing trailer or one that miscounts the records,
/// and a field the layout declares numeric (the our-number, an amount) that is not a number refuse
/// the file.
bool LerRetornoCNAB400(TqxCobranca& ACobranca, const QStringList& ARetorno);
/// The CNAB240 remittance: one lot with a segment P and a segment Q per slip.
bool GerarRemessaCNAB240(TqxCobranca& ACobranca, QStringList& ARemessa);
/// The CNAB240 return into `Titulos`, one slip per pair of segments T and U; a record shorter
/// than 240 characters, wherever it stands, a missing lot or file trailer or one whose counts
/// disagree with the records, a segment T or U of another record type than 3, and an our-number
/// or amount that is not a number refuse the file.
bool LerRetornoCNAB240(TqxCobranca& ACobranca, const QStringList& ARetorno);

/// "... - Nosso número: %s / Seu número: %s" of the slip, raised as core::Error.
[[noreturn]] void erroTitulo(const char* message, const TqxTitulo& ATitulo);
/// Raises core::Error when the return has no lines.
void exigirLinhas(const QStringList& ARetorno);
/// What both readers do first: `Titulos` emptied, the lines required, the first one `largura`
/// wide (else `laOutro` and the reader's size message), then `layout`. Answers the first line.
const QString& abrirRetorno(TqxCobranca& ACobranca, const QStringList& ARetorno, int largura, TLayoutArquivo layout);
/// Raises `NomeArquivo` + " não é um arquivo de retorno de cobrança com layout " + the layout.
[[noreturn]] void erroNaoRetorno(const TqxCobranca& ACobranca, const char* layout);
/// Raises core::Error "Este não é um retorno de cobrança do banco 104 - ...".
[[noreturn]] void erroOutroBanco();
/// A date never set goes out as zeros, the banks' "no date": the platform's day 0 would reach the
/// bank as 30/12/1899 (30/12/99 in six digits).
inline QString dataD6(core::TDateTime d) { return d.isNull() ? QString(6, u'0') : cnab::D6(d); }
inline QString dataD8(core::TDateTime d) { return d.isNull() ? QString(8, u'0') : cnab::D8(d); }
/// The payer's street, number and complement as the layouts write them.
inline QString endereco(const TqxEndereco& e) { return e.Rua + u' ' + e.Numero + u' ' + e.Complemento; }

} // namespace bankslips::banks::banco104
