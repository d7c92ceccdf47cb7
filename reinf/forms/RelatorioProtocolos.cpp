// The protocol report's layout.
#include "reinf/forms/RelatorioProtocolos.h"

#include "platform/report/Report.h"

namespace reinf {

namespace {

// Returned by value, so a caller can hand it straight to an element's Font.
QFont fonte(int pontos, bool negrito = false, bool italico = false)
{
    QFont f(QStringLiteral("Arial"), pontos);
    f.setBold(negrito);
    f.setItalic(italico);
    return f;
}

// A column ends at esquerda + largura, and the next starts 6 units later: 0 + 60 gives 60, then
// 66. The last ends at 629 + 116 = 745. The titles hold accented UTF-8 text, while the field names
// are plain ASCII and are read as Latin-1.
struct Coluna {
    const char* titulo;
    const char* campo;
    double esquerda;
    double largura;
};

// Headings and lines share these places.
constexpr Coluna colunas[] = {
    {"ID", "ID_REINF_EVENTO", 0, 60},
    {"Identificador", "DOCUMENTO", 66, 250},
    {"Número Protocolo", "NUMERO_PROTOCOLO", 322, 170},
    {"Data Transmissão", "DATA_TRANSMISSAO", 498, 125},
    {"Usuário", "USUARIO_TRANSMISSAO", 629, 116},
};

/// A caption in 8-point italics and the value label beside it.
void rotulo(report::Band& banda, const char* titulo, const QString& nomeValor, double esquerda, double largura,
            double topo)
{
    report::Element& r = banda.addLabel(QString(), QString::fromUtf8(titulo), esquerda, topo, largura);
    r.Font = fonte(8, false, true);
    r.Alignment = Qt::AlignRight;
    r.Height = 14;
    // The value starts 4 units after the caption and takes what is left of 320, so a pair always
    // spans 324. At 0 with a caption of 60 the value runs from 64 to 324; at 420 with a caption of
    // 120 it runs from 544 to 744.
    report::Element& v = banda.addLabel(nomeValor, QString(), esquerda + largura + 4, topo, 320 - largura);
    v.Font = fonte(8);
    v.Height = 14;
}

} // namespace

// Builds the layout only, from the page header down to the page footer, and reads no data. Labels
// named by the protocolos constants get an empty caption, to be filled by that name, whereas
// softwareHouse is printed as passed. The report's rows must have TIPO_EVENTO and the fields
// listed in colunas.
void montaRelatorioProtocolos(report::Report& rpt, const QString& softwareHouse)
{
    rpt.Title = QStringLiteral("Apuração Reinf - Protocolos de Autorização");
    rpt.PageOrientation = report::Orientation::Portrait;
    rpt.Margins = QMarginsF(6.35, 6.35, 6.35, 6.35);
    rpt.PrintIfEmpty = false;

    report::Band& cabecalho = rpt.addBand(report::BandKind::PageHeader, QStringLiteral("qrbCabecalho"));
    cabecalho.Height = 136;
    const double largura = cabecalho.Width();
    report::Element& logo = cabecalho.add(report::ElementKind::Image, protocolos::logotipo);
    logo.Left = 0;
    logo.Top = 0;
    logo.Width = 150;
    logo.Height = 50;
    // Starts 10 units after the 150-wide logo and, aligned right, ends at the band's edge.
    report::Element& titulo = cabecalho.addLabel(QStringLiteral("qrlTitulo"), rpt.Title, 160, 14, largura - 160);
    titulo.Font = fonte(14, true);
    titulo.Alignment = Qt::AlignRight;
    titulo.Height = 24;
    // The pairs stand in two blocks whose rows are 16 apart, which leaves 2 units between labels
    // 14 high.
    rotulo(cabecalho, "Empresa:", protocolos::empresa, 0, 60, 58);
    rotulo(cabecalho, "Apuração:", protocolos::apuracao, 0, 60, 74);
    rotulo(cabecalho, "Período:", protocolos::periodo, 0, 60, 90);
    rotulo(cabecalho, "Usuário Fechamento:", protocolos::usuarioFechamento, 420, 120, 58);
    rotulo(cabecalho, "Data Fechamento:", protocolos::dataFechamento, 420, 120, 74);
    rotulo(cabecalho, "Data Transmissão:", protocolos::dataTransmissao, 420, 120, 90);
    // The headings fill 114 to 128, above the line at 131 and inside the band's 136. Moving one of
    // these means checking the others.
    for (const Coluna& c : colunas) {
        report::Element& t = cabecalho.addLabel(QString(), QString::fromUtf8(c.titulo), c.esquerda, 114, c.largura);
        t.Font = fonte(8, true);
        t.Height = 14;
    }
    report::Element& sob = cabecalho.add(report::ElementKind::Line, QString());
    sob.Top = 131;
    sob.Width = largura;
    sob.Height = 1;

    report::Band& grupo = rpt.addBand(report::BandKind::GroupHeader, QStringLiteral("qrgEvento"));
    // A new header prints when this value changes from one row to the next, so the rows must
    // arrive ordered by TIPO_EVENTO; otherwise one event type gets several groups.
    grupo.GroupField = QStringLiteral("TIPO_EVENTO");
    grupo.Height = 22;
    report::Element& evento = grupo.addLabel(QString(), QStringLiteral("Evento:"), 0, 5, 50);
    evento.Font = fonte(9, true);
    evento.Height = 15;
    report::Element& tipo = grupo.add(report::ElementKind::DataText, QStringLiteral("qrdTipoEvento"));
    tipo.DataField = QStringLiteral("TIPO_EVENTO");
    tipo.Left = 54;
    tipo.Top = 5;
    tipo.Width = 200;
    tipo.Font = fonte(9, true);

    report::Band& linha = rpt.addBand(report::BandKind::Detail, QStringLiteral("qrbDetalhe"));
    linha.Height = 16;
    // Walks the same table as the headings, so a column added there appears in both places. Each
    // text ends at 1 + 14 = 15, within the 16-high band.
    for (const Coluna& c : colunas) {
        report::Element& d = linha.add(report::ElementKind::DataText, QString());
        d.DataField = QLatin1String(c.campo);
        d.Left = c.esquerda;
        d.Top = 1;
        d.Width = c.largura;
        d.Height = 14;
        d.Font = fonte(8);
    }

    report::Band& fim = rpt.addBand(report::BandKind::GroupFooter, QStringLiteral("qrbFimEvento"));
    // Must name the same field as the group header, so that the closing line falls where the group
    // ends.
    fim.GroupField = QStringLiteral("TIPO_EVENTO");
    fim.Height = 8;
    report::Element& fecha = fim.add(report::ElementKind::Line, QString());
    fecha.Top = 3;
    fecha.Width = largura;
    fecha.Height = 1;

    report::Band& rodape = rpt.addBand(report::BandKind::PageFooter, QStringLiteral("qrbRodape"));
    rodape.Height = 22;
    report::Element& acima = rodape.add(report::ElementKind::Line, QString());
    acima.Top = 1;
    acima.Width = largura;
    acima.Height = 1;
    // Gives footer captions one font, height and top. It adds them unnamed, so they cannot be
    // filled by name later.
    const auto texto = [&](const QString& caption, double esquerda, double w) -> report::Element& {
        report::Element& e = rodape.addLabel(QString(), caption, esquerda, 5, w);
        e.Font = fonte(7);
        e.Height = 13;
        return e;
    };
    texto(softwareHouse, 0, 250);
    texto(QStringLiteral("Usuário:"), 260, 42);
    // Added directly rather than through the helper, because this label needs its name to receive
    // the user.
    rodape.addLabel(protocolos::usuarioEmissao, QString(), 304, 5, 130).Font = fonte(7);
    texto(QStringLiteral("Emissão:"), 444, 44);
    report::Element& emissao = rodape.add(report::ElementKind::SystemText, QStringLiteral("qrsEmissao"));
    emissao.Data = report::SystemData::DateTime;
    emissao.Format = QStringLiteral("dd/mm/yyyy h:nn");
    emissao.Left = 490;
    emissao.Top = 5;
    emissao.Width = 90;
    emissao.Height = 13;
    emissao.Font = fonte(7);
    texto(QStringLiteral("Pag.:"), 650, 30);
    report::Element& pagina = rodape.add(report::ElementKind::SystemText, QStringLiteral("qrsPagina"));
    pagina.Data = report::SystemData::PageNumber;
    pagina.Left = 682;
    pagina.Top = 5;
    // 682 + 63 gives 745, the right edge of the last column.
    pagina.Width = 63;
    pagina.Height = 13;
    pagina.Font = fonte(7);
}

} // namespace reinf
