// The banded report layer: pages laid out from bands and records, PDF and printer output read
// back with poppler's tools, the atomic save and the page view's paging.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/core/Errors.h"
#include "platform/core/TDateTime.h"
#include "platform/db/MemDataset.h"
#include "platform/report/Document.h"
#include "platform/report/PageView.h"
#include "platform/report/Report.h"
#include "support/PdfTools.h"
#include "support/QtApp.h"

namespace {

using testing_support::pdfInfo;
using testing_support::PdfInfo;
using testing_support::pdfText;

/// The texts of page `index`, in drawing order.
QStringList texts(const report::Document& doc, int index)
{
    // Items of other kinds, such as lines, frames and fills, are passed over, so a position in the
    // returned list counts texts and not items. The index must lie below pageCount().
    QStringList out;
    for (const report::Item& item : doc.pages.at(index).items)
        if (item.kind == report::Item::Kind::Text)
            out << item.text;
    return out;
}

// A fixed moment keeps the printed texts comparable. The hour 9 and minute 5 have one digit, so a
// format's zero padding shows.
const core::TDateTime printedAt = core::EncodeDateTime(2024, 2, 29, 9, 5, 0);

// Holds a report over an in-memory dataset with a page header, a page footer and one detail band.
// Tests add records, change bands or elements, then call Generate, which returns the finished
// pages for them to inspect. Elements have fixed names, so a test can reach one later through
// detail->element(name).
class ReportLayout : public testing_support::QtFixture {
protected:
    ReportLayout()
    {
        data.addFieldDef("GRUPO", db::FieldType::String, 10);
        data.addFieldDef("NOME", db::FieldType::String, 40);
        data.addFieldDef("VALOR", db::FieldType::Float);
        data.addFieldDef("DATA", db::FieldType::Date);
        data.addFieldDef("OBS", db::FieldType::Memo);
        data.CreateDataSet();
        // The report is given the address of the dataset, so records a test adds later are seen by
        // the next Generate.
        rep.DataSet = &data;
        header = &rep.addBand(report::BandKind::PageHeader, "Cabecalho");
        header->Height = 30;
        header->addLabel("Titulo", "Relatório de teste", 0, 0, 300);
        footer = &rep.addBand(report::BandKind::PageFooter, "Rodape");
        footer->Height = 20;
        footer->addLabel("LPagina", "Página:", 0, 2, 50);
        // The page number is added after its label, so it is the last text drawn on a page that
        // has its footer. Tests rely on that order when they read t.last().
        report::Element& page = footer->add(report::ElementKind::SystemText, "Pagina");
        page.Left = 60;
        page.Data = report::SystemData::PageNumber;
        detail = &rep.addBand(report::BandKind::Detail, "Detalhe");
        detail->Height = 15;
        report::Element& nome = detail->add(report::ElementKind::DataText, "Nome");
        nome.DataField = "NOME";
        nome.Width = 200;
        report::Element& valor = detail->add(report::ElementKind::DataText, "Valor");
        valor.DataField = "VALOR";
        // With this format 1234.56 prints as 1.234,56.
        valor.Format = ",0.00";
        // Nome ends at 200, so the value starts 10 units to its right and does not overlap it.
        valor.Left = 210;
        valor.Alignment = Qt::AlignRight;
        report::Element& dataDoc = detail->add(report::ElementKind::DataText, "Data");
        // No format is set here; the tests expect the date to come out as 29/02/2024.
        dataDoc.DataField = "DATA";
        dataDoc.Left = 320;
    }
    // Appends and posts one record. The date is the same in each, so a test varies just the group,
    // the name, the value and the memo.
    void add(const QString& grupo, const QString& nome, double valor = 0, const QString& obs = {})
    {
        data.Append();
        data.FieldByName("GRUPO").setValue(grupo);
        data.FieldByName("NOME").setValue(nome);
        data.FieldByName("VALOR").setValue(valor);
        data.FieldByName("DATA").setValue(core::EncodeDate(2024, 2, 29));
        data.FieldByName("OBS").setValue(obs);
        data.Post();
    }
    /// One record whose memo holds `lines` numbered lines.
    void tallMemo(int lines)
    {
        // Adds a memo element to the detail band as well as a record, so it is meant to be called
        // once per test: a second call would put another memo over the same field and print the
        // lines twice.
        QStringList text;
        for (int i = 1; i <= lines; ++i)
            text << QStringLiteral("linha %1").arg(i);
        add("A", "memo", 0, text.join('\n'));
        report::Element& memo = detail->add(report::ElementKind::Memo, "Memo");
        memo.DataField = "OBS";
        memo.Left = 420;
        memo.Width = 200;
        // Without the name column the memo's lines stand beside just the value and the date.
        detail->element("Nome")->Enabled = false;
    }

