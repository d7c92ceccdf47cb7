// The non-digit refusal and the field and bank its callers add.
#include "bankslips/core/EValorNaoInteiro.h"

namespace bankslips {

EValorNaoInteiro::EValorNaoInteiro(QChar caractere, const std::string& message, const void* origem)
    : core::Error(message), m_caractere(caractere), m_origem(origem)
{
}

EValorNaoInteiro EValorNaoInteiro::nomeando(const QString& campos, const QString& banco) const
{
    if (m_nomeado)
        return *this;
    const QString onde = (campos.isEmpty() ? QString() : campos + u", ") + u"banco " + banco;
    EValorNaoInteiro e(m_caractere, std::string(what()) + " (" + onde.toStdString() + ")", m_origem);
    e.m_nomeado = true;
    return e;
}

} // namespace bankslips
