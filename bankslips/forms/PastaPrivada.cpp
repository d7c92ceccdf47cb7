// The private folder of the slip files and their safe replacement.
#include "bankslips/forms/PastaPrivada.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "platform/core/Errors.h"

namespace bankslips {

namespace {

[[noreturn]] void falha(const QString& caminho, int erro)
{
    throw core::Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                          .arg(caminho, QString::fromLocal8Bit(std::strerror(erro)))
                          .toStdString());
}

/// The folder opened without following a link, or -1 (errno set).
int abrirPasta(const QString& caminho)
{
    return ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

/// Ours alone: a folder of this user that nobody else may enter.
bool privada(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

} // namespace

PastaPrivada::PastaPrivada(const QString& base)
{
    const QString fixa = QDir(base).filePath(QStringLiteral("kavro-boletos-%1").arg(::geteuid()));
    const QByteArray nativo = QFile::encodeName(fixa);
    bool criada = ::mkdir(nativo.constData(), 0700) == 0;
    int fd = abrirPasta(fixa);
    // The umask may have taken bits off the folder just made: it is ours to set.
    if (fd >= 0 && criada) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid())
            ::fchmod(fd, 0700);
    }
    if (fd >= 0 && privada(fd)) {
        m_fd = fd;
        m_caminho = fixa;
        return;
    }
    if (fd >= 0)
        ::close(fd);

    // Someone else's, a link, or open to others: a fresh folder that only we can have made.
    QTemporaryDir nova(QDir(base).filePath(QStringLiteral("kavro-boletos-XXXXXX")));
    if (!nova.isValid())
        throw core::Error(QStringLiteral("Não foi possível criar uma pasta privada em %1: %2")
                              .arg(base, nova.errorString())
                              .toStdString());
    nova.setAutoRemove(false);
    fd = abrirPasta(nova.path());
    if (fd < 0 || !privada(fd)) {
        if (fd >= 0)
            ::close(fd);
        throw core::Error(QStringLiteral("Não foi possível criar uma pasta privada em %1").arg(base).toStdString());
    }
    m_fd = fd;
    m_caminho = nova.path();
}

PastaPrivada::~PastaPrivada()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

/// A plain file name of the folder: no separator, not "." or "..".
void exigirNomeSimples(const QString& nome)
{
    if (nome.isEmpty() || nome.contains(QLatin1Char('/')) || nome == u"." || nome == u"..")
        throw core::Error(QStringLiteral("Nome de arquivo inválido: %1").arg(nome).toStdString());
}

/// Removes a file of the folder on every way out until disarmed.
struct Descarte {
    int pasta;
    QByteArray nome;
    bool ativo = true;
    ~Descarte()
    {
        if (ativo)
            ::unlinkat(pasta, nome.constData(), 0);
    }
};

} // namespace

QByteArray PastaPrivada::escreverTemporario(const QString& destino, const QByteArray& final,
                                            const std::function<void(QIODevice&)>& write) const
{
    QByteArray temporario;
    int fd = -1;
    for (int tentativa = 0; fd < 0 && tentativa < 100; ++tentativa) {
        temporario = "." + final + "." + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        fd = ::openat(m_fd, temporario.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            falha(destino, errno);
    }
    if (fd < 0)
        falha(destino, EEXIST);

    Descarte descarte{m_fd, temporario};
    QFile arquivo;
    if (!arquivo.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        falha(destino, EIO);
    }
    write(arquivo);
    if (!arquivo.flush() || arquivo.error() != QFileDevice::NoError)
        throw core::Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                              .arg(destino, arquivo.errorString())
                              .toStdString());
    if (::fsync(arquivo.handle()) != 0)
        falha(destino, errno);
    arquivo.close();
    descarte.ativo = false;
    return temporario;
}

void PastaPrivada::gravar(const QString& nome, const std::function<void(QIODevice&)>& write) const
{
    const QString destino = m_caminho + QLatin1Char('/') + nome;
    exigirNomeSimples(nome);
    const QByteArray final = QFile::encodeName(nome);
    Descarte descarte{m_fd, escreverTemporario(destino, final, write)};
    if (::renameat(m_fd, descarte.nome.constData(), m_fd, final.constData()) != 0)
        falha(destino, errno);
    descarte.ativo = false;
}

QString PastaPrivada::gravarNovo(const QString& nome, const std::function<void(QIODevice&)>& write) const
{
    exigirNomeSimples(nome);
    const qsizetype ponto = nome.lastIndexOf(QLatin1Char('.'));
    const QString raiz = ponto > 0 ? nome.left(ponto) : nome;
    const QString extensao = ponto > 0 ? nome.mid(ponto) : QString();
    // The complete file is given its name by a second link, which fails on any name taken; its
    // hidden name goes on every way out.
    Descarte descarte{m_fd, escreverTemporario(m_caminho + QLatin1Char('/') + nome, QFile::encodeName(nome), write)};
    for (int n = 1; n <= 1000; ++n) {
        const QString candidato = n == 1 ? nome : raiz + QLatin1Char('-') + QString::number(n) + extensao;
        const QByteArray final = QFile::encodeName(candidato);
        if (::linkat(m_fd, descarte.nome.constData(), m_fd, final.constData(), 0) == 0)
            return candidato;
        if (errno != EEXIST)
            falha(m_caminho + QLatin1Char('/') + candidato, errno);
    }
    falha(m_caminho + QLatin1Char('/') + nome, EEXIST);
}

} // namespace bankslips