    // Declared before the report that points to it, so it is destroyed after the report.
    db::MemDataset data;
    report::Report rep;
    // These point at bands of rep, set in the constructor, and are usable in each test body.
    report::Band* header = nullptr;
    report::Band* footer = nullptr;
    report::Band* detail = nullptr;
    QTemporaryDir dir;
};

TEST_F(ReportLayout, RecordsFillPagesBetweenHeaderAndFooterWithValuesInPortuguese)
{
    // 120 details of 15 units need 1800 units, while an A4 page is about 1123 units high at 96
    // units to the inch, so at least two pages must come out. Record 1 has the value 1234.56,
    // looked for further down.
    for (int i = 1; i <= 120; ++i)
        add("A", QStringLiteral("Registro %1").arg(i), 1234.56 * i);
    const report::Document doc = rep.Generate(printedAt);
    ASSERT_GE(doc.pageCount(), 2);
    int rows = 0;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const QStringList t = texts(doc, p);
        EXPECT_EQ(t.first(), "Relatório de teste") << p;
        // Page numbers count from 1 while the index p counts from 0.
        EXPECT_EQ(t.last(), QString::number(p + 1));
        // Rows are summed over the pages and compared with 120 after the loop, which shows a
        // record lost or printed twice at a page break.
        rows += t.filter(QRegularExpression("^Registro ")).size();
        // The page footer sits at the bottom margin, below every detail.
        double lowest = 0;
        // Finds the bottom edge of the lowest record on this page; the footer label's top is then
        // compared with it.
        for (const report::Item& item : doc.pages[p].items)
            if (item.text.startsWith("Registro"))
                lowest = std::max(lowest, item.rect.bottom());
        for (const report::Item& item : doc.pages[p].items)
            if (item.text == "Página:") {
                EXPECT_GE(item.rect.top(), lowest);
            }
    }
    EXPECT_EQ(rows, 120);
    const QStringList first = texts(doc, 0);
    EXPECT_TRUE(first.contains("1.234,56"));
    EXPECT_TRUE(first.contains("29/02/2024"));
    EXPECT_EQ(rep.generationCount(), 1);
    // Once Generate has returned no record is current, and -1 says so.
    EXPECT_EQ(rep.currentRecord(), -1);
}

TEST_F(ReportLayout, EmptyDatasetPrintsHeaderAndFooterOrNothing)
{
    // No record has been added. With PrintIfEmpty at its default the page still comes out, with
    // its header, its footer and the number 1 but no detail text.
    report::Document doc = rep.Generate(printedAt);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(texts(doc, 0), QStringList({"Relatório de teste", "Página:", "1"}));
    rep.PrintIfEmpty = false;
    EXPECT_EQ(rep.Generate(printedAt).pageCount(), 0);
    // PrintIfEmpty is still false here, so a report with no dataset at all counts as empty too and
    // yields no page.
    rep.DataSet = nullptr;
    EXPECT_EQ(rep.Generate(printedAt).pageCount(), 0);
}

