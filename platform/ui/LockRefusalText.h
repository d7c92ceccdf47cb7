#pragma once
// The data folder's lock refusal in the languages of the library. The data-access layer says it
// in Portuguese, wherever the lock met it; what the user reads is said here in the session's
// language. Widget-free.
#include <QString>

namespace db {
class LockRefusal;
}

namespace ui {

/// The refusal's message in `language` (1 Portuguese, 2 Spanish, 3 English; any other number
/// reads as Portuguese): the folder written by another session, its database file named.
QString lockRefusalMessage(const db::LockRefusal& refusal, int language);

/// `text` with the lock refusal's message it holds said in `language`; the rest of the text, and
/// any text without that message (SQLite's own words included), as it is.
QString withLockRefusalIn(const QString& text, int language);

} // namespace ui
