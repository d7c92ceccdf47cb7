// Field pictures, the record writer and the record reader of the CNAB layouts.
#include "bankslips/files/CnabRecord.h"

#include <cstdint>
#include <stdexcept>

#include "bankslips/core/BankRegistry.h"
#include "platform/core/Errors.h"
#include "platform/core/Format.h"

namespace bankslips::cnab {

namespace {

// Positions are 1-based with both ends included, so a field at 395-400 is 400 - 395 + 1 = 6 wide.
// A start below 1 or an end before the start comes from the calling layout code and not from file
// data, hence std::logic_error instead of core::Error.
int widthOf(int from, int to)
{
    if (from < 1 || to < from)
        throw std::logic_error("CNAB field with positions " + std::to_string(from) + "-" + std::to_string(to));
    return to - from + 1;
}

// Ties a picture of fixed length to the positions declared for it: D6 at 95-101 spans 7 and is
// refused here, naming the width the picture needs, before anything is formatted.
void requireWidth(int from, int to, int width)
{
    if (widthOf(from, to) != width)
        throw std::logic_error("CNAB field " + std::to_string(from) + "-" + std::to_string(to) + " is not "
                               + std::to_string(width) + " wide");
}

// Accepts ASCII digits alone, so a sign, an inner blank or a digit of another script fails. An
// empty text fails too, which is how a numeric field of blanks, once trimmed, gets refused by
// `Inteiro`.
bool allDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

constexpr QChar kFimDeArquivo(0x1A);

// A line holding more than the end-of-file byte still counts as a record, even when that byte ends
// it.
bool semRegistro(const QString& linha) { return linha.isEmpty() || linha == kFimDeArquivo; }

// True for an empty text; `data` calls it only after the field's width has been checked, so that
// case does not arise there.
bool allOf(QStringView s, QChar c)
{
    for (QChar x : s)
        if (x != c)
            return false;
    return true;
}

// `linha` counts from 0.
[[noreturn]] void larguraErrada(qsizetype linha, int largura, qsizetype tamanho, const QString& fileName)
{
    throw core::Error(
        QStringLiteral("Registro inválido na linha %1 do arquivo %2: %3 posições esperadas, %4 encontradas")
            .arg(linha + 1)
            .arg(fileName)
            .arg(largura)
            .arg(tamanho)
            .toStdString());
}

} // namespace

QString Digitos(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value)
        if (c >= u'0' && c <= u'9')
            out += c;
    return out;
}

// The third argument of `AjustarCampo` picks the side: false puts the fill in front, true puts it
// after. With n = 5, "123" becomes "00123" here and "12300" through AZ.
QString N(const QString& value, int n, Excesso excesso) { return AjustarCampo(value, n, false, u'0', excesso); }
QString N(long long value, int n, Excesso excesso) { return N(QString::number(value), n, excesso); }
QString A(const QString& value, int n) { return AjustarCampo(value, n, true, u' '); }
QString NB(const QString& value, int n) { return AjustarCampo(value, n, false, u' '); }
QString AZ(const QString& value, int n) { return AjustarCampo(value, n, true, u'0'); }
QString D6(core::TDateTime date) { return core::FormatDateTime(QStringLiteral("ddmmyy"), date); }
QString D8(core::TDateTime date) { return core::FormatDateTime(QStringLiteral("ddmmyyyy"), date); }
// Minutes are "nn" because "mm" is the month, as in D6 and D8.
QString T6(core::TDateTime dateTime) { return core::FormatDateTime(QStringLiteral("hhnnss"), dateTime); }
QString V13(const Currency& amount) { return Centavos(amount, 13); }
QString V15(const Currency& amount) { return Centavos(amount, 15); }

