// Bank 104 (Caixa Econ. Federal): the free field's own check digit, and the one bank whose files
// come in two layouts.
#include "bankslips/banks/BankRule_p.h"

#include "bankslips/banks/Banco104Cnab_p.h"
#include "bankslips/core/BankRegistry.h"
#include "platform/core/Errors.h"

namespace bankslips::banks {

// Gives bank 104 its slip texts and its file handling, with the error and opening helpers that go
// with them. The class picks a writer from the collection's LayoutArquivo and a reader from the
// width of the first record, then leaves the work to the CNAB functions. A return that can't be
// read ends in a core::Error, with the collection's titles already cleared. This helper puts the
// our-number and SeuNumero in its message so that the failing title can be found.
void banco104::erroTitulo(const char* message, const TqxTitulo& ATitulo)
{
    throw core::Error(FormatarMensagem(message, {ATitulo.NossoNumero, ATitulo.SeuNumero}).toStdString());
}

// Must run before front() is called on the list, since front() on an empty list is undefined.
void banco104::exigirLinhas(const QStringList& ARetorno)
{
    if (ARetorno.isEmpty())
        throw core::Error("O retorno está vazio. Não há dados para processar");
}

// Empties the titles before any check, so a refused file leaves none from an earlier read. Only
// the first record's width is compared. The result refers to a string inside ARetorno, so it holds
// only while that list lives unchanged.
const QString& banco104::abrirRetorno(TqxCobranca& ACobranca, const QStringList& ARetorno, int largura,
                                      TLayoutArquivo layout)
{
    ACobranca.Titulos().Clear();
    exigirLinhas(ARetorno);
    const QString& primeira = ARetorno.front();
    if (primeira.size() != largura) {
        // Set before the throw, so that a caller who catches the error finds laOutro and not the
        // layout of an earlier file.
        ACobranca.LayoutArquivo = laOutro;
        throw core::Error(QStringLiteral("Tamanho de registro diferente de %1 bytes. Tamanho = %2 bytes")
                              .arg(largura)
                              .arg(primeira.size())
                              .toStdString());
    }
    ACobranca.LayoutArquivo = layout;
    return primeira;
}

void banco104::erroNaoRetorno(const TqxCobranca& ACobranca, const char* layout)
{
    throw core::Error(
        QString(ACobranca.NomeArquivo + u" não é um arquivo de retorno de cobrança com layout " + QLatin1String(layout))
            .toStdString());
}

void banco104::erroOutroBanco()
{
    throw core::Error(FormatarMensagem("Este não é um retorno de cobrança do banco %s - %s",
                                       {QString::fromLatin1(banco104::kCodigo), QString::fromUtf8(banco104::kNome)})
                          .toStdString());
}

namespace {

class TqxBanco104 : public BankRule {
public:
    static constexpr const char* Codigo = banco104::kCodigo;

    QString GetNomeBanco() const { return QString::fromUtf8(banco104::kNome); }

    // The collection's layout chooses the writer; any other layout writes no file.
    bool GerarRemessa(TqxCobranca& ACobranca, QStringList& ARemessa) const
    {
        // ARemessa is left untouched when the layout is neither of these two, and the false tells
        // the caller that nothing was written.
        switch (ACobranca.LayoutArquivo) {
        case laCNAB240: return banco104::GerarRemessaCNAB240(ACobranca, ARemessa);
        case laCNAB400: return banco104::GerarRemessaCNAB400(ACobranca, ARemessa);
        default: return false;
        }
    }

