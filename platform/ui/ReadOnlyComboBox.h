#pragma once
// A drop-down list that its data can make read-only. Its enabling is its form's alone: data that
// does not let the value change keeps the list from choosing, and never switches the control on.
#include <QComboBox>

namespace ui {

class ReadOnlyComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    /// While true the list does not open and neither keys nor the wheel change the entry; Enter,
    /// Esc and Tab still reach the form.
    virtual bool ReadOnly() const = 0;

protected:
    void showPopup() override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace ui
