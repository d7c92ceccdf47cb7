// The collection: remittance and return through the bank's rule class, and the collection report.
#include "bankslips/files/TqxCobranca.h"

#include <algorithm>
#include <utility>

#include <QFileInfo>

#include "bankslips/core/BankRegistry.h"
#include "bankslips/core/FieldText.h"
#include "bankslips/files/CnabRecord.h"
#include "bankslips/files/TextLines.h"
#include "platform/core/Errors.h"
#include "platform/core/Format.h"

namespace bankslips {

namespace {

constexpr const char* kSemClasse = "Processamento de arquivos remessa / retorno para o banco %s não está disponível";
constexpr DispatchMessages kRemessa{kSemClasse, "A geração de arquivo remessa para o banco %s não está disponível"};
constexpr DispatchMessages kRetorno{kSemClasse, "O processamento de arquivo retorno do banco %s não está disponível"};

[[noreturn]] void raise(const QString& message) { throw core::Error(message.toStdString()); }

// The bank code of a return as the file has it: no padding, no cleaning.
Code3 codeAsRead(QStringView text)
{
    // Copies three units without looking at the length, so the view must hold at least three.
    // LerRetorno cuts it from a line already measured at 240 or 400 characters.
    Code3 code{QString()};
    std::copy_n(reinterpret_cast<const char16_t*>(text.data()), 3, code.digits);
    return code;
}

// The record width of a return by its first line, also when that line is cut short: a CNAB400
// return header begins "02RETORNO", a CNAB240 file header has the bank code and lot 0000 of type
// 0, and "2" (return) at 143 once the line reaches it. 0 for anything else.
int larguraDoRetorno(const QString& primeira)
{
    // A line of full width is judged by the mark its layout requires; a shorter one only by the
    // part of the header that is still there.
    const qsizetype n = primeira.size();
    if (n == 400)
        return primeira.startsWith(u"02RETORNO01COBRANCA") ? 400 : 0;
    // Positions count from 1 and indexes from 0, so position 143 is index 142.
    if (n == 240)
        return primeira[142] == u'2' ? 240 : 0;
    // Nine characters are enough: a file cut right after "02RETORNO" still counts as a CNAB400
    // return. Lines of exactly 240 characters never get here, being decided above.
    if (n < 400 && primeira.startsWith(u"02RETORNO"))
        return 400;
    const auto digito = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // The order of the conditions guards the indexes: the length is tested before the digits, and
    // "n < 143" before position 143 is looked at. "00100000" gives 240, with bank code 001
    // followed by five zeros.
    if (n >= 8 && n < 240 && digito(primeira[0]) && digito(primeira[1]) && digito(primeira[2])
        && QStringView(primeira).mid(3, 5) == u"00000" && (n < 143 || primeira[142] == u'2'))
        return 240;
    return 0;
}

// The first line of a return that is no return header, named by the positions that say so.
[[noreturn]] void recusarHeader(const QString& primeira, const QString& fileName)
{
    // Takes first and last position counted from 1, both included: campo(4, 8) reads mid(3, 5) and
    // says "posições 4 a 8", while campo(143, 143) says "posição 143". The text of the file is
    // inserted last, so a percent sign in it is not taken for a place marker.
    const auto campo = [&primeira](int de, int ate) -> QString {
        const QString texto = primeira.mid(de - 1, ate - de + 1);
        return (de == ate ? QStringLiteral("posição %1: \"%2\"").arg(de).arg(texto)
                          : QStringLiteral("posições %1 a %2: \"%3\"").arg(de).arg(ate).arg(texto))
            + QStringLiteral(": não é o header de um retorno de cobrança");
    };
    // A line of 240 characters comes here because position 143 is not "2". If positions 4 to 8 are
    // not zeros either, they are the ones named, since the line is then no file header at all.
    QString problema;
    if (primeira.size() == 400)
        problema = campo(1, 19);
    else if (primeira.size() == 240)
        problema = QStringView(primeira).mid(3, 5) != u"00000" ? campo(4, 8) : campo(143, 143);
    else
        problema = QStringLiteral("240 ou 400 posições esperadas, %1 encontradas").arg(primeira.size());
    // File name and problem go in through a single arg call, so a "%2" inside the file name is
    // left as it is and not replaced.
    raise(QStringLiteral("Registro inválido na linha 1 do arquivo %1: %2").arg(fileName, problema));
}

} // namespace

// The list exists from the start because Titulos() dereferences the pointer without a test. The
// format settings are only pointed to and never freed here.
TqxCobranca::TqxCobranca(QObject* AOwner)
    : QObject(AOwner), m_Titulos(std::make_unique<TqxTituloList>()), m_formatSettings(&core::FormatSettings::brazil())
{
}

TqxCobranca::~TqxCobranca() = default;

void TqxCobranca::setTitulos(std::unique_ptr<TqxTituloList> ATitulos)
{
    // A null argument becomes a new empty list, which keeps m_Titulos non-null for Titulos(),
    // GerarRemessa and the report.
    m_Titulos = ATitulos ? std::move(ATitulos) : std::make_unique<TqxTituloList>();
}

void TqxCobranca::setFormatSettings(const core::FormatSettings* settings)
{
    // Only the address is kept, so later changes to the caller's settings object show in the next
    // report.
    m_formatSettings = settings ? settings : &core::FormatSettings::brazil();
}

bool TqxCobranca::GerarRemessa()
{
    // Has to come before Items(0) below, which needs a first slip to take the bank from.
    if (m_Titulos->Count() == 0)
        raise(QStringLiteral("Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia"));
    // A new collection starts as tmRetorno and LerRetorno leaves tmRetorno behind, so anything
    // that is not a remittance becomes a real one, while tmRemessaTeste is kept. The new value
    // stays even when the bank's writer fails afterwards.
    if (TipoMovimento != tmRemessa && TipoMovimento != tmRemessaTeste)
        TipoMovimento = tmRemessa;

    // Only the first slip chooses the bank; its writer checks that the others belong to it.
    const Code3 code(m_Titulos->Items(0).Cedente().ContaBancaria().Banco().Codigo());
    // The lines are gathered in memory and saved only after a true answer, so a writer that throws
    // or answers false leaves the file at NomeArquivo as it was.
    QStringList remessa;
    const bool gerou = Dispatch<GerarRemessaHook>(code, u"GerarRemessa", kRemessa, *this, remessa);
    if (gerou)
        saveLines(remessa, NomeArquivo);
    return gerou;
}

bool TqxCobranca::LerRetorno()
{
    // What the collection held, put back when the bank's reader fails: a return is read whole
    // or not at all. The checks before the reader empty the slips as they always have.
    std::unique_ptr<TqxTituloList> anteriores = std::exchange(m_Titulos, std::make_unique<TqxTituloList>());
    // The identity of the file is kept along with the slips: the bank's reader sets number and
    // date, and this method itself changes layout and movement before the reader runs.
    const qint32 numeroAnterior = NumeroArquivo;
    const core::TDateTime dataAnterior = DataArquivo;
    const TLayoutArquivo layoutAnterior = LayoutArquivo;
    const TTipoMovimento movimentoAnterior = TipoMovimento;

    // Moves the old list back, so it can do its work only once per call; both places that use it
    // rethrow at once. The same list object returns, which frees whatever the failed reader had
    // added. When it is not called, the old slips are freed as this method ends.
    const auto restaurar = [&] {
        m_Titulos = std::move(anteriores);
        NumeroArquivo = numeroAnterior;
        DataArquivo = dataAnterior;
        LayoutArquivo = layoutAnterior;
        TipoMovimento = movimentoAnterior;
    };

    // From here on, a failure outside the two try blocks leaves the collection with the new empty
    // list.
    if (!QFileInfo(NomeArquivo).isFile())
        raise(FormatarMensagem("O arquivo %s não foi localizado", {NomeArquivo}));
    const QStringList linhas = loadLines(NomeArquivo);
    if (linhas.size() < 3) {
        // A return broken off in its header or first detail, or cut after them, is refused as the
        // bank's reader refuses one cut further on, and so is a file that holds no return at all
        // (nothing, or a trailer alone); what the collection held stays. Only a header and its
        // trailer, a return without slips, answer False.
        try {
            // Must run before linhas.front(), which is not allowed on an empty list; an empty file
            // gives no lines at all.
            if (cnab::ultimoRegistro(linhas) < 0)
                raise(QStringLiteral("O retorno %1 está vazio: falta o header do arquivo na linha 1").arg(NomeArquivo));
            const int largura = larguraDoRetorno(linhas.front());
            if (largura == 0)
                recusarHeader(linhas.front(), NomeArquivo);
            // The checks in both branches report by throwing. If they return, the file is taken as
            // header and trailer alone.
            if (largura == 400) {
                cnab::exigirRetorno400(linhas, NomeArquivo);
            } else {
                cnab::exigirRegistrosInteiros(linhas, largura, NomeArquivo);
                cnab::exigirTrailers240(linhas, NomeArquivo);
            }
        } catch (...) {
            // Catches the refusals raised just above as well as those of the cnab checks; the bare
            // throw passes the same exception on with its message intact.
            restaurar();
            throw;
        }
        // The list stays empty here and is not put back, since the return was read and held no
        // slips. LayoutArquivo and TipoMovimento keep the values they had.
        return false;
    }

    // The reference and the view codigo point into linhas, which is const and lives until the
    // method ends, so neither is left dangling.
    const QString& primeira = linhas.front();
    QStringView codigo;
    // With three lines or more the first one must have its exact width. LayoutArquivo is set
    // before the return mark is tested, so a refused file still leaves the layout that was
    // measured.
    if (primeira.size() == 240) {
        LayoutArquivo = laCNAB240;
        if (primeira[142] != u'2')
            raise(NomeArquivo + u" não é um arquivo de retorno de cobrança com layout CNAB240");
        codigo = QStringView(primeira).left(3);
    } else if (primeira.size() == 400) {
        LayoutArquivo = laCNAB400;
        if (!primeira.startsWith(u"02RETORNO01COBRANCA"))
            raise(NomeArquivo + u" não é um arquivo de retorno de cobrança com layout CNAB400");
        // In CNAB400 the bank code stands at positions 77 to 79, which are indexes 76 to 78; in
        // CNAB240 it is the first three characters.
        codigo = QStringView(primeira).mid(76, 3);
    } else {
        // raise does not return, so past this chain codigo always holds three characters.
        LayoutArquivo = laOutro;
        raise(NomeArquivo + u" não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400");
    }
    TipoMovimento = tmRetorno;

    const Code3 code = codeAsRead(codigo);
    const BankRuleClass& ruleClass = FindBankClass(code, kRetorno);
    // A class can exist without a reader, as when a bank's rules only write remittances; the null
    // hook is refused before any rule object is made.
    const LerRetornoHook hook = ruleClass.MethodAddress<LerRetornoHook>(u"LerRetorno");
    if (!hook)
        raise(FormatarMensagem(kRetorno.semHook, {code.text()}));
    // Lives until the method ends and is released on the exception path too, after restaurar has
    // run.
    detail::RuleObject rule(ruleClass);
    try {
        // The reader gets the collection itself and fills the empty list made at the start, so
        // slips from an earlier return do not mix with the new ones.
        hook(*rule.rule, *this, linhas);
    } catch (...) {
        restaurar();
        throw;
    }
    return true;
}

// Searches in two passes: first for the field the refused value is known to come from, and only if
// no slip has it, for fields that hold the same value. The second pass gives up with an empty
// answer rather than name a field it is not sure of.
QString CampoDoArgumento(const ECampoExcedido& e, const TqxCobranca& ACobranca)
{
    const TqxTituloList& titulos = ACobranca.Titulos();
    const auto doTitulo = [](const QString& campo, int i) {
        return campo + QStringLiteral(" do título %1").arg(i + 1);
    };
    // The first slip that matches ends the search. Slips are counted from 0 here and from 1 in the
    // message, so index 1 reads "do título 2".
    for (int i = 0; i < titulos.Count(); ++i)
        if (const QString campo = CampoDasOrigens(titulos.Items(i), e); !campo.isEmpty())
            return doTitulo(campo, i);
    // A value made from a field: named when one field, in one slip or in several, can have given it.
    QString campo;
    // titulo keeps the last slip with the value and vezes counts such slips. A value found only in
    // NossoNumero of the third slip gives "NossoNumero do título 3"; found in NossoNumero of two
    // slips it gives "NossoNumero" alone.
    int titulo = -1;
    int vezes = 0;
    for (int i = 0; i < titulos.Count(); ++i) {
        // One slip can give several field names. As soon as a second, different name turns up, in
        // the same slip or a later one, the answer is empty.
        const QStringList caminhos = CamposComOValor(titulos.Items(i), e.valor());
        for (const QString& c : caminhos) {
            if (!campo.isEmpty() && c != campo)
                return {};
            campo = c;
        }
        if (!caminhos.isEmpty()) {
            titulo = i;
            ++vezes;
        }
    }
    return campo.isEmpty() ? QString() : vezes == 1 ? doTitulo(campo, titulo) : campo;
}

// Works like the overload above, but with no known origin it lists every candidate instead of
// giving up.
QString CampoDoArgumento(const EValorNaoInteiro& e, const TqxCobranca& ACobranca)
{
    const TqxTituloList& titulos = ACobranca.Titulos();
    // The suffix is handed to the helpers rather than added afterwards, because the slip's place
    // stands in the middle of the text, before the value.
    const auto sufixo = [](int i) { return QStringLiteral(" do título %1").arg(i + 1); };
    // The field the character was found in, when it is one slip's.
    if (e.origem())
        for (int i = 0; i < titulos.Count(); ++i)
            if (!CampoNoEndereco(titulos.Items(i), e.origem()).isEmpty())
                return CamposDoCaractere(titulos.Items(i), e, sufixo(i));
    // Without a match by origin, each slip adds its own text and the texts are joined with " ou ";
    // no match at all gives an empty string.
    QStringList campos;
    for (int i = 0; i < titulos.Count(); ++i)
        if (const QString c = CamposComOCaractere(titulos.Items(i), e.caractere(), sufixo(i)); !c.isEmpty())
            campos << c;
    return campos.join(u" ou ");
}

// ---- The collection report -------------------------------------------------------------------

namespace {

// Gives the report's wording for an occurrence. These texts are what the clerk reads, so the odd
// spellings marked below must stay.
QString textoOcorrencia(TTipoOcorrencia o)
{
    switch (o) {
    case toRemessaRegistrar: return QStringLiteral("Registrar o título no banco");
    case toRemessaBaixar: return QStringLiteral("Baixar o título no banco");
    case toRemessaDebitarEmConta: return QStringLiteral("Debitar em conta");
    case toRemessaConcederAbatimento: return QStringLiteral("Conceder abatimento");
    case toRemessaCancelarAbatimento: return QStringLiteral("Cancelar abatimento");
    case toRemessaConcederDesconto: return QStringLiteral("Conceder desconto");
    case toRemessaCancelarDesconto: return QStringLiteral("Cancelar desconto");
    case toRemessaAlterarVencimento: return QStringLiteral("Alterar vencimento");
    case toRemessaProtestar: return QStringLiteral("Protestar o título");
    case toRemessaCancelarInstrucaoProtesto: return QStringLiteral("Cancelar instrução de protesto");
    case toRemessaDispensarJuros: return QStringLiteral("Dispensar juros");
    case toRemessaAlterarNomeEnderecoSacado: return QStringLiteral("Alterar nome e endereço do sacado");
    case toRemessaOutrasOcorrencias: return QStringLiteral("Outras ocorrências de remessa");
    case toRetornoRegistroConfirmado: return QStringLiteral("Registro do título foi confirmado");
    case toRetornoRegistroRecusado: return QStringLiteral("Registro do título foi recusado");
    case toRetornoComandoRecusado: return QStringLiteral("Comando recusado");
    case toRetornoLiquidado: return QStringLiteral("O título foi liquidado");
    case toRetornoBaixado: return QStringLiteral("O título foi baixado");
    case toRetornoRecebimentoInstrucaoBaixar: return QStringLiteral("Recebimento de instrução para baixar título");
    case toRetornoBaixaOuLiquidacaoEstornada: return QStringLiteral("Baixa / liquidação estornada");
    case toRetornoTituloEmSer: return QStringLiteral("Título em ser");
    case toRetornoRecebimentoInstrucaoConcederAbatimento:
        return QStringLiteral("Recebimento de instrução para conceder abatimento");
    case toRetornoAbatimentoConcedido: return QStringLiteral("Abatimento concedido");
    case toRetornoRecebimentoInstrucaoCancelarAbatimento:
        return QStringLiteral("Recebimento de instrução para cancelar abatimento");
    case toRetornoAbatimentoCancelado: return QStringLiteral("Abatimento cancelado");
    case toRetornoRecebimentoInstrucaoConcederDesconto:
        return QStringLiteral("Recebimento de instrução para conceder desconto");
    case toRetornoDescontoConcedido: return QStringLiteral("Desconto concedido");
    case toRetornoRecebimentoInstrucaoCancelarDesconto:
        return QStringLiteral("Recebimento de instrução para cancelar desconto");
    case toRetornoDescontoCancelado: return QStringLiteral("Desconto cancelado");
    case toRetornoRecebimentoInstrucaoAlterarDados:
        return QStringLiteral("Recebimento de instrução para alterar dados");
    case toRetornoDadosAlterados: return QStringLiteral("Dados alterados");
    case toRetornoRecebimentoInstrucaoAlterarVencimento:
        return QStringLiteral("Recebimento de instrução para alterar vencimento");
    case toRetornoVencimentoAlterado: return QStringLiteral("Vencimento alterado");
    case toRetornoRecebimentoInstrucaoProtestar:
        return QStringLiteral("Recebimento de instrução para protestar título");
    case toRetornoProtestado: return QStringLiteral("Título protestado");
    case toRetornoRecebimentoInstrucaoSustarProtesto:
        return QStringLiteral("Recebimento de instrução para sustar protesto");
    case toRetornoProtestoSustado: return QStringLiteral("Protesto sustado");
    case toRetornoDebitoEmConta: return QStringLiteral("Debitado em conta");
    case toRetornoRecebimentoInstrucaoAlterarNomeSacado:
        return QStringLiteral("Recebimento de instrução para alterar nome do sacado");
    case toRetornoNomeSacadoAlterado: return QStringLiteral("Nome do sacado alterado");
    // The missing "de" is the system's text.
    case toRetornoRecebimentoInstrucaoAlterarEnderecoSacado:
        return QStringLiteral("Recebimento instrução para alterar endereço do sacado");
    case toRetornoEnderecoSacadoAlterado: return QStringLiteral("Endereço do sacado alterado");
    case toRetornoEncaminhadoACartorio: return QStringLiteral("Título encaminhado para cartório");
    case toRetornoRetiradoDeCartorio: return QStringLiteral("Título retirado do cartório");
    // "instrucão" as the system writes it.
    case toRetornoRecebimentoInstrucaoDispensarJuros:
        return QStringLiteral("Recebimento de instrucão para dispensar juros");
    case toRetornoJurosDispensados: return QStringLiteral("Juros dispensados");
    case toRetornoManutencaoTituloVencido: return QStringLiteral("Manutenção de título vencido");
    case toRetornoRecebimentoInstrucaoAlterarTipoCobranca:
        return QStringLiteral("Recebimento de instrução para alterar tipo de cobrança");
    case toRetornoTipoCobrancaAlterado: return QStringLiteral("Tipo de cobrança alterado");
    case toRetornoDespesasProtesto: return QStringLiteral("Despesas com protesto");
    case toRetornoDespesasSustacaoProtesto: return QStringLiteral("Despesas com sustação de protesto");
    case toRetornoProtestoOuSustacaoEstornado: return QStringLiteral("Protesto ou sustação estornado");
    case toRetornoDebitoTarifas: return QStringLiteral("Débito de tarifas");
    case toRetornoOutrasOcorrencias: return QStringLiteral("Outra ocorrência de retorno");
    // An enumerator added without a case of its own prints this text, so the report's line is
    // never left blank.
    default: return QStringLiteral("Outra ocorrência não identificada");
    }
}

// "#,##0.00" with the settings' separators, exact on the currency type.
QString valor(Currency amount, const core::FormatSettings& fs)
{
    // Rounding to whole cents comes first, and the rest is integer arithmetic, so no binary
    // fraction can shift a digit.
    const std::int64_t cents = amount.roundedCents();
    // The sign is removed in unsigned arithmetic because negating the smallest 64-bit value as a
    // signed number would overflow.
    const std::uint64_t magnitude =
        cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    const QString whole = QString::number(magnitude / 100);
    QString out = cents < 0 ? QStringLiteral("-") : QString();
    // A separator goes before a digit when the digits left, itself included, are a multiple of
    // three. In "1234567" that is at i = 1 and i = 4, giving 1.234.567; the test i > 0 keeps "123"
    // from starting with one.
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += fs.thousandSeparator;
        out += whole[i];
    }
    // The cents are padded to two digits: -123456 gives whole 1234 and rest 56, printed as
    // -1.234,56 with Brazilian separators, and 5 gives 0,05.
    return out + fs.decimalSeparator + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

// Text made only of blanks counts as empty, so fields filled up with spaces do not produce report
// lines.
bool preenchido(const QString& s) { return !s.trimmed().isEmpty(); }

// Collects the report line by line in the order of the calls. The labelled helpers leave out a
// line whose value is missing, so the number of lines differs from slip to slip.
class Report {
public:
    explicit Report(const core::FormatSettings& fs) : m_fs(fs) {}