TEST_F(ReportLayout, FirstPageHeaderAndLastPageFooterCanBeLeftOff)
{
    // Enough records for two pages or more, so that the first and the last page are different
    // ones.
    for (int i = 1; i <= 120; ++i)
        add("A", QStringLiteral("Registro %1").arg(i));
    rep.FirstPageHeader = false;
    rep.LastPageFooter = false;
    const report::Document doc = rep.Generate(printedAt);
    ASSERT_GE(doc.pageCount(), 2);
    const int last = doc.pageCount() - 1;
    // Each switch touches one band on one page: page 1 loses its header but keeps its footer, and
    // the last page the reverse.
    EXPECT_FALSE(texts(doc, 0).contains("Relatório de teste"));
    EXPECT_TRUE(texts(doc, 0).contains("Página:"));
    EXPECT_TRUE(texts(doc, last).contains("Relatório de teste"));
    EXPECT_FALSE(texts(doc, last).contains("Página:"));
}

TEST_F(ReportLayout, GroupBandsOpenAndCloseOnTheFieldsValue)
{
    add("A", "a1");
    add("A", "a2");
    add("B", "b1");
    // The group bands are added after the detail band yet print around it: the kind of a band
    // decides its place here, not the order of adding.
    report::Band& gh = rep.addBand(report::BandKind::GroupHeader, "GrupoCab");
    gh.GroupField = "GRUPO";
    report::Element& titulo = gh.add(report::ElementKind::DataText, "Grupo");
    titulo.DataField = "GRUPO";
    report::Band& gf = rep.addBand(report::BandKind::GroupFooter, "GrupoRod");
    gf.GroupField = "GRUPO";
    gf.addLabel("Fim", "fim", 0, 0, 50);
    // With the value and the date off, a record gives one text, its name, which keeps the expected
    // list short.
    detail->element("Valor")->Enabled = false;
    detail->element("Data")->Enabled = false;
    // The footer closes the group of the record before the change.
    QStringList closing;
    // The group change shows at record b1, but the footer of group A must still read a2. Recording
    // the name inside the event shows which record was current when the footer printed.
    gf.BeforePrint = [&](report::Band& b) { closing << b.report().value("NOME").toString(); };
    const report::Document doc = rep.Generate(printedAt);
    ASSERT_EQ(doc.pageCount(), 1);
    // The page's texts are the title, these eight and the page number. Skipping one and taking
    // eight leaves out the title and the number.
    EXPECT_EQ(texts(doc, 0).mid(1, 8), QStringList({"A", "a1", "a2", "fim", "B", "b1", "fim", "Página:"}));
    // The second entry comes from the end of the data, which closes the open group with the last
    // record still current.
    EXPECT_EQ(closing, QStringList({"a2", "b1"}));
}

TEST_F(ReportLayout, BeforePrintEventsRunPerGenerationAndPerBandWithTheRecordCurrent)
{
    add("A", "um");
    add("A", "dois");
    int reportRuns = 0, headerRuns = 0;
    QStringList seen;
    // The handlers capture the counters by reference, so they keep counting through both Generate
    // calls below.
    rep.BeforePrint = [&](report::Report&) { ++reportRuns; };
    header->BeforePrint = [&](report::Band&) { ++headerRuns; };
    detail->BeforePrint = [&](report::Band& b) {
        // value() reads from the record being printed, so the list shows both that the event ran
        // once per record and that the right record was current.
        seen << b.report().value("NOME").toString();
        // A band's event may change what prints.
        b.element("Nome")->Enabled = b.report().currentRecord() == 0;
    };
    const report::Document doc = rep.Generate(printedAt);
    EXPECT_EQ(reportRuns, 1);
    // Two records fit on one page, so the header prints once.
    EXPECT_EQ(headerRuns, 1);
    EXPECT_EQ(seen, QStringList({"um", "dois"}));
    // The name was enabled for record 0 and disabled for record 1, and each change took effect on
    // the very band whose event made it.
    EXPECT_TRUE(texts(doc, 0).contains("um"));
    EXPECT_FALSE(texts(doc, 0).contains("dois"));
    // A second run on the same report fires the report's event again and raises the generation
    // count.
    rep.Generate(printedAt);
    EXPECT_EQ(reportRuns, 2);
    EXPECT_EQ(rep.generationCount(), 2);
}