QString Centavos(const Currency& amount, int n)
{
    const std::int64_t cents = amount.roundedCents();
    const QString digits = QString::number(cents);
    // A minus sign would otherwise take a digit's place in an unsigned field. For n = 13 the
    // largest amount that passes is 99999999999.99; 12.34 gives 1234 cents and is written as
    // "0000000001234".
    if (cents < 0 || digits.size() > n)
        throw ECampoExcedido(FormatarValor(amount), n, &amount);
    return digits.rightJustified(n, u'0');
}

RecordWriter::RecordWriter(int width) : m_width(width) { m_text.reserve(width); }

RecordWriter& RecordWriter::put(int from, int to, const QString& field)
{
    const int width = widthOf(from, to);
    // The text built so far is the only record of progress: after a field ending at 9 its size is
    // 9, so the next must start at 10. A gap, an overlap, a field past the record's end or a text
    // of the wrong length stops here, before anything is appended.
    if (from != m_text.size() + 1 || to > m_width || field.size() != width)
        throw std::logic_error("CNAB field " + std::to_string(from) + "-" + std::to_string(to) + " out of place");
    m_text += field;
    return *this;
}

RecordWriter& RecordWriter::N(int from, int to, const QString& value, Excesso excesso)
{
    try {
        // The qualification is needed: inside the class a plain N would find the member and not
        // the free picture function.
        return put(from, to, cnab::N(value, widthOf(from, to), excesso));
    } catch (const ECampoExcedido& e) {
        // The picture function knows only the value and the width; the positions are known here,
        // so the exception is raised again with them added.
        throw e.naPosicao(from, to);
    }
}
RecordWriter& RecordWriter::N(int from, int to, long long value, Excesso excesso)
{
    try {
        return put(from, to, cnab::N(value, widthOf(from, to), excesso));
    } catch (const ECampoExcedido& e) {
        throw e.naPosicao(from, to);
    }
}
RecordWriter& RecordWriter::A(int from, int to, const QString& value)
{
    return put(from, to, cnab::A(value, widthOf(from, to)));
}
RecordWriter& RecordWriter::NB(int from, int to, const QString& value)
{
    return put(from, to, cnab::NB(value, widthOf(from, to)));
}
RecordWriter& RecordWriter::AZ(int from, int to, const QString& value)
{
    return put(from, to, cnab::AZ(value, widthOf(from, to)));
}
// The literal is neither padded nor cut, so one of the wrong length fails in `put`.
RecordWriter& RecordWriter::L(int from, int to, QStringView literal) { return put(from, to, literal.toString()); }
RecordWriter& RecordWriter::D6(int from, int to, core::TDateTime date)
{
    requireWidth(from, to, 6);
    return put(from, to, cnab::D6(date));
}
RecordWriter& RecordWriter::D8(int from, int to, core::TDateTime date)
{
    requireWidth(from, to, 8);
    return put(from, to, cnab::D8(date));
}
RecordWriter& RecordWriter::T6(int from, int to, core::TDateTime dateTime)
{
    requireWidth(from, to, 6);
    return put(from, to, cnab::T6(dateTime));
}
RecordWriter& RecordWriter::V13(int from, int to, const Currency& amount)
{
    // Checked outside the try, since a wrong width is a layout error and not an amount that is too
    // large.
    requireWidth(from, to, 13);
    try {
        return put(from, to, cnab::V13(amount));
    } catch (const ECampoExcedido& e) {
        throw e.naPosicao(from, to);
    }
}
RecordWriter& RecordWriter::V15(int from, int to, const Currency& amount)
{
    requireWidth(from, to, 15);
    try {
        return put(from, to, cnab::V15(amount));
    } catch (const ECampoExcedido& e) {
        throw e.naPosicao(from, to);
    }
}
RecordWriter& RecordWriter::brancos(int from, int to) { return put(from, to, QString(widthOf(from, to), u' ')); }
RecordWriter& RecordWriter::zeros(int from, int to) { return put(from, to, QString(widthOf(from, to), u'0')); }

const QString& RecordWriter::text() const
{
    // `put` already rules out gaps and overlong records, so what is left to catch here is a record
    // whose last fields were not written.
    if (m_text.size() != m_width)
        throw std::logic_error("CNAB record of " + std::to_string(m_text.size()) + " characters, not "
                               + std::to_string(m_width));
    return m_text;
}

