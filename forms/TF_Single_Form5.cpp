// The single form template.
#include "forms/TF_Single_Form5.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

#include "forms/EnterKey.h"
#include "forms/KeyPreview.h"
#include "platform/ui/Application.h"
#include "platform/ui/Guard.h"

namespace forms {

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent)
{
    setObjectName(QStringLiteral("F_Single_Form5"));
    // Sizeable, system menu and minimize only.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);

    B_Sair = addSpeedButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"));
    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, &TF_Single_Form5::B_SairClick);

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    Sair1->setShortcutContext(Qt::WindowShortcut);
    addAction(Sair1); // the shortcut works anywhere in the window
    ui::connectGuarded(Sair1, &QAction::triggered, this, &TF_Single_Form5::Sair1Click);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu3->popup(mapToGlobal(pos)); });

    // Key preview: keys of the form's controls pass here first.
    m_keyPreview = std::make_unique<KeyPreview>(this, [this](QKeyEvent& key) { FormKeyPress(key); });
}

TF_Single_Form5::~TF_Single_Form5() = default;

void TF_Single_Form5::FormCreate()
{
    TF_Global_Form5::FormCreate();
    ui::Application::ProcessMessages();
}

void TF_Single_Form5::B_SairClick() { close(); }

void TF_Single_Form5::Sair1Click() { B_Sair->click(); }

void TF_Single_Form5::FormKeyPress(QKeyEvent& Key)
{
    // The kit grids of the single forms are read-only lists: Enter moves on from them as from
    // any control but a standard grid.
    if (applyEnterRule(this, Key, MemoEnter::KeepsEnter, KitGridEnter::MovesOn))
        Key.accept();
}

} // namespace forms