TEST_F(ReportLayout, SystemTextsPrintThePageAndTheTimeInTheirFormat)
{
    report::Element& when = footer->add(report::ElementKind::SystemText, "Quando");
    when.Data = report::SystemData::DateTime;
    // A single h prints the hour without a leading zero and nn prints the minutes with one, so
    // 9:05 is expected and not 09:05.
    when.Format = "dd/mm/yyyy h:nn";
    when.Left = 200;
    report::Element& day = footer->add(report::ElementKind::SystemText, "Dia");
    // Left without a format, to show that the date alone is printed by default.
    day.Data = report::SystemData::DateTime;
    day.Left = 400;
    const QStringList t = texts(rep.Generate(printedAt), 0);
    EXPECT_TRUE(t.contains("29/02/2024 9:05")) << t.join('|').toStdString();
    // The list's contains compares whole texts, so the longer text with the time cannot satisfy
    // this. The dataset is empty, so no detail date can either.
    EXPECT_TRUE(t.contains("29/02/2024"));
}

TEST_F(ReportLayout, LabelsCutToTheirWidthUnlessAutoSized)
{
    // 200 letters are far wider than the 50 units both labels are given.
    const QString longText = QString(200, u'x');
    header->addLabel("Cortado", longText, 0, 15, 50);
    header->addLabel("Livre", longText, 0, 15, 50).AutoSize = true;
    const report::Document doc = rep.Generate(printedAt);
    const report::Item *cut = nullptr, *grown = nullptr;
    // Sorts the two labels by text: the one equal to the full string is the grown one, a shorter
    // one is the cut one. Had neither been cut, cut would stay null and the assertion below would
    // stop the test.
    for (const report::Item& item : doc.pages[0].items)
        if (item.text.startsWith("xxx"))
            (item.text == longText ? grown : cut) = &item;
    ASSERT_TRUE(cut && grown);
    EXPECT_GT(cut->text.size(), 3);
    EXPECT_LT(cut->text.size(), longText.size());
    // Cutting shortens the text but leaves the rectangle at the width the label was given.
    EXPECT_EQ(cut->rect.width(), 50);
    EXPECT_GT(grown->rect.width(), 500); // the width follows the text
}

TEST_F(ReportLayout, ABandTallerThanAPageContinuesOnTheNextWithoutEmptyPages)
{
    // One record of 400 lines makes a single detail band taller than a page, so the band itself
    // has to be split rather than moved to the next page.
    tallMemo(400);
    const report::Document doc = rep.Generate(printedAt);
    ASSERT_GE(doc.pageCount(), 4);
    QStringList all;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const QStringList lines = texts(doc, p).filter(QRegularExpression("^linha "));
        // A page without a line would mean that the split left a gap, for example by starting a
        // page before it had anything to put there.
        EXPECT_FALSE(lines.isEmpty()) << "page " << p + 1 << " holds no line";
        all += lines;
        // Nothing of the memo runs into the footer.
        for (const report::Item& item : doc.pages[p].items)
            if (item.text.startsWith("linha")) {
                // The limit is the footer's top edge: a top margin of 10 mm, plus the printable
                // height, less the footer's height. The extra 0.5 absorbs rounding.
                EXPECT_LE(item.rect.bottom(), report::mmToUnits(10) + rep.printableHeight() - footer->Height + 0.5);
            }
    }
    // The size is asserted first because the loop below indexes up to 399. Comparing line by line
    // then shows that none was dropped, repeated or moved at a page break.
    ASSERT_EQ(all.size(), 400);
    for (int i = 0; i < 400; ++i)
        EXPECT_EQ(all[i], QStringLiteral("linha %1").arg(i + 1));
}

