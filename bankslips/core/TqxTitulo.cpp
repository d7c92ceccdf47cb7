// One bank slip, its copy, its check digit and its barcode.
#include "bankslips/core/TqxTitulo.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "bankslips/core/BankRegistry.h"
#include "bankslips/core/CheckDigits.h"
#include "bankslips/core/FieldText.h"
#include "platform/core/Format.h"

namespace bankslips {

namespace {

const core::SystemClock systemClock;

constexpr DispatchMessages digitoMessages{"Os boletos para o banco %s não estão disponíveis",
                                          "O cálculo do dígito do nosso número para o banco %s não está disponível"};
constexpr DispatchMessages
    codigoBarraMessages{"Os boletos para o banco %s não estão disponíveis",
                        "A geração de código de barras para títulos do banco %s não está disponível"};

constexpr std::int64_t maxCents = 9'999'999'999; // ten digits

void writeNumber(char16_t* at, std::int64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        at[i] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    }
}

// Eight places at a time (GCC's vector extension; SSE2 on x86-64).
using Lanes = std::uint16_t __attribute__((vector_size(16)));

// The sum of the eight lanes, each below 8192: four lanes of each half added at once, then the
// four summed by one multiplication (small enough not to carry into each other).
int laneSum(const Lanes& lanes)
{
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return static_cast<int>(((halves[0] + halves[1]) * 0x0001000100010001u) >> 48);
}

bool anyLane(const Lanes& lanes)
{
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// Weights 2 to 9 from the right over the 44 places of a code, 0 at the check digit's place, in
// groups of eight from places 0, 8, 16, 24, 32 and 36; the last group weighs its first four
// places (36 to 39, in the group before) 0.
constexpr int groupCount = 6;
constexpr qsizetype groupStart[groupCount] = {0, 8, 16, 24, 32, 36};
constexpr std::array<std::array<std::uint16_t, 8>, groupCount> generalWeights = [] {
    std::array<std::uint16_t, 44> w{};
    std::uint16_t weight = 2;
    for (int i = 43; i >= 0; --i) {
        if (i == 4)
            continue;
        w[static_cast<std::size_t>(i)] = weight;
        weight = weight == 9 ? 2 : static_cast<std::uint16_t>(weight + 1);
    }
    std::array<std::array<std::uint16_t, 8>, groupCount> groups{};
    for (std::size_t g = 0; g < groupCount; ++g)
        for (std::size_t k = 0; k < 8; ++k)
            groups[g][k] = g == 5 && k < 4 ? 0 : w[static_cast<std::size_t>(groupStart[g]) + k];
    return groups;
}();

// The general check digit of a code whose place 5 holds "0": mod 11 of the other digits with
// weights 2 to 9 from the right; 0, 10 and 11 all give 1. A non-digit raises the conversion error.
int generalDigit(const char16_t* d, qsizetype n)
{
    int sum = 0;
    bool bad = true;
    if (n == 44) {
        // The usual code: non-digits are checked once at the end.
        Lanes sums{}, notDigits{};
        for (int g = 0; g < groupCount; ++g) {
            Lanes places, weights;
            std::memcpy(&places, d + groupStart[g], sizeof places);
            std::memcpy(&weights, generalWeights[static_cast<std::size_t>(g)].data(), sizeof weights);
            places -= u'0';
            notDigits |= reinterpret_cast<Lanes>(places > 9);
            sums += places * weights; // at most 6 x 81 a lane
        }
        sum = laneSum(sums);
        bad = anyLane(notDigits);
    }
    if (bad) { // another length, or a non-digit to name
        sum = 0;
        int weight = 2;
        for (qsizetype i = n - 1; i >= 0; --i) {
            if (i == 4)
                continue;
            sum += digits::valueOf(d[i]) * weight;
            weight = weight == 9 ? 2 : weight + 1;
        }
    }
    const int dv = 11 - sum % 11;
    return dv > 9 ? 1 : dv;
}

// Empty or blanks only: a field made of it is all fill. (A view: a slip read from memory no longer
// in the cache is not written to.)
bool semTexto(const QString& v) { return ApararCampo(QStringView(v)).isEmpty(); }

// Looked up by these names; constants so that their length is not counted on every call.
constexpr QStringView digitHook = u"CalcularDigitoNossoNumero";
constexpr QStringView freeFieldHook = u"GetCampoLivreCodigoBarra";

} // namespace

TqxTitulo::TqxTitulo(QObject* AOwner) : QObject(AOwner), m_Relogio(&systemClock)
{
    m_Cedente.emplace();
    m_Sacado.emplace();
    m_SacadoAvalista.emplace();
}

TqxTitulo::~TqxTitulo()
{
    m_Cedente.reset();
    m_Sacado.reset();
    m_SacadoAvalista.reset();
    Instrucoes.clear();
}

void TqxTitulo::setRelogio(const core::Clock* ARelogio) { m_Relogio = ARelogio ? ARelogio : &systemClock; }

QString TqxTitulo::CalcularDigitoNossoNumero() const
{
    return Dispatch<TituloHook>(Cedente().ContaBancaria().Banco().Codigo(), digitHook, digitoMessages, *this);
}

std::unique_ptr<TqxCobCodBar> TqxTitulo::CodigoBarra()
{
    // Slips of a batch are read one after the other from memory that is no longer in the cache.
    // Asking for every part the barcode reads (and the fields nearly every bank's free field
    // reads) at once waits for memory about twice per slip instead of once per part. (Written
    // here: a function doing nothing but this would be dropped by the compiler as side-effect free.)
    const TqxContaBancaria& conta = Cedente().ContaBancaria();
    const QString* const fields[] = {&Carteira, &NossoNumero, &conta.CodigoAgencia, &conta.NumeroConta};
    for (const QString* field : fields)
        __builtin_prefetch(field);
    __builtin_prefetch(&DataVencimento);
    __builtin_prefetch(&ValorDocumento);
    __builtin_prefetch(&ChaveASBACE);
    __builtin_prefetch(&conta.Banco());
    for (const QString* field : fields)
        __builtin_prefetch(field->constData());

    const QString& codigo = conta.Banco().Codigo();
    const Code3 banco(codigo);

    // The federation's factors run 1000 to 9999 and then again from 1000; a due date before
    // 03/07/2000 has none, and a made-up one would be a wrong code. An unset one is said as such,
    // not as the date-time 0.
    if (static_cast<int>(DataVencimento.value) == 0)
        throw core::Error(
            "Título sem data de vencimento: o código de barras não pode ser gerado sem ela (campo DataVencimento)");
    const int dias = digits::diasDesdeBase(DataVencimento);
    if (dias < 1000)
        throw core::Error(QStringLiteral("Data de vencimento inválida para o código de barras: %1")
                              .arg(core::DateToStr(DataVencimento))
                              .toStdString());
    // Without an our-number every rule fills its place with zeros: the bank could not tell the
    // payments of such slips apart. (A remittance may still carry one empty: no barcode is made.)
    if (semTexto(NossoNumero))
        throw core::Error(QStringLiteral("Título sem nosso número: o código de barras não pode ser gerado sem ele "
                                         "(campo NossoNumero, banco %1)")
                              .arg(BancoDaMensagem(banco, codigoBarraMessages))
                              .toStdString());
    const int fator = digits::fatorCiclico(dias);

    // Ten digits of cents: anything else would not be a 44-digit code.
    const std::int64_t cents = ValorDocumento.roundedCents();
    if (ValorDocumento.value < 0 || cents > maxCents)
        throw core::Error(QStringLiteral("Valor do documento não cabe no código de barras: %1")
                              .arg(FormatarValor(ValorDocumento))
                              .toStdString());

    // Bank, currency, check digit (filled in below), factor, amount, then the free field: what
    // does not need the free field is done while the slip's texts are still on their way.
    auto barcode = std::make_unique<TqxCobCodBar>();
    QString code(44, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(code.data());
    std::copy_n(banco.digits, 3, d);
    d[3] = u'9';
    d[4] = u'0';
    writeNumber(d + 5, fator, 4);
    writeNumber(d + 9, cents, 10);

    const QString livre = Dispatch<TituloHook>(banco, freeFieldHook, codigoBarraMessages, *this);
    // A slip that shows its our-number's digit must have one: a number the bank's digit rule
    // cannot take is refused with its barcode, not later by the printed slip.
    if (conta.ImprimirDigitoBoleto == 1)
        CalcularDigitoNossoNumero();
    if (livre.size() != 25) { // not a federation code, but built as the rule says
        code.resize(19 + livre.size());
        d = reinterpret_cast<char16_t*>(code.data());
    }
    std::copy_n(reinterpret_cast<const char16_t*>(livre.constData()), livre.size(), d + 19);
    try {
        d[4] = static_cast<char16_t>(u'0' + generalDigit(d, code.size()));
    } catch (const EValorNaoInteiro& e) { // a field the rule put in the free field as it stood
        throw e.nomeando(CamposComOCaractere(*this, e.caractere()), BancoDaMensagem(banco, codigoBarraMessages));
    }
    barcode->Codigo = std::move(code);
    if (codigo == u"021")
        ChaveASBACE = livre;
    else
        ChaveASBACE.clear();
    return barcode;
}

namespace {

struct Campo {
    const void* endereco;
    QString caminho;
    QString texto;
    std::optional<Currency> valor;
};

// The slip's texts and amounts a bank rule may put into a field, with their paths.
std::vector<Campo> camposDe(const TqxTitulo& ATitulo)
{
    std::vector<Campo> campos;
    const auto texto = [&campos](const void* endereco, QString caminho, QString v) {
        campos.push_back({endereco, std::move(caminho), std::move(v), std::nullopt});
    };
    const auto quantia = [&campos](const Currency& v, QString caminho) {
        campos.push_back({&v, std::move(caminho), QString(), v});
    };
    const auto pessoa = [&texto](const TqxPessoa& p, const QString& nome) {
        const QString de = nome + u'.';
        texto(&p.NumeroCPFCGC, de + u"NumeroCPFCGC", p.NumeroCPFCGC);
        texto(&p.Nome, de + u"Nome", p.Nome);
        texto(&p.RazaoSocial, de + u"RazaoSocial", p.RazaoSocial);
        const TqxEndereco& e = p.Endereco();
        const QString end = de + u"Endereco.";
        texto(&e.Rua, end + u"Rua", e.Rua);
        texto(&e.Numero, end + u"Numero", e.Numero);
        texto(&e.Complemento, end + u"Complemento", e.Complemento);
        texto(&e.Bairro, end + u"Bairro", e.Bairro);
        texto(&e.Cidade, end + u"Cidade", e.Cidade);
        texto(&e.CEP, end + u"CEP", e.CEP.toString());
        const TqxContaBancaria& c = p.ContaBancaria();
        const QString conta = de + u"ContaBancaria.";
        for (const auto& [campo, nomeCampo] : {std::pair{&c.CodigoAgencia, u"CodigoAgencia"},
                                               {&c.DigitoAgencia, u"DigitoAgencia"},
                                               {&c.NumeroConta, u"NumeroConta"},
                                               {&c.DigitoConta, u"DigitoConta"},
                                               {&c.PostoAgencia, u"PostoAgencia"},
                                               {&c.BancoCorrespondente, u"BancoCorrespondente"},
                                               {&c.CodigoAgenciaCorrespondente, u"CodigoAgenciaCorrespondente"},
                                               {&c.DigitoAgenciaCorrespondente, u"DigitoAgenciaCorrespondente"},
                                               {&c.NumeroContaCorrespondente, u"NumeroContaCorrespondente"},
                                               {&c.DigitoContaCorrespondente, u"DigitoContaCorrespondente"},
                                               {&c.CIP, u"CIP"},
                                               {&c.UsoBanco, u"UsoBanco"},
                                               {&c.TipoConta, u"TipoConta"},
                                               {&c.TipoContrato, u"TipoContrato"},
                                               {&c.NumeroContrato, u"NumeroContrato"},
                                               {&c.DigitoContrato, u"DigitoContrato"}})
            texto(campo, conta + QString::fromUtf16(nomeCampo), *campo);
    };
    const TqxTitulo& t = ATitulo;
    texto(&t.NossoNumero, QStringLiteral("NossoNumero"), t.NossoNumero);
    texto(&t.Carteira, QStringLiteral("Carteira"), t.Carteira);
    texto(&t.SeuNumero, QStringLiteral("SeuNumero"), t.SeuNumero);
    texto(&t.NumeroDocumento, QStringLiteral("NumeroDocumento"), t.NumeroDocumento);
    texto(&t.Parcela, QStringLiteral("Parcela"), t.Parcela);
    texto(&t.DataJuliana, QStringLiteral("DataJuliana"), t.DataJuliana);
    quantia(t.ValorDocumento, QStringLiteral("ValorDocumento"));
    quantia(t.ValorDespesaCobranca, QStringLiteral("ValorDespesaCobranca"));
    quantia(t.ValorAbatimento, QStringLiteral("ValorAbatimento"));
    quantia(t.ValorDesconto, QStringLiteral("ValorDesconto"));
    quantia(t.ValorMoraJuros, QStringLiteral("ValorMoraJuros"));
    quantia(t.ValorIOF, QStringLiteral("ValorIOF"));
    quantia(t.ValorOutrasDespesas, QStringLiteral("ValorOutrasDespesas"));
    quantia(t.ValorOutrosCreditos, QStringLiteral("ValorOutrosCreditos"));
    quantia(t.DescontoAbatimento, QStringLiteral("DescontoAbatimento"));
    quantia(t.ValorCobrado, QStringLiteral("ValorCobrado"));
    const TqxCedente& ced = t.Cedente();
    texto(&ced.CodigoCedente, QStringLiteral("Cedente.CodigoCedente"), ced.CodigoCedente);
    texto(&ced.DigitoCodigoCedente, QStringLiteral("Cedente.DigitoCodigoCedente"), ced.DigitoCodigoCedente);
    texto(&ced.CodigoConvenio, QStringLiteral("Cedente.CodigoConvenio"), ced.CodigoConvenio);
    texto(&ced.IdentificacaoEmpresa, QStringLiteral("Cedente.IdentificacaoEmpresa"), ced.IdentificacaoEmpresa);
    texto(&ced.CodigoEmpresaBanco, QStringLiteral("Cedente.CodigoEmpresaBanco"), ced.CodigoEmpresaBanco);
    pessoa(ced, QStringLiteral("Cedente"));
    pessoa(t.Sacado(), QStringLiteral("Sacado"));
    pessoa(t.SacadoAvalista(), QStringLiteral("SacadoAvalista"));
    return campos;
}

QString digitosDe(const QString& v)
{
    QString d;
    for (const QChar ch : v)
        if (ch >= u'0' && ch <= u'9')
            d += ch;
    return d;
}

} // namespace

QString CampoNoEndereco(const TqxTitulo& ATitulo, const void* origem)
{
    for (const Campo& c : camposDe(ATitulo))
        if (c.endereco == origem)
            return c.caminho;
    return {};
}

QStringList CamposComOValor(const TqxTitulo& ATitulo, const QString& valor)
{
    QStringList caminhos;
    for (const Campo& c : camposDe(ATitulo)) {
        bool igual = false;
        if (c.valor) {
            igual = FormatarValor(*c.valor) == valor;
        } else if (const QString v = ApararCampo(c.texto); !v.isEmpty()) {
            igual =
                v == valor || AjustarCampo(v, static_cast<int>(v.size()), true, u' ') == valor || digitosDe(v) == valor;
        }
        if (igual)
            caminhos << c.caminho;
    }
    return caminhos;
}

QString CampoDasOrigens(const TqxTitulo& ATitulo, const ECampoExcedido& e)
{
    QStringList caminhos;
    for (const void* origem : e.origens()) {
        const QString campo = CampoNoEndereco(ATitulo, origem);
        if (campo.isEmpty())
            return {};
        caminhos << campo;
    }
    return caminhos.join(u" + ");
}

QString CampoDoTitulo(const TqxTitulo& ATitulo, const ECampoExcedido& e)
{
    if (QString campo = CampoDasOrigens(ATitulo, e); !campo.isEmpty())
        return campo;
    // A value made from a field (its digits, say): the one field it can have come from.
    const QStringList caminhos = CamposComOValor(ATitulo, e.valor());
    return caminhos.size() == 1 ? caminhos.front() : QString();
}

QString CamposComOCaractere(const TqxTitulo& ATitulo, QChar caractere, const QString& sufixo)
{
    const TqxCedente& ced = ATitulo.Cedente();
    const TqxContaBancaria& c = ced.ContaBancaria();
    const std::pair<const QString*, const char16_t*> numeros[] = {
        {&ATitulo.NossoNumero, u"NossoNumero"},
        {&ATitulo.Carteira, u"Carteira"},
        {&ATitulo.Parcela, u"Parcela"},
        {&ATitulo.DataJuliana, u"DataJuliana"},
        {&ced.CodigoCedente, u"Cedente.CodigoCedente"},
        {&ced.DigitoCodigoCedente, u"Cedente.DigitoCodigoCedente"},
        {&ced.CodigoConvenio, u"Cedente.CodigoConvenio"},
        {&ced.CodigoEmpresaBanco, u"Cedente.CodigoEmpresaBanco"},
        {&c.CodigoAgencia, u"Cedente.ContaBancaria.CodigoAgencia"},
        {&c.DigitoAgencia, u"Cedente.ContaBancaria.DigitoAgencia"},
        {&c.PostoAgencia, u"Cedente.ContaBancaria.PostoAgencia"},
        {&c.NumeroConta, u"Cedente.ContaBancaria.NumeroConta"},
        {&c.DigitoConta, u"Cedente.ContaBancaria.DigitoConta"},
        {&c.CodigoAgenciaCorrespondente, u"Cedente.ContaBancaria.CodigoAgenciaCorrespondente"},
        {&c.TipoContrato, u"Cedente.ContaBancaria.TipoContrato"},
        {&c.NumeroContrato, u"Cedente.ContaBancaria.NumeroContrato"},
        {&c.DigitoContrato, u"Cedente.ContaBancaria.DigitoContrato"},
    };
    QStringList campos;
    for (const auto& [campo, caminho] : numeros) {
        // As stored, or as a field makes it (upper case, a character it does not take as a blank).
        const QString v = ApararCampo(*campo);
        if (!v.isEmpty()
            && (v.contains(caractere) || AjustarCampo(v, static_cast<int>(v.size()), true, u' ').contains(caractere)))
            campos << QString(u"campo " + QString::fromUtf16(caminho) + sufixo + u", valor \"" + *campo + u'"');
    }
    return campos.join(u" ou ");
}

QString CamposDoCaractere(const TqxTitulo& ATitulo, const EValorNaoInteiro& e, const QString& sufixo)
{
    if (e.origem())
        for (const Campo& c : camposDe(ATitulo))
            if (c.endereco == e.origem() && !c.valor)
                return u"campo " + c.caminho + sufixo + u", valor \"" + c.texto + u'"';
    return CamposComOCaractere(ATitulo, e.caractere(), sufixo);
}

QString TqxTitulo::ModuloHsbc(const QString& Valor1, const QString& Valor2, const QString& Valor3,
                              const core::FormatSettings& fs) const
{
    return core::FloatToStr(core::StrToFloat(Valor1, fs) + core::StrToFloat(Valor2, fs) + core::StrToFloat(Valor3, fs),
                            fs);
}

void TqxTitulo::Assign(const TqxTitulo& ATitulo)
{
    OcorrenciaOriginal = ATitulo.OcorrenciaOriginal;
    TipoOcorrencia = ATitulo.TipoOcorrencia;
    MotivoRejeicaoComando = ATitulo.MotivoRejeicaoComando;
    m_Cedente->Assign(ATitulo.Cedente());
    m_Sacado->Assign(ATitulo.Sacado());
    m_SacadoAvalista->Assign(ATitulo.SacadoAvalista());
    LocalPagamento = ATitulo.LocalPagamento;
    SeuNumero = ATitulo.SeuNumero;
    NossoNumero = ATitulo.NossoNumero;
    NumeroDocumento = ATitulo.NumeroDocumento;
    Carteira = ATitulo.Carteira;
    AceiteDocumento = ATitulo.AceiteDocumento;
    ImprimeComprovanteEntrega = ATitulo.ImprimeComprovanteEntrega;
    ImprimeFichaRegistro = ATitulo.ImprimeFichaRegistro;
    EspecieDocumento = ATitulo.EspecieDocumento;
    DataProcessamento = ATitulo.DataProcessamento;
    DataDocumento = ATitulo.DataDocumento;
    DataVencimento = ATitulo.DataVencimento;
    DataOcorrencia = ATitulo.DataOcorrencia;
    DataCredito = ATitulo.DataCredito;
    DataAbatimento = ATitulo.DataAbatimento;
    DataDesconto = ATitulo.DataDesconto;
    DataMoraJuros = ATitulo.DataMoraJuros;
    DataProtesto = ATitulo.DataProtesto;
    DataBaixa = ATitulo.DataBaixa;
    ValorDocumento = ATitulo.ValorDocumento;
    ValorDespesaCobranca = ATitulo.ValorDespesaCobranca;
    ValorAbatimento = ATitulo.ValorAbatimento;
    ValorDesconto = ATitulo.ValorDesconto;
    ValorMoraJuros = ATitulo.ValorMoraJuros;
    ValorIOF = ATitulo.ValorIOF;
    ValorOutrasDespesas = ATitulo.ValorOutrasDespesas;
    ValorOutrosCreditos = ATitulo.ValorOutrosCreditos;
    Instrucoes = ATitulo.Instrucoes;
    EmissaoBoleto = ATitulo.EmissaoBoleto;
    DescontoAbatimento = ATitulo.DescontoAbatimento;
    ValorCobrado = ATitulo.ValorCobrado;
    Parcela = ATitulo.Parcela;
    TipoIdentificadorBoleto = ATitulo.TipoIdentificadorBoleto;
    CobrancaRegistrada = ATitulo.CobrancaRegistrada;
    GeraObsevacaoPadraoVariaveis = ATitulo.GeraObsevacaoPadraoVariaveis;
}

} // namespace bankslips