qsizetype ultimoRegistro(const QStringList& linhas)
{
    qsizetype ultima = linhas.size() - 1;
    // Walks back over trailing empty and end-of-file lines; with no record at all it runs down to
    // -1, which callers must handle before indexing.
    while (ultima >= 0 && semRegistro(linhas[ultima]))
        --ultima;
    return ultima;
}

void exigirRegistrosInteiros(const QStringList& linhas, int largura, const QString& fileName)
{
    const qsizetype ultima = ultimoRegistro(linhas);
    for (qsizetype i = 0; i <= ultima; ++i) {
        const QString& linha = linhas[i];
        qsizetype tamanho = linha.size();
        // The end-of-file byte is discounted on the last record only: a final line of 401
        // characters ending in 0x1A counts as 400. On an earlier line it stays counted and raises
        // the width message. The control character loop below stops at the reduced size, so it
        // does not reject that byte either.
        if (i == ultima && linha.endsWith(kFimDeArquivo))
            --tamanho;
        // Empty lines pass here; `exigirRetorno400` is stricter and refuses those between the
        // header and the trailer.
        if (tamanho == 0)
            continue;
        // A record longer than its layout has lost its place in it: what it meant cannot be told.
        if (tamanho != largura)
            larguraErrada(i, largura, tamanho, fileName);
        // A control character (a NUL, say) is no text of a record: it would go into the slip's fields.
        for (qsizetype p = 0; p < tamanho; ++p) {
            const char16_t c = linha[p].unicode();
            if (c < 0x20 || c == 0x7F)
                throw core::Error(
                    QStringLiteral("Registro inválido na linha %1 do arquivo %2: posição %3: caractere de controle %4")
                        .arg(i + 1)
                        .arg(fileName)
                        .arg(p + 1)
                        .arg(u"0x" + QString::number(c, 16).toUpper().rightJustified(2, u'0'))
                        .toStdString());
        }
    }
}

namespace {

// The record type of a line: CNAB400 at position 1, CNAB240 at position 8.
QChar tipoDoRegistro(const QString& linha, qsizetype posicao)
{
    return linha.size() > posicao ? linha[posicao] : QChar();
}

// "o a", "o a e o b", "o a, o b e o c".
QString enumeracao(const QStringList& partes)
{
    QString texto;
    for (qsizetype i = 0; i < partes.size(); ++i) {
        // The separator goes before each part but the first, and " e " replaces the comma only
        // before the last one.
        if (i > 0)
            texto += i + 1 == partes.size() ? QStringLiteral(" e ") : QStringLiteral(", ");
        texto += partes[i];
    }
    return texto;
}

[[noreturn]] void incompleto(const QString& fileName, const QStringList& faltam)
{
    throw core::Error(
        QStringLiteral("O retorno %1 está incompleto: %2 %3")
            .arg(fileName, faltam.size() > 1 ? QStringLiteral("faltam") : QStringLiteral("falta"), enumeracao(faltam))
            .toStdString());
}

// A count a trailer carries, checked when given: blanks are no count.
void conferir(const RecordReader& trailer, int from, int to, long long encontrados, const char* registro,
              const char* unidade)
{
    // Blanks must be tested first, because `Inteiro` raises on a field without digits.
    if (trailer.Aparado(from, to).isEmpty())
        return;
    const long long informados = trailer.Inteiro(from, to);
    if (informados == encontrados)
        return;
    throw core::Error(QStringLiteral("O retorno %1 não confere com o trailer do %2: %3 %4 informados, %5 encontrados")
                          .arg(trailer.fileName(), QString::fromUtf8(registro))
                          .arg(informados)
                          .arg(QString::fromUtf8(unidade))
                          .arg(encontrados)
                          .toStdString());
}

// Records between two lines, both included; empty lines are none.
long long registrosEntre(const QStringList& linhas, qsizetype de, qsizetype ate)
{
    long long n = 0;
    for (qsizetype i = de; i <= ate; ++i)
        if (!semRegistro(linhas[i]))
            ++n;
    return n;
}

} // namespace

