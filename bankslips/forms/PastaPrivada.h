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
    /// Runs `write` on a new file of this folder (mode 0600, made exclusively) and, once it is
    /// complete, gives it the first name free among `nome` and `nome` with "-2", "-3", ... before
    /// its extension, taken exclusively: no file already there, a link included, is ever replaced
    /// or followed, and two writers never get the same name. Returns the name given. Failures as
    /// `gravar`; with no name free after a thousand, core::Error "Não foi possível gravar o
    /// arquivo <path>: <reason>".
    QString gravarNovo(const QString& nome, const std::function<void(QIODevice&)>& write) const;

private:
    /// Writes a new hidden file of the folder through `write` and returns its name; on failure
    /// it is removed and the error propagates. `destino` names the file in the messages.
    QByteArray escreverTemporario(const QString& destino, const QByteArray& final,
                                  const std::function<void(QIODevice&)>& write) const;

    int m_fd = -1;
    QString m_caminho;
};

} // namespace bankslips
