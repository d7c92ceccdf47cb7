// The grid listing: listings of a data grid over the demo companies and of a grid view of several
// pages, written to PDF and read back with poppler's tools; the column rules as a table; the logo;
// the listing's preview window.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sqlite3.h>

#include "erpdb/DemoDatabase.h"
#include "forms/TF_Listagem5.h"
#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/db/Query.h"
#include "platform/report/PageView.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "support/LibraryFixture.h"
#include "support/PdfTools.h"
#include "support/ScriptedPrintDialogs.h"

namespace {

using testing_support::pdfInfo;
using testing_support::pdfText;

// Pages keep their output as one flat list of items, so counting the items of kind Image tells how
// many pictures a page carries. The tests use it to find the logo, or its absence, on a given
// page.
int imagesOn(const report::Page& page)
{
    return static_cast<int>(std::count_if(page.items.begin(), page.items.end(),
                                          [](const report::Item& i) { return i.kind == report::Item::Kind::Image; }));
}

// Takes the captions in the band's element order, so a comparison with the result checks both
// which columns became headings and the order they stand in.
QStringList captions(const report::Band& band)
{
    QStringList out;
    for (const auto& e : band.elements())
        out << e->Caption;
    return out;
}

// Every test of this fixture, and of the parameterised one derived from it, starts with its own
// demo database, so a logo stored in one test does not show up in another.
class Listagem : public testing_support::LibraryFixture {
protected:
    // The demo data goes in before attached() is called, and the last statement sets company 1 for
    // the session. That is the company whose logo the listing looks up, so setLogo(1) is what
    // makes a picture appear.
    Listagem()
    {
        erpdb::fillDemoData(handle);
        attached();
        sql("SELECT \"KAVRO.PKG_KAVRO.SET_EMPRESA\"(1)");
    }
    QString pdf(const QString& name) const { return hostDir.filePath(name + QStringLiteral(".pdf")); }
    // Stores a small PNG as the company's logo, writing through the raw handle because the value
    // is a blob. ASSERT_EQ leaves the function with a plain return, so the helper has to stay
    // void, and a failed prepare ends the helper but not the test that called it.
    void setLogo(int empresa)
    {
        QImage image(300, 100, QImage::Format_RGB32);
        image.fill(QColor(20, 40, 120));
        // The painter is a temporary and is gone at the end of this statement, so painting has
        // finished before the image is saved below.
        QPainter(&image).fillRect(20, 20, 260, 60, QColor(240, 180, 0));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        sqlite3_stmt* stmt = nullptr;
        // Prepared as it stands: the table by the name the database file holds it under.
        ASSERT_EQ(sqlite3_prepare_v2(handle, "UPDATE \"KAVRO_FIS.EMPRESA\" SET LOGOTIPO = ?1 WHERE CODIGO_EMPRESA = ?2",
                                     -1, &stmt, nullptr),
                  SQLITE_OK);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes, so the statement does not
        // depend on how long the local array lives. The indexes 1 and 2 match ?1 and ?2 in the
        // statement.
        sqlite3_bind_blob(stmt, 1, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 2, empresa);
        // An UPDATE returns no rows, so one step runs it to the end and gives SQLITE_DONE. It
        // gives the same when no row matched; that the logo reached the company is shown by the
        // image count in the test.
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
    }
};

TEST_F(Listagem, DataGridOverTheDemoCompaniesPrintsEveryRowUnderItsCaption)
{
    // Stored before the listing is made, because this test leaves LeLogotipo as constructed and
    // the picture has to come from the database.
    setLogo(1);
    db::Query query(context->session(), QStringLiteral("Data_Base"));
    query.SQL().Add(QStringLiteral(
        "SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE, UF FROM KAVRO_FIS.EMPRESA ORDER BY CODIGO_EMPRESA"));
    query.Open();
    // Query, source and grid are declared in this order so that they are destroyed in reverse: the
    // grid goes before the source it was given, and the source before the query.
    db::DataSource source(&query);
    ui::DbGrid grid;
    grid.setDataSource(&source);
    grid.addColumn(QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Código"), 50);
    grid.addColumn(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Razão Social"), 300);
    grid.addColumn(QStringLiteral("CIDADE"), QStringLiteral("Cidade"), 150);
    grid.addColumn(QStringLiteral("UF"), QStringLiteral("UF"), 30);

    forms::TF_Listagem5 listagem(*context);
    // CriaRelatorio lays out the bands from the grid's columns and Gera then produces the pages.
    // The title is set between the two calls, and the PDF text is checked for it further down.
    listagem.CriaRelatorio(grid);
    listagem.QRLabel1->Caption = QStringLiteral("Listagem Empresas");
    const report::Document doc = listagem.Gera();
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(imagesOn(doc.pages[0]), 1); // the company's logo, read through the session
    // Numbers to the right, texts to the left in the data grid.
    EXPECT_EQ(listagem.DetailBand1->elements()[0]->Alignment, Qt::AlignRight);
    // Detail elements follow the grid's columns, so index 0 is the numeric CODIGO_EMPRESA and
    // index 1 the text RAZAO_SOCIAL.
    EXPECT_EQ(listagem.DetailBand1->elements()[1]->Alignment, Qt::AlignLeft);

    report::writePdf(doc, pdf("empresas"));
    const auto info = pdfInfo(pdf("empresas"));
    EXPECT_EQ(info.pages, 1);
    // The size is in points: A4 is 210 x 297 mm, and 210 / 25.4 * 72 is about 595, 297 / 25.4 * 72
    // about 842. Width before height means portrait.
    EXPECT_EQ(info.size, "595 x 842");
    const QString text = pdfText(pdf("empresas"));
    EXPECT_TRUE(text.contains("Listagem Empresas")) << text.toStdString();
    // The gaps between columns come out of the PDF as runs of blanks whose length depends on the
    // layout, so the patterns accept any white space between two cells and check just the order of
    // the texts.
    EXPECT_TRUE(text.contains(QRegularExpression("Código\\s+Razão Social\\s+Cidade\\s+UF")));
    EXPECT_TRUE(text.contains(QRegularExpression("1\\s+Kavro Alimentos S.A.\\s+São Paulo\\s+SP")));
    EXPECT_TRUE(text.contains(QRegularExpression("2\\s+Kavro Alimentos S.A. - Filial Goiânia\\s+Goiânia\\s+GO")));
    EXPECT_TRUE(text.contains(QRegularExpression("3\\s+Transportadora Pampa Ltda.\\s+Porto Alegre\\s+RS")));
    // The issue date is written out in the pattern, so this holds only while the date the listing
    // prints is a fixed one and does not follow the real clock.
    EXPECT_TRUE(text.contains(QRegularExpression("Emissão:\\s+15/12/2026\\s+Página:\\s+1")));
    testing_support::screenshot(pdf("empresas"), QStringLiteral("listagem-empresas"));
}

// A grid view of `rows` rows: text, integer, amount and date columns and a hidden one.
class Lancamentos {
public:
    // Fills the dataset first and connects the view last. With rows at 0 the loop does not run,
    // and the view still has all its columns over an empty dataset, which the test of the empty
    // listing relies on.
    explicit Lancamentos(int rows)
    {
        data.addFieldDef("DOCUMENTO", db::FieldType::String, 20);
        data.addFieldDef("HISTORICO", db::FieldType::String, 60);
        data.addFieldDef("QUANTIDADE", db::FieldType::Integer);
        data.addFieldDef("VALOR", db::FieldType::Float);
        data.addFieldDef("VENCIMENTO", db::FieldType::Date);
        data.addFieldDef("INTERNO", db::FieldType::String, 10);
        data.CreateDataSet();
        for (int i = 1; i <= rows; ++i) {
            data.Append();
            // The number is padded to four digits, so row 1 is "NF 0001" and cannot be found
            // inside "NF 0010". The tests tell the rows apart by this text.
            data.FieldByName("DOCUMENTO").setValue(QStringLiteral("NF %1").arg(i, 4, 10, QLatin1Char('0')));
            data.FieldByName("HISTORICO").setValue(QStringLiteral("Lançamento de filial número %1").arg(i));
            data.FieldByName("QUANTIDADE").setValue(i * 3);
            data.FieldByName("VALOR").setValue(1234.56 * i);
            // Adding a number to a date moves it by days. The remainder keeps the dates inside
            // February 2024, a leap year: row 1 gets day 1, row 29 gets (29 - 1) % 29 = 28 days
            // more, the 29th, and row 30 starts again at day 1.
            data.FieldByName("VENCIMENTO").setValue(core::EncodeDate(2024, 2, 1) + (i - 1) % 29);
            data.FieldByName("INTERNO").setValue(QStringLiteral("oculto%1").arg(i));
            data.Post();
        }
        // Appending leaves the dataset on the last row, so it is put back on the first before the
        // view is connected.
        data.First();
        source.setDataSet(&data);
        view.addColumn("colDocumento", "DOCUMENTO", "Documento").setWidth(80);
        view.addColumn("colHistorico", "HISTORICO", "Histórico").setWidth(250);
        // The hidden column sits at index 2 and still counts in the view's numbering, so VALOR is
        // Columns(4) and VENCIMENTO Columns(5) in the tests.
        view.addColumn("colInterno", "INTERNO", "Interno").setVisible(false);
        view.addColumn("colQuantidade", "QUANTIDADE", "Quantidade").setWidth(80);
        view.addColumn("colValor", "VALOR", "Valor").setKind(ui::GridColumnKind::Currency).setWidth(110);
        view.addColumn("colVencimento", "VENCIMENTO", "Vencimento").setKind(ui::GridColumnKind::Date).setWidth(90);
        view.setDataSource(&source);
    }
    // The view is declared last and so destroyed first, then the source, then the data; each one
    // goes before the object it was given a pointer to.
    db::MemDataset data;
    db::DataSource source;
    ui::GridView view;
};

TEST_F(Listagem, GridViewOfSeveralPagesPrintsEveryRowWithItsValuesAsTheGridShowsThem)
{
    Lancamentos grid(150);
    forms::TF_Listagem5 listagem(*context);
    int logos = 0;
    // Takes the place of the lookup in the database: the listing asks this function for its logo,
    // and the counter shows how often it does so.
    listagem.LeLogotipo = [&]() -> std::optional<QImage> {
        ++logos;
        QImage logo(60, 20, QImage::Format_RGB32);
        logo.fill(Qt::darkGreen);
        return logo;
    };
    listagem.CriaRelatorio(grid.view);
    listagem.QRLabel1->Caption = QStringLiteral("Listagem Lançamentos");
    EXPECT_EQ(captions(*listagem.ColumnHeaderBand1),
              QStringList({"Documento", "Histórico", "Quantidade", "Valor", "Vencimento"})); // the hidden one left out
    // Grid views right-align texts too (not date-only fields).
    EXPECT_EQ(listagem.DetailBand1->elements()[0]->Alignment, Qt::AlignRight);

    const report::Document doc = listagem.Gera();
    // Fatal, because the later checks compare pages one by one and are meaningful only when the
    // rows really run over several pages.
    ASSERT_GE(doc.pageCount(), 3);
    EXPECT_EQ(logos, 1); // once for the report, not once a page
    // The picture was read a single time, yet it has to be repeated in each page's output.
    for (const report::Page& page : doc.pages)
        EXPECT_EQ(imagesOn(page), 1);

    report::writePdf(doc, pdf("lancamentos"));
    const auto info = pdfInfo(pdf("lancamentos"));
    EXPECT_EQ(info.pages, doc.pageCount());
    EXPECT_EQ(info.size, "595 x 842");
    const QString text = pdfText(pdf("lancamentos"));
    // pdftotext puts a form feed after each page, the last one included, so the split can give one
    // empty part more than there are pages. That is why the next check asks for at least the page
    // count.
    const QStringList pages = text.split(QLatin1Char('\f'));
    ASSERT_GE(pages.size(), doc.pageCount());
    for (int p = 0; p < doc.pageCount(); ++p) {
        EXPECT_TRUE(pages[p].contains("Listagem Lançamentos")) << p;
        EXPECT_TRUE(
            pages[p].contains(QRegularExpression("Documento\\s+Histórico\\s+Quantidade\\s+Valor\\s+Vencimento")));
        // The word boundary keeps the pattern for page 1 from being satisfied by a page numbered
        // 10 or higher.
        EXPECT_TRUE(pages[p].contains(QRegularExpression(QStringLiteral("Página:\\s+%1\\b").arg(p + 1)))) << p;
    }
    // The values of the hidden column all begin with this word, so its absence shows that the data
    // was left out along with the heading.
    EXPECT_FALSE(text.contains("oculto"));
    // U+FB01 is the single character for "fi" joined. Were the PDF to give it back, searching for
    // "filial" would fail, and so would the row patterns below.
    EXPECT_FALSE(text.contains(QChar(0xFB01))); // "filial" as letters
    for (int i = 1; i <= 150; ++i) {
        // The pattern for row 1 begins "NF 0001", "Lançamento de filial número 1", "3". Amount and
        // date are taken from the view itself, whose rows count from 0, hence i - 1. They are
        // escaped because a dot, as in 1.234,56, would otherwise match any character.
        const QString row = QStringLiteral("NF %1\\s+Lançamento de filial número %2\\s+%3\\s+%4\\s+%5")
                                .arg(i, 4, 10, QLatin1Char('0'))
                                .arg(i)
                                .arg(i * 3)
                                .arg(QRegularExpression::escape(grid.view.displayedText(i - 1, grid.view.Columns(4))))
                                .arg(QRegularExpression::escape(grid.view.displayedText(i - 1, grid.view.Columns(5))));
        // Exactly one match for each row: zero would mean a row lost at a page break, two a row
        // printed again on the next page.
        EXPECT_EQ(text.count(QRegularExpression(row)), 1) << row.toStdString();
    }
    // These two rows are written out by hand, so the format is also checked without relying on
    // displayedText. Row 29 gives 1234.56 * 29 = 35802.24, shown as 35.802,24.
    EXPECT_TRUE(text.contains(QRegularExpression("NF 0001\\s+.*\\s+1.234,56\\s+01/02/2024")));
    EXPECT_TRUE(text.contains(QRegularExpression("NF 0029\\s+.*\\s+35.802,24\\s+29/02/2024")));
    testing_support::screenshot(pdf("lancamentos"), QStringLiteral("listagem-lancamentos"), 2);
}

// The columns' widths decide the page: a table of grids.
struct CasoColunas {
    // Serves as the PDF's file name, as part of the screenshot's name and as the suffix of the
    // test's name. GoogleTest accepts only letters, digits and underscores there, and the names
    // must differ from one another.
    const char* nome;
    std::vector<int> larguras; // of the columns "C1", "C2", ...
    report::Orientation orientacao;
    // The captions expected in the heading band, in order; a column missing here must be missing
    // from the PDF too.
    QStringList impressas;
};

class ColunasDaListagem : public Listagem, public ::testing::WithParamInterface<CasoColunas> {};

// Widths of 100, 200 and 150 with two gaps make 470 and stay in portrait; 300, 300 and 200 make
// 820, over 718, and turn the page. In 300, 300, 600, 100 the third would pass 1047, so it is
// skipped and the fourth is still placed. With 1100 and 80 the page stays landscape although the
// remaining 80 would fit in portrait.
TEST_P(ColunasDaListagem, TurnsThePageOrLeavesColumnsOut)
{
    const CasoColunas& caso = GetParam();
    db::MemDataset data;
    // Field, caption and value of a column carry the same number, which ties them together in the
    // PDF text. Cases should stay below ten columns, since a search for "valor1" would also find
    // "valor10".
    for (size_t i = 0; i < caso.larguras.size(); ++i)
        data.addFieldDef(QStringLiteral("C%1").arg(i + 1), db::FieldType::String, 20);
    data.CreateDataSet();
    data.Append();
    for (size_t i = 0; i < caso.larguras.size(); ++i)
        data.Fields(int(i)).setValue(QStringLiteral("valor%1").arg(i + 1));
    data.Post();
    db::DataSource source(&data);
    ui::GridView view;
    for (size_t i = 0; i < caso.larguras.size(); ++i) {
        const QString n = QStringLiteral("C%1").arg(i + 1);
        view.addColumn(QStringLiteral("col") + n, n, QStringLiteral("Coluna %1").arg(i + 1)).setWidth(caso.larguras[i]);
    }
    view.setDataSource(&source);

    forms::TF_Listagem5 listagem(*context);
    // Read before CriaRelatorio, which moves the footer label when it turns the page. The expected
    // place is this starting value in portrait and 328 units further right in landscape.
    const double footerLeft = listagem.QRLabel2->Left;
    listagem.CriaRelatorio(view);
    EXPECT_EQ(listagem.QuickRep.PageOrientation, caso.orientacao);
    const bool landscape = caso.orientacao == report::Orientation::Landscape;
    EXPECT_EQ(listagem.QRLabel2->Left, footerLeft + (landscape ? 328 : 0));
    EXPECT_EQ(captions(*listagem.ColumnHeaderBand1), caso.impressas);
    // The detail band must hold one element for each heading, so a column that is left out
    // disappears from both bands.
    EXPECT_EQ(listagem.DetailBand1->elements().size(), size_t(caso.impressas.size()));

    const QString file = pdf(QString::fromLatin1(caso.nome));
    report::writePdf(listagem.Gera(), file);
    EXPECT_EQ(pdfInfo(file).size, landscape ? "842 x 595" : "595 x 842");
    const QString text = pdfText(file);
    for (size_t i = 0; i < caso.larguras.size(); ++i) {
        const QString caption = QStringLiteral("Coluna %1").arg(i + 1);
        const bool printed = caso.impressas.contains(caption);
        // Checked in both directions: a printed column must show its caption and its value, and a
        // skipped one must leave neither behind.
        EXPECT_EQ(text.contains(caption), printed) << caption.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("valor%1").arg(i + 1)), printed);
    }
    EXPECT_TRUE(text.contains(QRegularExpression("Emissão:\\s+15/12/2026\\s+Página:\\s+1")));
    testing_support::screenshot(file, QStringLiteral("listagem-") + QString::fromLatin1(caso.nome));
}

// Portrait holds 718 units (190 mm), landscape 1047 (277 mm); columns are 10 units apart.
INSTANTIATE_TEST_SUITE_P(
    Larguras, ColunasDaListagem,
    ::testing::Values(
        CasoColunas{"cabem", {100, 200, 150}, report::Orientation::Portrait, {"Coluna 1", "Coluna 2", "Coluna 3"}},
        CasoColunas{"vira", {300, 300, 200}, report::Orientation::Landscape, {"Coluna 1", "Coluna 2", "Coluna 3"}},
        CasoColunas{"deixa_fora",
                    {300, 300, 600, 100},
                    report::Orientation::Landscape,
                    {"Coluna 1", "Coluna 2", "Coluna 4"}},
        CasoColunas{"larga_demais", {1100, 80}, report::Orientation::Landscape, {"Coluna 2"}}),
    [](const auto& info) { return std::string(info.param.nome); });

// With no rows there is no detail to print, but the listing must still give one page with title,
// headings and footer, not a document without pages.
TEST_F(Listagem, EmptyDatasetPrintsHeaderAndFooter)
{
    Lancamentos grid(0);
    forms::TF_Listagem5 listagem(*context);
    listagem.LeLogotipo = [] { return std::optional<QImage>(); };
    listagem.CriaRelatorio(grid.view);
    listagem.QRLabel1->Caption = QStringLiteral("Listagem Vazia");
    const report::Document doc = listagem.Gera();
    ASSERT_EQ(doc.pageCount(), 1);
    report::writePdf(doc, pdf("vazia"));
    const QString text = pdfText(pdf("vazia"));
    EXPECT_TRUE(text.contains("Listagem Vazia"));
    EXPECT_TRUE(text.contains(QRegularExpression("Documento\\s+Histórico\\s+Quantidade\\s+Valor\\s+Vencimento")));
    EXPECT_TRUE(text.contains(QRegularExpression("Emissão:\\s+15/12/2026\\s+Página:\\s+1")));
    EXPECT_FALSE(text.contains("NF "));
}

TEST_F(Listagem, WithoutALogoTheAreaStaysEmpty)
{
    Lancamentos grid(3);
    // The logo function may return nothing or throw. Both must end the same way: it is called
    // once, the exception does not come out of the listing, no picture is printed, and the last
    // row, NF 0003, is still there.
    for (bool throws : {false, true}) {
        forms::TF_Listagem5 listagem(*context);
        int calls = 0;
        listagem.LeLogotipo = [&]() -> std::optional<QImage> {
            ++calls;
            if (throws)
                throw std::runtime_error("sem conexão");
            return std::nullopt;
        };
        listagem.CriaRelatorio(grid.view);
        const report::Document doc = listagem.Gera();
        EXPECT_EQ(calls, 1);
        ASSERT_EQ(doc.pageCount(), 1);
        EXPECT_EQ(imagesOn(doc.pages[0]), 0);
        EXPECT_TRUE(std::any_of(doc.pages[0].items.begin(), doc.pages[0].items.end(),
                                [](const report::Item& i) { return i.text == "NF 0003"; }));
    }
    // The company without a logo, read through the session.
    forms::TF_Listagem5 listagem(*context);
    // LeLogotipo is left as constructed and setLogo was not called in this test, so the lookup
    // runs against a company that has no picture.
    listagem.CriaRelatorio(grid.view);
    EXPECT_EQ(imagesOn(listagem.Gera().pages[0]), 0);
}

// The view has a column but no data source. CriaRelatorio must accept that, make no headings and
// leave the report's dataset null.
TEST_F(Listagem, AGridWithoutDatasetGivesAnEmptyListing)
{
    ui::GridView view;
    view.addColumn("colA", "A", "A");
    forms::TF_Listagem5 listagem(*context);
    listagem.CriaRelatorio(view);
    EXPECT_TRUE(listagem.ColumnHeaderBand1->elements().empty());
    EXPECT_EQ(listagem.QuickRep.DataSet, nullptr);
}

TEST_F(Listagem, PreviewOpensMaximizedOnTheWholePageAndSavesAsPdfThroughTheSaveDialog)
{
    Lancamentos grid(150);
    forms::TF_Listagem5 listagem(*context);
    listagem.LeLogotipo = [] { return std::optional<QImage>(); };
    listagem.CriaRelatorio(grid.view);
    const QString salvo = pdf("salvo");
    // The answer for the save dialog is put in place before the preview opens, because the button
    // that asks for it is clicked while Preview() is still running.
    script->answerFile(salvo);
    auto printed = std::make_unique<testing_support::ScriptedPrintDialogs>(pdf("impresso"));
    // The reference is taken before the ownership moves to the context, so that the number of
    // calls can be read at the end. It stays valid while the context keeps the object.
    testing_support::ScriptedPrintDialogs& printDialog = *printed;
    context->setPrintDialogs(std::move(printed));
    bool seen = false;
    // Preview() does not return until the window is closed, so the steps are queued beforehand and
    // run inside its event loop. A failed ASSERT in here leaves just this function, which is why
    // the flag is checked after Preview() returns.
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<report::ReportPreview*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        seen = true;
        EXPECT_EQ(preview->windowTitle(), "Visualização");
        EXPECT_TRUE(preview->windowState() & Qt::WindowMaximized);
        report::PageView& view = *preview->view();
        EXPECT_EQ(view.zoomMode(), report::ZoomMode::WholePage);
        const int count = view.pageCount();
        ASSERT_GE(count, 3);
        // Pages count from 1. The clicks go from page 1 to 2, to the last, back by one and to the
        // first again, so each button is seen to change the page.
        preview->findChild<QToolButton*>("Next")->click();
        EXPECT_EQ(view.currentPage(), 2);
        preview->findChild<QToolButton*>("Last")->click();
        EXPECT_EQ(view.currentPage(), count);
        // One arg call replaces both places marked %1, so three pages would give "Página 3 de 3".
        EXPECT_EQ(preview->findChild<QLabel*>("Status")->text(), QStringLiteral("Página %1 de %1").arg(count));
        preview->findChild<QToolButton*>("Prior")->click();
        EXPECT_EQ(view.currentPage(), count - 1);
        preview->findChild<QToolButton*>("First")->click();
        EXPECT_EQ(view.currentPage(), 1);
        QDir().mkpath(QStringLiteral(KAVRO_BINARY_DIR "/screenshots"));
        preview->grab().save(QStringLiteral(KAVRO_BINARY_DIR "/screenshots/listagem-preview.png"));
        preview->findChild<QToolButton*>("Save")->click();
        preview->findChild<QToolButton*>("Print")->click();
        // Close comes last, as it ends the modal loop and lets Preview() return.
        preview->findChild<QToolButton*>("Close")->click();
    });
    // A way out if the steps above stop early: the window would stay open and Preview() would not
    // return. Closing it after 15 seconds lets the test reach its checks and report the failure.
    QTimer::singleShot(15000, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    listagem.Preview();
    EXPECT_TRUE(seen);
    // One dialog is expected, the one for saving, since printing goes through the separate print
    // dialogs object. The check is fatal because the next line reads the first entry.
    ASSERT_EQ(script->shown().size(), 1u);
    const ui::FileDialogOptions& asked = script->shown()[0].file;
    EXPECT_EQ(asked.defaultExt, "pdf");
    EXPECT_TRUE(asked.filter.startsWith("Arquivo PDF")) << asked.filter.toStdString();
    EXPECT_GE(pdfInfo(salvo).pages, 3);
    EXPECT_TRUE(pdfText(salvo).contains("NF 0150"));
    EXPECT_EQ(printDialog.calls, 1);
    // Saving and printing start from the same report, so both files must have the same number of
    // pages.
    EXPECT_EQ(pdfInfo(pdf("impresso")).pages, pdfInfo(salvo).pages);
}

} // namespace
