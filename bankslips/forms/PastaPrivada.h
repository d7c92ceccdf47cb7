#pragma once
// A folder only this user can read or change, under a shared temporary folder, and files
// written into it that no link planted beforehand can redirect.
#include <functional>

#include <QString>

class QIODevice;

namespace bankslips {

/// `<base>/kavro-boletos-<user id>`, mode 0700, made when missing; when that name is anything
/// else (a link, a file, another user's folder, a folder others may enter) a fresh private
/// folder beside it is used instead. Held open while the object lives, so the checks hold for
/// what is written.
class PastaPrivada {
public:
    /// Throws core::Error when no private folder can be made under `base`.
    explicit PastaPrivada(const QString& base);
    ~PastaPrivada();
    PastaPrivada(const PastaPrivada&) = delete;
    PastaPrivada& operator=(const PastaPrivada&) = delete;

    /// The folder's path, without a trailing separator.
    const QString& caminho() const { return m_caminho; }

    /// Runs `write` on a new file of this folder (mode 0600, made exclusively) and then puts it
    /// in place of `nome`, a plain file name: whatever was there, a link included, is replaced and
    /// never followed. When `write` throws or the file cannot be written, `nome` stays as it was,
    /// the new file is removed and the error propagates (core::Error "Não foi possível gravar o
    /// arquivo <path>: <reason>" for file failures).
    void gravar(const QString& nome, const std::function<void(QIODevice&)>& write) const;

private:
    int m_fd = -1;
    QString m_caminho;
};

} // namespace bankslips
