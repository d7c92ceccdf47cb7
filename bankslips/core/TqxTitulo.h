#pragma once
// One bank slip: its parties, dates, amounts and instructions; check digit and barcode through
// the rule class of the beneficiary's bank.
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>

#include "bankslips/core/Currency.h"
#include "bankslips/core/ECampoExcedido.h"
#include "bankslips/core/EValorNaoInteiro.h"
#include "bankslips/core/SlipEnums.h"
#include "bankslips/core/TqxCedente.h"
#include "bankslips/core/TqxCobCodBar.h"
#include "bankslips/core/TqxPessoa.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/TDateTime.h"

namespace bankslips {

/// A slip. A component: an owner given at construction frees it with itself.
class TqxTitulo : public QObject {
public:
    // First in memory: what every barcode reads, then the beneficiary, whose account comes first
    // in it. A batch of slips read from memory no longer in the cache then waits for two or three
    // lines a slip instead of seven.
    QString NossoNumero; ///< the bank's identification of the slip
    QString Carteira; ///< portfolio code at the bank
    core::TDateTime DataVencimento;
    Currency ValorDocumento;
    /// Written by `CodigoBarra`: the free field for the stored bank code "021", empty otherwise.
    QString ChaveASBACE;

private:
    std::optional<TqxCedente> m_Cedente; // made and freed first, as the constructor says

public:
    /// Creates the beneficiary, the payer, the guarantor and the instruction list, in this order.
    explicit TqxTitulo(QObject* AOwner = nullptr);
    /// Frees the beneficiary, the payer, the guarantor and the instruction list, in this order.
    ~TqxTitulo() override;

