// The width refusal and the field and bank its callers add.
#include "bankslips/core/ECampoExcedido.h"

#include <QStringList>

namespace bankslips {

namespace {

// Builds the refusal of a value too wide for its field and enriches it step by step. A caller may
// add record positions or the source texts, and finally the field and bank. Each step returns a
// new exception and leaves the caught one unchanged, with value, width and earlier details carried
// along.
std::string mensagemDeLargura(const QString& valor, int largura)
{
    return QStringLiteral("O valor %1 não cabe no campo de %2 posições").arg(valor).arg(largura).toStdString();
}

} // namespace

ECampoExcedido::ECampoExcedido(QString valor, int largura, const void* origem)
    : core::Error(mensagemDeLargura(valor, largura)), m_valor(std::move(valor)), m_largura(largura), m_origens{origem}
{
}

ECampoExcedido::ECampoExcedido(const ECampoExcedido& e, const std::string& message)
    : core::Error(message), m_valor(e.m_valor), m_largura(e.m_largura), m_origens(e.m_origens),
      m_posicoes(e.m_posicoes), m_nomeado(e.m_nomeado)
{
}

ECampoExcedido ECampoExcedido::naPosicao(int de, int ate) const
{
    ECampoExcedido e(*this, what());
    // The first positions given win; a later call keeps them.
    if (!e.m_posicoes)
        e.m_posicoes = std::pair(de, ate);
    return e;
}

ECampoExcedido ECampoExcedido::deOrigens(std::initializer_list<const void*> origens) const
{
    ECampoExcedido e(*this, what());
    // Replaces the earlier origins instead of adding to them.
    e.m_origens.assign(origens);
    return e;
}

ECampoExcedido ECampoExcedido::nomeando(const QString& campo, const QString& banco) const
{
    if (m_nomeado)
        return *this;
    QStringList partes;
    if (!campo.isEmpty())
        partes << QStringLiteral("campo ") + campo;
    if (m_posicoes)
        partes << QStringLiteral("posições %1 a %2").arg(m_posicoes->first).arg(m_posicoes->second);
    partes << QStringLiteral("banco ") + banco;
    // The message is rebuilt from value and width, then the known parts follow in brackets, such
    // as "(posições 1 a 5, banco 756 - SICOOB)" when the field is empty.
    ECampoExcedido e(*this, mensagemDeLargura(m_valor, m_largura) + " (" + partes.join(u", ").toStdString() + ")");
    e.m_nomeado = true;
    return e;
}

} // namespace bankslips
