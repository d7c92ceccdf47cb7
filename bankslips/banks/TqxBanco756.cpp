// Bank 756 (SICOOB): weights 3, 1, 9, 7; it writes no remittance and refuses a return.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

// Turns a slip into the texts bank 756 prints and encodes: the our-number check digit, the
// barcode's free field and the printed fields. Each hook reads account, client and slip afresh
// from its argument and keeps nothing between calls. One private helper works out the check digit,
// which the free field then embeds.
class TqxBanco756 : public ArquivosSemEfeito<TqxBanco756> {
public:
    static constexpr const char* Codigo = "756";

    QString GetNomeBanco() const { return QStringLiteral("SICOOB"); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        return CalcularDigitoSicoob(zeros(c.CodigoAgencia, 4),
                                    zeros(ced.CodigoCedente, 9) + zeros(ced.DigitoCodigoCedente, 1),
                                    zeros(t.NossoNumero, 7));
    }

    // The widths add up to 25: 1 + 4 + 2 + 6 + 1 + 7 + 1 + 3. The client code is set 6 wide here,
    // but 9 wide for the check digit.
    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        // The instalment right-aligned: "1" is 001, as the cooperative's rule has it (left-aligned it
        // would read 100).
        return zeros(t.Carteira, 1) + zeros(c.CodigoAgencia, 4) + zeros(t.Carteira, 2)
            + zeros(RemoverZerosEsquerda(ced.CodigoCedente), 6) + zeros(ced.DigitoCodigoCedente, 1)
            + zeros(t.NossoNumero, 7) + zeros(CalcularDigitoNossoNumero(t), 1) + zeros(t.Parcela, 3);
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        AAgenciaCodigoCedente = zeros(c.CodigoAgencia, 4) + u"/" + zeros(RemoverZerosEsquerda(ced.CodigoCedente), 6)
            + aparado(ced.DigitoCodigoCedente);
        ANossoNumero = zeros(t.NossoNumero, 7);
        if (c.ImprimirDigitoBoleto == 1)
            ANossoNumero += u"-" + dv(t);
        ACarteira = zeros(t.Carteira, 1);
        AEspecieDocumento = QStringLiteral("DM");
        AUsoBanco = aparado(c.UsoBanco);
    }

private:
    // Agency, client code and our-number made 4, 10 and 7 wide; weights 3, 1, 9, 7 from the left.
    static QString CalcularDigitoSicoob(const QString& agencia, const QString& cliente, const QString& nossoNumero)
    {
        static constexpr int pesos[] = {3, 1, 9, 7};
        const QString digitos = zeros(agencia, 4) + zeros(cliente, 10) + zeros(nossoNumero, 7);
        int soma = 0;
        // The weights run on across field borders, so the widths decide which weight a digit
        // meets: the client code starts at index 4 on weight 3, our-number at index 14 on weight
        // 9.
        for (qsizetype i = 0; i < digitos.size(); ++i)
            soma += digits::valueOf(digitos[i]) * pesos[i % 4];
        const int r = soma % 11;
        // Remainders 0 and 1 both give 0, so the result stays one digit. Agency 0001, client
        // 0000000019 and number 0000021 sum to 36, remainder 3, digit 8.
        return QString::number(r > 1 ? 11 - r : 0);
    }
};

} // namespace

BankRuleClass classeTqxBanco756() { return classe<TqxBanco756>(); }

} // namespace bankslips::banks
