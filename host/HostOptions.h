#pragma once
// The host program's command line.
#include <optional>

#include <QString>
#include <QStringList>

namespace host {

struct HostOptions {
    QString dataDir; // database folder (created with the demo data when it holds none)
    int language = 1; // session parameter LANGUAGE: 1 Portuguese, 2 Spanish, 3 English
    int company = 1; // the host session's current company
    bool modal = true; // the flag handed to Ex_F_ApuracaoReinf
    bool closeAtOnce = false; // close every window as soon as it shows (tests, smoke runs)
    QString library; // the shared object to load
};

/// Reads the arguments (argv[0] first). Returns nullopt and fills `error` when they are wrong; a
/// --help request returns nullopt with `error` holding the usage text and `help` set.
std::optional<HostOptions> parseHostOptions(const QStringList& arguments, const QString& executableDir, QString& error,
                                            bool& help);

/// The default database folder: the user's data folder + "/kavro-reinf/demo".
QString defaultDataDir();

} // namespace host