    QStringList linhas;

    void linha(const QString& s) { linhas << s; }
    // The value is tested trimmed but printed as it stands. Labels are decoded as UTF-8 because
    // they hold accented letters.
    void texto(const char* rotulo, const QString& v)
    {
        if (preenchido(v))
            linhas << QString::fromUtf8(rotulo) + v;
    }
    void data(const char* rotulo, core::TDateTime d)
    {
        if (!d.isNull())
            linhas << QString::fromUtf8(rotulo) + core::DateToStr(d, m_fs);
    }
    // Without sempre only amounts above zero are printed, so a negative one is left out as well;
    // with it, zero and negative amounts appear too.
    void quantia(const char* rotulo, Currency v, bool sempre = false)
    {
        if (sempre || v > Currency())
            linhas << QString::fromUtf8(rotulo) + valor(v, m_fs);
    }

    // Prints one party of the slip, cedente or sacado alike. The name line always appears; address
    // and bank lines only when there is something to show.
    void pessoa(const TqxPessoa& p)
    {
        switch (p.TipoInscricao) {
        case tiPessoaFisica:
            linha(u" Nome / CPF      : " + p.Nome + u" / "
                  + AplicarMascara(QStringLiteral("!###\\.###\\.###\\-##;0; "), p.NumeroCPFCGC));
            break;
        case tiPessoaJuridica:
            linha(u" Nome / CNPJ     : " + p.Nome + u" / "
                  + AplicarMascara(QStringLiteral("!##\\.###\\.###\\/####\\-##;0; "), p.NumeroCPFCGC));
            break;
        // Any other kind of registration prints its number as stored, with no mask.
        default: linha(u" Nome / Inscrição: " + p.Nome + u" / " + p.NumeroCPFCGC); break;
        }
        const TqxEndereco& e = p.Endereco();
        const QString cep = e.CEP;
        // The parts are joined only to test them together: one filled field is enough for the
        // line. Empty parts then keep their separators, so a missing district still leaves its
        // dash.
        if (preenchido(e.Rua + e.Numero + e.Complemento + e.Bairro + e.Cidade + e.Estado.toString() + cep))
            linha(u" Endereço        : " + e.Rua + u" " + e.Numero + u" " + e.Complemento + u" - " + e.Bairro + u" - "
                  + e.Cidade + u" - " + e.Estado.toString() + u" - "
                  + AplicarMascara(QStringLiteral("#####\\-###;0; "), cep));
        const TqxContaBancaria& c = p.ContaBancaria();
        // The bank code alone decides: agency and account without it are not printed.
        if (preenchido(c.Banco().Codigo()))
            linha(u" Banco/Ag./Conta : " + c.Banco().Codigo() + u"-" + c.Banco().Digito() + u" - " + c.Banco().Nome()
                  + u" / " + c.CodigoAgencia.trimmed() + u" / " + c.NumeroConta.trimmed() + u"-"
                  + c.DigitoConta.trimmed());
    }

