#pragma once
// What the opening of a database folder and the upgrade of its earlier layout share: the names of
// the folder's files, the one file's mark, and how a failure is named.
#include <cstdint>
#include <string>
#include <string_view>

#include <QString>

#include "platform/core/Errors.h"

struct sqlite3;

namespace erpdb {

/// The mark of the one database file in its header (SQLite's application id): "KVR1".
inline constexpr std::uint32_t oneFileMark = 0x4B565231;

/// The version of a schema file, from the digits its name starts with.
int versionOf(std::string_view fileName);

/// A schema's file of the earlier layout, "<SCHEMA>.db" in `folder`.
QString schemaFilePath(const QString& folder, const std::string& schema);

/// The main file of the earlier layout, beside one file per schema. Once the one file stands it is
/// an empty file of that name, which keeps a release of that layout from taking the folder for its
/// own (it refuses an erp.db of 0 bytes) or making a database of its own in it.
QString earlierMainFile(const QString& folder);

QString nativePath(const QString& path);

/// "Banco de dados incompleto em <folder>: <what>".
std::string incomplete(const QString& folder, const std::string& what);

/// The SQLite code of a failure of either layer (0 when it is none of SQLite's).
int codeOf(const core::Error& e);

/// The failure `e`, being handled, again with `place` in front of its text (`detail`: and its
/// technical text beside it). The folder's lock refusal names its file itself: it goes on as it is.
[[noreturn]] void rethrowWithin(const std::string& place, const core::Error& e, bool detail = false);

/// Whether the main database of the handle has the table of the schema files applied.
bool hasVersionTable(sqlite3* handle);

} // namespace erpdb
