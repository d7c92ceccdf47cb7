#pragma once
// The upgrade of a folder of the earlier layout (erp.db and one file per schema) into the one
// database file, and what it leaves beside that file. Once no folder of that layout remains, this
// goes with it.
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

/// Whether what the upgrade does once the one file stands is still to do: the earlier files set
/// aside and the empty erp.db put in their place.
bool earlierLayoutBeside(const QString& folder);

/// Moves what the earlier layout left beside the one file into its subfolder, where nothing reads
/// it again, and puts the empty erp.db in its place. A file another session moved meanwhile is
/// passed over. Its caller holds the upgrade's turn.
void setEarlierLayoutAside(const QString& folder);

/// The upgrade itself, once: in the upgrade's turn, under the earlier layout's lock. A kill at any
/// moment leaves the earlier files whole (nothing is written to them) or the one file whole; the
/// next opening redoes the copy, or finishes what comes after it.
void upgradeEarlierLayout(const QString& folder);

} // namespace erpdb
