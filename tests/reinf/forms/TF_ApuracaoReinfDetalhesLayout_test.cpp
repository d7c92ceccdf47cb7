// Every text of the detail form and of the dialogs it opens is whole: at the form's minimum size
// and maximised, on every page and tab, each label, button, combo item, group title, shown editor
// text and grid caption (columns, bands, cell buttons) fits its widget by the font's metrics.
// Pictures of the pages at both sizes go to the build's screenshots folder.
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyleOption>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "forms/BrowseForms.h"
#include "platform/ui/DbDateEdit.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/GridView.h"
#include "reinf/apportionment/RegistroApuracao.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050Detalhes.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2060.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2060Detalhes.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR4040.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR4080.h"
#include "reinf/forms/TF_ReinfRetorno.h"
#include "support/OffscreenScreen.h"

namespace {

// The designed sizes need a screen that holds them (smaller screens shrink the windows).
const bool telaGrande = testing_support::offscreenScreen(1920, 1080, false);

using reinf::TF_ApuracaoReinf;
using reinf::TF_ApuracaoReinfDetalhes;

// Gives the text as Qt draws it, without the marks of keyboard shortcuts, so that the widths
// measured are the drawn ones: "&Sair" becomes "Sair" and "A && B" becomes "A & B".
QString semMnemonico(QString texto)
{
    // The doubled ampersand is set aside as a control character first; the removal on the next
    // step would otherwise delete both halves of a literal "&".
    texto.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    texto.remove(QLatin1Char('&'));
    texto.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return texto;
}

// Unnamed widgets are reported by their class, so a failure still points at something.
QString nome(const QWidget* w)
{
    return (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
}

/// The room a line edit leaves its text: its contents less the frame, the text margins and the
/// buttons of its actions.
int larguraTexto(const QLineEdit* e)
{
    // The style works out the contents rectangle from this option, so it has to carry the edit's
    // own rectangle, state and font as well as the frame width.
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    // An edit without a frame passes a width of 0, so that no border is taken off its contents.
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    r = r.marginsRemoved(e->textMargins());
    // QRect::right() is the last pixel inside, that is left + width - 1, which is why the result
    // adds 1 back. With contents from 2 to 97 and a button starting at 80, the right end drops to
    // 79 and the result is 79 - 2 + 1 - 4 = 74.
    int direita = r.right();
    // Direct children only: the buttons of the edit's actions are its own children. isVisibleTo()
    // asks about the button relative to the edit, so the answer does not depend on whether the
    // window is shown.
    for (const QToolButton* b : e->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (b->isVisibleTo(e))
            direita = std::min(direita, b->geometry().left() - 1);
    return direita - r.left() + 1 - 2 * 2; // the line edit's own margin each side
}

/// The width a header section needs for `texto` in the style of `header`.
int larguraTitulo(const QHeaderView* header, const QString& texto)
{
    // The style adds its own margins around the text, so the result is more than the bare advance
    // of the letters and can be compared directly with a section's size.
    QStyleOptionHeader opt;
    opt.initFrom(header);
    opt.text = texto;
    opt.section = 1;
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), header).width();
}

/// Every cut text among the shown widgets of `raiz`, as "where 'text': needs N, has M".
QStringList cortados(QWidget* raiz)
{
    QStringList cortes;
    // An exact fit is whole: needing 80 with 80 available adds nothing, needing 81 adds one entry.
    // The text is reported as given, while the width was usually measured on the text without its
    // shortcut marks.
    const auto corta = [&cortes](const QWidget* w, const QString& texto, int precisa, int tem) {
        if (precisa > tem)
            cortes << QStringLiteral("%1 '%2': needs %3, has %4").arg(nome(w), texto).arg(precisa).arg(tem);
    };
    QList<QWidget*> todos = raiz->findChildren<QWidget*>();
    // findChildren() returns descendants only, so the root is added by hand to be measured too.
    todos.prepend(raiz);
    // The form's own content scrolls as a whole: what lies in it must stay inside it.
    const auto conteudo = [raiz](const QWidget* w) -> const QWidget* {
        // Climbs to the nearest ancestor named pnlConteudo. Where there is none, as for a widget
        // of the form outside that panel, the limit is the root itself.
        for (const QWidget* p = w->parentWidget(); p && p != raiz; p = p->parentWidget())
            if (p->objectName() == QLatin1String("pnlConteudo"))
                return p;
        return raiz;
    };
    // True when some scroll area lies between the widget and its limit: such a widget may rightly
    // lie outside the visible part. The walk stops at the limit, so the scroll area that holds
    // pnlConteudo itself does not excuse what lies in the panel.
    const auto rolado = [raiz, conteudo](const QWidget* w) {
        const QWidget* limite = conteudo(w);
        for (const QWidget* p = w->parentWidget(); p && p != raiz && p != limite; p = p->parentWidget())
            if (qobject_cast<const QAbstractScrollArea*>(p))
                return true;
        return false;
    };
    for (QWidget* w : todos) {
        // isVisible() is true only when every ancestor is shown as well, so the widgets of tabs
        // that are not current are skipped here. This is why callers have to bring each tab to the
        // front and measure again.
        if (!w->isVisible() || w->width() <= 0)
            continue;
        // Nothing that carries a text or a grid reaches past the window's edge (a layout that
        // does not fit overflows its window).
        const bool comTexto = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)
            || qobject_cast<QComboBox*>(w) || qobject_cast<QGroupBox*>(w) || qobject_cast<QLineEdit*>(w)
            || qobject_cast<ui::GridView*>(w);
        // The root has no position inside itself, so only its descendants are tested.
        if (w != raiz && comTexto && !rolado(w)) {
            const QWidget* limite = conteudo(w);
            // mapTo() needs an ancestor of the widget, which both possible limits are. For
            // example, a box at x 800 and 60 wide ends at pixel 859 and is reported in a limit 850
            // wide, whose last pixel is 849.
            const QRect naJanela(w->mapTo(limite, QPoint(0, 0)), w->size());
            if (!limite->rect().contains(naJanela))
                cortes << QStringLiteral("%1 reaches past the window: %2,%3 %4x%5 in %6x%7")
                              .arg(nome(w))
                              .arg(naJanela.x())
                              .arg(naJanela.y())
                              .arg(naJanela.width())
                              .arg(naJanela.height())
                              .arg(limite->width())
                              .arg(limite->height());
        }
        const QFontMetrics fm = w->fontMetrics();
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) {
            // contentsRect() leaves the label's own margin in, so it is taken off separately on
            // all four sides.
            const QRect c =
                l->contentsRect().marginsRemoved(QMargins(l->margin(), l->margin(), l->margin(), l->margin()));
            // Markup cannot be measured as plain letters, so a label set to rich text counts as an
            // empty text: its width check passes, while its height is still checked.
            const QString texto = l->textFormat() == Qt::RichText ? QString() : semMnemonico(l->text());
            if (l->wordWrap()) {
                // A wrapped label needs the height its lines take at the present width. That alone
                // would miss a single word wider than the label, which has nowhere to break, so
                // the words are measured one by one afterwards.
                corta(l, texto, l->heightForWidth(l->width()), l->height());
                // A zero-width space also allows a line break, so it separates words here just as
                // a blank does.
                for (const QString& palavra :
                     texto.split(QRegularExpression(QStringLiteral("[ \u200B]")), Qt::SkipEmptyParts))
                    corta(l, palavra, fm.horizontalAdvance(palavra), c.width());
            } else {
                corta(l, texto, fm.horizontalAdvance(texto), c.width());
                corta(l, texto, fm.height(), c.height());
            }
        } else if (auto* b = qobject_cast<QPushButton*>(w); b && !b->text().isEmpty()) {
            // The style's margin is counted on both sides of the caption.
            const int margem = 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
            corta(b, b->text(), fm.horizontalAdvance(semMnemonico(b->text())) + margem, b->width());
        } else if (auto* t = qobject_cast<QToolButton*>(w);
                   t && !t->text().isEmpty() && t->toolButtonStyle() != Qt::ToolButtonIconOnly && t->icon().isNull()) {
            // Only buttons that show text and have no icon get here; 4 pixels are kept beyond the
            // text.
            corta(t, t->text(), fm.horizontalAdvance(semMnemonico(t->text())) + 4, t->width());
        } else if (auto* k = qobject_cast<QCheckBox*>(w); k && !k->text().isEmpty()) {
            // The size hint already covers the indicator box and its gap, which the text's advance
            // would leave out.
            corta(k, k->text(), k->sizeHint().width(), k->width());
        } else if (auto* g = qobject_cast<QGroupBox*>(w); g && !g->title().isEmpty()) {
            // initStyleOption() is protected in the widget, so the option is filled by hand from
            // the public getters. The title, alignment and requested subcontrols decide where the
            // style places the label.
            QStyleOptionGroupBox opt;
            opt.initFrom(g);
            opt.text = g->title();
            opt.lineWidth = 1;
            opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            opt.textAlignment = g->alignment();
            const QRect titulo = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
            // Two checks, because a style may cut the title's rectangle to the box: the first
            // finds a title that runs past the right edge, the second a title rectangle narrower
            // than its own text.
            corta(g, g->title(), titulo.right() + 1, g->width());
            corta(g, g->title(), fm.horizontalAdvance(semMnemonico(g->title())), titulo.width());
        } else if (auto* c = qobject_cast<QComboBox*>(w); c && c->count() > 0) {
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            opt.editable = c->isEditable();
            opt.frame = c->hasFrame();
            // The edit field is what remains of the combo after its frame and arrow, so a text may
            // be cut although it is narrower than the widget.
            const QRect campo = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
            // The widest item is found by pixels and not by number of letters, since a short text
            // of wide letters can need more room than a longer one. Testing it covers the whole
            // list.
            int maior = 0;
            QString longo;
            for (int i = 0; i < c->count(); ++i)
                if (const int l = fm.horizontalAdvance(c->itemText(i)); l > maior) {
                    maior = l;
                    longo = c->itemText(i);
                }
            // The classifications come from the database and reach hundreds of pixels: their list
            // opens wide enough for the longest, the box shows the chosen one whole.
            if (c->objectName() == QLatin1String("cmbClassificacao")) {
                // The scroll bar's width is taken off the list's minimum width, because a long
                // list shows the bar over that room.
                corta(c, longo, maior,
                      c->view()->minimumWidth() - c->view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
                corta(c, c->currentText(), fm.horizontalAdvance(c->currentText()), campo.width());
            } else {
                corta(c, longo, maior, campo.width());
            }
        } else if (auto* e = qobject_cast<QLineEdit*>(w); e && !e->hasFocus() && !e->text().isEmpty()
                   && e->echoMode() == QLineEdit::Normal && qobject_cast<QComboBox*>(e->parentWidget()) == nullptr) {
            // An edit inside a combo is left to the combo's own branch, and an edit with a masked
            // echo draws something other than text(), so neither is measured here.
            corta(e, e->text(), fm.horizontalAdvance(e->text()), larguraTexto(e));
        } else if (auto* grade = qobject_cast<ui::GridView*>(w)) {
            QHeaderView* header = grade->tableView()->horizontalHeader();
            QTableView* tabela = grade->tableView();
            std::map<int, int> larguraBanda;
            // Hidden columns are passed over entirely: their captions are not drawn and their
            // widths must not count towards a band.
            for (int i = 0; i < grade->ColumnCount(); ++i) {
                ui::GridColumn& coluna = grade->Columns(i);
                if (header->isSectionHidden(i))
                    continue;
                corta(header, coluna.Caption(), larguraTitulo(header, coluna.Caption()), header->sectionSize(i));
                // A band's caption stretches over its visible columns, so their widths are added
                // up: columns of 60 and 80 give their band 140. A negative index means the column
                // belongs to no band.
                if (coluna.BandIndex() >= 0)
                    larguraBanda[coluna.BandIndex()] += header->sectionSize(i);
                if (coluna.Kind() == ui::GridColumnKind::ButtonEdit && !coluna.ButtonCaption().isEmpty()) {
                    // The cell is made from the section's width and the default row height instead
                    // of a real row, so the button's caption is checked even when the grid is
                    // empty.
                    const QRect celula(0, 0, header->sectionSize(i), tabela->verticalHeader()->defaultSectionSize());
                    const QRect botao =
                        ui::GridDelegate::buttonRect(celula, coluna.ButtonCaption(), tabela->fontMetrics());
                    corta(header, coluna.ButtonCaption(),
                          tabela->fontMetrics().horizontalAdvance(coluna.ButtonCaption()) + 8, botao.width());
                }
            }
            // The map holds only bands with at least one visible column, so a band whose columns
            // are all hidden is not checked.
            if (grade->BandHeadersVisible())
                for (const auto& [banda, largura] : larguraBanda)
                    corta(header, grade->bandCaption(banda), larguraTitulo(header, grade->bandCaption(banda)), largura);
            // The footer row lies inside the grid.
            for (QWidget* f : grade->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (f->isVisible()
                    && QString::fromLatin1(f->metaObject()->className()) == QLatin1String("ui::GridFooter")) {
                    // Here the "needed" figure is a position: bottom() + 1 is the first pixel
                    // below the footer, and it may not exceed the grid's height. A footer at y 180
                    // and 20 high just fits a grid 200 high.
                    corta(f, QStringLiteral("footer"), f->geometry().bottom() + 1, grade->height());
                    corta(f, QStringLiteral("footer"), f->fontMetrics().height() + 4, f->height());
                }
        }
    }
    return cortes;
}

/// The tabs of every page control under `raiz`, each made current in turn, with `passo` run on each.
void emCadaAba(QTabWidget* abas, const std::function<void(const QString&)>& passo)
{
    // The tabs are left on the last one visited; a caller that needs a certain page has to select
    // it again.
    for (int i = 0; i < abas->count(); ++i) {
        abas->setCurrentIndex(i);
        // One pass may post the layout events of nested widgets, so several passes run before
        // anything is measured.
        for (int k = 0; k < 3; ++k)
            QApplication::processEvents();
        const QString aqui = abas->tabText(i);
        // findChildren() goes to every depth, so only a page control directly on the page, or one
        // container below it, is taken as the inner one. Deeper ones are reached when the
        // recursion visits their own page.
        const auto filhas = abas->widget(i)->findChildren<QTabWidget*>();
        QTabWidget* interna = nullptr;
        for (QTabWidget* f : filhas)
            if (f->parentWidget() == abas->widget(i) || f->parentWidget()->parentWidget() == abas->widget(i))
                interna = f;
        // A page with an inner control does not get a step of its own: the step runs once per
        // inner tab, labelled "outer / inner", and measures the outer page along with it.
        if (interna)
            emCadaAba(interna, [&](const QString& sub) { passo(aqui + " / " + sub); });
        else
            passo(aqui);
    }
}

// Opens the detail form over the demo month and measures it. naForma() brings the form up through
// the list and hands it to the test, dimensiona() sets an exact size, and confere() turns the cuts
// found into test failures.
class Layout : public browse_forms::BrowseFixture {
protected:
    Layout()
    {
        // The demo month must exist before the next query, which reads the key of its March 2024
        // row.
        erpdb::fillDemoMonth(handle, hostDir.path());
        marco = banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                      " AND DATA_INICIAL = '2024-03-01 00:00:00'");
        // Saving a picture does not create folders, so the path is made here; mkpath() also
        // succeeds when it already exists.
        QDir().mkpath(pasta);
        // A few results of a transmission, so that the dashboard shows its links.
        const auto evento = [this](int id, const char* tipo, const char* rfb, const char* mensagem) {
            // An empty message is passed as a default SqlValue and not as an empty string.
            sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB,"
                " MENSAGEM) VALUES (?1, ?2, ?3, ?4, ?5)",
                {id, std::stoll(marco), tipo, rfb,
                 *mensagem ? erpdb::SqlValue(std::string(mensagem)) : erpdb::SqlValue()});
        };
        evento(960, "R1000", "A", "");
        evento(961, "R2010", "NE", "MS0001 - erro");
        evento(962, "R4020", "P", "");
        evento(963, "R4020", "NE", "MS0002 - erro");
    }

    // The steps run inside the callback, while the detail form is open. A failed ASSERT here
    // leaves only this function: the failure is recorded, the steps are not run, and the test body
    // goes on after the call.
    void naForma(const std::function<void(TF_ApuracaoReinfDetalhes&)>& passos)
    {
        lista = forms::Create<TF_ApuracaoReinf>(*context);
        lista->show();
        lista->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(lista.get()));
        ASSERT_TRUE(lista->MainTable.Locate("ID_REINF_APURACAO", core::Variant(std::stoll(marco))));
        // Has to be set before B_AlteraClick(), which is the call that opens the form.
        quandoAbrir<TF_ApuracaoReinfDetalhes>([&](TF_ApuracaoReinfDetalhes& d) {
            passos(d);
            // Answers and messages left over from the steps are dropped before the form is hidden,
            // which is skipped when the steps already closed it.
            script->clear();
            if (d.isVisible())
                d.hide();
        });
        lista->B_AlteraClick();
        lista->hide();
    }

    /// The form at `tamanho`, outside the maximized state the offscreen screen would clip.
    static void dimensiona(QWidget& w, QSize tamanho)
    {
        // The state is reset before resizing, so that the requested size is applied to a normal
        // window.
        w.setWindowState(Qt::WindowNoState);
        w.resize(tamanho);
        // The scrolled content takes its size after the window's layout ran, and lays itself out
        // in turn.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        // Qt keeps a widget between its minimum and maximum sizes, so a window that cannot take
        // this size is reported here.
        ASSERT_EQ(w.size(), tamanho);
    }

    void confere(QWidget& janela, const QString& onde)
    {
        // A window that is whole at the first measurement costs no waiting. Otherwise it is
        // measured again about every 20 ms for up to 5 seconds, and one measurement without cuts
        // is enough to pass; a lasting failure lists the cuts of the last one.
        QStringList cortes = cortados(&janela);
        // Layouts run from posted events; on a busy machine the scrolled content may take a few
        // more passes to reach its width.
        for (QDeadlineTimer prazo(5000); !cortes.isEmpty() && !prazo.hasExpired(); cortes = cortados(&janela))
            QTest::qWait(20);
        EXPECT_TRUE(cortes.isEmpty()) << onde.toStdString() << ":\n  " << cortes.join("\n  ").toStdString();
    }

    // The key of the March row as text, converted to a number where it is used; an empty result
    // would make std::stoll throw.
    std::string marco;
    forms::FormPtr<TF_ApuracaoReinf> lista;
    // Initialised before the constructor's body runs, which already uses it to create the folder.
    const QString pasta = QStringLiteral(KAVRO_BINARY_DIR "/screenshots");
};

