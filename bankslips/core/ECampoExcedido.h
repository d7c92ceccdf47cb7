#pragma once
// The refusal of a number wider than its field, which the callers of a bank's rule complete with
// the slip's field and the bank.
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "platform/core/Errors.h"

namespace bankslips {

/// A number wider than its field: "O valor %s não cabe no campo de %d posições". It keeps where
/// the value came from (the address of the text or amount given, only ever compared), so that the
/// caller of a bank's rule can add which field of the slip it was and which bank refused it.
class ECampoExcedido : public core::Error {
public:
    ECampoExcedido(QString valor, int largura, const void* origem);

    /// The value as given, less its blanks around.
    const QString& valor() const { return m_valor; }
    int largura() const { return m_largura; }
    /// Where the value came from: one text, or the texts a rule joined into it, in their order.
    const std::vector<const void*>& origens() const { return m_origens; }
    /// The record positions of the field, when a file writer said them.
    const std::optional<std::pair<int, int>>& posicoes() const { return m_posicoes; }
    /// Whether field and bank were added already.
    bool nomeado() const { return m_nomeado; }

    /// The same refusal at the positions `de` to `ate` of a record.
    ECampoExcedido naPosicao(int de, int ate) const;
    /// The same refusal of a value a rule joined from these texts, in their order.
    ECampoExcedido deOrigens(std::initializer_list<const void*> origens) const;
    /// The same refusal naming the slip's field (empty: not known) and the bank: the message
    /// goes on with " (campo X, posições a a b, banco 341 - Banco Itaú S.A.)".
    ECampoExcedido nomeando(const QString& campo, const QString& banco) const;

private:
    ECampoExcedido(const ECampoExcedido& e, const std::string& message);

    QString m_valor;
    int m_largura;
    std::vector<const void*> m_origens;
    std::optional<std::pair<int, int>> m_posicoes;
    bool m_nomeado = false;
};

} // namespace bankslips
