#pragma once
// The record routines every CNAB layout shares: the field pictures of the writers, a record built
// field by field at its declared positions, and a record reader that names the line and field of
// anything it cannot read.
#include <QString>
#include <QStringList>
#include <QStringView>

#include "bankslips/core/Currency.h"
#include "bankslips/core/FieldText.h"
#include "platform/core/TDateTime.h"

namespace bankslips::cnab {

// The pictures. Every text goes through `AjustarCampo`: trimmed, upper case, accented letters
// to their plain letter, any other character outside its set to a blank.

/// N(n): right-aligned, "0" in front. A number with more significant digits than n raises
/// (`AjustarCampo`'s message) unless `excesso` is `Excesso::Cortar`, which keeps the last n.
QString N(const QString& value, int n, Excesso excesso = Excesso::Recusar);
/// N(n) of a number.
QString N(long long value, int n, Excesso excesso = Excesso::Recusar);
/// A(n): left-aligned, blanks after, the first n characters kept.
QString A(const QString& value, int n);
/// NB(n): right-aligned, blanks in front.
QString NB(const QString& value, int n);
/// AZ(n): left-aligned, "0" after.
QString AZ(const QString& value, int n);
/// The digits of the value alone: an inscription or postal code as the ERP stores it
/// ("11.222.333/0001-81", "01310-100") goes into its numeric field as its digits.
QString Digitos(const QString& value);
/// D6: "ddmmyy"; the date 0 is 30/12/1899, "301299".
QString D6(core::TDateTime date);
/// D8: "ddmmyyyy".
QString D8(core::TDateTime date);
/// T6: the time of day, "hhmmss" (24-hour clock).
QString T6(core::TDateTime dateTime);
/// V13: the amount in cents (half a cent away from zero), 13 digits. A negative amount or one
/// that needs more digits raises ECampoExcedido.
QString V13(const Currency& amount);
/// V15: the same with 15 digits.
QString V15(const Currency& amount);
/// The amount in cents with `n` digits, as V13 and V15.
QString Centavos(const Currency& amount, int n);

/// One record of a remittance, built in position order: each field names its first and last
/// positions (1-based, both included), which must follow the field before it, and the finished
/// record must be exactly as wide as declared. A layout written out of order is a programming
/// error (std::logic_error), never a file with shifted fields. A value wider than its field
/// raises ECampoExcedido with the field's positions.
class RecordWriter {
public:
    explicit RecordWriter(int width);

    RecordWriter& N(int from, int to, const QString& value, Excesso excesso = Excesso::Recusar);
    RecordWriter& N(int from, int to, long long value, Excesso excesso = Excesso::Recusar);
    RecordWriter& A(int from, int to, const QString& value);
    RecordWriter& NB(int from, int to, const QString& value);
    RecordWriter& AZ(int from, int to, const QString& value);
    /// L: the literal as it stands; its length must be the field's.
    RecordWriter& L(int from, int to, QStringView literal);
    RecordWriter& D6(int from, int to, core::TDateTime date);
    RecordWriter& D8(int from, int to, core::TDateTime date);
    RecordWriter& T6(int from, int to, core::TDateTime dateTime);
    RecordWriter& V13(int from, int to, const Currency& amount);
    RecordWriter& V15(int from, int to, const Currency& amount);
    /// Blanks from `from` to `to`.
    RecordWriter& brancos(int from, int to);
    /// Zeros from `from` to `to`.
    RecordWriter& zeros(int from, int to);