qsizetype exigirTrailer400(const QStringList& linhas, const QString& fileName)
{
    const qsizetype trailer = ultimoRegistro(linhas);
    // Index 0 is the header's place, so a single record cannot also be the trailer, and an empty
    // file (-1) stops here before being indexed.
    if (trailer < 1 || tipoDoRegistro(linhas[trailer], 0) != u'9')
        incompleto(fileName, {QStringLiteral("o trailer do arquivo")});
    // The count includes the header and the trailer itself: a header, three details and a trailer
    // must carry 5.
    conferir(RecordReader(linhas[trailer], int(trailer + 1), fileName), 395, 400, registrosEntre(linhas, 0, trailer),
             "arquivo", "registros");
    return trailer;
}

qsizetype exigirRetorno400(const QStringList& linhas, const QString& fileName)
{
    // Runs before the type checks so that a cut or shifted record is reported by its width, not by
    // whatever character stands at position 1.
    exigirRegistrosInteiros(linhas, 400, fileName);
    // Optional records ("2" to "8") are passed over by the readers; anything else between the
    // header and the trailer is damage, and skipping it would lose a slip without a word: an
    // empty line or one of blanks where a record was, a type byte no digit, or a header or
    // trailer inside the file (two files run together, or a detail's type overwritten).
    const qsizetype ultimo = ultimoRegistro(linhas);
    for (qsizetype i = 1; i < ultimo; ++i) {
        const QString& linha = linhas[i];
        // Must come before the type test, which reads the first character of the line.
        if (linha.isEmpty())
            larguraErrada(i, 400, 0, fileName);
        if (linha[0] < u'1' || linha[0] > u'8')
            RecordReader(linha, int(i + 1), fileName).invalido(1, 1);
    }
    return exigirTrailer400(linhas, fileName);
}

qsizetype exigirTrailers240(const QStringList& linhas, const QString& fileName)
{
    const qsizetype ultimo = ultimoRegistro(linhas);
    const bool temTrailer = ultimo >= 1 && tipoDoRegistro(linhas[ultimo], 7) == u'9';
    // Without a file trailer the last record belongs to the scan as well, so an open lot ending
    // there is still noticed.
    const qsizetype fim = temTrailer ? ultimo : ultimo + 1;

    QStringList faltam;
    const auto falta = [&faltam](const char* parte) {
        const QString p = QString::fromUtf8(parte);
        // A part missing from several lots is named once in the message.
        if (!faltam.contains(p))
            faltam << p;
    };
    qsizetype lote = -1; // the open lot's header
    long long lotes = 0;
    for (qsizetype i = 1; i < fim; ++i) {
        const QChar tipo = tipoDoRegistro(linhas[i], 7);
        if (tipo == u'1') {
            // A second header while a lot is open means the first lot lost its trailer; the scan
            // goes on with the new lot, so further missing parts are found as well.
            if (lote >= 0)
                falta("o trailer do lote");
            lote = i;
        } else if (tipo == u'5') {
            if (lote < 0) {
                falta("o header do lote");
                continue;
            }
            // Once a part is missing the counts are no longer compared, so the message about the
            // incomplete file comes out instead of a count mismatch. The count runs from the lot's
            // header to its trailer, both included: three details give 5.
            if (faltam.isEmpty())
                conferir(RecordReader(linhas[i], int(i + 1), fileName), 18, 23, registrosEntre(linhas, lote, i), "lote",
                         "registros");
            ++lotes;
            lote = -1;
        }
    }
    // "o lote" is named only when nothing else was found missing in the scan. An empty file
    // therefore reports "faltam o lote e o trailer do arquivo".
    if (lote >= 0)
        falta("o trailer do lote");
    else if (lotes == 0 && faltam.isEmpty())
        falta("o lote");
    if (!temTrailer)
        falta("o trailer do arquivo");
    // Must come before the trailer is read: up to here `ultimo` may be -1 or point at a record of
    // another type.
    if (!faltam.isEmpty())
        incompleto(fileName, faltam);

    const RecordReader trailer(linhas[ultimo], int(ultimo + 1), fileName);
    conferir(trailer, 18, 23, lotes, "arquivo", "lotes");
    conferir(trailer, 24, 29, registrosEntre(linhas, 0, ultimo), "arquivo", "registros");
    return ultimo;
}