TEST_F(ReportLayout, OneItemTallerThanAPageOverflowsRatherThanLoop)
{
    add("A", "um");
    add("A", "dois");
    report::Element& image = detail->add(report::ElementKind::Image, "Figura");
    image.Picture = QImage(10, 10, QImage::Format_RGB32);
    image.Picture.fill(Qt::red);
    // Twice the printable height, so moving the picture to a fresh page cannot make it fit. Layout
    // must accept the overflow, or it would go on starting pages without end.
    image.Height = rep.printableHeight() * 2;
    image.Left = 500;
    detail->Height = image.Height;
    const report::Document doc = rep.Generate(printedAt);
    // One record a page: the picture never fits, and no page is left without a record.
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_TRUE(texts(doc, 0).contains("um"));
    EXPECT_TRUE(texts(doc, 1).contains("dois"));
    // Every page that shows the picture shares one copy of it.
    EXPECT_EQ(doc.pages[0].items.back().image.get(), doc.pages[1].items.back().image.get());
}

TEST_F(ReportLayout, PdfHoldsTheTextAsTextOnA4InBothOrientations)
{
    // The name holds the letter pair fi twice, in filtros and in fiscais, for the ligature check
    // below.
    add("A", "Fábrica de filtros fiscais", 1234.56);
    for (report::Orientation o : {report::Orientation::Portrait, report::Orientation::Landscape}) {
        rep.PageOrientation = o;
        // Both orientations write to the same path, so the second round also replaces an existing
        // file.
        const QString path = dir.filePath("teste.pdf");
        report::writePdf(rep.Generate(printedAt), path);
        const PdfInfo info = pdfInfo(path);
        EXPECT_EQ(info.pages, 1);
        // A4 is 210 by 297 mm, which at 72 points to the inch rounds to 595 by 842 points.
        EXPECT_EQ(info.size, o == report::Orientation::Portrait ? "595 x 842" : "842 x 595");
        const QString text = pdfText(path);
        // "fi" must come back as two letters, not as the ligature a font may have for them.
        EXPECT_TRUE(text.contains("Fábrica de filtros fiscais")) << text.toStdString();
        EXPECT_FALSE(text.contains(QChar(0xFB01)));
        EXPECT_TRUE(text.contains("1.234,56"));
        EXPECT_TRUE(text.contains("29/02/2024"));
    }
}

TEST_F(ReportLayout, PrinterOutputTakesThePageRangeAndCopies)
{
    tallMemo(400);
    const report::Document doc = rep.Generate(printedAt);
    // Four pages or more make the range 2 to 3 a real part of the document, with pages left out at
    // both ends.
    ASSERT_GE(doc.pageCount(), 4);
    const QString path = dir.filePath("impresso.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Page numbers here count from 1, so the range stands for indexes 1 and 2 of doc.pages.
    printer.setFromTo(2, 3);
    printer.setCopyCount(2);
    report::printDocument(doc, printer);
    const PdfInfo info = pdfInfo(path);
    // Two pages in range give 2 if the printer makes the copies itself, or 2 x 2 = 4 if they are
    // written out one after the other.
    EXPECT_EQ(info.size, "595 x 842");
    // A PDF printer cannot make copies itself: each copy is printed.
    EXPECT_EQ(info.pages, printer.supportsMultipleCopies() ? 2 : 4);
    const QString text = pdfText(path);
    EXPECT_FALSE(text.contains(QRegularExpression("\\blinha 1\\b")));
    EXPECT_TRUE(text.contains(texts(doc, 1).filter(QRegularExpression("^linha ")).first()));
}

TEST_F(ReportLayout, AFailedSaveLeavesTheOldFile)
{
    const QString path = dir.filePath("relatorio.pdf");
    {
        // The inner block closes the file before the save starts, so its content is on disk and no
        // handle is left open.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("antigo");
    }
    // The writer fails after it has written part of its data. Its error must reach the caller, and
    // the half-written content must not reach the target.
    EXPECT_THROW(report::saveAtomically(path,
                                        [](QIODevice& device) {
                                            device.write("metade");
                                            throw core::Error("falhou");
                                        }),
                 core::Error);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "antigo");
    // The exact listing would show a temporary file left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"relatorio.pdf"})); // nothing left beside
    // Caught by hand rather than with EXPECT_THROW because the message is checked too. ADD_FAILURE
    // marks the case where nothing is thrown.
    try {
        report::writePdf(rep.Generate(printedAt), dir.filePath("nao/existe/relatorio.pdf"));
        ADD_FAILURE() << "no error";
    } catch (const core::Error& e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).startsWith("Não foi possível gravar o arquivo")) << e.what();
    }
    // After both failures an ordinary save still works and replaces the old content: a PDF of one
    // page can now be read at that path.
    report::writePdf(rep.Generate(printedAt), path);
    EXPECT_EQ(pdfInfo(path).pages, 1);
}