    TTipoOcorrencia TipoOcorrencia = toRemessaRegistrar;
    QString OcorrenciaOriginal;
    QString MotivoRejeicaoComando;
    QString LocalPagamento = QStringLiteral("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    /// The beneficiary, owned.
    TqxCedente& Cedente() { return *m_Cedente; }
    const TqxCedente& Cedente() const { return *m_Cedente; }
    /// The payer, owned.
    TqxPessoa& Sacado() { return *m_Sacado; }
    const TqxPessoa& Sacado() const { return *m_Sacado; }
    /// The guarantor, owned.
    TqxPessoa& SacadoAvalista() { return *m_SacadoAvalista; }
    const TqxPessoa& SacadoAvalista() const { return *m_SacadoAvalista; }
    QString SeuNumero; ///< the beneficiary's own reference
    QString NumeroDocumento;
    TAceiteDocumento AceiteDocumento = adNao;
    TImprimeComprovanteEntrega ImprimeComprovanteEntrega = aNao;
    TImprimeFichaRegistro ImprimeFichaRegistro = tNao;
    TEspecieDocumento EspecieDocumento = edRecibo;
    core::TDateTime DataProcessamento;
    core::TDateTime DataDocumento;
    core::TDateTime DataOcorrencia;
    core::TDateTime DataCredito;
    core::TDateTime DataAbatimento;
    core::TDateTime DataDesconto;
    core::TDateTime DataMoraJuros;
    core::TDateTime DataProtesto;
    core::TDateTime DataBaixa;
    Currency ValorDespesaCobranca;
    Currency ValorAbatimento;
    Currency ValorDesconto;
    Currency ValorMoraJuros;
    Currency ValorIOF;
    Currency ValorOutrasDespesas;
    Currency ValorOutrosCreditos;
    /// The instruction lines, owned; assigning copies the given lines.
    QStringList Instrucoes;
    TEmissaoBoleto EmissaoBoleto = ebClienteEmite;
    Currency DescontoAbatimento;
    Currency ValorCobrado;
    QString Parcela; ///< instalment number
    int TipoIdentificadorBoleto = 4;
    /// 1 = registered collection.
    int CobrancaRegistrada = 1;
    /// The four-character Julian date of bank 399's unregistered barcode, from the caller.
    QString DataJuliana;
    /// 1 = the slip forms add the standard observation lines.
    int GeraObsevacaoPadraoVariaveis = 0;

    /// The our-number check digit from the bank's rule. Throws the dispatch messages and what the
    /// rule throws.
    QString CalcularDigitoNossoNumero() const;
    /// Same as `CalcularDigitoNossoNumero`.
    QString DigitoNossoNumero() const { return CalcularDigitoNossoNumero(); }
    /// A new barcode, owned by the caller: bank, "9", due-date factor, amount in cents, the bank
    /// rule's free field, with the check digit at position 5. Throws core::Error when the due date
    /// is unset or has no factor (before 03/07/2000), when the our-number is blank (naming the
    /// bank), when the amount is below 0 or not below 100.000.000,00, and the dispatch messages;
    /// a character that is not a digit where the code needs one names the fields that hold it and
    /// the bank. When the account's `ImprimirDigitoBoleto` is 1, also what the our-number digit
    /// throws (the printed slip shows it). A failed build leaves the slip as it was.
    std::unique_ptr<TqxCobCodBar> CodigoBarra();

    /// The sum of three decimal texts read with `fs`, written back with `FloatToStr` (up to 15
    /// significant digits, `fs`'s decimal separator). Throws the conversion error on a text that
    /// is not a number.
    QString ModuloHsbc(const QString& Valor1, const QString& Valor2, const QString& Valor3,
                       const core::FormatSettings& fs = core::FormatSettings::brazil()) const;

    /// Copies the listed fields into the slip's own objects; not `DataJuliana`, `ChaveASBACE`,
    /// the owner nor the name.
    void Assign(const TqxTitulo& ATitulo);

    /// The clock of the slip layer (today's date of the forms and rules); the system clock
    /// unless one was set. Not copied by `Assign`.
    const core::Clock& Relogio() const { return *m_Relogio; }
    /// Sets the clock, which must outlive the slip; nullptr goes back to the system clock.
    void setRelogio(const core::Clock* ARelogio);

private:
    // In place (a slip is one block, not one per part), made and freed in the order above.
    std::optional<TqxPessoa> m_Sacado;
    std::optional<TqxPessoa> m_SacadoAvalista;
    const core::Clock* m_Relogio;
};

/// The path from the slip ("NossoNumero", "Cedente.CodigoCedente", "Sacado.Endereco.CEP") of its
/// field at `origem`; empty when none is there.
QString CampoNoEndereco(const TqxTitulo& ATitulo, const void* origem);
/// The paths of the fields a refused value was given as, joined by " + " when a rule joined
/// several ("Cedente.ContaBancaria.NumeroConta + Cedente.ContaBancaria.DigitoConta"); empty
/// unless every one is a field of the slip.
QString CampoDasOrigens(const TqxTitulo& ATitulo, const ECampoExcedido& e);
/// The paths of the slip's fields whose value, as typed or cleaned as a field's (or its digits
/// alone), is `valor`; an amount compared as the refusal writes it.
QStringList CamposComOValor(const TqxTitulo& ATitulo, const QString& valor);
/// The slip's field a refused value came from: the field given itself, or else the one field
/// whose value is the one refused; empty when none is or several are.
QString CampoDoTitulo(const TqxTitulo& ATitulo, const ECampoExcedido& e);

/// The same, for a bank hook's slip argument.
inline QString CampoDoArgumento(const ECampoExcedido& e, const TqxTitulo& t) { return CampoDoTitulo(t, e); }

/// The fields a bank rule reads as numbers (our-number, portfolio, instalment, the beneficiary's
/// codes and account) that hold the refused character once cleaned as a field is, each as
/// `campo NossoNumero, valor "12B"`, joined by " ou "; `sufixo` follows each path (" do título
/// 2"). Empty when none holds it.
QString CamposComOCaractere(const TqxTitulo& ATitulo, QChar caractere, const QString& sufixo = QString());

/// Where the refused character is: the field it was found in, with its value, when that is a
/// field of the slip, else `CamposComOCaractere`.
QString CamposDoCaractere(const TqxTitulo& ATitulo, const EValorNaoInteiro& e, const QString& sufixo = QString());

/// The same, for a bank hook's slip argument.
inline QString CampoDoArgumento(const EValorNaoInteiro& e, const TqxTitulo& t) { return CamposDoCaractere(t, e); }

} // namespace bankslips
