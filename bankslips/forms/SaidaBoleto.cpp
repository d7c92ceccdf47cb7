// The slip's preview, print, PDF file and pictures.
#include "bankslips/forms/SaidaBoleto.h"

#include <algorithm>

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "bankslips/core/FieldText.h"
#include "bankslips/core/TqxCobCodBar.h"
#include "bankslips/core/TqxTitulo.h"
#include "bankslips/forms/PastaPrivada.h"
#include "bankslips/forms/PreencherBoleto.h"
#include "bankslips/forms/TBoleto.h"
#include "bankslips/forms/TBoleto021.h"
#include "bankslips/forms/TBoleto104.h"
#include "bankslips/forms/TBoletoSemRegistro.h"
#include "platform/core/Errors.h"
#include "platform/core/Format.h"

namespace bankslips {

namespace {

// Fine enough that glyph advances are not rounded to the design's pixels.
constexpr int resolucaoPdf = 1200;

/// Only what a file name may hold anywhere: a separator or ".." can never come from slip data.
QString nomeSeguro(const QString& texto)
{
    QString out = texto;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool ok =
            (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_' || u == u'-';
        if (!ok)
            c = u'_';
    }
    return out;
}

template <class Form>
std::unique_ptr<SlipForm> preenchido(TqxTitulo& titulo, const core::FormatSettings& fs,
                                     void (*preencher)(TqxTitulo&, Form&, const core::FormatSettings&))
{
    auto form = std::make_unique<Form>();
    preencher(titulo, *form, fs);
    return form;
}

} // namespace

struct DocumentoPDF::Estado {
    explicit Estado(QIODevice& destino) : writer(&destino) {}
    QPdfWriter writer;
    QPainter painter;
    bool primeira = true;
};

DocumentoPDF::DocumentoPDF(QIODevice& destino, const QString& titulo) : m(std::make_unique<Estado>(destino))
{
    m->writer.setTitle(titulo);
    m->writer.setCreator(QStringLiteral("Kavro"));
    m->writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    m->writer.setResolution(resolucaoPdf);
    if (!m->painter.begin(&m->writer))
        throw core::Error("Não foi possível gerar o PDF.");
}

DocumentoPDF::~DocumentoPDF()
{
    if (m->painter.isActive())
        m->painter.end();
}

void DocumentoPDF::adicionar(const report::Document& paginas)
{
    const double escala = resolucaoPdf / 96.0;
    for (int i = 0; i < paginas.pageCount(); ++i) {
        if (!m->primeira)
            m->writer.newPage();
        m->primeira = false;
        report::paintPage(m->painter, paginas, i, escala);
    }
}

void DocumentoPDF::fechar()
{
    if (!m->painter.end())
        throw core::Error("Não foi possível gerar o PDF.");
}

std::unique_ptr<SlipForm> CriarFormulario(TqxTitulo& titulo, const core::FormatSettings& fs)
{
    const QString& codigo = titulo.Cedente().ContaBancaria().Banco().Codigo();
    if (codigo == u"399" && titulo.CobrancaRegistrada == 0)
        return preenchido<TBoletoSemRegistro>(titulo, fs, &PreencherBoletoSemRegistro);
    if (codigo == u"104")
        return preenchido<TBoleto104>(titulo, fs, &PreencherBoleto104);
    if (codigo == u"021")
        return preenchido<TBoleto021>(titulo, fs, &PreencherBoleto021);
    return preenchido<TBoleto>(titulo, fs, &PreencherBoleto);
}

SaidaBoleto::SaidaBoleto(TqxTitulo& titulo, ServicosBoleto servicos) : m_titulo(titulo), m_servicos(servicos) {}

void SaidaBoleto::Visualizar()
{
    const std::unique_ptr<SlipForm> form = CriarFormulario(m_titulo, formato);
    m_servicos.visualizacao.visualizar(form->Generate(m_titulo.Relogio().now()));
}

void SaidaBoleto::Imprimir()
{
    const std::unique_ptr<SlipForm> form = CriarFormulario(m_titulo, formato);
    m_servicos.impressao.imprimir(form->Generate(m_titulo.Relogio().now()), impressoraDe(*form));
}

QString SaidaBoleto::GerarPDF(const QString& Operacao, const QString& OrigemGeracao, QStringList& MensagemInstrucao)
{
    const PastaPrivada pasta(pastaTemporaria);
    const QString nome = MontarNomeArquivoPDF();
    const std::unique_ptr<SlipForm> form = CriarFormulario(m_titulo, formato);
    MensagemInstrucao = form->control(QStringLiteral("txtInstrucoes")).Lines;

    QString gravado;
    const report::Document paginas = ExportarRelatorioPDF(*form, pasta, nome, OrigemGeracao != u"A", &gravado);
    if (Operacao.startsWith(u'I'))
        m_servicos.impressao.imprimir(paginas, impressoraDe(*form));
    else if (Operacao.startsWith(u'V'))
        m_servicos.visualizacao.visualizar(paginas);
    return pasta.caminho() + QLatin1Char('/') + gravado;
}

void SaidaBoleto::SelecionarImpressoraPDF(SlipForm& form) const
{
    const QStringList nomes = m_servicos.impressoras.nomes();
    for (int i = 0; i < nomes.size(); ++i)
        if (nomes[i].toUpper().contains(QLatin1String("PDF"))) {
            if (form.PrinterIndex != i)
                form.PrinterIndex = i;
            return;
        }
}

QString SaidaBoleto::MontarNomeArquivoPDF() const
{
    const QString agora = core::FormatDateTime(formato.shortDateFormat + u' ' + formato.longTimeFormat,
                                               m_titulo.Relogio().now(), formato);
    QString digitos;
    for (QChar c : agora)
        if (c >= u'0' && c <= u'9')
            digitos += c;
    // The our-number as every field takes it: blanks typed around it are no part of the slip's number.
    return QStringLiteral("Tit") + nomeSeguro(ApararCampo(m_titulo.NossoNumero)) + nomeSeguro(m_titulo.NumeroDocumento)
        + digitos + QStringLiteral(".pdf");
}

report::Document SaidaBoleto::ExportarRelatorioPDF(SlipForm& form, const PastaPrivada& pasta, const QString& nome,
                                                   bool selecionarImpressora, QString* nomeGravado) const
{
    if (selecionarImpressora)
        SelecionarImpressoraPDF(form);
    report::Document paginas = form.Generate(m_titulo.Relogio().now());
    // The name says the slip and the second, which two slips may share: each file is a new one.
    const QString gravado = pasta.gravarNovo(nome, [&](QIODevice& arquivo) {
        DocumentoPDF pdf(arquivo, paginas.title);
        pdf.adicionar(paginas);
        pdf.fechar();
    });
    if (nomeGravado)
        *nomeGravado = gravado;
    return paginas;
}

QString SaidaBoleto::impressoraDe(const SlipForm& form) const
{
    if (form.PrinterIndex < 0)
        return {};
    const QStringList nomes = m_servicos.impressoras.nomes();
    return form.PrinterIndex < nomes.size() ? nomes[form.PrinterIndex] : QString();
}

namespace {

/// Page 1 of the general form as a monochrome picture, and where its compensation slip starts.
QImage paginaGeral(TqxTitulo& titulo, const core::FormatSettings& fs, double* topoFicha)
{
    TBoleto form;
    PreencherBoleto(titulo, form, fs);
    // At the picture's 96 dpi, bars scaled to the box would come out 1 or 2 and 3 or 4 pixels,
    // which scanners misread: the bar image goes in as it is, 1 and 3 pixels an element.
    auto repinta = form.bandDetalhe->OnBeforePrint;
    form.bandDetalhe->OnBeforePrint = [repinta](report::Band& band, bool& imprime) {
        if (repinta)
            repinta(band, imprime);
        if (report::Element* barras = band.element(QStringLiteral("imgCodigoBarras3"))) {
            barras->Bars.clear();
            barras->Stretch = false;
        }
    };
    if (topoFicha) {
        // The sections above it that print push it down; none of them ever grows.
        double topo = report::mmToUnits(form.Margins.top());
        for (const report::Band* b : {form.QRBandComprovanteEntrega, form.QRSubDetail1, form.QRFichaRegistro})
            if (b->Enabled)
                topo += b->Height;
        *topoFicha = topo;
    }
    const QImage pagina = report::renderPage(form.Generate(titulo.Relogio().now()), 0, 96);
    return pagina.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
}

} // namespace

QImage ImagemBoleto(TqxTitulo& titulo, const core::FormatSettings& fs) { return paginaGeral(titulo, fs, nullptr); }

QImage ImagemFichaCompensacao(TqxTitulo& titulo, const core::FormatSettings& fs)
{
    double topoFicha = 0;
    const QImage boleto = paginaGeral(titulo, fs, &topoFicha).convertToFormat(QImage::Format_RGB32);
    const int w = boleto.width(), h = boleto.height();
    // The compensation slip, x 35 to 762 and H - 720 pixels high from 5 above its top, widened
    // to the whole width: from y 720 when the registration copy is printed, as the slip was
    // designed; without it the strip follows the slip up instead of cutting its barcode.
    const double alto = h - 720;
    const double y = std::clamp(topoFicha - 5, 0.0, alto > 0 ? h - alto : 0.0);
    QImage ficha(w, h - 719, QImage::Format_RGB32);
    ficha.fill(Qt::white);
    QPainter painter(&ficha);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF origem(35, y, 762 - 35, alto);
    painter.drawImage(QRectF(0, 0, w, h - 719), boleto, origem);
    // Widened, the bars would be 1 or 2 and 3 or 4 pixels: they go back as the bar image, 1 and
    // 3 pixels an element, in the middle of the place the widening gives them.
    const QImage barras = titulo.CodigoBarra()->Imagem();
    const double sx = w / origem.width(), sy = (h - 719) / origem.height();
    const QRectF esticadas((38 - origem.left()) * sx, (topoFicha + 316 - origem.top()) * sy, 415 * sx, 49 * sy);
    if (!barras.isNull() && esticadas.bottom() > 0 && esticadas.top() < h - 719) {
        painter.fillRect(esticadas.adjusted(-1, -1, 1, 1), Qt::white);
        const QRect alvo(qRound(esticadas.center().x() - barras.width() / 2.0), qRound(esticadas.top()), barras.width(),
                         qRound(esticadas.height()));
        painter.drawImage(alvo.topLeft(), barras, QRect(0, 0, alvo.width(), std::min(alvo.height(), barras.height())));
    }
    painter.end();
    return ficha.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
}

} // namespace bankslips
