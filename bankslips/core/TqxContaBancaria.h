#pragma once
// A bank account of a person of a slip; it owns its bank.
#include <QString>

#include "bankslips/core/TqxBanco.h"

namespace bankslips {

class TqxContaBancaria {
    // In place and first: the barcode reads the bank's code beside the agency and the account.
    TqxBanco m_Banco;

public:
    TqxContaBancaria();
    ~TqxContaBancaria();
    TqxContaBancaria(const TqxContaBancaria&) = delete;
    TqxContaBancaria& operator=(const TqxContaBancaria&) = delete;

    /// The account's bank, owned, created with the account.
    TqxBanco& Banco() { return m_Banco; }
    const TqxBanco& Banco() const { return m_Banco; }

    // Agency and account side by side, beside the bank: every free field reads the three.
    QString CodigoAgencia;
    QString NumeroConta;
    QString DigitoAgencia;
    QString PostoAgencia;
    QString DigitoConta;
    /// Code of a correspondent bank through which this account collects ("229", "320", "422",
    /// "637" and "707" change rules and forms).
    QString BancoCorrespondente;
    QString CodigoAgenciaCorrespondente;
    QString DigitoAgenciaCorrespondente;
    QString NumeroContaCorrespondente;
    QString DigitoContaCorrespondente;
    QString CIP;
    QString NomeCliente;
    QString TipoConta;
    /// Text of the slip's bank-use box.
    QString UsoBanco;
    QString TipoContrato;
    QString NumeroContrato;
    QString DigitoContrato;
    /// 1 = show the our-number check digit where the bank rule offers both forms.
    int ImprimirDigitoBoleto = 0;
    /// 1 = bank 237's alternative our-number display.
    int NossoNumeroRegraPadrao = 0;
    QString BoletoResponsabilidade;

    /// The bank and the agency, account and contract fields; not the correspondent fields, `CIP`,
    /// `BoletoResponsabilidade`, `ImprimirDigitoBoleto` nor `NossoNumeroRegraPadrao`.
    void Assign(const TqxContaBancaria& AContaBancaria);
};

} // namespace bankslips
