#pragma once
// The list and print column options dialog. In list mode it chooses the
// parameter columns of the result list (the instrument type's section of
// setup.ini), in print mode the columns of the printed report (section
// "printset" and the main window's print-column table). The main window
// keeps one instance for its whole life and runs it for both commands.

#include <QDialog>
#include <QString>
#include <QStringList>

class CInstrumentFrame;
class QListWidget;
class QPushButton;
class QTabBar;
class QGroupBox;

class CSelectOpption : public QDialog
{
    Q_OBJECT
public:
    // Control ids.
    static constexpr int IDC_SPECTRAL = 1114;
    static constexpr int IDC_COLOR_SPACE = 1115;
    static constexpr int IDC_INDICES = 1098;
    static constexpr int IDC_ADD = 1110;
    static constexpr int IDC_REMOVE = 1111;
    static constexpr int IDC_REMOVE_ALL = 1104;
    static constexpr int IDC_TOP = 1105;
    static constexpr int IDC_UP = 1106;
    static constexpr int IDC_DOWN = 1107;
    static constexpr int IDC_BOTTOM = 1108;

    // Print mode adds at most this many columns.
    static constexpr int kMaxPrintChoices = 8;

    explicit CSelectOpption(CInstrumentFrame& frame, QWidget* parent = nullptr);

    // Builds the dialog's first view for the frame's mode and the
    // document's instrument type; the frame's command runs this before each
    // modal run.
    void OnInitDialog();

    void LoadColumns();
    // True when setup.ini holds the choice; otherwise it is in force for
    // the run only.
    bool SaveColumns();
    void OnOK();
    void reject() override;
    void FillSpectral();
    void FillColorSpace();
    void FillIndices();
    void OnSelchangeTab();
    void OnAdd();
    void OnDblclkAvailable(int row);
    void OnRemove();
    void OnRemoveAll();
    void OnMoveTop();
    void OnMoveUp();
    void OnMoveDown();
    void OnMoveBottom();
    bool IsNotChosen(const QString& caption) const;

    // The entries of a category's tab for an instrument type, in order
    // (empty for a tab the type does not have).
    static QStringList Entries(int category, int tab, int type);
    // The tab captions (string ids) of a category for a type.
    static QList<unsigned> Tabs(int category, int type);

    // Controls (tests and screenshots).
    QListWidget* Available() const { return m_listAvailable; }
    QListWidget* Chosen() const { return m_listSelected; }
    QTabBar* TabBar() const { return m_tab; }
    QPushButton* Button(int id) const;
    QStringList ChosenCaptions() const;

    QString m_strCaption;
    QString m_strIniPath;
    int m_nCategory = 0;

private:
    QString section() const;
    bool printMode() const;
    int typeCode() const;
    void fillCategory(int category);
    void fillTab(int index);
    void moveToEnd(bool top);
    void moveByOne(int step);
    // Reorders the chosen list; moved entries end selected.
    void applyOrder(const QList<int>& order, const QList<int>& moved);

    CInstrumentFrame& m_frame;
    QListWidget* m_listAvailable = nullptr;
    QListWidget* m_listSelected = nullptr;
    QTabBar* m_tab = nullptr;
    QGroupBox* m_pOuter = nullptr;
    QPushButton* m_buttons[10] = {};
};
