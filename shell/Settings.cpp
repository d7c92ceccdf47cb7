// Installation settings from the environment.
#include "shell/Settings.h"

#include <QProcessEnvironment>

namespace shell {

Settings Settings::fromEnvironment()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    Settings s;
    s.rolePassword = env.value(QStringLiteral("KAVRO_ROLE_PASSWORD"));
    s.serverName = env.value(QStringLiteral("KAVRO_SERVER_NAME"));
    s.userName = env.value(QStringLiteral("KAVRO_USER_NAME"));
    s.password = env.value(QStringLiteral("KAVRO_PASSWORD"));
    return s;
}

} // namespace shell
