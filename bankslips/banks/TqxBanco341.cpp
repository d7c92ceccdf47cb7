// Bank 341 (Banco Itaú S.A.): DAC over agency, account, portfolio and our-number; CNAB400 files in Itaú's layout.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

// Derives one modulo 10 digit from agency, account, portfolio and our-number, and uses it both as
// the our-number digit and inside the free field. Both paths go through dac with the same field
// widths, which keeps the barcode's digit equal to the one CalcularDigitoNossoNumero returns. The
// slip's texts are built apart from them, out of the beneficiary code instead of the account
// number.
class TqxBanco341 : public ArquivosCnab400Itau<TqxBanco341> {
public:
    static constexpr const char* Codigo = "341";

    QString GetNomeBanco() const { return QStringLiteral("Banco Itaú S.A."); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        FieldBuffer<9> agenciaConta;
        agenciaConta.appendField(c.CodigoAgencia, 4, false, u'0').appendField(c.NumeroConta, 5, false, u'0');
        FieldBuffer<11> carteiraNossoNumero;
        carteiraNossoNumero.appendField(ATitulo.Carteira, 3, false, u'0')
            .appendField(ATitulo.NossoNumero, 8, false, u'0');
        return dac(agenciaConta.view(), carteiraNossoNumero.view());
    }

    // Put together on the stack: every barcode of the bank's slips comes through here.
    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        FieldBuffer<9> agenciaConta;
        agenciaConta.appendField(c.CodigoAgencia, 4, false, u'0').appendField(c.NumeroConta, 5, false, u'0');
        FieldBuffer<25> livre;
        livre.appendField(ATitulo.Carteira, 3, false, u'0').appendField(ATitulo.NossoNumero, 8, false, u'0');
        // dac has to read livre while it holds just the 11 characters of portfolio and our-number;
        // anything appended earlier would enter the digit. Agency 57, account 12345, portfolio 110
        // and our-number 12345678 give 11012345678, the dac digit, 005712345, the digit of agency
        // and account alone, and 000: 11 + 1 + 9 + 1 + 3 = 25.
        livre.append(dac(agenciaConta.view(), livre.view()))
            .append(agenciaConta.view())
            .append(Modulo10(agenciaConta.view()))
            .append(u"000");
        return livre.toString();
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        AAgenciaCodigoCedente =
            zeros(c.CodigoAgencia, 4) + u"/" + zeros(ced.CodigoCedente, 5) + u"-" + aparado(ced.DigitoCodigoCedente);
        ANossoNumero = zeros(t.Carteira, 3) + u"/" + zeros(t.NossoNumero, 8) + u"-" + dv(t);
        ACarteira = zeros(t.Carteira, 3);
        AEspecieDocumento = QStringLiteral("DM");
        AUsoBanco = aparado(c.UsoBanco);
    }

private:
    // The our-number digit: Modulo10 of agency, account, portfolio and our-number.
    static QString dac(QStringView agenciaConta, QStringView carteiraNossoNumero)
    {
        // Sized for exactly 9 + 11 characters, so a wider field in either caller needs a larger
        // buffer here too.
        FieldBuffer<20> digitos;
        digitos.append(agenciaConta).append(carteiraNossoNumero);
        return Modulo10(digitos.view());
    }
};

} // namespace

BankRuleClass classeTqxBanco341() { return classe<TqxBanco341>(); }

} // namespace bankslips::banks