    /// The finished record.
    const QString& text() const;

private:
    RecordWriter& put(int from, int to, const QString& field);
    int m_width;
    QString m_text;
};

/// Raises core::Error "Registro inválido na linha %d do arquivo %s: %d posições esperadas, %d
/// encontradas" for the first line of the file that is not `largura` wide: a record cut short, as
/// a transfer broken off leaves it, or one too long, whose fields no longer stand where the layout
/// reads them. A record holding a control character (a NUL, say) raises "Registro inválido na
/// linha %d do arquivo %s: posição %d: caractere de controle 0x%02X". Empty lines are no records,
/// and the DOS end-of-file byte (0x1A) after the last record, on its line or ending it, is not
/// counted.
void exigirRegistrosInteiros(const QStringList& linhas, int largura, const QString& fileName);

/// The line (0-based) of the last record of a return: the last line that is neither empty nor the
/// DOS end-of-file byte alone; -1 when there is none.
qsizetype ultimoRegistro(const QStringList& linhas);

/// A CNAB400 return ends in its trailer: the last record, after the header, must be of type "9",
/// and its sequence number (395-400), when it carries one, must count the records from the header
/// to it. Otherwise raises core::Error "O retorno %s está incompleto: falta o trailer do arquivo"
/// or "O retorno %s não confere com o trailer do arquivo: %d registros informados, %d
/// encontrados": a return cut at a record boundary would lose its last slips without a word.
/// Returns the trailer's line (0-based). The records must be whole (`exigirRegistrosInteiros`).
qsizetype exigirTrailer400(const QStringList& linhas, const QString& fileName);

/// The checks of a CNAB400 return's lines, before its reader reads one: every record whole
/// (`exigirRegistrosInteiros`), every line between the header and the last record a record of
/// type "1" to "8" (the details, and the optional records some banks add), and the trailer
/// (`exigirTrailer400`). An empty line there raises the width message with 0 positions found; a
/// line of blanks, one whose type is no digit, and a header ("0") or trailer ("9") before the
/// last record raise core::Error "Registro inválido na linha %d do arquivo %s: posição 1: ..."
/// with the type byte found, in double quotes. Empty lines after the trailer are allowed.
/// Returns the trailer's line (0-based).
qsizetype exigirRetorno400(const QStringList& linhas, const QString& fileName);

/// A CNAB240 return holds lots, each a lot header (type "1") to a lot trailer (type "5"), and ends
/// in the file trailer (type "9"). A lot without its header or trailer, or a file without lots or
/// without its trailer, raises core::Error "O retorno %s está incompleto: falta ..." naming every
/// part missing; a count a trailer carries (the lot trailer's records at 18-23, the file trailer's
/// lots at 18-23 and records at 24-29) that disagrees with the records read raises "O retorno %s
/// não confere com o trailer do lote|arquivo: %d registros|lotes informados, %d encontrados".
/// Returns the file trailer's line (0-based). The records must be whole.
qsizetype exigirTrailers240(const QStringList& linhas, const QString& fileName);

/// One line of a return, read by 1-based positions (both ends included). A field that reaches
/// past the end of the line, a number that is not one and a date that is no calendar day raise
/// core::Error "Registro inválido na linha %d do arquivo %s: %s" with the line number, the file
/// name and the field's positions with the text found; nothing is ever read past the line.
class RecordReader {
public:
    /// `lineNumber` counts from 1; `fileName` is the collection's `NomeArquivo`.
    RecordReader(const QString& line, int lineNumber, const QString& fileName);

    const QString& line() const { return m_line; }
    int lineNumber() const { return m_lineNumber; }
    const QString& fileName() const { return m_fileName; }
    /// The characters from `from` to `to` as they stand, blanks kept.
    QString Texto(int from, int to) const;
    /// The same, trimmed.
    QString Aparado(int from, int to) const { return Texto(from, to).trimmed(); }
    /// Digits, blanks around allowed.
    long long Inteiro(int from, int to) const;
    /// A field the layout declares numeric, as it stands (blanks kept): digits, blanks around
    /// allowed, as `Inteiro` reads them; a letter, another byte, or blanks only raise the
    /// invalid-record message.
    QString Numero(int from, int to) const;
    /// An amount written in cents (digits, blanks around allowed), without a floating point.
    Currency Valor(int from, int to) const;
    /// A date "ddmmyy": a year above 69 is 19yy, else 20yy. Zeros or blanks are no date (0).
    core::TDateTime DataD6(int from, int to) const { return data(from, to, 2); }
    /// A date "ddmmyyyy". Zeros or blanks are no date (0).
    core::TDateTime DataD8(int from, int to) const { return data(from, to, 4); }
    /// Raises the invalid-record message for the field from `from` to `to`.
    [[noreturn]] void invalido(int from, int to) const;

private:
    core::TDateTime data(int from, int to, int yearDigits) const;
    QString m_line;
    int m_lineNumber;
    QString m_fileName;
};

} // namespace bankslips::cnab