const QSize minimo(850, 600);
// As wide as the offscreen screen and 40 pixels less than its height.
const QSize maximizado(1920, 1040);

// At each size every tab is measured first, then the header on its own, and the pictures come last
// because they move the tabs to chosen pages.
TEST_F(Layout, EveryTextOfTheDetailFormIsWholeAtTheMinimumAndMaximised)
{
    naForma([&](TF_ApuracaoReinfDetalhes& d) {
        // Designed at 850 x 600, it may shrink below (its content then scrolls).
        ASSERT_LT(d.minimumHeight(), minimo.height());
        for (const QSize tamanho : {minimo, maximizado}) {
            dimensiona(d, tamanho);
            const QString medida = QStringLiteral("%1x%2").arg(tamanho.width()).arg(tamanho.height());
            // The whole form is measured on every tab, so what lies outside the tabs is checked
            // again each time too.
            emCadaAba(d.pgctrlApuracao, [&](const QString& aba) { confere(d, medida + " " + aba); });
            // The header's competence box holds the longest month.
            const int largura = larguraTexto(d.edtCompetencia);
            // The demo data shows only March, which says nothing about longer names, so every
            // month is measured with a four-digit year.
            for (const QString& mes : reinf::mesesCompetencia())
                EXPECT_LE(d.edtCompetencia->fontMetrics().horizontalAdvance(mes + "/2024"), largura)
                    << mes.toStdString() << " at " << medida.toStdString();
            // The header's captions and boxes do not overlap.
            const QList<QWidget*> cabecalho = d.pnlTop->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            for (QWidget* a : cabecalho)
                for (QWidget* b : cabecalho)
                    if (a != b && a->isVisible() && b->isVisible()) {
                        EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                            << nome(a).toStdString() << " over " << nome(b).toStdString() << " at "
                            << medida.toStdString();
                    }
            for (const auto& [pagina, foto] :
                 {std::pair{d.tbParametros, "contribuinte"}, std::pair{d.tbApuracao, "apuracao"},
                  std::pair{d.tbFechamento, "fechamento"}}) {
                // The walk over the tabs ended on the last one, so each picture selects its page
                // first. The file names carry size and page, as in layout-850x600-apuracao.png.
                d.pgctrlApuracao->setCurrentWidget(pagina);
                QApplication::processEvents();
                EXPECT_TRUE(d.grab().save(pasta + "/layout-" + medida + "-" + foto + ".png"));
            }
            d.pgctrlApuracao->setCurrentWidget(d.tbApuracao);
            // Selected beforehand, so that the "dirf" picture shows this inner page.
            d.PgC_Dirf->setCurrentWidget(d.TbS_R4010);
            for (const auto& [aba, foto] : {std::pair{d.tbProducaoRural, "r2050"}, std::pair{d.tbDirf, "dirf"}}) {
                d.pgctrlEventos->setCurrentWidget(aba);
                QApplication::processEvents();
                EXPECT_TRUE(d.grab().save(pasta + "/layout-" + medida + "-" + foto + ".png"));
            }
            // The loop above ended on tbDirf, so changing the inner page is enough to bring these
            // rows into view.
            d.PgC_Dirf->setCurrentWidget(d.TbS_R4020); // rows with the nature's button
            QTest::qWait(50);
            EXPECT_TRUE(d.grab().save(pasta + "/layout-" + medida + "-r4020.png"));
        }
    });
}

