// The library's start-up block.
#include "library/Startup.h"

#include <QWidget>

namespace kavro {

void startUp(shell::LibraryContext& context)
{
    context.createDataModule();
    context.formatSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
    if (!context.listFormFactory())
        context.setListFormFactory(&createStandInList);
}

QWidget* createStandInList(shell::LibraryContext&, QWidget* owner)
{
    auto* window = new QWidget(owner, Qt::Window);
    window->setObjectName(QStringLiteral("F_ApuracaoReinf"));
    window->setWindowTitle(QString::fromLatin1(libraryName));
    window->resize(800, 500);
    return window;
}

} // namespace kavro