    // Writes the whole block of one slip, from a blank line to a rule of 80 dashes, so blocks can
    // follow one another with nothing added between them.
    void titulo(const TqxTitulo& t)
    {
        linha(QString());
        linha(u"Tipo ocorrência  : " + textoOcorrencia(t.TipoOcorrencia));
        texto("Motivo rejeição  : ", t.MotivoRejeicaoComando);
        texto("Seu número       : ", t.SeuNumero);
        // The check digit is worked out only when the account's ImprimirDigitoBoleto is 1;
        // otherwise the number stands without a dash.
        if (preenchido(t.NossoNumero))
            linha(u"Nosso número     : " + t.NossoNumero
                  + (t.Cedente().ContaBancaria().ImprimirDigitoBoleto == 1 ? u"-" + t.CalcularDigitoNossoNumero()
                                                                           : QString()));
        texto("Carteira         : ", t.Carteira);
        texto("Número documento : ", t.NumeroDocumento);
        data("Data documento   : ", t.DataDocumento);
        data("Data vencimento  : ", t.DataVencimento);
        data("Data ocorrência  : ", t.DataOcorrencia);
        data("Data crédito     : ", t.DataCredito);
        // Printed even at zero, as the base amount of the slip; the amounts below appear only when
        // above zero.
        quantia("Valor documento  : ", t.ValorDocumento, true);
        quantia("Despesa cobrança : ", t.ValorDespesaCobranca);
        data("Abatimento até   : ", t.DataAbatimento);
        quantia("Valor abatimento : ", t.ValorAbatimento);
        // The date decides what the amount is called: with one it is printed as a value per day,
        // without one as a plain discount. At zero even a filled date is left out.
        if (t.ValorDesconto > Currency()) {
            if (!t.DataDesconto.isNull()) {
                data("Desconto até     : ", t.DataDesconto);
                quantia("Vr. desconto/dia : ", t.ValorDesconto);
            } else {
                quantia("Valor desconto   : ", t.ValorDesconto);
            }
        }
        // Same rule as for the discount: a start date makes the interest a daily value, no date a
        // single amount.
        if (t.ValorMoraJuros > Currency()) {
            if (!t.DataMoraJuros.isNull()) {
                data("Juros a partir de: ", t.DataMoraJuros);
                quantia("Valor juros/dia  : ", t.ValorMoraJuros);
            } else {
                quantia("Valor mora/juros : ", t.ValorMoraJuros);
            }
        }
        quantia("Outros acréscimos: ", t.ValorOutrosCreditos);
        quantia("Valor IOF        : ", t.ValorIOF);
        // Worked out only when the slip has a credit date, and then printed even at zero or below.
        // A document of 100,00 with 2,00 of expenses and 1,50 of interest, all else zero, gives
        // 99,50.
        if (!t.DataCredito.isNull()) // IOF is not part of the credit
            quantia("Valor do crédito : ",
                    t.ValorDocumento - t.ValorDespesaCobranca - t.ValorAbatimento - t.ValorDesconto + t.ValorMoraJuros
                        + t.ValorOutrosCreditos - t.ValorOutrasDespesas,
                    true);
        data("Protestar em     : ", t.DataProtesto);
        data("Baixar em        : ", t.DataBaixa);

        linha(QStringLiteral("CEDENTE"));
        pessoa(t.Cedente());
        // Code and digit are tested together, so either is enough for the line, and the dash is
        // printed even if one is blank.
        if (preenchido(t.Cedente().CodigoCedente + t.Cedente().DigitoCodigoCedente))
            linha(u" Código cedente  : " + t.Cedente().CodigoCedente.trimmed() + u"-"
                  + t.Cedente().DigitoCodigoCedente.trimmed());
        linha(QStringLiteral("SACADO"));
        pessoa(t.Sacado());

        QString instrucoes;
        // All instructions become a single entry with CR LF after each. That entry holds line
        // breaks, so saveLines would refuse the report's list as it stands.
        for (const QString& s : t.Instrucoes)
            instrucoes += s + u"\r\n";
        if (preenchido(instrucoes)) {
            linha(QStringLiteral("<INSTRUÇÕES>     :"));
            linha(instrucoes);
        }
        linha(QString());
        linha(QString(80, u'-'));
    }

private:
    // Held by reference, so the settings must outlive the report; GerarRelatorio uses it only
    // within its own call.
    const core::FormatSettings& m_fs;
};

} // namespace

// Writes the file's identity between two rules of 80 equal signs and then one block per slip in
// list order. It only reads the collection, so it works equally before a remittance and after a
// return; with no slips the heading alone remains.
QStringList TqxCobranca::GerarRelatorio() const
{
    Report r(*m_formatSettings);
    r.linha(QString(80, u'='));
    r.linha(QString());
    r.linha(u"Nome do arquivo  : " + NomeArquivo);
    r.linha(u"Número do arquivo: " + QString::number(NumeroArquivo));
    // The date-time 0 is no date, not 30/12/1899.
    r.linha(u"Data do arquivo  : "
            + (DataArquivo.isNull() ? QString() : core::DateTimeToStr(DataArquivo, *m_formatSettings)));
    // Any layout other than the two known ones, laOutro included, is shown as "Outro".
    switch (LayoutArquivo) {
    case laCNAB240: r.linha(QStringLiteral("Layout do arquivo: CNAB240")); break;
    case laCNAB400: r.linha(QStringLiteral("Layout do arquivo: CNAB400")); break;
    default: r.linha(QStringLiteral("Layout do arquivo: Outro")); break;
    }
    switch (TipoMovimento) {
    case tmRemessa: r.linha(QStringLiteral("Tipo de movimento: Remessa")); break;
    case tmRetorno: r.linha(QStringLiteral("Tipo de movimento: Retorno")); break;
    case tmRemessaTeste: r.linha(QStringLiteral("Tipo de movimento: Remessa - Teste")); break;
    case tmRetornoTeste: r.linha(QStringLiteral("Tipo de movimento: Retorno - Teste")); break;
    default: r.linha(QStringLiteral("Tipo de movimento: Outro")); break;
    }
    r.linha(QString());
    r.linha(QString(80, u'='));
    for (int i = 0; i < m_Titulos->Count(); ++i)
        r.titulo(m_Titulos->Items(i));
    // A member of a local object is not moved by a plain return, so without std::move the list
    // would be copied; r is not used again.
    return std::move(r.linhas);
}

} // namespace bankslips
