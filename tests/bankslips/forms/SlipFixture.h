#pragma once
// A slip with every party filled, for the form tests: the values a real slip of the bank carries.
#include <memory>

#include <QGuiApplication>
#include <QString>

#include "bankslips/banks/BankRules.h"
#include "bankslips/core/TqxTitulo.h"
#include "bankslips/forms/PreencherBoleto.h"
#include "bankslips/forms/TBoleto.h"
#include "bankslips/forms/TBoleto021.h"
#include "bankslips/forms/TBoleto104.h"
#include "bankslips/forms/TBoletoSemRegistro.h"
#include "platform/core/TDateTime.h"

namespace slipforms {

/// Fonts and pictures need the GUI application (offscreen).
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
}

/// The day the tests print on: the processing date of every slip.
inline core::TDateTime hoje() { return core::EncodeDateTime(2026, 12, 15, 10, 30, 0); }

/// A registered slip of bank `codigo`: beneficiary, payer (a company), no guarantor, no address
/// line of the beneficiary, both extra sections off.
inline void preencher(bankslips::TqxTitulo& t, const QString& codigo)
{
    using namespace bankslips;
    registerBankRules();
    TqxCedente& ced = t.Cedente();
    TqxContaBancaria& c = ced.ContaBancaria();
    c.Banco().setCodigo(codigo);
    c.CodigoAgencia = QStringLiteral("0057");
    c.DigitoAgencia = QStringLiteral("1");
    c.PostoAgencia = QStringLiteral("02");
    c.NumeroConta = QStringLiteral("12345");
    c.DigitoConta = QStringLiteral("7");
    c.TipoContrato = QStringLiteral("01");
    c.NumeroContrato = QStringLiteral("1234567");
    c.DigitoContrato = QStringLiteral("8");
    c.CIP = QStringLiteral("865");
    ced.CodigoCedente = QStringLiteral("12345");
    ced.DigitoCodigoCedente = QStringLiteral("6");
    ced.CodigoConvenio = QStringLiteral("1234567");
    ced.CodigoEmpresaBanco = QStringLiteral("87654321");
    ced.Nome = QStringLiteral("Transportes Ação Ltda");
    ced.RazaoSocial = QStringLiteral("Transportes Ação Ltda");
    ced.TipoInscricao = tiPessoaJuridica;
    ced.NumeroCPFCGC = QStringLiteral("11222333000181");
    ced.Endereco().Rua = QStringLiteral("Rua das Flores");
    ced.Endereco().Numero = QStringLiteral("100");
    ced.Endereco().Complemento = QStringLiteral("Sala 2");
    ced.Endereco().Bairro = QStringLiteral("Centro");
    ced.Endereco().Cidade = QStringLiteral("Curitiba");
    ced.Endereco().Estado = QStringLiteral("PR");
    ced.Endereco().CEP = QStringLiteral("80010000");
    TqxPessoa& p = t.Sacado();
    p.Nome = QStringLiteral("Comércio São João Ltda");
    p.TipoInscricao = tiPessoaJuridica;
    p.NumeroCPFCGC = QStringLiteral("44555666000199");
    p.Endereco().Rua = QStringLiteral("Avenida Brasil");
    p.Endereco().Numero = QStringLiteral("2500");
    p.Endereco().Complemento = QStringLiteral("Bloco B");
    p.Endereco().Bairro = QStringLiteral("Jardim América");
    p.Endereco().Cidade = QStringLiteral("São Paulo");
    p.Endereco().Estado = QStringLiteral("SP");
    p.Endereco().CEP = QStringLiteral("01430000");
    t.NossoNumero = QStringLiteral("1234567");
    t.NumeroDocumento = QStringLiteral("NF 4521/1");
    t.Carteira = QStringLiteral("09");
    t.Parcela = QStringLiteral("1");
    t.DataJuliana = QStringLiteral("3456");
    t.AceiteDocumento = adNao;
    t.DataDocumento = core::EncodeDate(2026, 12, 1);
    t.DataVencimento = core::EncodeDate(2026, 12, 28);
    t.ValorDocumento = Currency::fromCents(123456);
    t.Instrucoes =
        QStringList{QStringLiteral("Não receber após 30 dias do vencimento."), QStringLiteral("Referente à NF 4521.")};
}

/// The four slip forms.
enum class Form { Geral, B021, B104, SemRegistro };

/// A new, unfilled form of the kind.
inline std::unique_ptr<bankslips::SlipForm> blank(Form form)
{
    switch (form) {
    case Form::B021: return std::make_unique<bankslips::TBoleto021>();
    case Form::B104: return std::make_unique<bankslips::TBoleto104>();
    case Form::SemRegistro: return std::make_unique<bankslips::TBoletoSemRegistro>();
    case Form::Geral: break;
    }
    return std::make_unique<bankslips::TBoleto>();
}

/// Runs the form's own filler on a form made by `blank(form)`.
inline void fill(bankslips::TqxTitulo& t, bankslips::SlipForm& f, Form form)
{
    switch (form) {
    case Form::B021: return bankslips::PreencherBoleto021(t, static_cast<bankslips::TBoleto021&>(f));
    case Form::B104: return bankslips::PreencherBoleto104(t, static_cast<bankslips::TBoleto104&>(f));
    case Form::SemRegistro:
        return bankslips::PreencherBoletoSemRegistro(t, static_cast<bankslips::TBoletoSemRegistro&>(f));
    case Form::Geral: break;
    }
    bankslips::PreencherBoleto(t, static_cast<bankslips::TBoleto&>(f));
}

/// A new form of the kind, filled for the slip.
inline std::unique_ptr<bankslips::SlipForm> filled(bankslips::TqxTitulo& t, Form form)
{
    std::unique_ptr<bankslips::SlipForm> f = blank(form);
    fill(t, *f, form);
    return f;
}

} // namespace slipforms
