#pragma once
// The report preview window: a report's pages on screen, maximized, with paging, zoom, a
// go-to-page box and printing.
#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;

namespace report {
class PageView;
class Report;
} // namespace report
namespace shell {
class LibraryContext;
}
namespace ui {
class TNumEdit;
}

namespace forms {

class TF_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TF_Preview(shell::LibraryContext& context, QWidget* parent = nullptr);
    ~TF_Preview() override;

    /// Shows `report` (it stays the caller's) modally.
    void Execute(report::Report& report);

    report::PageView* ppViewer1 = nullptr;
    QLabel* L_Status = nullptr;
    QToolButton* B_Sair = nullptr;
    QToolButton* B_Imprime = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    ui::TNumEdit* NumEdit1 = nullptr;
    QComboBox* AdrockComboBox1 = nullptr;
    QMenu* PopupMenu1 = nullptr;

    /// The report was generated for the page box in this showing.
    bool Executed() const { return m_executed; }

    void FormShow();
    void B_SairClick();
    void B_ImprimeClick();
    void AdrockComboBox1Change();
    void NumEdit1Enter();
    void NumEdit1Exit();
    void NumEdit1KeyDown(QKeyEvent& key);
    void ppViewer1PageChange();
    void ppViewer1StatusChange();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void generate();
    shell::LibraryContext& m_context;
    report::Report* m_report = nullptr;
    bool m_executed = false;
};

} // namespace forms
