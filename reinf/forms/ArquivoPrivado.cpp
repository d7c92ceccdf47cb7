// The private folder of the files handed to desktop programs.
#include "reinf/forms/ArquivoPrivado.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/core/Errors.h"
#include "shell/LibraryContext.h"
#include "shell/U_KAVRO.h"

namespace reinf {

namespace {

/// One per library context. The folder outlives the run: a desktop program opens its file after
/// the open call returned, maybe after the program exited.
struct PastaPrivada {
    PastaPrivada() { pasta.setAutoRemove(false); }
    QTemporaryDir pasta{QDir(shell::DiretorioTemporario()).filePath(QStringLiteral("kavro-reinf-XXXXXX"))};
};

class Descritor {
public:
    explicit Descritor(int fd) : m_fd(fd) {}
    ~Descritor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descritor(const Descritor&) = delete;
    Descritor& operator=(const Descritor&) = delete;
    int get() const { return m_fd; }
    /// Closes now, so a failing close is seen.
    int fechar()
    {
        const int r = ::close(m_fd);
        m_fd = -1;
        return r;
    }

private:
    int m_fd;
};

[[noreturn]] void falhou(const QString& caminho, int erro)
{
    throw core::Error("Não foi possível gravar o arquivo " + QDir::toNativeSeparators(caminho).toStdString() + ": "
                      + std::strerror(erro));
}

} // namespace

QString pastaPrivada()
{
    QTemporaryDir& pasta = shell::LibraryContext::instance().singleInstance<PastaPrivada>().pasta;
    if (!pasta.isValid())
        throw core::Error("Não foi possível criar a pasta temporária: " + pasta.errorString().toStdString());
    return pasta.path();
}

QString gravarArquivoPrivado(const QString& nome, const QByteArray& bytes)
{
    const QString caminho = QDir(pastaPrivada()).filePath(nome);
    const QByteArray local = QFile::encodeName(caminho);
    // A fresh file each time: whatever is there (a link included) goes, and the new one is created
    // exclusively, so the write can only land in this folder.
    if (::unlink(local.constData()) != 0 && errno != ENOENT)
        falhou(caminho, errno);
    Descritor fd(::open(local.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        falhou(caminho, errno);
    const char* dados = bytes.constData();
    qsizetype resta = bytes.size();
    while (resta > 0) {
        const ssize_t n = ::write(fd.get(), dados, static_cast<size_t>(resta));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            falhou(caminho, errno);
        }
        dados += n;
        resta -= n;
    }
    if (fd.fechar() != 0)
        falhou(caminho, errno);
    return caminho;
}

} // namespace reinf
