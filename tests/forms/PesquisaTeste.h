#pragma once
// Driving the lookup dialogs in tests: a run inside the modal loop, typing and Enter in the
// search box, a click on a column title.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace pesquisa_teste {

/// Runs `steps` once `form` is shown and active; a form still open long after is a failure and
/// is closed, so that the test ends.
inline void naTela(QWidget* form, std::function<void()> steps)
{
    QTimer::singleShot(0, form, [form, steps] {
        // The offscreen platform keeps a hidden window as its focus window, so showing it again
        // activates nothing: activate it as a window system would.
        if (QApplication::activeWindow() != form)
            QApplication::setActiveWindow(form);
        if (!QTest::qWaitForWindowActive(form) || QApplication::activeWindow() != form)
            ADD_FAILURE() << "the dialog did not become active";
        steps();
    });
    QTimer::singleShot(15000, form, [form] {
        if (form->isVisible()) {
            ADD_FAILURE() << "the dialog is still open";
            form->hide();
        }
    });
}

/// Types `text` as keys; keyClicks knows only ASCII, the others go as a key with their text.
inline void digita(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), {});
}

/// Replaces the text of the search box by `text`, typed, and presses Enter there.
inline void pesquisa(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    digita(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

/// Clicks the title of the column at `section`.
inline void clicaTitulo(QTableView* table, int section)
{
    QHeaderView* header = table->horizontalHeader();
    const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

} // namespace pesquisa_teste