RecordReader::RecordReader(const QString& line, int lineNumber, const QString& fileName)
    : m_line(line), m_lineNumber(lineNumber), m_fileName(fileName)
{
}

void RecordReader::invalido(int from, int to) const
{
    // Only what the line holds of the field: a short line shows where it ends.
    const QString found = from <= m_line.size() ? m_line.mid(from - 1, to - from + 1) : QString();
    const QString field = from == to ? QStringLiteral("posição %1: \"%2\"").arg(from).arg(found)
                                     : QStringLiteral("posições %1 a %2: \"%3\"").arg(from).arg(to).arg(found);
    // The file name and the field go in through one call, so a "%1" inside the text found in the
    // record is left as it is and not taken for a placeholder.
    throw core::Error(QStringLiteral("Registro inválido na linha %1 do arquivo %2: %3")
                          .arg(m_lineNumber)
                          .arg(m_fileName, field)
                          .toStdString());
}

QString RecordReader::Texto(int from, int to) const
{
    // Called for its position check alone; the result is not used.
    widthOf(from, to);
    if (to > m_line.size())
        invalido(from, to);
    return m_line.mid(from - 1, to - from + 1);
}

long long RecordReader::Inteiro(int from, int to) const
{
    // Only blanks around the digits are dropped: " 12 " reads as 12, "1 2" raises. Leading zeros
    // count towards the limit of 18, so a longer field is refused even when its value is small.
    const QString digits = Aparado(from, to);
    // 18 digits always fit a 64-bit integer.
    if (!allDigits(digits) || digits.size() > 18)
        invalido(from, to);
    return digits.toLongLong();
}

QString RecordReader::Numero(int from, int to) const
{
    // Called for its checks, the limit of 18 digits included. The text is returned instead of the
    // number so that leading zeros survive: "00012" stays "00012".
    Inteiro(from, to);
    return Texto(from, to);
}

Currency RecordReader::Valor(int from, int to) const
{
    const long long cents = Inteiro(from, to);
    // An 18-digit field passes `Inteiro` and can still exceed this bound of 92233720368547758
    // cents; it is reported as an invalid record before the conversion.
    if (cents > INT64_MAX / 100)
        invalido(from, to);
    return Currency::fromCents(cents);
}

core::TDateTime RecordReader::data(int from, int to, int yearDigits) const
{
    requireWidth(from, to, 4 + yearDigits);
    const QString text = Texto(from, to);
    // Records that settle nothing carry no credit date: zeros or blanks.
    if (allOf(text, u'0') || allOf(text, u' '))
        return {};
    // A mix of blanks and digits, or of blanks and zeros, is damage and not a missing date, so it
    // raises.
    if (!allDigits(text))
        invalido(from, to);
    int year = QStringView(text).mid(4).toInt();
    // "150324" gives 15/03/2024; "70" becomes 1970 and "69" becomes 2069. Four-digit years are
    // taken as written.
    if (yearDigits == 2)
        year += year > 69 ? 1900 : 2000;
    core::TDateTime date;
    // Digits alone do not make a date: "310224" asks for 31 February and is refused here.
    if (!core::TryEncodeDate(year, QStringView(text).mid(2, 2).toInt(), QStringView(text).left(2).toInt(), date))
        invalido(from, to);
    return date;
}

} // namespace bankslips::cnab
