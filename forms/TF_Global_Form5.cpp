// The bare form frame.
#include "forms/TF_Global_Form5.h"

#include <QAction>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/ui/Guard.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/WindowPlacement.h"

namespace forms {

namespace {
// Auto-fill is what makes the white show: a plain child QWidget does not paint its palette's
// Window colour by itself.
QWidget* whitePanel(QWidget* parent, const QString& name)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    return panel;
}
} // namespace

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    // Single border: system menu and close only.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);

    Panel_ToolBar = whitePanel(this, QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setMinimumHeight(37);
    auto* barLayout = new QVBoxLayout(Panel_ToolBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);

    Panel_TopToolBar = whitePanel(Panel_ToolBar, QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFixedHeight(5);
    barLayout->addWidget(Panel_TopToolBar);

    ToolBar1 = new QToolBar(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(30);
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setStyleSheet(QStringLiteral("QToolBar { background: white; border: none; }"));
    barLayout->addWidget(ToolBar1);

    Panel_Separator_1 = whitePanel(ToolBar1, QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedWidth(1);
    ToolBar1->addWidget(Panel_Separator_1);

    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setFixedHeight(3);
    barLayout->addWidget(Bevel_Panel);

    formLayout->addWidget(Panel_ToolBar);

    // The lambda calls FormShow when the form is shown, not now, so a descendant's override is
    // reached although this constructor runs before the descendant exists.
    OnShow = [this] { FormShow(); };

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    formLayout->addWidget(m_client, 1);
}

TF_Global_Form5::~TF_Global_Form5() = default;

void TF_Global_Form5::runCreate()
{
    if (m_created)
        return;
    // Set before the handler runs, so a FormCreate that shows the form, or one that fails, is not
    // run a second time by showEvent.
    m_created = true;
    ui::guarded(this, [this] { FormCreate(); });
}

// The handler has to run before the delete: inside a destructor the call would no longer reach a
// descendant's FormDestroy. The form must live on the heap, and the caller's pointer is dead on
// return.
void TF_Global_Form5::Free()
{
    if (!m_destroyed) {
        m_destroyed = true;
        ui::guarded(this, [this] { FormDestroy(); });
    }
    delete this;
}

QToolButton* TF_Global_Form5::addSpeedButton(const QString& name, const QString& caption, const QString& hint)
{
    auto* button = new ui::SpeedButton(ToolBar1);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    ToolBar1->addWidget(button);
    return button;
}

void TF_Global_Form5::setButtonVisible(QToolButton* button, bool visible)
{
    // Qt wraps a widget added to a tool bar in an action, and the bar's layout follows that
    // action's visibility. A button that is not on this bar matches nothing and stays as it was.
    for (QAction* action : ToolBar1->actions())
        if (ToolBar1->widgetForAction(action) == button)
            action->setVisible(visible);
}

bool TF_Global_Form5::ButtonVisible(const QToolButton* button) const
{
    for (QAction* action : ToolBar1->actions())
        if (ToolBar1->widgetForAction(action) == button)
            return action->isVisible();
    // Reached for a button outside the bar. isHidden tells whether the button itself was hidden,
    // whereas isVisible would also be false while the form is not on screen.
    return !button->isHidden();
}

void TF_Global_Form5::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, for example on restoring a minimised
    // window. It only refits the frame and returns, so OnShow does not run again.
    if (event->spontaneous()) {
        // Mapped: the window manager's frame is known now, and must fit too.
        if (isWindow())
            ui::fitOnScreen(this, false);
        return;
    }
    // Comes before OnShow, so the show handler finds what FormCreate set up.
    runCreate();
    // Centred on the screen the first time, as the original's poScreenCenter; always inside it.
    if (isWindow()) {
        ui::fitOnScreen(this, !m_centred);
        m_centred = true;
    }
    // OnShow may have been emptied, and calling an empty std::function would throw.
    if (OnShow)
        ui::guarded(this, [this] { OnShow(); });
}

} // namespace forms
