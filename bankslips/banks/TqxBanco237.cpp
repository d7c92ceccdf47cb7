// Bank 237 (BRADESCO S.A.): its rule with "P" and the correspondent banks; it writes no remittance
// and refuses a return.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

class TqxBanco237 : public ArquivosSemEfeito<TqxBanco237> {
public:
    static constexpr const char* Codigo = "237";

    QString GetNomeBanco() const { return QStringLiteral("BRADESCO S.A."); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxTitulo& t = ATitulo;
        const QString bc = aparado(c.BancoCorrespondente);
        if (bc == u"320")
            return regra237(zeros(t.Carteira, 2) + zeros(c.CodigoAgenciaCorrespondente, 2) + zeros(t.NossoNumero, 9));
        if (bc == u"422")
            return regra237(zeros(t.Carteira, 2) + ano(t) + nossoNumero422(t));
        return regra237(zeros(t.Carteira, 2) + zeros(t.NossoNumero, 11));
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        const QString bc = aparado(c.BancoCorrespondente);
        if (bc == u"229" || bc == u"707")
            return campoLivre237(t, ced.CodigoCedente);
        // The printed slip shows the our-number's digit, which this correspondent's rule takes
        // from 9 digits: a longer number is refused here rather than when the slip prints.
        if (bc == u"320")
            CalcularDigitoNossoNumero(t);
        if (bc == u"422")
            return zeros(c.CodigoAgencia, 4) + zeros(t.Carteira, 2) + ano(t) + nossoNumero422(t)
                + zeros(c.NumeroConta, 7) + u"0";
        return campoLivre237(t, c.NumeroConta);
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        const QString bc = aparado(c.BancoCorrespondente);
        AAgenciaCodigoCedente = zeros(c.CodigoAgencia, 4) + u"-" + aparado(c.DigitoAgencia) + u"/"
            + zeros(ced.CodigoCedente, larguraCedente(t)) + u"-" + aparado(ced.DigitoCodigoCedente);
        AEspecieDocumento = QStringLiteral("DM");
        if (bc.isEmpty() && c.NossoNumeroRegraPadrao == 1) {
            // The first four and the last seven digits, on purpose.
            ANossoNumero = zeros(t.Carteira, 3) + u"/" + zeros(aparado(t.NossoNumero).left(4), 4) + u"/"
                + ultimos(t.NossoNumero, 7) + u"-" + dv(t);
            ACarteira = zeros(t.Carteira, 3);
            usoAte(t, 7, AUsoBanco);
        } else if (bc != u"422") {
            ANossoNumero = zeros(t.Carteira, 2) + u"/" + zeros(t.NossoNumero, 11) + u"-" + dv(t);
            ACarteira = zeros(t.Carteira, 2);
            AUsoBanco = c.UsoBanco;
        } else {
            // NN/8 and its digit as the barcode carries them, from the number less its blanks.
            ANossoNumero = zeros(t.Carteira, 2) + u"/" + ano(t) + nossoNumero422(t) + u"-" + dv(t);
            ACarteira = zeros(t.Carteira, 2);
            const QString uso = aparado(c.UsoBanco);
            AUsoBanco = uso.isEmpty() ? QStringLiteral("CIP130") : uso;
        }
    }

private:
    // yy of the slip's document date (of the clock only when unset): a reprint after New Year
    // keeps its our-number and barcode.
    static QString ano(const TqxTitulo& t)
    {
        const core::TDateTime data = t.DataDocumento.isNull() ? t.Relogio().today() : t.DataDocumento;
        return QStringLiteral("%1").arg(core::DecodeDate(data).year % 100, 2, 10, QLatin1Char('0'));
    }
    // NN/8 followed by its alternative modulo-11 digit.
    static QString nossoNumero422(const TqxTitulo& t)
    {
        const QString nn = zeros(t.NossoNumero, 8);
        return nn + Modulo11Alternativo(nn, 9, false);
    }
};

} // namespace

BankRuleClass classeTqxBanco237() { return classe<TqxBanco237>(); }

} // namespace bankslips::banks