TEST_F(ReportLayout, PageViewClampsThePageNumber)
{
    tallMemo(400);
    report::PageView view;
    view.resize(600, 800);
    QStringList changes;
    QObject::connect(&view, &report::PageView::statusChanged, [&](const QString& s) { changes << s; });
    view.setDocument(rep.Generate(printedAt));
    const int count = view.pageCount();
    ASSERT_GE(count, 4);
    // The view counts pages from 1 and shows the first as soon as a document is set.
    EXPECT_EQ(view.currentPage(), 1);
    view.setCurrentPage(3);
    EXPECT_EQ(view.currentPage(), 3);
    // A number past the end becomes the last page; zero and negative numbers become page 1.
    view.setCurrentPage(count + 10);
    EXPECT_EQ(view.currentPage(), count);
    view.setCurrentPage(0);
    EXPECT_EQ(view.currentPage(), 1);
    view.setCurrentPage(-5);
    EXPECT_EQ(view.currentPage(), 1);
    // The last status text agrees with the clamped page, not with the -5 that was asked for.
    EXPECT_EQ(changes.last(), QStringLiteral("Página 1 de %1").arg(count));
    // An empty document has no page to show, so the current page is 0, and nextPage must leave it
    // there.
    view.setDocument({});
    EXPECT_EQ(view.currentPage(), 0);
    view.nextPage();
    EXPECT_EQ(view.currentPage(), 0);
}

// A report without a dataset, as the slip forms are: title, sub-details and summary print once.
class FormBands : public testing_support::QtFixture {
protected:
    // DataSet is left unset and PrintIfEmpty at its default, so the bands print without any
    // record.
    report::Report rep;
    // Adds a band 40 units high with one label in it. The known height lets tests work out where
    // the next band starts. An empty caption yields no text item, which some tests use to get a
    // band without text of its own.
    report::Band& band(report::BandKind kind, const char* name, const char* caption)
    {
        report::Band& b = rep.addBand(kind, name);
        b.Height = 40;
        b.addLabel(QString::fromLatin1(name) + "Label", QString::fromLatin1(caption), 0, 0, 200);
        return b;
    }
};

TEST_F(FormBands, TitleSubDetailsAndSummaryInOrderUnlessDisabledOrRefused)
{
    // The bands are added out of printing order on purpose. Title goes first and summary last by
    // kind, while the two sub-details keep the order they were added in: sub 2 before sub 1.
    band(report::BandKind::Summary, "Resumo", "resumo");
    report::Band& sub2 = band(report::BandKind::SubDetail, "Sub2", "sub 2");
    band(report::BandKind::SubDetail, "Sub1", "sub 1");
    report::Band& title = band(report::BandKind::Title, "Titulo", "titulo");
    EXPECT_EQ(texts(rep.Generate(printedAt), 0), (QStringList{"titulo", "sub 2", "sub 1", "resumo"}));

    title.Enabled = false;
    int asked = 0;
    // Unlike BeforePrint, this event is handed a print flag, and setting it to false refuses the
    // band for this printing.
    sub2.OnBeforePrint = [&](report::Band& sender, bool& print) {
        EXPECT_EQ(&sender, &sub2);
        ++asked;
        print = false;
    };
    const report::Document doc = rep.Generate(printedAt);
    EXPECT_EQ(texts(doc, 0), (QStringList{"sub 1", "resumo"}));
    EXPECT_EQ(asked, 1);
    // The summary follows the bands printed, at the page's top margin plus the one sub-detail.
    const report::Item& resumo = doc.pages[0].items.back();
    // The disabled title and the refused sub-detail take up no height, so just the 40 units of
    // Sub1 lie above the summary.
    EXPECT_NEAR(resumo.rect.top(), report::mmToUnits(rep.Margins.top()) + 40, 0.01);
}

