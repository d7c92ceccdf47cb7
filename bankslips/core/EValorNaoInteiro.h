#pragma once
// The refusal of a character that is not a digit where a check digit or a barcode needs digits,
// which the callers of a bank's rule complete with the slip's field, its value and the bank.
#include <string>

#include <QChar>
#include <QString>

#include "platform/core/Errors.h"

namespace bankslips {

/// "'B' não é um valor inteiro válido": the platform's conversion error for one character, kept
/// with the character so that the caller of a bank's rule can say which field of the slip holds
/// it, with what value, and which bank refused it.
class EValorNaoInteiro : public core::Error {
public:
    /// `origem`: the text the character was found in (the address of the field given, only ever
    /// compared), when known.
    EValorNaoInteiro(QChar caractere, const std::string& message, const void* origem = nullptr);

    QChar caractere() const { return m_caractere; }
    const void* origem() const { return m_origem; }
    /// Whether field and bank were added already.
    bool nomeado() const { return m_nomeado; }

    /// The same refusal naming where the character is (`campos`, such as `campo NossoNumero,
    /// valor "12B"`; empty: not known) and the bank: the message goes on with " (campo
    /// NossoNumero, valor "12B", banco 341 - Banco Itaú S.A.)".
    EValorNaoInteiro nomeando(const QString& campos, const QString& banco) const;

private:
    QChar m_caractere;
    const void* m_origem;
    bool m_nomeado = false;
};

} // namespace bankslips
