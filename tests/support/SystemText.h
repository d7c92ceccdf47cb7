#pragma once
// What the C library says for an error code, in the language of the locale in force: the product
// shows the system's texts as the user's desktop words them ("Permissão negada" under pt_BR).
// Header-only.
#include <cerrno>
#include <cstring>
#include <string>

#include <QString>

namespace testsupport {

inline std::string systemText(int code) { return std::strerror(code); }
inline QString systemQText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

} // namespace testsupport