TEST_F(FormBands, HiddenElementsVanishAndZOrderIsDrawingOrder)
{
    report::Band& b = band(report::BandKind::Title, "Titulo", "baixo");
    // Both labels lie at the same place as the band's own, so drawing order decides which one ends
    // up on top.
    report::Element& cima = b.addLabel("Cima", "cima", 0, 0, 100);
    report::Element& oculto = b.addLabel("Oculto", "oculto", 0, 0, 100);
    oculto.Visible = false;
    EXPECT_EQ(texts(rep.Generate(printedAt), 0), (QStringList{"baixo", "cima"}));
    // An element sent to the back is drawn first and one brought to the front is drawn last, so
    // the list turns from baixo, cima into cima, baixo, oculto.
    cima.SendToBack();
    oculto.Visible = true;
    oculto.BringToFront();
    EXPECT_EQ(texts(rep.Generate(printedAt), 0), (QStringList{"cima", "baixo", "oculto"}));
    // The report looks an element up by name through its bands, and gives a null pointer for an
    // unknown name.
    EXPECT_EQ(rep.findElement("Oculto"), &oculto);
    EXPECT_EQ(rep.findElement("Nenhum"), nullptr);
}

TEST_F(FormBands, AFixedMemoKeepsTheLinesThatFitAndTheBandItsHeight)
{
    report::Band& b = band(report::BandKind::SubDetail, "Sub", "");
    report::Element& memo = b.add(report::ElementKind::Memo, "Memo");
    memo.Width = 300;
    memo.Height = 30;
    // With stretching off the memo stays 30 units high, and the lines that do not fit are dropped
    // instead of making the band taller.
    memo.AutoStretch = false;
    for (int i = 1; i <= 9; ++i)
        memo.Lines << QStringLiteral("linha %1").arg(i);
    band(report::BandKind::Summary, "Resumo", "resumo");
    const report::Document doc = rep.Generate(printedAt);
    const QStringList t = texts(doc, 0);
    // At least two memo lines and the summary's text.
    ASSERT_GE(t.size(), 3);
    EXPECT_EQ(t.front(), "linha 1");
    EXPECT_FALSE(t.contains("linha 9"));
    // Nine lines and the summary would make 10 texts, so a smaller count means that some lines
    // were left out.
    EXPECT_LT(t.size(), 10);
    // The summary starts 40 units below the margin, so the band kept its set height.
    EXPECT_NEAR(doc.pages[0].items.back().rect.top(), report::mmToUnits(rep.Margins.top()) + 40, 0.01);
}