// The dialogs are built directly on the detail form's data sources instead of through its buttons,
// and shown without blocking, so each can be measured and hidden in turn.
TEST_F(Layout, EveryTextOfTheDialogsIsWhole)
{
    naForma([&](TF_ApuracaoReinfDetalhes& d) {
        const auto dialogo = [&](QWidget& w, const char* foto) {
            w.show();
            QApplication::processEvents();
            confere(w, QString::fromLatin1(foto));
            EXPECT_TRUE(w.grab().save(pasta + "/layout-" + foto + ".png"));
            // Equal minimum and maximum sizes mean a fixed dialog, which cannot be enlarged and is
            // checked only at the size it opens with.
            if (w.minimumSize() != w.maximumSize()) {
                dimensiona(w, maximizado);
                confere(w, QString::fromLatin1(foto) + " maximised");
            }
            w.hide();
        };
        auto r2050 = forms::Create<reinf::TF_ApuracaoReinfDetalhesR2050>(*context, &d, d.dsr2050, true, 1.0);
        dialogo(*r2050, "r2050");
        // Built on the previous dialog and its data source, so that dialog is only hidden by then
        // and still has to exist.
        auto r2050Tipo =
            forms::Create<reinf::TF_ApuracaoReinfDetalhesR2050Detalhes>(*context, r2050.get(),
                                                                        r2050->dsr2050Comercializacao, true);
        dialogo(*r2050Tipo, "r2050-tipo");
        auto r2060 = forms::Create<reinf::TF_ApuracaoReinfDetalhesR2060>(*context, &d, d.dsr2060, 1.0,
                                                                         QStringLiteral("2024-03"));
        dialogo(*r2060, "r2060");
        auto r2060Atividade =
            forms::Create<reinf::TF_ApuracaoReinfDetalhesR2060Detalhes>(*context, r2060.get(), r2060->dsr2060Atividade,
                                                                        QStringLiteral("2024-03"));
        dialogo(*r2060Atividade, "r2060-atividade");
        auto r4040 = forms::Create<reinf::TF_ApuracaoReinfDetalhesR4040>(*context, &d, d.Ds_R4040, 1.0);
        dialogo(*r4040, "r4040");
        auto r4080 = forms::Create<reinf::TF_ApuracaoReinfDetalhesR4080>(*context, &d, d.Ds_R4080, 1.0);
        dialogo(*r4080, "r4080");
        // The event type matches the R2010 row with an error message that the fixture stored for
        // this month.
        auto retorno = forms::Create<reinf::TF_ReinfRetorno>(&d, std::stod(marco), reinf::EnumTipoEvento::teR2010);
        dialogo(*retorno, "retorno");
    });
}

} // namespace
