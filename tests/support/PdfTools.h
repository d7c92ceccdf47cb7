#pragma once
// Reading back a PDF with poppler's tools (pdftotext, pdfinfo, pdftoppm): what a reader of the
// file gets, not what our code believes it wrote.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace testing_support {

inline QString runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

/// The text of the PDF as `pdftotext -layout` lays it out; pages end in a form feed.
inline QString pdfText(const QString& path) { return runTool(QStringLiteral("pdftotext"), {"-layout", path, "-"}); }

struct PdfInfo {
    int pages = 0;
    QString size; ///< of the first page, in points: "595 x 842"
};

inline PdfInfo pdfInfo(const QString& path)
{
    const QString out = runTool(QStringLiteral("pdfinfo"), {path});
    PdfInfo info;
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    info.pages = pages.hasMatch() ? pages.captured(1).toInt() : 0;
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(out);
    if (size.hasMatch())
        info.size =
            QStringLiteral("%1 x %2").arg(qRound(size.captured(1).toDouble())).arg(qRound(size.captured(2).toDouble()));
    return info;
}

/// Renders page `page` (1-based) to `<build>/screenshots/<name>-<page>.png` for a look.
inline void screenshot(const QString& pdf, const QString& name, int page = 1)
{
    const QString dir = QStringLiteral(KAVRO_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    runTool(QStringLiteral("pdftoppm"),
            {"-png", "-r", "80", "-f", QString::number(page), "-l", QString::number(page), pdf,
             dir + QLatin1Char('/') + name});
}

} // namespace testing_support
