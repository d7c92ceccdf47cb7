// The report preview window, driven offscreen with real keys: the page box, paging and scrolling
// keys, the zoom entries, the pop-up menu's shortcuts and printing.
#include <gtest/gtest.h>

#include <functional>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "forms/TF_Preview.h"
#include "platform/db/MemDataset.h"
#include "platform/report/PageView.h"
#include "platform/report/Report.h"
#include "platform/ui/TNumEdit.h"
#include "support/LibraryFixture.h"
#include "support/PdfTools.h"
#include "support/ScriptedPrintDialogs.h"

namespace {

// Builds a report of 20 numbered pages and a preview window for it. Tests pass their steps to
// execute and act on the window through view(), box() and key().
class Preview : public testing_support::LibraryFixture {
protected:
    // The context comes first because the preview is constructed from it. The window is only
    // created here; the report is handed over later, in execute.
    Preview()
    {
        makeContext();
        // One record a page: 20 pages.
        data.addFieldDef("NUMERO", db::FieldType::Integer);
        data.CreateDataSet();
        // The record number equals the page number, so the text "Registro 3" identifies page 3 in
        // a printed file.
        for (int i = 1; i <= 20; ++i) {
            data.Append();
            data.FieldByName("NUMERO").setValue(i);
            data.Post();
        }
        rep.DataSet = &data;
        report::Band& detail = rep.addBand(report::BandKind::Detail, "Detalhe");
        // A band as tall as the printable area leaves no room for a second record, which is what
        // gives each record its own page.
        detail.Height = rep.printableHeight();
        report::Element& numero = detail.add(report::ElementKind::DataText, "Numero");
        numero.DataField = "NUMERO";
        // The quoted part is printed as it stands and the 0 takes the number: 3 becomes "Registro
        // 3".
        numero.Format = "\"Registro \"0";
        numero.Width = 300;
        preview = std::make_unique<forms::TF_Preview>(*context);
        preview->resize(900, 700);
    }

    // Runs `steps` once the window is shown; a window still open afterwards is closed.
    void execute(std::function<void()> steps)
    {
        // Queued before Execute, which does not return until the window closes; the steps run from
        // the event loop it keeps going.
        QTimer::singleShot(0, preview.get(), [this, steps] {
            if (!QTest::qWaitForWindowExposed(preview.get()))
                ADD_FAILURE() << "the window was not shown";
            // Focus changes and shortcuts need an active window, so activation is requested and
            // awaited before the steps start.
            preview->activateWindow();
            if (!QTest::qWaitForWindowActive(preview.get()))
                ADD_FAILURE() << "the window is not active";
            steps();
        });
        // Without this limit, steps that end without closing the window would leave Execute
        // waiting for ever. That includes a failed ASSERT, which returns from the steps early.
        QTimer::singleShot(15000, preview.get(), [this] {
            if (preview->isVisible()) {
                ADD_FAILURE() << "the window is still open";
                preview->hide();
            }
        });
        preview->Execute(rep);
    }
    report::PageView& view() { return *preview->ppViewer1; }
    ui::TNumEdit& box() { return *preview->NumEdit1; }
    void focusBox() { QTest::mouseClick(&box(), Qt::LeftButton); }
    // Sends the key to the page box itself, whichever widget has the focus; shortcuts of the
    // window are sent to `preview` instead.
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(&box(), Qt::Key(k), m); }

    // The report points to the data and the preview shows the report. Members are destroyed in
    // reverse order, so this sequence removes the window first and the data last.
    db::MemDataset data;
    report::Report rep;
    std::unique_ptr<forms::TF_Preview> preview;
};

