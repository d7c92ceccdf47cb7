#pragma once
// The upgrade of a folder of the earlier layout (erp.db and one file per schema) into the one
// database file, and what it leaves beside that file. Once no folder of that layout remains, this
// goes with it.
#include <functional>
#include <string>

#include <QString>

namespace erpdb {

/// The sessions of this release that upgrade a folder, or finish an upgrade, take turns: each holds
/// the folder itself (flock, which no SQLite lock of its files meets) and looks at its files again
/// once it does, so that none opens an earlier file another is setting aside. Waits up to
/// db::busyWait(), then refuses as for the write lock. Throws SqlError.
class UpgradeTurn {
public:
    explicit UpgradeTurn(const QString& folder);
    ~UpgradeTurn();
    UpgradeTurn(const UpgradeTurn&) = delete;
    UpgradeTurn& operator=(const UpgradeTurn&) = delete;

private:
    int m_fd = -1;
};

/// Each change the upgrade makes to the folder, in the order it makes them.
enum class UpgradeStep {
    MakeOneFile, ///< the one file made beside the earlier files, under a name of its own
    MarkOneFileReady, ///< once checked and synced, renamed to the name of a finished copy
    MakeSetAside, ///< the folder that gathers what is set aside (and its mark of an upgrade)
    KeepEarlierMain, ///< erp.db given a second name in it: the file stays where it is
    MakeEmptyEarlierMain, ///< the empty erp.db made under a name of its own
    PutEmptyEarlierMain, ///< the empty erp.db renamed over erp.db
    PutOneFileInPlace, ///< the one file renamed to kavro-erp.db
    MoveEarlierFile, ///< a schema's file (or a journal, attach.sql) moved into the set-aside
    CloseSetAside, ///< the set-aside moved to arquivos-anteriores, or a subfolder of it
};
/// Told before each step (a test stops the process there); unset: nothing.
using UpgradeWatch = std::function<void(UpgradeStep)>;
/// Told what was set aside and where, and, by the session that converted a folder, that it did;
/// unset: written to the log.
using UpgradeNotice = std::function<void(const std::string&)>;

/// Whether an upgrade stopped before the one file was put in its place is to be finished: no
/// kavro-erp.db, an empty erp.db, the finished copy beside it and the kept erp.db set aside.
bool upgradeUnderway(const QString& folder);

/// Whether what the upgrade does once the one file stands is still to do: the earlier files set
/// aside and the empty erp.db put in their place.
bool earlierLayoutBeside(const QString& folder);

/// Sets aside what the earlier layout left beside the one file, where nothing reads it again and
/// it replaces nothing (arquivos-anteriores, or a subfolder of it of its own), and puts the empty
/// erp.db in place of erp.db (erp.db itself kept first). A file another session moved meanwhile is
/// passed over. The files and folders it makes take the one file's group and mode. Its caller
/// holds the upgrade's turn. Throws SqlError.
void setEarlierLayoutAside(const QString& folder, const UpgradeNotice& notice = {}, const UpgradeWatch& watch = {});

/// The upgrade itself, once: in the upgrade's turn, under the earlier layout's lock (every writer
/// of the earlier files kept out). The one file is made beside the earlier files, with the group
/// and mode of erp.db, checked and synced; erp.db is then kept and an empty erp.db put in its
/// place, which a release of the earlier layout refuses, before the one file takes its name; the
/// other earlier files go after. A kill before any step leaves the earlier files whole, or an
/// upgrade the next opening finishes (upgradeUnderway, earlierLayoutBeside); nothing a session of
/// the earlier layout can write is left out of the one file. Throws SqlError.
void upgradeEarlierLayout(const QString& folder, const UpgradeNotice& notice = {}, const UpgradeWatch& watch = {});

} // namespace erpdb
