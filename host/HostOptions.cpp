// The host program's command line.
#include "host/HostOptions.h"

#include <locale.h>

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace host {

namespace {

// The highest company code: the ERP keeps it in KAVRO_FIS.EMPRESA.CODIGO_EMPRESA, a NUMBER(4).
constexpr int lastCompanyCode = 9999;

} // namespace

// Only composes the path; no folder is created. GenericDataLocation holds no application name, so
// the result does not depend on whether that name is set yet, which matters because
// languageArgument gets here before the application object exists.
QString defaultDataDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("kavro-reinf/demo"));
}

QString programName(const QStringList& arguments)
{
    // value(0) yields an empty string for an empty list, and a path ending in a slash has no file
    // name; both take the fallback name.
    const QString name = QFileInfo(arguments.value(0)).fileName();
    return name.isEmpty() ? QStringLiteral("kavro-host") : name;
}

// Runs the full parse so that this early answer agrees with the later one. The empty executable
// folder affects only the library path, which is dropped here. An error in another option also
// gives 1: "--language 3 --company 0" leaves no options to read.
int languageArgument(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const ParsedOptions parsed = parseHostOptions(arguments, QString());
    return parsed.options ? parsed.options->language : 1;
}

QByteArray timeLocaleName(int language)
{
    switch (language) {
    case 2: return QByteArrayLiteral("es_ES.UTF-8");
    case 3: return QByteArrayLiteral("en_US.UTF-8");
    default: return QByteArrayLiteral("pt_BR.UTF-8");
    }
}

void setTimeLocale(int language)
{
    // LC_ALL overrides LC_TIME, so setting the latter would change nothing.
    if (!qEnvironmentVariableIsEmpty("LC_ALL"))
        return;
    // A locale the system lacks would make the C library refuse the whole environment.
    const QByteArray name = timeLocaleName(language);
    // The locale is created only to learn whether the system has it, and is freed at once. What
    // lasts is the environment variable, which takes effect when the environment's locale is next
    // read; if the locale is absent, LC_TIME keeps its former value.
    if (locale_t installed = newlocale(LC_TIME_MASK, name.constData(), locale_t(0))) {
        freelocale(installed);
        qputenv("LC_TIME", name);
    }
}

// Checks run in order and the first failure returns. The options stay unset until the very end, so
// a caller never receives a half-checked set.
ParsedOptions parseHostOptions(const QStringList& arguments, const QString& executableDir)
{
    ParsedOptions result;
    // Returns a copy of the result with its options still unset. Notices gathered so far stay in
    // it: "--language 7 --company 0" gives both the notice and the error.
    auto fail = [&](const QString& error) {
        result.message = error + QStringLiteral("\nTry '%1 --help' for the options.").arg(programName(arguments));
        return result;
    };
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
    const QCommandLineOption user({QStringLiteral("u"), QStringLiteral("user")},
                                  QStringLiteral("Database user of the session (default KAVRO)."),
                                  QStringLiteral("name"), QStringLiteral("KAVRO"));
    // The limit in this text is the constant the check below uses, so help and check agree.
    const QCommandLineOption company({QStringLiteral("c"), QStringLiteral("company")},
                                     QStringLiteral("Current company of the session, a code from 1 to %1 (default 1).")
                                         .arg(lastCompanyCode),
                                     QStringLiteral("code"), QStringLiteral("1"));
    const QCommandLineOption modeless(QStringLiteral("modeless"),
                                      QStringLiteral(
                                          "Open the list modelessly (default: modally, with the clock check)."));
    const QCommandLineOption closeAtOnce(QStringLiteral("close-at-once"),
                                         QStringLiteral("Close every window as soon as it shows, then leave."));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Save a PNG picture of the list once its rows show (with --close-at-once the run then ends)."),
        QStringLiteral("file"));
    const QCommandLineOption library(QStringLiteral("library"), QStringLiteral("The library to load."),
                                     QStringLiteral("file"));
    parser.addOptions({helpOption, dataDir, language, user, company, modeless, closeAtOnce, screenshot, library});
    // parse only reports unknown options and missing values; process would print the message and
    // end the program itself, leaving the caller no say.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Help comes before the value checks, so "--help --company 0" still shows the usage text. An
    // unknown option has already failed above.
    if (parser.isSet(helpOption)) {
        result.help = true;
        result.message = parser.helpText();
        return result;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().constFirst()));
    HostOptions options;
    options.dataDir = parser.isSet(dataDir) ? parser.value(dataDir) : defaultDataDir();
    // An empty name would be the current folder.
    if (options.dataDir.isEmpty())
        return fail(QStringLiteral("--data-dir needs a folder"));
    bool ok = false;
    // The default "1" passes through the same conversion. Text that is no number, or one too large
    // for an int, is an error.
    options.language = parser.value(language).toInt(&ok);
    if (!ok)
        return fail(QStringLiteral("--language needs a number"));
    // A readable number out of range is corrected rather than refused: 7 becomes 1 and leaves a
    // notice for the caller to show.
    if (options.language < 1 || options.language > 3) {
        result.notices
            << QStringLiteral("--language %1 is none of 1, 2 and 3: 1 (Portuguese) is used").arg(options.language);
        options.language = 1;
    }
    // Trimmed first, so a name made only of spaces is refused like an empty one.
    options.user = parser.value(user).trimmed();
    if (options.user.isEmpty())
        return fail(QStringLiteral("--user needs a name"));
    // ok is needed for the conversion, the range for the rest: "12a" and 10000 are refused, 9999
    // is accepted. The message quotes the text as typed, since a failed conversion yields just 0.
    options.company = parser.value(company).toInt(&ok);
    if (!ok || options.company < 1 || options.company > lastCompanyCode)
        return fail(QStringLiteral("--company needs a company code from 1 to %1, not %2")
                        .arg(lastCompanyCode)
                        .arg(parser.value(company)));
    options.modal = !parser.isSet(modeless);
    options.closeAtOnce = parser.isSet(closeAtOnce);
    options.screenshot = parser.value(screenshot);
    // An empty screenshot field means that no picture is wanted, so an empty name given explicitly
    // must be refused or the request would be lost silently.
    if (parser.isSet(screenshot) && options.screenshot.isEmpty())
        return fail(QStringLiteral("--screenshot needs a file"));
    // A library given by the user is kept as typed; only the default name is resolved against the
    // program's folder, whatever the current folder is.
    options.library = parser.isSet(library)
        ? parser.value(library)
        : QDir(executableDir).absoluteFilePath(QStringLiteral(KAVRO_DEFAULT_LIBRARY));
    // Set only after every check has passed; a value here is what tells the caller to go on with
    // the run.
    result.options = std::move(options);
    return result;
}

} // namespace host