TEST_F(Preview, ShowsTheReportMaximizedAtPageWidth)
{
    execute([this] {
        EXPECT_EQ(preview->windowTitle(), "Visualização");
        EXPECT_TRUE(preview->windowState() & Qt::WindowMaximized);
        EXPECT_EQ(view().pageCount(), 20);
        EXPECT_EQ(view().zoomMode(), report::ZoomMode::PageWidth);
        EXPECT_EQ(preview->AdrockComboBox1->currentText(), "Largura da Página");
        EXPECT_EQ(preview->L_Status->text(), "Página 1 de 20");
        EXPECT_EQ(box().Value(), 1);
        // Showing the report does not count as Executed; that changes with the first visit to the
        // page box.
        EXPECT_FALSE(preview->Executed());
        // save() does not create folders, so the path is made first.
        QDir().mkpath(QStringLiteral(KAVRO_BINARY_DIR "/screenshots"));
        preview->grab().save(QStringLiteral(KAVRO_BINARY_DIR "/screenshots/tf_preview.png"));
        preview->B_Sair->click();
    });
    EXPECT_FALSE(preview->isVisible());
}

// The number typed is applied on Return, on Enter and when the box loses the focus, and it is kept
// within 1 to 20: 99 goes to page 20 and 0 to page 1.
TEST_F(Preview, TwelveAndEnterInThePageBoxShowsPageTwelve)
{
    execute([this] {
        focusBox();
        // The box held 1. Reaching page 12 shows that the click left the old number to be
        // overwritten, since 112 would have ended on page 20.
        QTest::keyClicks(&box(), "12");
        key(Qt::Key_Return);
        EXPECT_EQ(view().currentPage(), 12);
        EXPECT_EQ(preview->L_Status->text(), "Página 12 de 20");
        EXPECT_EQ(box().Value(), 12);
        // Past the last page: the last one.
        box().selectAll();
        QTest::keyClicks(&box(), "99");
        key(Qt::Key_Enter);
        EXPECT_EQ(view().currentPage(), 20);
        EXPECT_EQ(box().Value(), 20);
        box().selectAll();
        // Below the first page: the first one.
        QTest::keyClicks(&box(), "0");
        key(Qt::Key_Return);
        EXPECT_EQ(view().currentPage(), 1);
        // Leaving the box goes to its page too.
        box().selectAll();
        QTest::keyClicks(&box(), "7");
        preview->AdrockComboBox1->setFocus();
        EXPECT_EQ(view().currentPage(), 7);
        preview->close();
    });
}

