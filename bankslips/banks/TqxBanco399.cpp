// Bank 399 (HSBC): registered and unregistered (Julian date from the caller).
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

class TqxBanco399 : public ArquivosIndisponiveis<TqxBanco399> {
public:
    static constexpr const char* Codigo = "399";

    QString GetNomeBanco() const { return QStringLiteral("HSBC"); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxTitulo& t = ATitulo;
        if (t.CobrancaRegistrada != 0)
            return Modulo11(zeros(t.NossoNumero, 10), 7, false);
        return Modulo11Base9(aparado(t.NossoNumero));
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        if (t.CobrancaRegistrada != 0)
            return zeros(t.NossoNumero, 10) + CalcularDigitoNossoNumero(t) + zeros(c.CodigoAgencia, 4) + parteConta(t)
                + u"001";
        // Unregistered: the stored our-number ends in three check characters the barcode leaves
        // out, on purpose. They are digits all the same, and the number is refused as typed when
        // it is wider than its 13 places and those three.
        const QString nossoNumero = zeros(t.NossoNumero, 13 + 3);
        for (qsizetype i = nossoNumero.size() - 1; i >= nossoNumero.size() - 3; --i)
            digits::valueOf(nossoNumero[i]);
        return zeros(ced.CodigoCedente, 7) + nossoNumero.left(13) + zeros(t.DataJuliana, 4) + u"2";
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxTitulo& t = ATitulo;
        AEspecieDocumento = QString();
        if (t.CobrancaRegistrada != 1)
            return;
        AAgenciaCodigoCedente = zeros(c.CodigoAgencia, 4) + u"/"
            + (conta637(t) ? zeros(c.NumeroConta, 6) + u"-" + aparado(c.DigitoConta)
                           : zeros(c.NumeroConta, 5) + u"-" + zeros(c.DigitoConta, 2));
        ANossoNumero = zeros(t.NossoNumero, 10) + u"-" + dv(t);
        AUsoBanco = aparado(c.UsoBanco);
    }

private:
    // Correspondent 637 with a one-character account digit: account of 6 and its digit.
    static bool conta637(const TqxTitulo& t)
    {
        return aparado(conta(t).BancoCorrespondente) == u"637" && aparado(conta(t).DigitoConta).size() == 1;
    }
    static QString parteConta(const TqxTitulo& t)
    {
        const TqxContaBancaria& c = conta(t);
        return conta637(t) ? zeros(c.NumeroConta, 6) + aparado(c.DigitoConta)
                           : zeros(c.NumeroConta, 5) + zeros(c.DigitoConta, 2);
    }
};

} // namespace

BankRuleClass classeTqxBanco399() { return classe<TqxBanco399>(); }

} // namespace bankslips::banks
