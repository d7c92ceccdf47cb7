#pragma once
// Lines of text files as banks exchange them: remittances written in the Windows ANSI code page
// with CR LF, returns read in whatever encoding their byte-order mark names.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace bankslips {

/// The Windows-1252 bytes of the text. Throws core::Error naming the character when one has no
/// byte in that code page.
QByteArray encodeWindows1252(QStringView text);
/// The text of Windows-1252 bytes; the five bytes the code page leaves undefined keep their own
/// value (as Windows maps them).
QString decodeWindows1252(QByteArrayView bytes);

/// The lines of a file's bytes: UTF-8 or UTF-16 (either order) when a byte-order mark says so,
/// Windows-1252 otherwise; CR, LF and CR LF each end a line, and a final break adds no empty line.
QStringList splitLines(QByteArrayView bytes);
/// The lines of the file at `path`, as `splitLines` reads them. Throws core::Error when the file
/// cannot be read.
QStringList loadLines(const QString& path);
/// Writes the lines to `path` in Windows-1252, each followed by CR LF (the last one too), without
/// a byte-order mark, replacing any file of that name. The bytes go to a temporary file beside
/// the target, renamed over it only once complete: a failure leaves the old file as it was.
/// Throws core::Error when a line holds a line break or a character outside the code page, or
/// when the file cannot be written.
void saveLines(const QStringList& lines, const QString& path);

} // namespace bankslips
