// The host program's command line.
#include "host/HostOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

namespace host {

QString defaultDataDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("kavro-reinf/demo"));
}

std::optional<HostOptions> parseHostOptions(const QStringList& arguments, const QString& executableDir, QString& error,
                                            bool& help)
{
    help = false;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in ERP host: opens the ERP database, hands it to the Kavro "
                                                    "Reinf library and opens the apportionment list."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help."));
    const QCommandLineOption
        dataDir({QStringLiteral("d"), QStringLiteral("data-dir")},
                QStringLiteral("Database folder; created with the demo data when it holds no database (default: %1).")
                    .arg(defaultDataDir()),
                QStringLiteral("folder"));
    const QCommandLineOption language({QStringLiteral("l"), QStringLiteral("language")},
                                      QStringLiteral("Language: 1 Portuguese (default), 2 Spanish, 3 English."),
                                      QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption company({QStringLiteral("c"), QStringLiteral("company")},
                                     QStringLiteral("Current company of the session (default 1)."),
                                     QStringLiteral("code"), QStringLiteral("1"));
    const QCommandLineOption modeless(QStringLiteral("modeless"),
                                      QStringLiteral(
                                          "Open the list modelessly (default: modally, with the clock check)."));
    const QCommandLineOption closeAtOnce(QStringLiteral("close-at-once"),
                                         QStringLiteral("Close every window as soon as it shows, then leave."));
    const QCommandLineOption library(QStringLiteral("library"), QStringLiteral("The library to load."),
                                     QStringLiteral("file"));
    parser.addOptions({helpOption, dataDir, language, company, modeless, closeAtOnce, library});
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet(helpOption)) {
        help = true;
        error = parser.helpText();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().constFirst());
        return std::nullopt;
    }
    HostOptions options;
    options.dataDir = parser.isSet(dataDir) ? parser.value(dataDir) : defaultDataDir();
    bool ok = false;
    options.language = parser.value(language).toInt(&ok);
    if (!ok) {
        error = QStringLiteral("--language needs a number");
        return std::nullopt;
    }
    options.company = parser.value(company).toInt(&ok);
    if (!ok || options.company <= 0) {
        error = QStringLiteral("--company needs a positive number");
        return std::nullopt;
    }
    options.modal = !parser.isSet(modeless);
    options.closeAtOnce = parser.isSet(closeAtOnce);
    options.library = parser.isSet(library)
        ? parser.value(library)
        : QDir(executableDir).absoluteFilePath(QStringLiteral(KAVRO_DEFAULT_LIBRARY));
    return options;
}

} // namespace host