    // The width of the first record chooses the reader.
    bool LerRetorno(TqxCobranca& ACobranca, const QStringList& ARetorno) const
    {
        // Clearing comes first, so even an empty or wrongly sized return drops the titles of an
        // earlier one.
        ACobranca.Titulos().Clear();
        banco104::exigirLinhas(ARetorno);
        const qsizetype tamanho = ARetorno.front().size();
        if (tamanho == 240) {
            // The layout is stored before the reader runs, so it stays set even if the reader
            // throws.
            ACobranca.LayoutArquivo = laCNAB240;
            banco104::LerRetornoCNAB240(ACobranca, ARetorno);
        } else if (tamanho == 400) {
            ACobranca.LayoutArquivo = laCNAB400;
            banco104::LerRetornoCNAB400(ACobranca, ARetorno);
        } else {
            ACobranca.LayoutArquivo = laOutro;
            throw core::Error(QStringLiteral("Tamanho de registro inválido: %1").arg(tamanho).toStdString());
        }
        // Reached only when the reader came back without throwing; this method reports failure by
        // exception and has no path that returns false.
        return true;
    }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxTitulo& t = ATitulo;
        return Modulo11Base9(zeros(t.NossoNumero, 17));
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        const QString n = zeros(t.NossoNumero, 17);
        // Both forms fill seven places. With Cedente7posicoes the code takes them all and its
        // digit is left out; otherwise code 123456 with digit 7 gives 1234567.
        const QString k = ced.Cedente7posicoes ? zeros(ced.CodigoCedente, 7)
                                               : zeros(ced.CodigoCedente, 6) + zeros(ced.DigitoCodigoCedente, 1);
        // The 17 digits are regrouped, the first two moving behind the groups that follow them:
        // 12345678901234567 becomes 345, 1, 678, 2, 901234567. With the seven places of k that
        // makes 24.
        const QString campo = k + n.mid(2, 3) + n[0] + n.mid(5, 3) + n[1] + n.mid(8, 9);
        // This digit covers the whole 24 places and is the 25th; it is not the our-number's digit,
        // which the barcode doesn't carry.
        return campo + Modulo11Base9(campo);
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        // The width follows the same flag as the barcode, but the beneficiary's digit is printed
        // in both cases.
        AAgenciaCodigoCedente = zeros(c.CodigoAgencia, 4) + u"/"
            + zeros(ced.CodigoCedente, ced.Cedente7posicoes ? 7 : 6) + u"-" + aparado(ced.DigitoCodigoCedente);
        ANossoNumero = zeros(t.NossoNumero, 17) + u"-" + dv(t);
        ACarteira = esquerda(t.Carteira, 2);
        AUsoBanco = aparado(c.UsoBanco);
        AEspecieDocumento = especie(t.EspecieDocumento);
    }

private:
    // Kinds with no case here give an empty string, so a new kind prints blank until it gets one.
    static QString especie(TEspecieDocumento e)
    {
        switch (e) {
        case edApoliceSeguro: return QStringLiteral("AP");
        case edCheque: return QStringLiteral("CH");
        case edDuplicataMercantil: return QStringLiteral("DM");
        case edDuplicataMercantialIndicacao: return QStringLiteral("DMI");
        case edDuplicataRural: return QStringLiteral("DR");
        case edDuplicataServico: return QStringLiteral("DS");
        case edDuplicataServicoIndicacao: return QStringLiteral("DSI");
        case edFatura: return QStringLiteral("FAT");
        case edLetraCambio: return QStringLiteral("LC");
        case edMensalidadeEscolar: return QStringLiteral("ME");
        case edNotaCreditoComercial: return QStringLiteral("NCC");
        case edNotaCreditoExportacao: return QStringLiteral("NCE");
        case edNotaCreditoIndustrial: return QStringLiteral("NCI");
        case edNotaCreditoRural: return QStringLiteral("NCR");
        case edNotaDebito: return QStringLiteral("ND");
        case edNotaPromissoria: return QStringLiteral("NP");
        case edNotaPromissoriaRural: return QStringLiteral("NPR");
        case edNotaSeguro: return QStringLiteral("NS");
        case edParcelaConsorcio: return QStringLiteral("PC");
        case edRecibo: return QStringLiteral("RC");
        case edTriplicataMercantil: return QStringLiteral("TM");
        case edTriplicataServico: return QStringLiteral("TS");
        default: return QString();
        }
    }
};

} // namespace

BankRuleClass classeTqxBanco104() { return classe<TqxBanco104>(); }

} // namespace bankslips::banks
