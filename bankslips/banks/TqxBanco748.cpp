// Bank 748 (SICREDI): beneficiary code or account; it writes no remittance and refuses a return.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

class TqxBanco748 : public ArquivosSemEfeito<TqxBanco748> {
public:
    static constexpr const char* Codigo = "748";

    QString GetNomeBanco() const { return QStringLiteral("SICREDI"); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxTitulo& t = ATitulo;
        return Modulo11Base9(zeros(c.CodigoAgencia, 4) + zeros(c.PostoAgencia, 2) + cedenteOuConta(t) + nossoNumero(t));
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxTitulo& t = ATitulo;
        const QString campo = (t.CobrancaRegistrada == 1 ? u"1" : u"3") + zeros(t.Carteira, 1) + nossoNumero(t)
            + CalcularDigitoNossoNumero(t) + zeros(c.CodigoAgencia, 4) + zeros(c.PostoAgencia, 2) + cedenteOuConta(t)
            + u"10";
        return campo + Modulo11Base9(campo);
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        AAgenciaCodigoCedente =
            zeros(c.CodigoAgencia, 4) + u"." + aparado(c.PostoAgencia) + u"." + zeros(ced.CodigoCedente, 5);
        const QString nn = nossoNumero(t);
        ANossoNumero = nn.left(2) + u"/" + nn.mid(2) + u"-" + dv(t);
        ACarteira = zeros(t.Carteira, 3);
        AEspecieDocumento = QStringLiteral("DM");
        usoAte(t, 7, AUsoBanco);
    }

private:
    // NN/8: what the check digit and the barcode carry, and so what the slip prints split in two
    // (a shorter number split as typed would print digits the barcode does not hold).
    static QString nossoNumero(const TqxTitulo& t) { return zeros(t.NossoNumero, 8); }
    // CC/5, or the account's /5 when the code is 00000.
    static QString cedenteOuConta(const TqxTitulo& t)
    {
        const QString codigo = zeros(t.Cedente().CodigoCedente, 5);
        return codigo != u"00000" ? codigo : zeros(conta(t).NumeroConta, 5);
    }
};

} // namespace

BankRuleClass classeTqxBanco748() { return classe<TqxBanco748>(); }

} // namespace bankslips::banks
