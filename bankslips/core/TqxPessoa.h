#pragma once
// A payer or guarantor of a slip (and the base of the beneficiary); it owns its address and account.
#include <optional>

#include <QString>

#include "bankslips/core/SlipEnums.h"
#include "bankslips/core/TqxContaBancaria.h"
#include "bankslips/core/TqxEndereco.h"

namespace bankslips {

class TqxPessoa {
    // In place (a slip is one block, not one per part), made and freed address first. The
    // account comes first in memory, right after the slip's own barcode fields: every barcode
    // reads it.
    std::optional<TqxContaBancaria> m_ContaBancaria;
    std::optional<TqxEndereco> m_Endereco;

public:
    /// Creates the address, then the account.
    TqxPessoa();
    /// Frees the address, then the account.
    ~TqxPessoa();
    TqxPessoa(const TqxPessoa&) = delete;
    TqxPessoa& operator=(const TqxPessoa&) = delete;

    TTipoInscricao TipoInscricao = tiPessoaFisica;
    QString NumeroCPFCGC; ///< tax number, digits
    QString Nome;
    QString EnderecoCedente; ///< an address as one line of text
    QString RazaoSocial;

    /// Owned, created with the person.
    TqxEndereco& Endereco() { return *m_Endereco; }
    const TqxEndereco& Endereco() const { return *m_Endereco; }
    /// Owned, created with the person.
    TqxContaBancaria& ContaBancaria() { return *m_ContaBancaria; }
    const TqxContaBancaria& ContaBancaria() const { return *m_ContaBancaria; }

    /// The five values, then the address and the account by their own `Assign`.
    void Assign(const TqxPessoa& APessoa);
};

} // namespace bankslips