TEST_F(FormBands, ShapesAndBarsBecomeLinesFramesAndEvenBars)
{
    report::Band& b = band(report::BandKind::Title, "Titulo", "");
    // The return type is spelled out because a plain auto would return a copy of the element
    // instead of the one in the band.
    auto shape = [&](report::ShapeKind kind) -> report::Element& {
        report::Element& e = b.add(report::ElementKind::Shape, "S");
        e.Shape = kind;
        e.Left = 10;
        e.Top = 5;
        e.Width = 100;
        e.Height = 20;
        e.PenWidth = 2;
        return e;
    };
    shape(report::ShapeKind::HorizontalLine);
    shape(report::ShapeKind::VerticalLine);
    shape(report::ShapeKind::Rectangle);
    report::Element& bars = b.add(report::ElementKind::Image, "Barras");
    bars.Left = 0;
    bars.Top = 30;
    bars.Width = 80; // 1 + 3 + 1 + 3 ... = 8 narrow units: 10 units each
    bars.Height = 5;
    // Digits stand for bars and spaces in turn, 0 narrow and 1 wide. At 10 units each this gives a
    // bar from 0 to 10, a space to 40, a bar to 50 and a space to 80.
    bars.Bars = "0101";
    const report::Document doc = rep.Generate(printedAt);
    std::vector<report::Item> items;
    for (const report::Item& item : doc.pages[0].items)
        if (item.kind != report::Item::Kind::Text)
            items.push_back(item);
    // Three shapes and two bars; the spaces of the code draw nothing.
    ASSERT_EQ(items.size(), 5u);
    // Item rectangles are in page coordinates, so the margins' corner is added to positions given
    // within the band.
    const QPointF o(report::mmToUnits(rep.Margins.left()), report::mmToUnits(rep.Margins.top()));
    EXPECT_EQ(items[0].kind, report::Item::Kind::Line);
    // A horizontal line keeps the shape's width and drops its height to 0; the vertical one below
    // does the opposite.
    EXPECT_EQ(items[0].rect, QRectF(o + QPointF(10, 5), QSizeF(100, 0)));
    EXPECT_EQ(items[0].pen, 2);
    EXPECT_EQ(items[1].rect, QRectF(o + QPointF(10, 5), QSizeF(0, 20)));
    EXPECT_EQ(items[2].kind, report::Item::Kind::Frame);
    // Bars: narrow at 0, narrow at 40 (after a wide space).
    EXPECT_EQ(items[3].kind, report::Item::Kind::Fill);
    EXPECT_NEAR(items[3].rect.left() - o.x(), 0, 1e-9);
    EXPECT_NEAR(items[3].rect.width(), 10, 1e-9);
    EXPECT_NEAR(items[4].rect.left() - o.x(), 40, 1e-9);
}

TEST_F(FormBands, APageDrawnIntoAnImageAtAnyResolution)
{
    report::Band& b = band(report::BandKind::Title, "Titulo", "");
    report::Element& box = b.add(report::ElementKind::Label, "Caixa");
    // An opaque label fills its rectangle with Color, which gives an area to probe even without
    // text.
    box.Transparent = false;
    box.Color = Qt::black;
    box.Left = 0;
    box.Top = 0;
    box.Width = 96;
    box.Height = 96;
    const report::Document doc = rep.Generate(printedAt);
    const QImage at96 = report::renderPage(doc, 0, 96);
    // 210 mm is 793.7 and 297 mm is 1122.5 pixels at 96 to the inch, rounded to whole pixels. At
    // 300 the same sizes give 2480 and 3508.
    EXPECT_EQ(at96.size(), QSize(794, 1123));
    const QImage at300 = report::renderPage(doc, 0, 300);
    EXPECT_EQ(at300.size(), QSize(2480, 3508));
    // One inch of black from the margins' corner.
    const QPoint corner(qRound(report::mmToUnits(rep.Margins.left()) * 300 / 96),
                        qRound(report::mmToUnits(rep.Margins.top()) * 300 / 96));
    // The box is 96 units, so 300 pixels wide here: 150 lies inside it and 310 just beyond its
    // right edge. 150 pixels down is 48 units, so the box is also not cut at the band's set height
    // of 40.
    EXPECT_EQ(at300.pixelColor(corner + QPoint(150, 150)), QColor(Qt::black));
    EXPECT_EQ(at300.pixelColor(corner + QPoint(310, 150)), QColor(Qt::white));
    // The document has one page, so index 1 is out of range and gives a null image.
    EXPECT_TRUE(report::renderPage(doc, 1, 96).isNull());
}

} // namespace
