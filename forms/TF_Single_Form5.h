#pragma once
// The single-purpose window: the base frame plus the exit button, Esc through the pop-up menu's
// shortcut and the Enter rule (the form sees keys before its controls).
#include "forms/TF_Global_Form5.h"

class QAction;
class QKeyEvent;
class QMenu;
class QToolButton;

namespace forms {

class KeyPreview;

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);
    ~TF_Single_Form5() override;

    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* Sair1 = nullptr;

    // Handlers bound by name; a descendant's override calls the template's first.
    /// Exit button: closes the form.
    virtual void B_SairClick();
    /// Esc (the menu's shortcut): clicks B_Sair, so a descendant's exit handler runs too.
    virtual void Sair1Click();
    /// Key preview. `Key` arrives ignored; accepting it consumes it (the control never sees it).
    virtual void FormKeyPress(QKeyEvent& Key);

protected:
    /// Lets the application process its pending messages once.
    void FormCreate() override;

private:
    std::unique_ptr<KeyPreview> m_keyPreview;
};

} // namespace forms
