#pragma once
// The data folder's disk failures (full, failing) in the languages of the library. The
// data-access layer says them in Portuguese; what the user reads is said here in the session's
// language. Widget-free.
#include <QString>

namespace db {
class DiskFailure;
}

namespace ui {

/// The failure's message in `language` (1 Portuguese, 2 Spanish, 3 English; any other number
/// reads as Portuguese), its database file named.
QString diskFailureMessage(const db::DiskFailure& failure, int language);

/// `text` with each disk failure's message it holds said in `language`; the rest of the text, and
/// any text without such a message (SQLite's own words included), as it is.
QString withDiskFailuresIn(const QString& text, int language);

/// `text` with the folder's lock refusal and the disk failures it holds said in `language`.
QString withDatabaseFailuresIn(const QString& text, int language);

} // namespace ui
