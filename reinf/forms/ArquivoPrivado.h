#pragma once
// Files the library writes only to hand them to a desktop program: kept in a folder of the user's
// own inside the temporary folder, made once per run, so nobody else can read them or plant a
// link where they go.
#include <QByteArray>
#include <QString>

namespace reinf {

/// The folder (mode 0700) of this library context, created on first use and kept when the
/// context goes, so a program the file was handed to still finds it.
/// Throws core::Error when it cannot be created.
QString pastaPrivada();

/// Writes `bytes` to the file `nome` of the private folder, replacing what is there (a symbolic
/// link there is removed, never followed), and returns its path. Throws core::Error on failure.
QString gravarArquivoPrivado(const QString& nome, const QByteArray& bytes);

} // namespace reinf
