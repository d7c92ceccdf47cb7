#pragma once
// The host program's command line.
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace host {

struct HostOptions {
    QString dataDir; // database folder (created with the demo data when it holds none)
    int language = 1; // session parameter LANGUAGE: 1 Portuguese, 2 Spanish, 3 English
    QString user = QStringLiteral("KAVRO"); // the session's database user
    int company = 1; // the host session's current company
    bool modal = true; // the flag handed to Ex_F_ApuracaoReinf
    bool closeAtOnce = false; // close every window as soon as it shows (tests, smoke runs)
    QString screenshot; // where to save a picture of the list once its rows show (empty: none)
    QString library; // the shared object to load
};

/// What the command line asks for.
struct ParsedOptions {
    /// The options of the run; nullopt when the program stops at once (help, or an error).
    std::optional<HostOptions> options;
    /// True when --help was asked for: `message` is the usage text.
    bool help = false;
    /// The usage text or the error (an error ends with the hint to --help).
    QString message;
    /// What was set right and is said before the run goes on (a --language outside 1 to 3).
    QStringList notices;
};

/// Reads the arguments (argv[0] first).
ParsedOptions parseHostOptions(const QStringList& arguments, const QString& executableDir);

/// The program's name as it was started (argv[0] without its folder), for its messages.
QString programName(const QStringList& arguments);

/// The default database folder: the user's data folder + "/kavro-reinf/demo".
QString defaultDataDir();

/// The session's language the command line asks for (1 when it asks for none or is wrong), read
/// before the application object exists.
int languageArgument(int argc, char* argv[]);

/// The locale name whose date and time formats the session's language takes ("pt_BR.UTF-8" for
/// 1 and any other number, "es_ES.UTF-8" for 2, "en_US.UTF-8" for 3).
QByteArray timeLocaleName(int language);

/// Makes the process's date and time formats (LC_TIME) those of the language, unless LC_ALL
/// decides every category or the system lacks that locale. Qt reads them once, when the application object starts: its file
/// dialogs then show dates as the session reads them. Numbers and the rest stay as they are.
void setTimeLocale(int language);

} // namespace host