// The report is generated once to be shown and once more when the page box first gets the focus.
// Later visits, by mouse or by Ctrl+G, must not repeat it within the same showing.
TEST_F(Preview, TheFirstFocusOfThePageBoxGeneratesOnceLaterOnesNot)
{
    int shown = 0;
    execute([&] {
        // Taken after the window is shown, so it holds the one generation that the showing itself
        // needs.
        shown = rep.generationCount();
        focusBox();
        EXPECT_TRUE(preview->Executed());
        EXPECT_EQ(rep.generationCount(), shown + 1);
        preview->AdrockComboBox1->setFocus();
        focusBox();
        preview->AdrockComboBox1->setFocus();
        QTest::keyClick(preview.get(), Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(box().hasFocus());
        EXPECT_EQ(rep.generationCount(), shown + 1);
        preview->close();
    });
    EXPECT_EQ(shown, 1);
    // A new showing generates again on the first visit.
    execute([&] {
        EXPECT_FALSE(preview->Executed());
        // The counter goes on across showings, so the second one is measured from its own starting
        // value.
        const int before = rep.generationCount();
        focusBox();
        EXPECT_EQ(rep.generationCount(), before + 1);
        preview->close();
    });
}

// The keys are typed in the page box but move the report view. Each check starts from the position
// the previous key left, so the order of the steps matters.
TEST_F(Preview, PagingAndScrollingKeysOfThePageBox)
{
    execute([this] {
        focusBox();
        QScrollBar& bar = *view().verticalScrollBar();
        // The scrolling checks mean nothing on a page that fits the view, so the test stops here
        // if there is too little to scroll.
        ASSERT_GT(bar.maximum(), 200) << "page width zoom makes the page taller than the view";
        key(Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(view().currentPage(), 20);
        key(Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(view().currentPage(), 1);
        // Arrows: one increment.
        key(Qt::Key_Down);
        EXPECT_EQ(bar.value(), view().scrollIncrement());
        key(Qt::Key_Up);
        EXPECT_EQ(bar.value(), 0);
        QScrollBar& across = *view().horizontalScrollBar();
        // At page width there is nothing to scroll sideways; 150% makes the page wider than the
        // view.
        preview->AdrockComboBox1->setCurrentText("150%");
        focusBox();
        ASSERT_GT(across.maximum(), 0);
        key(Qt::Key_Right);
        EXPECT_EQ(across.value(), view().scrollIncrement());
        key(Qt::Key_Left);
        EXPECT_EQ(across.value(), 0);
        preview->AdrockComboBox1->setCurrentText("Largura da Página");
        focusBox();
        // PgDn: ten increments, then at the bottom the next page from its top.
        key(Qt::Key_PageDown);
        // Counts from the top of the page, so the two zoom changes above must have left the view
        // there.
        EXPECT_EQ(bar.value(), 10 * view().scrollIncrement());
        EXPECT_EQ(view().currentPage(), 1);
        // End without Ctrl goes to the bottom of the current page and does not change the page.
        key(Qt::Key_End);
        EXPECT_TRUE(view().atBottom());
        EXPECT_EQ(view().currentPage(), 1);
        key(Qt::Key_PageDown);
        EXPECT_EQ(view().currentPage(), 2);
        EXPECT_TRUE(view().atTop());
        EXPECT_EQ(box().Value(), 2);
        // PgUp at the top: the previous page from its bottom; then ten increments up.
        key(Qt::Key_PageUp);
        EXPECT_EQ(view().currentPage(), 1);
        EXPECT_TRUE(view().atBottom());
        key(Qt::Key_PageUp);
        // The first PageUp arrived at the bottom of page 1, so the ten increments are subtracted
        // from the maximum.
        EXPECT_EQ(bar.value(), bar.maximum() - 10 * view().scrollIncrement());
        key(Qt::Key_Home);
        EXPECT_TRUE(view().atTop());
        // On the first page at the top, PgUp stays; on the last at the bottom, PgDn stays.
        key(Qt::Key_PageUp);
        EXPECT_EQ(view().currentPage(), 1);
        key(Qt::Key_End, Qt::ControlModifier);
        // Ctrl+End only selects the last page; a plain End is still needed to reach its bottom
        // before testing that PageDown stays.
        key(Qt::Key_End);
        key(Qt::Key_PageDown);
        EXPECT_EQ(view().currentPage(), 20);
        // The keys moved the view, not the box's text.
        EXPECT_EQ(box().text(), "20");
        preview->close();
    });
}

// A zoom entry and the state the view must have after it is picked.
struct EntradaZoom {
    const char* texto;
    report::ZoomMode modo;
    int percentual; // 0: follows the window
};

TEST_F(Preview, EachZoomEntrySetsTheViewAndSendsTheFocusToThePageBox)
{
    // Same order as the entries of the zoom box, because the loop below walks both together.
    const EntradaZoom entradas[] = {
        {"Largura da Página", report::ZoomMode::PageWidth, 0},
        {"Página Inteira", report::ZoomMode::WholePage, 0},
        {"Tamanho Normal", report::ZoomMode::Percent, 100},
        {"10%", report::ZoomMode::Percent, 10},
        {"25%", report::ZoomMode::Percent, 25},
        {"50%", report::ZoomMode::Percent, 50},
        {"75%", report::ZoomMode::Percent, 75},
        {"100%", report::ZoomMode::Percent, 100},
        {"150%", report::ZoomMode::Percent, 150},
    };
    execute([&] {
        QComboBox& zoom = *preview->AdrockComboBox1;
        ASSERT_EQ(zoom.count(), 9);
        // Ctrl+Z goes to the zoom box; the keys walk its entries.
        QTest::keyClick(preview.get(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(zoom.hasFocus());
        for (int i = 0; i < 9; ++i) {
            // The walk starts on entry 0, so Down reaches entries 1 to 8 for i = 0 to 7. For i = 8
            // the index wraps to 0 and Home goes back to the first entry, which is then also
            // tested as a change.
            const EntradaZoom& e = entradas[(i + 1) % 9];
            // Each pick sends the focus to the page box, so it has to be brought back before the
            // next key.
            zoom.setFocus();
            QTest::keyClick(&zoom, i == 8 ? Qt::Key_Home : Qt::Key_Down);
            EXPECT_EQ(zoom.currentText(), QString::fromUtf8(e.texto));
            EXPECT_EQ(view().zoomMode(), e.modo) << e.texto;
            if (e.percentual) {
                EXPECT_EQ(view().zoomPercent(), e.percentual) << e.texto;
            }
            EXPECT_TRUE(box().hasFocus()) << e.texto;
        }
        // The loop ended on "Largura da Página", so this is the page width scale; the next Down
        // picks the whole page.
        const double pageWidth = view().scale();
        QTest::keyClick(&zoom, Qt::Key_Down);
        EXPECT_LT(view().scale(), pageWidth); // the whole page is smaller than its width
        preview->close();
    });
}

// Printing must leave the preview open and honour the range chosen in the dialog; Esc then closes
// the window.
TEST_F(Preview, CtrlPPrintsThroughThePrintDialogAndEscCloses)
{
    const QString path = hostDir.filePath("preview.pdf");
    auto dialogs = std::make_unique<testing_support::ScriptedPrintDialogs>(path);
    dialogs->setPageRange(3, 4);
    // The context takes ownership in the next step, so this reference is kept to read what the
    // dialog was given.
    testing_support::ScriptedPrintDialogs& d = *dialogs;
    context->setPrintDialogs(std::move(dialogs));
    bool stillOpen = false;
    execute([&] {
        QTest::keyClick(preview.get(), Qt::Key_P, Qt::ControlModifier);
        // Recorded between the two keys, since the window is closed in either case once Execute
        // returns.
        stillOpen = preview->isVisible();
        QTest::keyClick(preview.get(), Qt::Key_Escape);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(preview->isVisible());
    ASSERT_EQ(d.calls, 1);
    // The dialog is offered all 20 pages; only the file is limited to the chosen pages 3 and 4.
    EXPECT_EQ(d.pages, 20);
    const QString text = testing_support::pdfText(path);
    EXPECT_EQ(testing_support::pdfInfo(path).pages, 2);
    EXPECT_TRUE(text.contains("Registro 3"));
    EXPECT_TRUE(text.contains("Registro 4"));
    EXPECT_FALSE(text.contains("Registro 5"));
}

// The menu and the hints are set up when the window is created, so nothing needs to be shown here.
TEST_F(Preview, PopupMenuHoldsTheShortcuts)
{
    QStringList entries;
    // toString() gives the portable form by default, so names such as Ctrl do not depend on the
    // language of the system.
    for (QAction* a : preview->PopupMenu1->actions())
        entries << a->text() + QLatin1Char('=') + a->shortcut().toString();
    EXPECT_EQ(entries, QStringList({"Imprime=Ctrl+P", "Ir para página ...=Ctrl+G", "Zoom=Ctrl+Z", "Sair=Esc"}));
    EXPECT_EQ(preview->B_Sair->toolTip(), "Fechar a janela");
    EXPECT_EQ(preview->B_Imprime->toolTip(), "Imprimir o relatório");
    EXPECT_EQ(box().toolTip(), "Ir para a página ...");
    // Page numbers are whole, so the box accepts no decimals.
    EXPECT_EQ(box().Decimals(), 0);
}

} // namespace
