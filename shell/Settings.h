#pragma once
// Installation settings of the library: secrets and names that never appear in code or SQL text.
#include <QString>

namespace shell {

/// Read once at start-up. Empty by default: nothing is built in.
struct Settings {
    /// Password of the application role KAVRO_USER, enabled only when the data module connects
    /// by itself. Bound as a parameter, never written into SQL text, logs or messages.
    QString rolePassword;
    /// Design-time "SERVER NAME", "USER NAME" and "PASSWORD" of the database component.
    QString serverName;
    QString userName;
    QString password;

    /// From the environment: KAVRO_ROLE_PASSWORD, KAVRO_SERVER_NAME, KAVRO_USER_NAME, KAVRO_PASSWORD.
    static Settings fromEnvironment();
};

} // namespace shell
